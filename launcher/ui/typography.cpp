/*
 * Measures, breaks, shortens and draws UTF-8 text with ImGui's fonts, adding the letter spacing
 * that ImGui lacks. Sizes and spacing start as design pixels and ems and become screen pixels
 * here, so results hold only for the UI scale at which they were computed. Drawing and measuring
 * share the same helpers, which keeps a measured width or height in step with what is drawn. Fonts
 * are looked up by style on each call, so they must be loaded first.
 */
#include "launcher/ui/typography.h"

#include <algorithm>
#include <cfloat>

#include "common/utf8.h"
#include "launcher/ui/scale.h"
#include "platform/desktop.h"

namespace launcher {
namespace {

constexpr std::string_view kEllipsis = "…";

float GlyphPixels(const TextStyle& style) {
  return Scaled(style.size) * MetricsOf(style.font).glyph;
}

// ImGui may discard baked fonts between frames, so the pointer is fetched anew and not kept.
ImFontBaked* BakedFont(const TextStyle& style) {
  return LoadedFont(style.font)->GetFontBaked(GlyphPixels(style));
}

// Removes the first character of `text`, which must not be empty, and returns it.
ImWchar TakeCharacter(std::string_view& text) {
  // Broken UTF-8, and code points too large for this build's ImWchar, both become the replacement
  // character.
  const char32_t character = common::TakeCodePoint(text).value_or(common::kReplacementCharacter);
  return character <= IM_UNICODE_CODEPOINT_MAX ? character : common::kReplacementCharacter;
}

// How far the pen moves for each character of one style.
class Advances {
 public:
  explicit Advances(const TextStyle& style)
      : baked_(BakedFont(style)),
        magnification_(GlyphPixels(style) / baked_->Size),
        spacing_(Scaled(style.size) * style.letter_spacing) {}

  float operator()(ImWchar character) const {
    return baked_->GetCharAdvance(character) * magnification_ + spacing_;
  }

