/*
 * Turns the highway flags into edits of script globals, queued once before the game's scripts run.
 * Configure first fixes one Geometry, so that the shapes, the HUD and the scroll times all use the
 * same fitted length, then runs the steps for shape, time, style, opacity and sound and logs their
 * joined summaries. Most edits multiply or replace values the scripts define. Opacity also needs
 * HalvornHighwayPrepassHook at run time, because a transparent highway would otherwise show the
 * hole cut in the venue beneath it.
 */
#include "src/hooks/mods.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "src/hooks/highway_model.h"
#include "src/hooks/hud_layout.h"
#include "src/hooks/instrument_sounds.h"
#include "src/hooks/script_data.h"
#include "src/hooks/script_globals.h"
#include "src/hooks/shared_state.h"

namespace halvorn::mods {
namespace {

QOR_DEFINE_INT32(halvorn_highway_scale, 100, "Halvorn",
                 "The note highway's size with one player, in percent (80-120 in the launcher; it "
                 "shrinks and grows from the strike line); 100 = as on the console");
QOR_DEFINE_INT32(halvorn_highway_length, 100, "Halvorn",
                 "The note highway's length in time, in percent (100, 125, 150 or 170): the notes "
                 "seen that much earlier, the console's highway continued in its own perspective, "
                 "at the same speed at the strike line; 100 = as on the console");
QOR_DEFINE_INT32(halvorn_highway_perspective, 100, "Halvorn",
                 "The note highway's perspective, in percent of the console's (25-150 in the "
                 "launcher): below 100 flatter, as seen from higher, above 100 steeper; 100 = as "
                 "on the console");
QOR_DEFINE_BOOL(halvorn_highway_keep_speed, false, "Halvorn",
                "With a highway perspective other than 100, the notes reach the strike line at the "
                "console's speed: the times on the highway multiplied by the perspective's speed "
                "there (shorter below 100, longer above); false = the console's times, the notes "
                "slower near the strike line below 100 and faster above");
QOR_DEFINE_STRING(halvorn_highway_style, "original", "Halvorn",
                  "The note highway's look: original, or dark (the community's black highway)");
QOR_DEFINE_INT32(halvorn_highway_opacity, 100, "Halvorn",
                 "The note highway's opacity in percent: below 100 the venue shows through it (the "
                 "game's cut-out of the venue under the highway left out); 100 = as on the "
                 "console");

constexpr const HighwayShape& kOnePlayerHighway = kConsoleHighways[0];
constexpr double kTallestHighway = 605;  // Its far end is then at y = 50.
constexpr int kLengthFitStep = 5;
// Used only for the seconds in the log; the edits themselves multiply whatever times the scripts
// hold.
constexpr double kExpertScrollSeconds = 1.5;
constexpr uint32_t kCutOutScript = 0x5E459291;

// Sizes at the far end, which follow the top width as well as the overall scale.
constexpr std::string_view kScaledWithTopWidth[] = {"gem_start_scale[*]", "fretbar_start_scale[0]",
                                                    "fretbar_start_scale[1]", "whammy_top_width"};
constexpr std::string_view kScaledWithHighway[] = {
    "gem_end_scale[*]",   "highway_fade",       "sidebar_x_offset",   "sidebar_x_scale",
    "starpower_fx_scale", "nowbar_scale_x",     "nowbar_scale_y",     "string_scale_x",
    "string_scale_y",     "touch_glow_scale_x", "touch_glow_scale_y", "drum_fill_scale_x"};
// Colour channels set to 0 for the dark style. highway_starpower[0] is not among them, so it keeps
// its value.
constexpr std::string_view kZeroWhenDark[] = {"highway_normal[0]", "highway_normal[1]",
                                              "highway_normal[2]", "highway_starpower[1]",
                                              "highway_starpower[2]"};
constexpr std::string_view kAlphas[] = {"highway_normal[3]", "highway_starpower[3]",
                                        "highway_pulse[3]"};

// In percent.
struct Geometry {
  bool reshaped() const { return perspective != 100 || length != 100; }
  // Without a reshape the console's shape is returned itself, so its numbers stay exact instead of
  // passing through a calculation.
  HighwayShape Reshape(const HighwayShape& console) const {
    return reshaped() ? ReshapeHighway(console, perspective / 100.0, length / 100.0) : console;
  }

