/*
 * Draws the bottom band from what was gathered during the frame. NewFrame must come first, since
 * it empties both hint lists and the shown flag; pages and dialogs then fill them, and DrawFooter
 * reads the result last. The status grows rightwards from the left edge, the hints leftwards from
 * the right edge.
 */
#include "launcher/app/footer.h"

#include <algorithm>

#include "common/identity.h"
#include "launcher/app/window_layout.h"
#include "launcher/controls/controllers.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

constexpr ImU32 kBandColor = 0xf00c0a0a;
constexpr TextStyle kText{Font::kRegular, 14};
constexpr float kMargin = 28;
constexpr float kGlyphSize = 22;
constexpr float kShoulderGap = 4;
constexpr float kLeftRightWidth = 42;

struct DeviceLook {
  IconId icon;
  Text label;
  ImU32 color;
};

// The order of the checks is the ranking: with a guitar and a plain gamepad connected, the guitar
// is shown. Whatever is neither guitar nor drum kit counts as a controller.
DeviceLook ConnectedDevice() {
  const std::vector<SDL_JoystickID> gamepads = ListGamepadsWithoutTwins();
  const auto any_is = [&](SDL_JoystickType type) {
    return std::ranges::find(gamepads, type, SDL_GetJoystickTypeForID) != gamepads.end();
  };
  if (gamepads.empty()) return {IconId::kKeyboard, Text::kKeyboardAndMouse, color::kTextSubtle};
  if (any_is(SDL_JOYSTICK_TYPE_GUITAR)) {
    return {IconId::kGuitar, Text::kGuitarConnected, color::kGreen};
  }
  if (any_is(SDL_JOYSTICK_TYPE_DRUM_KIT)) {
    return {IconId::kDrum, Text::kDrumKitConnected, color::kGreen};
  }
  return {IconId::kGamepad, Text::kControllerConnected, color::kGreen};
}

void DrawStatus(const ImRect& band, const Texts& texts) {
  const DeviceLook device = ConnectedDevice();
  DrawIcon(device.icon, ImVec2(band.Min.x, band.GetCenter().y) + Scaled(kMargin, -10), 20,
           device.color, 1.75f);
  // The icon covers 28 to 48 units from the edge, which leaves 10 before the text.
  ImVec2 pos = band.Min + Scaled(58, 0);
  DrawText(kText, pos, color::kTextTertiary, texts[device.label], band.GetHeight());
  pos.x += TextWidth(kText, texts[device.label]) + Scaled(16);
  DrawText(kText, pos, color::kTextMuted, texts.Format(Text::kVersionFormat, common::kVersion),
           band.GetHeight());
}

// Both draw so that the glyph ends at `top_right`, and return its left edge.
float DrawGlyphBefore(GlyphAction action, ImVec2 top_right) {
  const float left = top_right.x - GlyphWidth(action, kGlyphSize);
  DrawGlyph(action, {left, top_right.y}, kGlyphSize);
  return left;
}

// The right shoulder goes first because the row is built leftwards; its left edge, less the gap,
// is where the left shoulder must end.
float DrawGlyphBefore(GlyphPair pair, ImVec2 top_right) {
  if (pair == GlyphPair::kShoulders) {
    top_right.x = DrawGlyphBefore(GlyphAction::kRightShoulder, top_right) - Scaled(kShoulderGap);
    return DrawGlyphBefore(GlyphAction::kLeftShoulder, top_right);
  }
  const ImRect box(top_right - Scaled(kLeftRightWidth, 0), top_right + Scaled(0, kGlyphSize));
  FillRect(box, color::kRaised, kGlyphSize / 2);
  for (const auto& [icon, x] :
       {std::pair{IconId::kChevronLeft, -8.f}, {IconId::kChevronRight, 8.f}}) {
    DrawCenteredIcon(icon, box.GetCenter() + Scaled(x, 0), 14, color::kTextTertiary, 2.2f);
  }
  return box.Min.x;
}

// Runs from the last hint to the first, as each is placed against the left edge of the one after
// it. From x it steps left by the margin of 28 and the text's width, then by 8 more to where the
// glyph ends.
void DrawHints(const ImRect& band, const std::vector<FooterHint>& hints) {
  const float glyph_top = band.GetCenter().y - Scaled(kGlyphSize / 2);
  float x = band.Max.x;
  for (auto hint = hints.rbegin(); hint != hints.rend(); ++hint) {
    x -= Scaled(kMargin) + TextWidth(kText, hint->text);
    DrawText(kText, {x, band.Min.y}, color::kTextTertiary, hint->text, band.GetHeight());
    const ImVec2 glyph_end(x - Scaled(8), glyph_top);
    // The type held by the variant picks the overload, and the left edge it returns is the limit
    // for the next hint.
    x = std::visit([&](auto glyph) { return DrawGlyphBefore(glyph, glyph_end); }, hint->glyph);
  }
}

}  // namespace

void Footer::SetHints(std::vector<FooterHint> hints) {
  page_hints_ = std::move(hints);
}

void Footer::SetDialogHints(std::vector<FooterHint> hints) {
  dialog_hints_ = std::move(hints);
}

void Footer::NewFrame() {
  shown_ = false;
  page_hints_.clear();
  dialog_hints_.clear();
}

void Footer::DrawFooter(const Texts& texts) {
  if (hints().empty()) {
    // Show matters only here: a frame with hints draws the band without it.
    if (!shown_) return;
    // Stored rather than passed on, so hints() also reports these two until the next NewFrame.
    page_hints_ = {{GlyphAction::kConfirm, texts[Text::kHintSelect]},
                   {GlyphAction::kBack, texts[Text::kHintBack]}};
  }
  const ImRect band = FooterRect();
  BeginTopLayer("##footer");
  FillRect(band, kBandColor);
  FillRect({band.Min, band.GetTR() + ImVec2(0, LinePixels())}, color::kHairline);
  DrawStatus(band, texts);
  DrawHints(band, hints());
  ImGui::End();
}

}  // namespace launcher
