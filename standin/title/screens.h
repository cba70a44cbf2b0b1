// The game's table of screen elements in guest memory, which says what its front end is showing.
#pragma once

#include <cstdint>

#include "qor/memory/memory.h"
#include "standin/title/guest_memory.h"

namespace sample {

// The checksums of the elements' names.
enum class Screen : uint32_t { kTitle = 0xA9869543, kMainMenu = 0xA7988D2C, kPopup = 0x5F4DC94F };

class Screens {
 public:
  // Lays the table out, with nothing showing.
  explicit Screens(qor::memory::Memory& memory);

  void Show(Screen screen, bool shown = true);
  bool IsShown(Screen screen) const;

 private:
  uint32_t EntryOf(Screen screen) const;

  GuestView guest_;
  uint32_t entries_;
};

}  // namespace sample
