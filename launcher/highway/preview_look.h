#pragma once

// The highway's look as the options make it, for the preview.

#include <string>
#include <string_view>

#include "launcher/highway/highway_scene.h"
#include "launcher/options/launcher_options.h"

namespace launcher::highway {

class HighwayPictureScanner;

// With a picture's name, also that picture's darkening (its own, else the default) applied to its
// measured brightness; a picture the scanner does not list counts as black.
PreviewLook CurrentPreviewLook(const LauncherOptions& options,
                               const HighwayPictureScanner* scanner = nullptr,
                               std::string_view picture = {});

// The option's value as the options file holds it, its index clamped to the values.
std::string_view EnumOptionValueText(const LauncherOptions& options, game::Option option);

}  // namespace launcher::highway
