#include "standin/title/screens.h"

namespace sample {
namespace {

constexpr uint32_t kManagerPointer = 0x82AAFAF8;
constexpr uint32_t kManagerSize = 16;
constexpr uint32_t kManagerFirstTable = 8;

// A header (bit count, entries), and entries (key, element, next). With four bits each of our
// screens has a bucket to itself.
constexpr uint32_t kTableBits = 4;
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kHeaderEntries = 4;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kEntryElement = 4;

}  // namespace

Screens::Screens(qor::memory::Memory& memory)
    : guest_(memory.virtual_membase()), entries_(memory.Allocate(kEntrySize << kTableBits)) {
  const uint32_t manager = memory.Allocate(kManagerSize);
  const uint32_t header = memory.Allocate(kHeaderSize);
  guest_.Write<uint32_t>(header, kTableBits);
  guest_.Write<uint32_t>(header + kHeaderEntries, entries_);
  guest_.Write<uint32_t>(manager + kManagerFirstTable, header);
  guest_.Write<uint32_t>(kManagerPointer, manager);
}

uint32_t Screens::EntryOf(Screen screen) const {
  return entries_ + static_cast<uint32_t>(screen) % (1 << kTableBits) * kEntrySize;
}

void Screens::Show(Screen screen, bool shown) {
  const uint32_t entry = EntryOf(screen);
  guest_.Write<Screen>(entry, screen);
  // An element has no fields that anyone reads, so its entry's address will do for it.
  guest_.Write<uint32_t>(entry + kEntryElement, shown ? entry : 0);
}

bool Screens::IsShown(Screen screen) const {
  return guest_.Read<uint32_t>(EntryOf(screen) + kEntryElement) != 0;
}

}  // namespace sample
