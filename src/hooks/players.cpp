/*
 * Tells the input system when a button press may choose the profile's controller, and sends a slot
 * back to asking for its controller's kind. The first is driven by the title screen's state each
 * frame and acts only when that state changes. The second works directly on the game's slot record
 * in guest memory, outside songs only.
 */
#include "src/hooks/players.h"

#include "qorlith-sdk/src/base/flags.h"
#include "qor/input/input_system.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/widescreen.h"

namespace {

QOR_DEFINE_BOOL(halvorn_profile_follows_press, true, "Halvorn",
                "The controller that presses a button at the title screen plays with the profile; "
                "off: the first controller connected does, as before");
QOR_DEFINE_BOOL(halvorn_kind_follows_controller, true, "Halvorn",
                "A slot played on another kind of controller than the game was told of (the "
                "keyboard playing guitar where the slot's controller sings) is asked for its kind "
                "again, outside a song; off: the kind of the controller the slot had when it "
                "connected, as before");

// The game's slot record.
constexpr uint32_t kSlotUserIndex = 12;
constexpr uint32_t kSlotKindState = 228;
constexpr uint32_t kKindWanted = 1;
constexpr uint32_t kKindKnown = 2;

// The last state passed to the input system. It has no lock, so SetTitleScreen has to stay on one
// thread.
bool press_window_open = false;

}  // namespace

void halvorn::SetTitleScreen(bool title_screen) {
  // Turning the flag off at the title screen closes an open window on the next call, since the
  // flag is part of the state compared.
  const bool open = title_screen && QOR_FLAG(halvorn_profile_follows_press);
  if (open == press_window_open) return;
  press_window_open = open;
  qor::input::SetPrimaryPressWindow(open);
  QOR_LOG_DEBUG("[players] the title screen's press window {}", open ? "open" : "closed");
}

void HalvornControllerPortHook(PPCRegister& slot) {
  const auto guest = qor::GuestView::Current();
  if (!guest || !QOR_FLAG(halvorn_kind_follows_controller) || halvorn::InSong()) return;
  // Only a slot whose kind is settled goes back, from 2 to 1; one that is still being asked is
  // left to finish.
  if (guest->Read<uint32_t>(slot.u32 + kSlotKindState) != kKindKnown) return;
  const auto user_index = guest->Read<uint32_t>(slot.u32 + kSlotUserIndex);
  // Asked last, so no change is taken during a song or while the slot's kind is unsettled.
  if (!qor::input::TakeDeviceKindChange(user_index)) return;
  guest->Write<uint32_t>(slot.u32 + kSlotKindState, kKindWanted);
  QOR_LOG_INFO("[players] slot {}: the game asks for its kind of controller again", user_index);
}
