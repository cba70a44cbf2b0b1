/*
 * Removes chosen screen effects by clearing their bits in the mask the game is about to use. When
 * that removes the color correction, two further hooks steer what the game does in its place: one
 * may let the scene copy still be made, the other has the rest skipped. They depend on what the
 * mask hook recorded, so it has to run first in a pass.
 */
#include "src/hooks/screen_fx.h"

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/shared_state.h"

namespace {

QOR_DEFINE_BOOL(halvorn_fx_bloom, true, "Halvorn",
                "Screen effects: the bloom, the glow around lights and bright surfaces; false = "
                "off");
QOR_DEFINE_BOOL(halvorn_fx_depth_of_field, true, "Halvorn",
                "Screen effects: the depth of field, the background blurred in some camera shots "
                "and behind the menus and the pause menu; false = off");
QOR_DEFINE_BOOL(halvorn_fx_grain, true, "Halvorn",
                "Screen effects: the film grain over the image; false = off (always off while the "
                "color correction is off)");
QOR_DEFINE_BOOL(halvorn_fx_color, true, "Halvorn",
                "Screen effects: the color correction (brightness, contrast, hue, saturation): "
                "each venue's look, fades to black, the image greyed while the rock meter is red; "
                "false = off, and the grain with it");
QOR_DEFINE_BOOL(halvorn_fx_vignette, true, "Halvorn",
                "Screen effects: the vignette, the corners darkened where a venue or a moment "
                "turns it on; false = off");
QOR_DEFINE_BOOL(halvorn_fx_scene_copy, true, "Halvorn",
                "Screen effects: with the color correction off, the game's copy of the finished "
                "scene is still made (not used by the image): Kestrane's ambient occlusion and "
                "reduced 3D scene apply at it; false = no copy, as before");
QOR_DEFINE_BOOL(halvorn_fx_ink, true, "Halvorn",
                "Screen effects: the ink blotches a song adds over the image; false = off");

constexpr uint32_t kBloom = 0x01, kDepthOfField = 0x02, kGrain = 0x04;
constexpr uint32_t kColor = 0x08, kVignette = 0x10, kInk = 0x20;
constexpr uint32_t kSettingsColorObject = 36;

bool color_off_now = false;  // The game asked for it in this pass, and was refused.
// The last set of effects logged, so that a line is written when the set changes and not on every
// pass.
std::atomic<uint32_t> logged_off_mask = 0;

uint32_t OffMask() {
  uint32_t off = 0;
  if (!QOR_FLAG(halvorn_fx_bloom)) off |= kBloom;
  if (!QOR_FLAG(halvorn_fx_depth_of_field)) off |= kDepthOfField;
  if (!QOR_FLAG(halvorn_fx_grain)) off |= kGrain;
  // Grain goes with the color correction even if its own flag is on: this flag alone gives 0x0C.
  if (!QOR_FLAG(halvorn_fx_color)) off |= kColor | kGrain;
  if (!QOR_FLAG(halvorn_fx_vignette)) off |= kVignette;
  if (!QOR_FLAG(halvorn_fx_ink)) off |= kInk;
  return off;
}

}  // namespace

void HalvornScreenFxMaskHook(PPCRegister& mask) {
  const uint32_t off = OffMask();
  // Set before the early return below, so that a pass with nothing turned off clears what an
  // earlier pass left. A mask of 0x03 without the color bit gives false even with the flag off,
  // because there was nothing to refuse.
  color_off_now = (mask.u32 & off & kColor) != 0;
  if (off == 0) return;
  if (logged_off_mask.exchange(off) != off) {
    QOR_LOG_INFO("[screen fx] effects turned off: mask 0x{:02X} (halvorn_fx_*)", off);
  }
  // Bits that belong to none of these effects pass through: 0x3F with 0x0C off becomes 0x33. The
  // result is sign-extended into the 64-bit register.
  mask.s64 = static_cast<int32_t>(mask.u32 & ~off);
}

bool HalvornSceneCopyHook(PPCRegister& settings) {
  // The copy is of interest only when the color correction was refused in this pass; otherwise the
  // game goes its usual way.
  if (!color_off_now || !QOR_FLAG(halvorn_fx_scene_copy)) return false;
  const auto guest = qor::GuestView::Current();
  // Without a color object in the settings, the answer is false and no copy is asked for.
  if (!guest || guest->Read<uint32_t>(settings.u32 + kSettingsColorObject) == 0) return false;
  if (static halvorn::Once logged; logged.First()) {
    QOR_LOG_INFO(
        "[screen fx] the color correction off: the game's copy of the finished scene still made "
        "(halvorn_fx_scene_copy)");
  }
  return true;
}

// Does not depend on halvorn_fx_scene_copy: with the color correction refused, this answers true
// whether or not the copy was made.
bool HalvornColorCorrectionOffHook() {
  return color_off_now;
}
