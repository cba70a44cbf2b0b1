/*
 * Immediate-mode widgets: each call lays out its rectangle, asks ItemBehavior how the user is
 * treating it, and paints it in the colours for that state, all in one frame. Positions and
 * rectangles are screen pixels; the measures in styles are design pixels. Buttons take their
 * colours from a table by kind, and the width functions repeat the layout's sums so that callers
 * can place things beforehand. The text field, scroll area and popup leave the work to ImGui and
 * push styles around it, and those pushes must be matched by pops.
 */
#include "launcher/ui/widgets.h"

#include <iterator>

#include "common/utf8.h"
#include "launcher/ui/colors.h"
#include "launcher/ui/scale.h"
#include "launcher/ui/shapes.h"

namespace launcher {
namespace {

// The colours of one button in one state. A fill or outline of kNone is not drawn at all.
struct ButtonLook {
  ImU32 fill;
  ImU32 outline;
  ImU32 label;
  ImU32 icon;
};

// By ButtonKind.
constexpr ButtonLook kButtonLooks[] = {
    {color::kAccent, color::kNone, color::kOnAccent, color::kOnAccent},
    {color::kNone, color::kOutline, color::kTextSecondary, color::kTextTertiary},
    {color::kNone, 0x8c6b7bf0, color::kRed, color::kRed},
    {color::kNone, 0x804c5bef, color::kTextSecondary, color::kStrongRed},
    {color::kRaised, color::kNone, color::kTextMuted, color::kTextMuted},
};

struct StyleColor {
  ImGuiCol element;
  ImU32 color;
};

// The kit draws the field's box and its ring, so ImGui's own are invisible.
constexpr StyleColor kTextFieldColors[] = {
    {ImGuiCol_FrameBg, color::kNone},
    {ImGuiCol_FrameBgHovered, color::kNone},
    {ImGuiCol_FrameBgActive, color::kNone},
    {ImGuiCol_NavCursor, color::kNone},
    {ImGuiCol_Text, color::kText},
    {ImGuiCol_InputTextCursor, color::kText},
    {ImGuiCol_TextDisabled, color::kTextMuted},
    {ImGuiCol_TextSelectedBg, 0x593adcc5},
};

constexpr StyleColor kScrollbarColors[] = {
    {ImGuiCol_ScrollbarBg, 0x0cffffff},
    {ImGuiCol_ScrollbarGrab, 0xb38a8080},
    {ImGuiCol_ScrollbarGrabHovered, color::kTextTertiary},
    {ImGuiCol_ScrollbarGrabActive, color::kTextSecondary},
};
// Must equal the number of PushStyleVar calls in BeginScrollArea, as EndScrollArea pops this many.
constexpr int kScrollAreaStyleVars = 4;

constexpr TextStyle kChipText{Font::kSemiBold, 12};
constexpr float kChipHeight = 24;
constexpr float kChipPadding = 10;

ButtonLook LookOf(ButtonKind kind, bool enabled) {
  // The kind is the index, so the table's order must follow the enum. A disabled button looks
  // inert whatever its kind.
  return kButtonLooks[static_cast<int>(enabled ? kind : ButtonKind::kInert)];
}

void DrawButtonBody(const ImRect& rect, const ButtonLook& look, float rounding) {
  if (look.fill != color::kNone) FillRect(rect, look.fill, rounding);
  if (look.outline != color::kNone) StrokeRect(rect, look.outline, rounding);
}

// The width that a button's icon adds to its label.
float IconRoom(const ButtonStyle& style, std::string_view label) {
  if (style.icon == IconId::kNone) return 0;
  // An icon without a label needs no gap beside it.
  return Scaled(style.icon_size + (label.empty() ? 0 : style.icon_gap));
}

float GlyphRoom(const GlyphButtonStyle& style) {
  // GlyphWidth's result is added as it is; only the gap is still to be scaled.
  return style.glyph ? GlyphWidth(*style.glyph, style.glyph_size) + Scaled(style.glyph_gap) : 0;
}

ButtonLook GlyphButtonLook(ButtonKind kind, bool enabled, bool hovered) {
  ButtonLook look = LookOf(kind, enabled);
  // Sets the danger outline apart from the table's, which Button uses as it stands.
  if (enabled && kind == ButtonKind::kDanger) look.outline = WithAlpha(color::kRed, 0.45f);
  // A hovered primary button brightens its own fill. The other kinds have theirs replaced by a
  // faint white.
  if (hovered) {
    look.fill =
        kind == ButtonKind::kPrimary ? Brighten(look.fill) : WithAlpha(color::kWhite, 0.05f);
  }
  return look;
}

// What the input callback needs. It lives on TextField's stack, which is long enough because ImGui
// calls back only during InputTextWithHint.
struct FieldText {
  std::string* value;
  size_t max_chars;
};

// Lets ImGui edit the string in place, and cuts what goes past the limit rather than refusing it.
int LimitInputLength(ImGuiInputTextCallbackData* data) {
  const FieldText& field = *static_cast<const FieldText*>(data->UserData);
  // ImGui asks for room through this event. Resizing may move the string's storage, so ImGui must
  // be given the new address.
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    field.value->resize(data->BufTextLen);
    data->Buf = field.value->data();
    return 0;
  }
  const std::string_view text(data->Buf, data->BufTextLen);
  // The limit counts code points while ImGui counts bytes. With a limit of 3, "aébc" keeps 4 of
  // its 5 bytes, and no character is cut in half.
  const auto kept = static_cast<int>(common::FirstCodePoints(text, field.max_chars).size());
  if (kept < data->BufTextLen) data->DeleteChars(kept, data->BufTextLen - kept);
  return 0;
}

}  // namespace

