/*
 * Fills the ImGui font atlas with the embedded fonts and merges system fonts into each of them,
 * for the scripts that the sample texts contain. LoadFonts lets FallbackFontFiles pick the files,
 * reads them once and keeps their bytes for the life of the process, since the atlas does not copy
 * them. It also fills the `fonts` table that LoadedFont reads, so it has to succeed before a font
 * is asked for.
 */
#include "launcher/ui/fonts.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"
#include "launcher/assets/font_files.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace launcher {
namespace {

constexpr size_t kFontCount = static_cast<size_t>(Font::kTitleBold) + 1;

struct CodePointRange {
  char32_t first;
  char32_t last;
};

struct Script {
  std::vector<CodePointRange> ranges;
  std::array<const char*, 2> font_files;  // The first that exists is used.
};

const Script kFallbackScripts[] = {
    {{{0x4e00, 0x9fff}, {0x3040, 0x30ff}}, {"YuGothM.ttc", "msgothic.ttc"}},
    {{{0xac00, 0xd7af}, {0x1100, 0x11ff}, {0x3130, 0x318f}}, {"malgun.ttf", "gulim.ttc"}},
    {{{0x0400, 0x04ff}}, {"segoeui.ttf", "arial.ttf"}},
};

std::array<ImFont*, kFontCount> fonts;

bool Uses(std::string_view text, const Script& script) {
  while (!text.empty()) {
    // Bytes that do not decode count as 0, which lies in no script's range, so they ask for no
    // font.
    const char32_t character = common::TakeCodePoint(text).value_or(0);
    for (const CodePointRange& range : script.ranges) {
      if (character >= range.first && character <= range.last) return true;
    }
  }
  return false;
}

std::vector<std::vector<uint8_t>> ReadFallbackFonts(std::span<const std::string_view> samples) {
  std::vector<std::vector<uint8_t>> contents;
  for (const auto& file : FallbackFontFiles(samples, platform::SystemFontsFolder())) {
    if (auto bytes = platform::ReadFileBytes(file)) contents.push_back(*std::move(bytes));
  }
  return contents;
}

// The atlas reads the bytes in place, whenever a glyph is first drawn at some size.
ImFont* AddFont(std::span<const uint8_t> bytes, bool merge_into_previous) {
  ImFontConfig config;
  config.FontDataOwnedByAtlas = false;
  config.MergeMode = merge_into_previous;
  config.SizePixels = 16;
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(bytes.data()),
                                                    static_cast<int>(bytes.size()), 0, &config);
}

}  // namespace

std::vector<std::filesystem::path> FallbackFontFiles(std::span<const std::string_view> samples,
                                                     const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const Script& script : kFallbackScripts) {
    // With no samples, none_of is true for every script, so no file is looked for and the result
    // is empty.
    if (std::ranges::none_of(samples, [&](auto sample) { return Uses(sample, script); })) continue;
    const auto found = std::ranges::find_if(
        script.font_files, [&](const char* name) { return platform::IsFile(folder / name); });
    if (found != script.font_files.end()) files.push_back(folder / *found);
  }
  return files;
}

bool LoadFonts(std::span<const std::string_view> language_names) {
  // Only the first call's language names count: the static is filled once, and later calls merge
  // the same bytes again.
  static const auto fallbacks = ReadFallbackFonts(language_names);
  if (FontFiles().size() != kFontCount) return false;
  for (size_t i = 0; i < kFontCount; ++i) {
    fonts[i] = AddFont(FontFiles()[i].bytes, /*merge_into_previous=*/false);
    if (!fonts[i]) return false;
    // ImGui merges into the font added last, so a font's fallbacks must follow it before the next
    // one is added. A fallback that fails is ignored.
    for (const auto& fallback : fallbacks) AddFont(fallback, /*merge_into_previous=*/true);
  }
  return true;
}

ImFont* LoadedFont(Font font) {
  return fonts[static_cast<size_t>(font)];
}

}  // namespace launcher
