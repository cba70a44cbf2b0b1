/*
 * Turns the launcher's options into the values the preview draws with. Percentage texts become
 * shares through Share, and the brightness is worked out only when both a picture's name and a
 * scanner are given; otherwise it keeps PreviewLook's default.
 */
#include "launcher/highway/preview_look.h"

#include <cstdlib>

#include "launcher/highway/picture_scanner.h"

namespace launcher::highway {
namespace {

// A percentage option as a share; 1 when it has no value.
double Share(const LauncherOptions& options, game::Option option) {
  const std::string_view text = EnumOptionValueText(options, option);
  // "85" gives 0.85. The copy is there because atof needs a terminated string, which a string_view
  // does not promise. Text that does not begin with a number gives 0, not 1.
  return text.empty() ? 1 : std::atof(std::string(text).c_str()) / 100;
}

}  // namespace

std::string_view EnumOptionValueText(const LauncherOptions& options, game::Option option) {
  return game::GameOptions()[option].Value(options.game_options[option]);
}

PreviewLook CurrentPreviewLook(const LauncherOptions& options, const HighwayPictureScanner* scanner,
                               std::string_view picture) {
  PreviewLook look{
      .scale = Share(options, game::kHighwayScale),
      .length = Share(options, game::kHighwayLength),
      .perspective = Share(options, game::kHighwayPerspective),
      .keep_speed = options.game_toggles[game::kKeepNoteSpeed],
      .dark = EnumOptionValueText(options, game::kHighwayStyle) == "dark",
      .opacity = static_cast<float>(Share(options, game::kHighwayOpacity)),
  };
  if (picture.empty() || !scanner) return look;
  // A negative index means the picture is not listed, so it must be tested before it is used on
  // pictures().
  const int listed = scanner->Find(picture);
  const float brightness = listed < 0 ? 0 : scanner->pictures()[listed].brightness;
  std::string darkening = options.HighwayPictureDarkening(picture);
  if (darkening.empty()) darkening = options.highway_default_darkening;
  look.brightness = DarkeningFactor(darkening, brightness);
  return look;
}

}  // namespace launcher::highway