float ButtonWidth(const ButtonStyle& style, std::string_view label) {
  return Scaled(2 * style.padding) + TextWidth(style.text, label) + IconRoom(style, label);
}

bool Button(const char* id, ImVec2 pos, const ButtonStyle& style, std::string_view label,
            bool enabled, float width) {
  const float content_width = TextWidth(style.text, label) + IconRoom(style, label);
  // A width of zero or less asks for the natural one, the same sum as ButtonWidth.
  if (width <= 0) width = content_width + Scaled(2 * style.padding);
  const ImRect rect(pos, pos + ImVec2(width, Scaled(style.height)));
  // An inert button is never live, even when the caller enables it.
  const ItemState item = ItemBehavior(id, rect, enabled && style.kind != ButtonKind::kInert);

  ButtonLook look = LookOf(style.kind, enabled);
  if (item.hovered) {
    look = {Brighten(look.fill), Brighten(look.outline), Brighten(look.label), Brighten(look.icon)};
  }
  DrawButtonBody(rect, look, style.rounding);

  // Icon and label are centred as one block. At scale 1, 120 pixels of content in a button 200
  // wide start at 40; with an icon of 16 and a gap of 8 the label starts at 64, or, with the icon
  // after it, at 40 with the icon at 144.
  const float left = pos.x + (width - content_width) / 2;
  const float label_x = style.icon_after ? left : left + IconRoom(style, label);
  const float icon_x = style.icon_after ? left + content_width - Scaled(style.icon_size) : left;
  DrawIcon(style.icon, {icon_x, pos.y + Scaled(style.height - style.icon_size) / 2},
           style.icon_size, look.icon, style.icon_stroke, style.icon_filled);
  DrawText(style.text, {label_x, pos.y}, look.label, label, rect.GetHeight());

  if (item.focused) SetFocusRing(rect, style.rounding);
  return item.pressed;
}

float GlyphButtonWidth(const GlyphButtonStyle& style, std::string_view label) {
  return Scaled(2 * style.padding) + GlyphRoom(style) + TextWidth(style.text, label);
}

// Hands back the whole item state, not just the press, so that the caller can also react to
// hovering or focus.
ItemState GlyphButton(const char* id, ImVec2 pos, const GlyphButtonStyle& style,
                      std::string_view label, bool enabled) {
  const ImRect rect(pos, pos + ImVec2(GlyphButtonWidth(style, label), Scaled(style.height)));
  const ItemState item = ItemBehavior(id, rect, enabled);
  const ButtonLook look = GlyphButtonLook(style.kind, enabled, item.hovered);
  DrawButtonBody(rect, look, style.rounding);

  const float left = pos.x + Scaled(style.padding);
  // A disabled button leaves its glyph out but keeps its width, so nothing beside it shifts when
  // it is enabled.
  if (enabled && style.glyph) {
    DrawGlyph(*style.glyph, {left, pos.y + Scaled(style.height - style.glyph_size) / 2},
              style.glyph_size, style.kind == ButtonKind::kPrimary);
  }
  // Without its glyph the label of a disabled button moves to the middle.
  const float label_x = left + GlyphRoom(style) / (enabled ? 1 : 2);
  DrawText(style.text, {label_x, pos.y}, look.label, label, rect.GetHeight());

  if (item.focused) SetFocusRing(rect, style.rounding);
  return item;
}

