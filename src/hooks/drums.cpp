/*
 * Turns a drum kit that the game has classed as four-lane into a five-lane one, in the register
 * and in the game's device record together. Kits that carry the four-lane mark, devices of another
 * type and runs with the flag off pass through untouched. A log line appears once for each device
 * slot.
 */
#include "src/hooks/drums.h"

#include <array>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/shared_state.h"

namespace {

QOR_DEFINE_BOOL(halvorn_drum_kit_five_lanes, true, "Halvorn",
                "A drum kit plays on five lanes (Corvandel's) unless the launcher marks it "
                "four-lane (gamepad_device_subtypes \"8:1\"); false = the game's own test, five "
                "lanes only for a kit that holds the left stick's click (a Corvandel kit's sign), "
                "four for every other");

// The game's device record.
constexpr uint32_t kDeviceType = 8;
constexpr uint32_t kDeviceSlot = 12;
constexpr uint32_t kDeviceMarks = 216;
constexpr uint32_t kDeviceTestCounter = 244;

constexpr uint32_t kFiveLaneKit = 10;
constexpr uint32_t kFourLaneKit = 11;
constexpr uint32_t kFourLaneMark = 0x80;
constexpr uint32_t kTestFinished = 300;

std::array<halvorn::Once, 32> logged_slots;

}  // namespace

void HalvornDrumKitLanesHook(PPCRegister& type, PPCRegister& device) {
  // Read at the first call and kept, so a later change of the flag has no effect until a restart.
  static const bool five_lanes = QOR_FLAG(halvorn_drum_kit_five_lanes);
  if (type.u32 != kFourLaneKit || !five_lanes) return;
  const auto guest = qor::GuestView::Current();
  // The mark is one bit among others in its word, hence the mask: 0x81 counts as marked, 0x01 does
  // not.
  if (!guest || (guest->Read<uint32_t>(device.u32 + kDeviceMarks) & kFourLaneMark)) return;

  // Both copies of the type have to change. With the register alone, a later read of the record
  // would bring back 11; with the record alone, the value already loaded would stay 11.
  type.u64 = kFiveLaneKit;
  guest->Write<uint32_t>(device.u32 + kDeviceType, kFiveLaneKit);
  // Written along with the type, so that the record holds the counter's end value of 300 beside
  // the new type.
  guest->Write<uint32_t>(device.u32 + kDeviceTestCounter, kTestFinished);
  const auto slot = guest->Read<uint32_t>(device.u32 + kDeviceSlot);
  // The slot comes from guest memory and is checked against the 32 entries before it is used as an
  // index. A higher slot still gets its five lanes, only without a log line.
  if (slot < logged_slots.size() && logged_slots[slot].First()) {
    QOR_LOG_INFO(
        "[drums] slot {}: a drum kit on five lanes (not marked four-lane; "
        "halvorn_drum_kit_five_lanes)",
        slot);
  }
}