 private:
  ImFontBaked* baked_;
  float magnification_;  // Fonts are baked at whole sizes only.
  float spacing_;
};

std::string_view WithoutTrailingBlanks(std::string_view text) {
  // For text of blanks only, npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Removes the first line from `text`, with the line feed or the blanks that end it, and returns it.
std::string_view TakeLine(const TextStyle& style, std::string_view& text, float wrap_width) {
  // Wrapping looks no further than the line feed, so an empty paragraph yields an empty line.
  const std::string_view paragraph = text.substr(0, text.find('\n'));
  const char* wrap = LoadedFont(style.font)
                         ->CalcWordWrapPosition(GlyphPixels(style), paragraph.data(),
                                                paragraph.data() + paragraph.size(), wrap_width);
  const char* start = text.data();
  if (wrap > start) {
    text.remove_prefix(wrap - start);
  } else if (!paragraph.empty()) {
    TakeCharacter(text);  // Not even one character fits; it goes on a line of its own.
  }
  const std::string_view line(start, text.data());

  // Blanks at the break go first, then one line feed, so "ab  \ncd" leaves "cd" and no empty line
  // between. Blanks after the line feed stay, as an indent. With nothing but blanks left, npos is
  // cut down to the size.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.starts_with('\n')) text.remove_prefix(1);
  return WithoutTrailingBlanks(line);
}

}  // namespace

float TextLineHeight(const TextStyle& style) {
  return Scaled(style.size) * MetricsOf(style.font).line;
}

float TextWidth(const TextStyle& style, std::string_view text) {
  if (text.empty()) return 0;
  const char* end = text.data() + text.size();
  float width =
      LoadedFont(style.font)->CalcTextSizeA(GlyphPixels(style), FLT_MAX, 0, text.data(), end).x;
  if (style.letter_spacing != 0) {
    // Spacing follows the last character too, as in DrawText: three characters at size 20 and 0.1
    // em add 6 pixels at scale 1.
    const auto characters = static_cast<float>(common::CountCodePoints(text));
    width += style.letter_spacing * Scaled(style.size) * characters;
  }
  return width;
}

ImVec2 MeasureText(const TextStyle& style, std::string_view text) {
  return {TextWidth(style, text), TextLineHeight(style)};
}

void DrawText(const TextStyle& style, ImVec2 pos, ImU32 color, std::string_view text,
              float line_height) {
  if (text.empty()) return;
  const float centering = line_height > 0 ? (line_height - TextLineHeight(style)) / 2 : 0;
  // The baseline comes from the font's own metrics, and ImGui's glyph box is then hung from it by
  // its ascent. A line height of 30 around a natural line of 20 moves the text down by 5.
  const float baseline = pos.y + centering + Scaled(style.size) * MetricsOf(style.font).baseline;
  ImVec2 pen(pos.x, baseline - BakedFont(style)->Ascent);

  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* font = LoadedFont(style.font);
  const float pixels = GlyphPixels(style);
  if (style.letter_spacing == 0) {
    list->AddText(font, pixels, Snap(pen), color, text.data(), text.data() + text.size());
    return;
  }

  const Advances advance(style);
  while (!text.empty()) {
    const ImWchar character = TakeCharacter(text);
    // Only the drawn position is snapped. The pen keeps its fractions, so rounding errors do not
    // add up along the line.
    font->RenderChar(list, pixels, Snap(pen), color, character);
    pen.x += advance(character);
  }
}

void DrawCenteredText(const TextStyle& style, const ImRect& rect, ImU32 color,
                      std::string_view text) {
  // The rectangle's height serves as the line height, which centres the text vertically. Text
  // wider than the rectangle sticks out equally on both sides.
  DrawText(style, {rect.GetCenter().x - TextWidth(style, text) / 2, rect.Min.y}, color, text,
           rect.GetHeight());
}

float DrawWrappedText(const TextStyle& style, ImVec2 pos, float wrap_width, float line_spacing,
                      ImU32 color, std::string_view text, float align) {
  // Each line takes the full step, the last one included: three lines of size 16 at 1.5 ems are 72
  // pixels high at scale 1. Empty text has no height.
  const float step = line_spacing * Scaled(style.size);
  float height = 0;
  for (; !text.empty(); height += step) {
    const std::string_view line = TakeLine(style, text, wrap_width);
    const float indent = align > 0 ? (wrap_width - TextWidth(style, line)) * align : 0;
    DrawText(style, pos + ImVec2(indent, height), color, line, step);
  }
  return height;
}

float WrappedTextHeight(const TextStyle& style, float wrap_width, float line_spacing,
                        std::string_view text) {
  const float step = line_spacing * Scaled(style.size);
  float height = 0;
  // Must break lines just as DrawWrappedText does, or layouts would reserve the wrong height.
  for (; !text.empty(); height += step) TakeLine(style, text, wrap_width);
  return height;
}

std::string ElideText(const TextStyle& style, std::string_view text, float max_width) {
  if (TextWidth(style, text) <= max_width) return std::string(text);

  const Advances advance(style);
  float room = max_width - TextWidth(style, kEllipsis);
  size_t kept = 0;
  // `kept` moves on only after a character that fits, since the break skips the update. With 10
  // pixels for each character and the ellipsis, "abcdef" in 45 pixels has room for 35 and becomes
  // "abc…". If the ellipsis alone is too wide, it is returned all the same.
  for (std::string_view rest = text; !rest.empty(); kept = text.size() - rest.size()) {
    room -= advance(TakeCharacter(rest));
    if (room < 0) break;
  }
  return std::string(WithoutTrailingBlanks(text.substr(0, kept))).append(kEllipsis);
}

std::string ElideMiddle(const TextStyle& style, std::string_view text, float max_width) {
  if (TextWidth(style, text) <= max_width) return std::string(text);

  const size_t count = common::CountCodePoints(text);
  const auto keeping = [&](size_t kept) {
    // An odd character goes to the head: five kept of "abcdefgh" give "abc…gh".
    const size_t tail = kept / 2;
    return std::string(common::FirstCodePoints(text, kept - tail))
        .append(kEllipsis)
        .append(text.substr(common::FirstCodePoints(text, count - tail).size()));
  };
  size_t fitting = 0;
  // A binary search in which `fitting` characters are taken to fit and `too_many` are known not
  // to; the whole text was ruled out above.
  for (size_t too_many = count; fitting + 1 < too_many;) {
    const size_t kept = (fitting + too_many) / 2;
    (TextWidth(style, keeping(kept)) <= max_width ? fitting : too_many) = kept;
  }
  // A single kept character would have no tail to match it, so the ellipsis stands alone.
  return keeping(fitting < 2 ? 0 : fitting);
}

std::string ToUpperUtf8(std::string_view text) {
  return platform::ToUpperUnicode(text);
}

void PushTextStyle(const TextStyle& style) {
  ImGui::PushFont(LoadedFont(style.font), GlyphPixels(style));
}

}  // namespace launcher