bool LinkButton(const char* id, ImVec2 pos, std::string_view label, float size) {
  const TextStyle style{Font::kSemiBold, size};
  const float arrow_size = 0.95f * size;
  const float arrow_x = pos.x + TextWidth(style, label) + Scaled(4);
  // The arrow belongs to the clickable area, and so does the gap before it.
  const ImRect rect(pos, {arrow_x + Scaled(arrow_size), pos.y + TextLineHeight(style)});
  const ItemState item = ItemBehavior(id, rect);

  const ImU32 tint = item.hovered ? color::kText : color::kTextSecondary;
  DrawText(style, pos, tint, label);
  DrawIcon(IconId::kArrowRight, {arrow_x, rect.GetCenter().y + Scaled(0.5f - arrow_size / 2)},
           arrow_size, tint, 2.2f);
  // The link has no body of its own, so the ring is moved outwards to keep clear of the text.
  if (item.focused) SetFocusRing(Grown(rect, 6, 4), 8);
  return item.pressed;
}

bool Toggle(const char* id, ImVec2 pos, bool* value, bool enabled, bool mixed, bool navigable) {
  const ImRect rect(pos, pos + kToggleSize * UiScale());
  // The flag is meant for this one item and is popped straight after it, before anything else is
  // submitted.
  if (!navigable) ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const ItemState item = ItemBehavior(id, rect, enabled);
  if (!navigable) ImGui::PopItemFlag();

  // A press on a mixed switch turns it on, whatever the value was. The value changes before the
  // drawing below, which therefore shows the new state in the same frame and no longer as mixed.
  if (item.pressed) *value = mixed || !*value;
  DrawToggleSwitch(pos, *value, enabled, mixed && !item.pressed, item.hovered);
  if (item.focused) SetFocusRing(rect, kToggleSize.y / 2);
  return item.pressed;
}

void DrawToggleSwitch(ImVec2 pos, bool on, bool enabled, bool mixed, bool hovered) {
  struct Look {
    ImU32 track;
    ImU32 outline;
    ImU32 knob;
    // In design pixels from the track's left edge. The mixed position, 16, is midway between off
    // at 5 and on at 27.
    float knob_left;
  };
  constexpr Look kDisabled{color::kSurface, color::kHairline, 0xff413a3a, 5};
  constexpr Look kOff{color::kRaised, color::kOutline, color::kTextMuted, 5};
  constexpr Look kMixed{color::kRaised, color::kOutline, color::kTextTertiary, 16};
  constexpr Look kOn{color::kAccent, color::kAccent, color::kOnAccent, 27};
  constexpr float kKnobSize = 20;

  const Look& enabled_look = mixed ? kMixed : (on ? kOn : kOff);
  // Being disabled outranks the other states: there is a single disabled look, whatever `on` and
  // `mixed` say.
  const Look& look = enabled ? enabled_look : kDisabled;
  const ImRect track(pos, pos + kToggleSize * UiScale());
  FillRect(track, BrightenIf(enabled && hovered, look.track), kToggleSize.y / 2);
  StrokeRect(track, look.outline, kToggleSize.y / 2);

  const ImVec2 knob = pos + Scaled(look.knob_left, (kToggleSize.y - kKnobSize) / 2);
  FillRect({knob, knob + Scaled(kKnobSize, kKnobSize)}, look.knob, kKnobSize / 2);
}

