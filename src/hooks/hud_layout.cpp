/*
 * Computes where the HUD group touching the highway's right edge belongs once the highway is
 * reshaped or resized, and moves it there. MoveHudWithHighway does the geometry and leaves the
 * result in `target`; until it has run, the hook does nothing. The hook then recognises the HUD's
 * root element by its id, takes the layout's name from its desc and passes it to MoveGroup, which
 * overwrites the group's placement only while that is still the console's.
 */
#include "src/hooks/hud_layout.h"

#include <cmath>
#include <numbers>

#include "qorlith-sdk/src/base/log.h"
#include "src/hooks/highway_model.h"
#include "src/hooks/script_data.h"
#include "src/hooks/script_globals.h"
#include "src/hooks/shared_state.h"

namespace halvorn::mods {
namespace {

using namespace script;

// Of the multiplier's group.
struct Placement {
  // Compared within tolerances, so that a number slightly rounded on its way through the script's
  // data still counts as the same.
  bool Matches(const Placement& other) const {
    constexpr double kPixels = 0.01, kFine = 0.001;
    return std::abs(x - other.x) < kPixels && std::abs(y - other.y) < kPixels &&
           std::abs(scale - other.scale) < kFine && std::abs(degrees - other.degrees) < kFine;
  }

  double x, y, scale, degrees;
};

constexpr Placement kConsolePlacement = {592, 350, 1, 0};
// From the group's position to where it touches the highway's right edge, which it turns about.
constexpr double kPivotX = 240.1, kPivotY = 215.2;
// With the highway's bottom at y = 655 this is 655 - 350 - 215.2 = 89.8 pixels.
constexpr double kPivotAboveBottom = kHighwayBottomY - kConsolePlacement.y - kPivotY;
constexpr size_t kLongestLayoutName = 32;

std::optional<Placement> target;  // Written before the game has a HUD, and only read afterwards.

// How far a side leans inwards for each pixel of height.
double Lean(const HighwayShape& shape) {
  return (shape.bottom_width() - shape.top_width) / 2 / shape.height;
}

// Empty for an element that is not the HUD's root.
std::string LayoutName(uint32_t element) {
  static const uint32_t kId = Checksum("id"), kDesc = Checksum("desc");
  static const uint32_t kHudRoot = Checksum("hud_root");
  uint32_t id = 0, text = 0;
  // Both properties are collected before the id is judged, so their order in the element does not
  // matter. The type is checked because a slot's value means something else under another type.
  VisitComponents(element, [&](uint32_t property) {
    const uint32_t name = ReadGuest(property + kComponentName);
    const uint32_t value = ReadGuest(property + kComponentSlot);
    if (name == kId && TypeOf(property) == Type::kName) id = value;
    if (name == kDesc && TypeOf(property) == Type::kText) text = value;
    return true;
  });
  return id == kHudRoot ? ReadGuestText(text, kLongestLayoutName) : "";
}

std::optional<Placement> ReadPlacement(const std::string& group) {
  Placement placement = {};
  for (const auto& [member, number] : {std::pair("pos[0]", &placement.x),
                                       {"pos[1]", &placement.y},
                                       {"scale[0]", &placement.scale},
                                       {"rot_angle", &placement.degrees}}) {
    const auto value = Get(group + member);
    // One missing member voids the whole placement, so MoveGroup never compares a half-read one.
    if (!value) return std::nullopt;
    *number = *value;
  }
  return placement;
}

void WritePlacement(const std::string& group, const Placement& placement) {
  SetNow(group + "pos[0]", placement.x);
  SetNow(group + "pos[1]", placement.y);
  SetNow(group + "scale[0]", placement.scale);
  SetNow(group + "scale[1]", placement.scale);
  SetNow(group + "rot_angle", placement.degrees);
}

void MoveGroup(const std::string& layout) {
  static Once logged_missing, logged_foreign;
  static AtMost logged_moves(2);
  const std::string group = "uidesc_" + layout + ".elements.children[0].props.";
  const auto now = ReadPlacement(group);
  if (!now) {
    if (logged_missing.First()) {
      QOR_LOG_WARN(
          "[mods] the HUD's layout {} not found: the multiplier stays where the console puts it",
          layout);
    }
    return;
  }
  // Tested before the console's placement: a group already moved would otherwise be taken for a
  // foreign one and logged as such.
  if (now->Matches(*target)) return;
  if (!now->Matches(kConsolePlacement)) {
    if (logged_foreign.First()) {
      QOR_LOG_WARN(
          "[mods] the HUD's group g1 at ({:.1f}, {:.1f}) scale {:.2f} turned {:.2f}, not the "
          "console's: left as it is",
          now->x, now->y, now->scale, now->degrees);
    }
    return;
  }
  WritePlacement(group, *target);
  if (logged_moves.Take()) {
    QOR_LOG_INFO(
        "[mods] the HUD ({}) with the highway: the multiplier's group (592, 350) -> ({:.1f}, "
        "{:.1f}), scale {:.2f}, turned {:.2f} degrees",
        layout, target->x, target->y, target->scale, target->degrees);
  }
}

}  // namespace

void MoveHudWithHighway(const HighwayShape& shape, double scale) {
  const HighwayShape& console = kConsoleHighways[0];
  // A side that leans less lies further out at the pivot's height. Leans of 0.9 on the console and
  // 0.8 here move the group 0.1 * 89.8 = 8.98 pixels to the right.
  const double shift = (Lean(console) - Lean(shape)) * kPivotAboveBottom;
  const double turn = std::atan(Lean(shape)) - std::atan(Lean(console));
  const double cos = std::cos(turn), sin = std::sin(turn);
  // The group turns about its own position, so the position is corrected until the pivot lands
  // where it was, apart from the shift. Without a turn the correction is zero.
  const double x = kConsolePlacement.x + shift + kPivotX - (kPivotX * cos + kPivotY * sin);
  const double y = kConsolePlacement.y + kPivotY - (kPivotY * cos - kPivotX * sin);
  // Scaling is about the highway's bottom centre, as for the highway itself. With the console's
  // shape at 80 %, y = 655 + (350 - 655) * 0.8 = 411.
  target = {.x = kScreenCenterX + (x - kScreenCenterX) * scale,
            .y = kHighwayBottomY + (y - kHighwayBottomY) * scale,
            .scale = scale,
            .degrees = -turn * 180 / std::numbers::pi};
}

}  // namespace halvorn::mods

void HalvornHudLayoutHook(PPCRegister& element) {
  using namespace halvorn::mods;
  if (!target) return;
  const std::string layout = LayoutName(element.u32);
  if (layout == "hud_1g1v" || layout == "hud_1g") MoveGroup(layout);
}
