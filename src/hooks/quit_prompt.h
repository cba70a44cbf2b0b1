// The player may quit from the title screen and the main menu, unless a pop-up is open.
#pragma once

#include <cstdint>

#include "qorlith-sdk/src/memory/guest_memory.h"

namespace halvorn {

// The guest address of the game's screen element whose name has this checksum; 0 when it has none.
uint32_t FindScreenElement(qor::GuestView guest, uint32_t key);

}  // namespace halvorn

// Once a frame, on the game's main thread.
void HalvornQuitPromptHook();
