/*
 * Maps guest code addresses to the host functions that implement them. Create fills a table of
 * pointers in guest memory, directly behind the image, with one slot for each instruction address.
 * Resolve and Execute look functions up there through Slot, which does the bounds check for
 * reading and writing alike. A guest thread needs a context from CreateContext, with a stack of
 * its own, before Execute can run it.
 */
#include "qor/ppc/function_dispatcher.h"

#include "standin/runtime/base/own_log.h"
#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "standin/runtime/system/memory_layout.h"

namespace qor::runtime {
namespace {

constexpr uint32_t kInstructionSize = 4;
// With 8-byte host pointers this is 2: four bytes of code need one slot of eight.
constexpr uint32_t kTableBytesPerCodeByte = sizeof(PPCFunc*) / kInstructionSize;
constexpr uint32_t kStackSize = 256 * 1024;
// Above the first frame: a zero back chain, and room for its callees' arguments.
constexpr uint32_t kStackHeadroom = 256;

}  // namespace

std::unique_ptr<FunctionDispatcher> FunctionDispatcher::Create(memory::Memory& memory,
                                                               const PPCImageInfo& image) {
  std::unique_ptr<FunctionDispatcher> dispatcher(new FunctionDispatcher(memory, image));
  const uint32_t table_size = image.code_size * kTableBytesPerCodeByte;
  // Must come before the first slot is written, as the table is reached through plain host
  // pointers. An image without code has no slots and needs no memory.
  if (table_size != 0 && !memory::IsAccessible(image.image_base, image.image_size + table_size)) {
    QOR_LOG_ERROR("There is no guest memory for an image at {:08X}", image.image_base);
    return nullptr;
  }
  // A row without a function ends the table, and a null table has no rows.
  for (const GuestFunctionEntry* row = image.function_table; row && row->function; ++row) {
    PPCFunc** slot = dispatcher->Slot(static_cast<uint32_t>(row->guest_address));
    if (!slot) {
      QOR_LOG_ERROR("Guest function {:08X} lies outside the image's code", row->guest_address);
      return nullptr;
    }
    *slot = row->function;
  }
  return dispatcher;
}

PPCFunc** FunctionDispatcher::Slot(uint32_t guest_address) const {
  // An address below code_base wraps to a huge offset, so one comparison rejects both sides. With
  // code at 0x82000000, address 0x81FFFFFC gives 0xFFFFFFFC.
  const uint32_t offset = guest_address - image_.code_base;
  if (offset >= image_.code_size || offset % kInstructionSize != 0) return nullptr;
  uint8_t* table = memory_.TranslateVirtual(image_.image_base + image_.image_size);
  return reinterpret_cast<PPCFunc**>(table) + offset / kInstructionSize;
}

PPCFunc* FunctionDispatcher::Resolve(uint32_t guest_address) const {
  PPCFunc** slot = Slot(guest_address);
  return slot ? *slot : nullptr;
}

uint32_t FunctionDispatcher::entry_point() const {
  // The table's first row is taken as the entry point, so the order of the rows matters.
  return image_.function_table ? static_cast<uint32_t>(image_.function_table->guest_address) : 0;
}

std::unique_ptr<PPCContext> FunctionDispatcher::CreateContext() const {
  const uint32_t stack = memory_.Allocate(kStackSize, memory::page_size());
  if (stack == 0) return nullptr;
  auto context = std::make_unique<PPCContext>();
  // The stack grows downwards, so r1 starts near its top: 262144 - 256 = 261888 bytes above its
  // lowest address.
  context->r1.u64 = stack + kStackSize - kStackHeadroom;
  return context;
}

bool FunctionDispatcher::Execute(PPCContext& context, uint32_t guest_address) const {
  PPCFunc* function = Resolve(guest_address);
  if (!function) {
    QOR_LOG_ERROR("There is no guest function at {:08X}", guest_address);
    return false;
  }
  function(context, memory_.virtual_membase());
  return true;
}

PPCFunc* ResolveIndirectFunction(uint32_t guest_address) {
  const system::KernelState* kernel = system::kernel_state();
  return kernel ? kernel->runtime()->dispatcher()->Resolve(guest_address) : nullptr;
}

}  // namespace qor::runtime
