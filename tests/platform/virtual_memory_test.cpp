#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

struct Watch {
  uint8_t* page;
  std::atomic<void*> written_address;
};

bool OnFault(void* context, void* address, bool is_write) {
  auto& watch = *static_cast<Watch*>(context);
  watch.written_address = address;
  return is_write && !ProtectPages(watch.page, kPageSize, PageAccess::kReadWrite);
}

TEST(VirtualMemoryTest, ViewsShareTheirBytesButNotTheirProtection) {
  constexpr size_t kSize = size_t{1} << 29;
  constexpr size_t kSecondView = size_t{1} << 32;
  const AliasedMemory::View views[] = {{0, 0, kSize}, {kSecondView, 0, kSize}};
  const size_t resident_before = ResidentBytes();
  const auto memory = AliasedMemory::Create(views);
  ASSERT_TRUE(memory);
  EXPECT_LT(ResidentBytes(), resident_before + kSize / 4);

  Watch watch{memory->base() + kPageSize};
  volatile uint8_t* watched = watch.page;
  volatile uint8_t* alias = watch.page + kSecondView;
  SetFaultHandler(OnFault, &watch);
  ASSERT_FALSE(ProtectPages(watch.page, kPageSize, PageAccess::kRead));

  alias[1] = 11;
  EXPECT_EQ(+watched[1], 11);
  EXPECT_EQ(watch.written_address, nullptr);

  std::thread([&] { watched[2] = 22; }).join();
  EXPECT_EQ(watch.written_address, watch.page + 2);
  EXPECT_EQ(+alias[2], 22);
  SetFaultHandler(nullptr, nullptr);
}

TEST(VirtualMemoryTest, OnlyPagesThatCanBeReadCountAsCommitted) {
  // A gap of addresses before the view, which no memory backs.
  const AliasedMemory::View views[] = {{kViewAlignment, 0, kViewAlignment}};
  const auto memory = AliasedMemory::Create(views);
  ASSERT_TRUE(memory);
  uint8_t* const view = memory->base() + kViewAlignment;

  EXPECT_TRUE(PagesCommitted(view, kViewAlignment));
  EXPECT_FALSE(PagesCommitted(memory->base(), 4));
  EXPECT_FALSE(PagesCommitted(view - 2, 4)) << "the first byte is in the gap";

  ASSERT_FALSE(ProtectPages(view, kPageSize, PageAccess::kRead));
  EXPECT_TRUE(PagesCommitted(view, 4)) << "a watched page may be read";
  ASSERT_FALSE(ProtectPages(view + 2 * kPageSize, kPageSize, PageAccess::kNone));
  EXPECT_TRUE(PagesCommitted(view + kPageSize, kPageSize));
  EXPECT_FALSE(PagesCommitted(view + 2 * kPageSize - 2, 4))
      << "only the last bytes are inaccessible";
  EXPECT_FALSE(PagesCommitted(view, 3 * kPageSize)) << "past two pages of another access";
  ASSERT_FALSE(ProtectPages(view, kPageSize, PageAccess::kNone));
  EXPECT_FALSE(PagesCommitted(view + kPageSize - 2, 4));
}

}  // namespace
}  // namespace platform
