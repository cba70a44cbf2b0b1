// The seven fonts embedded in the launcher. Pages name one in a TextStyle (typography.h).
#pragma once

#include <imgui.h>

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace launcher {

enum class Font {
  // Source Sans 3, for text.
  kRegular = 0,
  kMedium = 1,
  kSemiBold = 2,
  kBold = 3,
  // Oswald, for titles.
  kTitleMedium = 4,
  kTitleSemiBold = 5,
  kTitleBold = 6,
};

// In multiples of a style's size. Line and baseline are those of the embedded files in ems, and
// change when the files do.
struct FontMetrics {
  float line;      // Ascent minus descent.
  float baseline;  // Below the top of a line.
  // ImGui sizes a font by its ascent minus descent, so a glyph size equal to `line` draws one em
  // for each unit of size. The text family is drawn a little smaller than that, the size its
  // pages were laid out for; the title family at one em.
  float glyph;
};

constexpr FontMetrics MetricsOf(Font font) {
  return font < Font::kTitleMedium ? FontMetrics{1.424f, 1.024f, 1.326f}
                                   : FontMetrics{1.482f, 1.193f, 1.482f};
}

// The files of `folder` that supply the scripts which `samples` use and our own fonts lack.
std::vector<std::filesystem::path> FallbackFontFiles(std::span<const std::string_view> samples,
                                                     const std::filesystem::path& folder);

// Adds the fonts to the current ImGui context, with the system's fonts for whatever other scripts
// the language list needs. False when one of the seven is missing or damaged.
[[nodiscard]] bool LoadFonts(std::span<const std::string_view> language_names = {});

// For the kit's own use, after LoadFonts.
ImFont* LoadedFont(Font font);

}  // namespace launcher