  int scale, perspective, length;
};

Geometry ChosenGeometry() {
  // The limits are wider than the launcher's, for values set by hand. The lower ones also keep the
  // scale above zero for the division below.
  Geometry geometry = {.scale = std::clamp(QOR_FLAG(halvorn_highway_scale), 50, 150),
                       .perspective = std::clamp(QOR_FLAG(halvorn_highway_perspective), 10, 200),
                       .length = std::clamp(QOR_FLAG(halvorn_highway_length), 100, 300)};
  const int wanted = geometry.length;
  // The limit holds for the scaled highway, so it is divided by the scale: at 120 % the unscaled
  // height may reach 605 / 1.2, about 504.
  const double tallest = kTallestHighway / (geometry.scale / 100.0);
  // When the highway is too tall, the length gives way in steps of 5; scale and perspective stay
  // as chosen.
  while (geometry.length > 100 && geometry.Reshape(kOnePlayerHighway).height > tallest) {
    geometry.length -= kLengthFitStep;
  }
  if (geometry.length != wanted) {
    QOR_LOG_INFO(
        "[mods] highway length {} % with perspective {} % and scale {} %: {} %, the most that fits",
        wanted, geometry.perspective, geometry.scale, geometry.length);
  }
  return geometry;
}

// Length of the slanted edge: a height of 300 with the bottom 800 wider than the top gives
// hypot(300, 400) = 500.
double SideLength(const HighwayShape& shape, double bottom_width) {
  return std::hypot(shape.height, (bottom_width - shape.top_width) / 2);
}

void EditHighway(const HighwayShape& console, const Geometry& geometry, double size) {
  const HighwayShape shape = geometry.Reshape(console);
  const auto set = [&](std::string_view member, double value) {
    script::Set(fmt::format("{}.{}", console.name, member), value);
  };
  // A factor of 1 queues nothing, so untouched members are not edited at all.
  const auto scale = [&](std::string_view member, double factor) {
    if (factor != 1) script::Scale(fmt::format("{}.{}", console.name, member), factor);
  };

  // Height and top width change with either the size or the shape. The perspective's members below
  // depend on the shape alone, since scaling keeps the proportions.
  if (size != 1 || geometry.reshaped()) {
    set("highway_height", std::round(shape.height * size));
    set("highway_top_width", shape.top_width * size);
  }
  if (geometry.reshaped()) {
    set("widthoffsetfactor", shape.width_offset_factor);
    set("whammy_width_offset", shape.whammy_width_offset);
    set("perspectivefact", shape.perspective_factor);
    set("perspectiveexp", shape.perspective_exponent);
  }
  // The tiling follows the length, 1.5 times at 150 %, so the texture is repeated along the added
  // stretch rather than drawn out.
  scale("ghighwaytiling", geometry.length / 100.0);
  for (const auto member : kScaledWithTopWidth) {
    // A top width reshaped to 80 % of the console's, on a highway scaled to 110 %, gives 0.8 * 1.1
    // = 0.88.
    scale(member, shape.top_width / console.top_width * size);
  }
  const double bottom = console.bottom_width();
  // The sidebar runs along the slanted edge, so it grows by the ratio of edge lengths, not of
  // heights. The console's bottom width serves for both.
  scale("sidebar_y_scale", SideLength(shape, bottom) / SideLength(console, bottom) * size);
  for (const auto member : kScaledWithHighway) scale(member, size);
}

// This and the other steps of Configure return their piece of its summary.
std::string EditShapes(const Geometry& geometry) {
  // With nothing to change, MoveHudWithHighway is not called either, and the HUD hook stays idle.
  if (!geometry.reshaped() && geometry.scale == 100) return {};
  const double size = geometry.scale / 100.0;
  for (const HighwayShape& console : kConsoleHighways) {
    // The one-player highway is recognised by address, so the loop must go by reference; a copy
    // would never match and the size would be lost. The other highways are reshaped but not
    // scaled.
    EditHighway(console, geometry, &console == &kOnePlayerHighway ? size : 1);
  }
  const HighwayShape shape = geometry.Reshape(kOnePlayerHighway);
  // Takes the unscaled shape and the size apart, since it applies the scale itself after turning
  // the group.
  MoveHudWithHighway(shape, size);
  const double height = std::round(shape.height * size);
  QOR_LOG_INFO(
      "[mods] the one-player highway: {:.0f} high (far end at y = {:.0f}), {:.0f} wide at the top, "
      "perspective {:.7f} {:.7f}",
      height, kHighwayBottomY - height, shape.top_width * size, shape.perspective_factor,
      shape.perspective_exponent);
  return geometry.scale == 100 ? "" : fmt::format(" highway scale {} %", geometry.scale);
}

std::string EditScrollTimes(const Geometry& geometry) {
  std::string summary;
  // More time on the highway makes up for its greater length. At length 150 % the factor is 1.5;
  // if the perspective's speed is 0.8 and the speed is kept, it becomes 1.2, and Expert's 2.25 s
  // become 1.8 s.
  double factor = geometry.length / 100.0;
  if (geometry.perspective != 100) {
    const double speed = StrikeLineSpeed(kOnePlayerHighway, geometry.perspective / 100.0);
    const double seconds = kExpertScrollSeconds * factor;
    summary = fmt::format(" highway perspective {} %", geometry.perspective);
    if (QOR_FLAG(halvorn_highway_keep_speed)) {
      factor *= speed;
      summary += " (notes at the console's speed)";
      QOR_LOG_INFO(
          "[mods] highway perspective {} %: the notes reach the strike line at the console's speed "
          "(halvorn_highway_keep_speed: the times on the highway x {:.3f}, {:.2f} s on Expert "
          "instead of {:.2f})",
          geometry.perspective, speed, seconds * speed, seconds);
    } else {
      QOR_LOG_INFO(
          "[mods] highway perspective {} %: the notes reach the strike line at {:.2f} of the "
          "console's speed ({:.2f} s on Expert; halvorn_highway_keep_speed off)",
          geometry.perspective, speed, seconds);
    }
  }
  // Both times take the same factor, so that they stay in proportion to each other.
  if (factor != 1) {
    script::Scale("difficulty_list_props.*.scroll_time", factor);
    script::Scale("destroy_time", factor);
  }
  if (geometry.length != 100) summary += fmt::format(" highway length {} %", geometry.length);
  return summary;
}

std::string EditStyle() {
  const std::string style = QOR_FLAG(halvorn_highway_style);
  if (style == "dark") {
    for (const auto channel : kZeroWhenDark) script::Set(channel, 0);
    return " highway style dark";
  }
  // An empty style counts as the original without a warning; an unknown one also gives the
  // original, but is logged.
  if (!style.empty() && style != "original") {
    QOR_LOG_WARN("[mods] halvorn_highway_style \"{}\": not a style (original, dark); the original",
                 style);
  }
  return {};
}

std::string EditOpacity() {
  const int opacity = std::max(QOR_FLAG(halvorn_highway_opacity), 0);
  // From 100 up no alpha is written, so the scripts keep their own values.
  if (opacity >= 100) return {};
  // Percent to the 0-255 range: 50 % is 127.5, rounded to 128. A negative opacity was raised to 0
  // above.
  for (const auto alpha : kAlphas) script::Set(alpha, std::round(opacity * 255 / 100.0));
  return fmt::format(" highway opacity {} %", opacity);
}

}  // namespace

void Configure() {
  // Edits queued twice would be applied twice. A second caller waits until they are queued.
  static std::once_flag configured;
  std::call_once(configured, [] {
    const Geometry geometry = ChosenGeometry();
    std::string summary = EditShapes(geometry);
    summary += EditScrollTimes(geometry);
    summary += EditStyle();
    summary += EditOpacity();
    summary += ConfigureSounds();
    // Each piece of the summary begins with its own space, so the format has none after the tag.
    if (!summary.empty()) QOR_LOG_INFO("[mods]{}", summary);
  });
}

}  // namespace halvorn::mods

bool HalvornHighwayPrepassHook(PPCRegister& result, PPCRegister& script) {
  using namespace halvorn::mods;
  using namespace halvorn::script;
  // The same limit as in EditOpacity: the cut-out is dropped exactly when the alphas are lowered.
  // The flag is read once, as the edits are.
  static const bool see_through = QOR_FLAG(halvorn_highway_opacity) < 100;
  // Other scripts go on to the game's own code, with `result` untouched.
  if (!see_through || ReadGuest(script.u32 + kScriptName) != kCutOutScript) return false;
  // The result is filled in here, because the code that would have produced it is skipped.
  result.u64 = 1;
  if (static halvorn::Once logged; logged.First()) {
    QOR_LOG_INFO("[mods] the highway's cut-out of the venue left out (halvorn_highway_opacity)");
  }
  return true;
}
