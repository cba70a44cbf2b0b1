// How hooks reach guest memory: through the running runtime's memory object, or not at all.
#include <chrono>

#include "qor/system/kernel_state.h"
#include "tests/src/hooks/hook_test.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

TEST(GuestAccessTest, BeforeTheRuntimeIsSetUpHooksTouchNothing) {
  ASSERT_FALSE(qor::system::kernel_state());
  EXPECT_FALSE(qor::GuestView::Current());
  EXPECT_FALSE(qor::guest::IsCommitted(0x82000000, 4));

  PPCContext c{};
  c.r11.u64 = 0x1234;
  c.r30.u64 = 0xA0001000;
  for (const HookBinding& binding : HookBindings()) {
    if (binding.hook == "HalvornTextureFenceHook") {
      EXPECT_FALSE(binding.call(c));
    }
    // Its word would be read through a null base.
    if (binding.hook == "HalvornSpinWaitHook") binding.call(c);
  }
}

using GuestViewTest = HookTest;

TEST_F(GuestViewTest, TheLastWindowLiesOnePageFurtherAsDoesItsPhysicalAddress) {
  qor::memory::Memory& memory = machine.memory();
  const auto current = qor::GuestView::Current();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->base(), memory.virtual_membase());

  EXPECT_EQ(guest.Host(0xDFFFFFFC), memory.virtual_membase() + 0xDFFFFFFC);
  EXPECT_EQ(guest.Host(0xE0000000), memory.virtual_membase() + 0xE0001000);
  // The first and the last window show the same physical memory, one page apart.
  guest.Write<uint32_t>(0xE0000000, 0x11223344);
  EXPECT_EQ(guest.Read<uint32_t>(0xA0001000), 0x11223344u);
  const uint32_t physical = memory.GetPhysicalAddress(0xE0000000);
  EXPECT_EQ(physical, 0x1000u);
  EXPECT_EQ(common::LoadBig<uint32_t>(qor::guest::PhysicalHost(memory, physical)), 0x11223344u);
  EXPECT_EQ(qor::guest::PhysicalHost(memory, 0xA0001000), memory.physical_membase() + 0x1000);
}

TEST_F(GuestViewTest, OnlyAllocatedDataAboveTheFirst64KiBIsCommitted) {
  const uint32_t data = machine.memory().Allocate(64);
  EXPECT_TRUE(qor::guest::IsCommitted(data, 64));
  for (const uint32_t wild : {0u, 0xFFFCu, 0x12345678u}) {
    EXPECT_FALSE(qor::guest::IsCommitted(wild, 4)) << std::hex << wild;
  }
}

}  // namespace
}  // namespace halvorn