bool TextField(const char* id, const ImRect& rect, std::string* value, size_t max_chars,
               std::string_view hint) {
  constexpr float kRounding = 12;
  constexpr float kPadding = 14;
  // Read before the input is submitted, because the box has to be painted beneath the text. GetID
  // hashes with the current ID stack, so it names the same item as the input below.
  const bool was_active = ImGui::GetActiveID() == ImGui::GetID(id);
  const bool hovered = ImGui::IsMouseHoveringRect(rect.Min, rect.Max);
  FillRect(rect, color::kRaised, kRounding);
  StrokeRect(rect, hovered && !was_active ? color::kTextMuted : color::kOutline, kRounding);

  // Has to come before the cursor is placed, since GetFrameHeight depends on the current font.
  PushTextStyle({Font::kMedium, 16});
  // The box supplies the side padding itself, through the cursor's position and the item's width.
  ImGui::PushStyleVarX(ImGuiStyleVar_FramePadding, 0);
  for (const auto [element, color] : kTextFieldColors) ImGui::PushStyleColor(element, color);
  ImGui::SetCursorScreenPos(
      Snap({rect.Min.x + Scaled(kPadding), rect.GetCenter().y - ImGui::GetFrameHeight() / 2}));
  ImGui::SetNextItemWidth(rect.GetWidth() - Scaled(2 * kPadding));

  FieldText field{value, max_chars};
  // ImGui edits the string's own storage; its size is the capacity plus the terminator, and growth
  // goes through the resize event. The hint is copied because a string_view need not end in a
  // null.
  const bool changed = ImGui::InputTextWithHint(
      id, std::string(hint).c_str(), value->data(), value->capacity() + 1,
      ImGuiInputTextFlags_CallbackEdit | ImGuiInputTextFlags_CallbackResize, LimitInputLength,
      &field);
  // Focus counts only while keyboard or gamepad navigation shows its cursor; an active field is
  // highlighted regardless.
  const bool focused = ImGui::IsItemFocused() && ImGui::GetCurrentContext()->NavCursorVisible;

  ImGui::PopStyleColor(std::size(kTextFieldColors));
  ImGui::PopStyleVar();
  ImGui::PopFont();
  // Drawn last, so that it lies over the box's outline.
  if (was_active || focused) DrawFocusHighlight(rect, kRounding);
  return changed;
}

float ChipWidth(std::string_view text) {
  return TextWidth(kChipText, text) + Scaled(2 * kChipPadding);
}

void DrawChip(ImVec2 pos, std::string_view text, bool highlighted) {
  // `pos` is the middle of the chip's left edge, so a chip can be lined up with the centre of a
  // row.
  const ImVec2 top_left = pos - Scaled(0, kChipHeight / 2);
  FillRect({top_left, top_left + ImVec2(ChipWidth(text), Scaled(kChipHeight))}, color::kRaised,
           kChipHeight / 2);
  DrawText(kChipText, top_left + Scaled(kChipPadding, 0),
           highlighted ? color::kYellow : color::kTextTertiary, text, Scaled(kChipHeight));
}

// Pair with EndScrollArea in all cases, as ImGui wants EndChild even when the child is clipped
// away. The styles stay pushed until then, so the contents are also laid out without item spacing.
void BeginScrollArea(const char* id, const ImRect& rect) {
  ImGui::SetCursorScreenPos(rect.Min);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, Scaled(8));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, Scaled(4));
  for (const auto [element, color] : kScrollbarColors) ImGui::PushStyleColor(element, color);
  // Flattened navigation lets the arrow keys move between the area's items and those of the window
  // around it.
  ImGui::BeginChild(id, rect.GetSize(), ImGuiChildFlags_NavFlattened,
                    ImGuiWindowFlags_NoBackground);
}

void EndScrollArea() {
  ImGui::EndChild();
  ImGui::PopStyleColor(std::size(kScrollbarColors));
  ImGui::PopStyleVar(kScrollAreaStyleVars);
}

// Shows the popup only if it was opened under the same id. On true the caller must finish with
// ImGui::EndPopup, and on false must not.
bool BeginBarePopup(const char* id, const ImRect& rect) {
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoBackground |
                                      ImGuiWindowFlags_NoSavedSettings;
  ImGui::SetNextWindowPos(rect.Min);
  ImGui::SetNextWindowSize(rect.GetSize());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2());
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.f);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 0.f);
  const bool open = ImGui::BeginPopup(id, kFlags);
  // The window has taken up these values by now, so they can go at once, whether it opened or not,
  // and do not reach the contents.
  ImGui::PopStyleVar(3);
  return open;
}

ItemState ListRowBehavior(ImGuiID id, const ImRect& rect, bool enabled) {
  constexpr float kRounding = 12;
  // Applies to the next item only, so it must directly precede the row. It lets buttons submitted
  // later on top of the row take the mouse.
  ImGui::SetNextItemAllowOverlap();
  const ItemState item = ItemBehaviorId(id, rect, enabled);
  // The highlight stands in for both the hover tint and the rule at the bottom.
  if (item.focused) {
    DrawFocusHighlight(rect, kRounding);
    return item;
  }
  if (item.hovered) FillRect(rect, WithAlpha(color::kWhite, 0.03f), kRounding);
  // The rule is raised by its own thickness to lie inside the row, where the next row cannot cover
  // it.
  DrawRule({rect.Min.x, rect.Max.y - LinePixels()}, rect.GetWidth());
  return item;
}

}  // namespace launcher
