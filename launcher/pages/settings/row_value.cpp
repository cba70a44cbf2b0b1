/*
 * Draws the right-hand end of a settings row and reports where it begins and whether an arrow was
 * clicked. DrawRowValue picks the form: a switch, a plain value, or a selector with arrows and
 * dots. While a changeable row's highlight lies between 0 and 1, the plain value and the selector
 * are drawn over each other, and Fade blends them by rewriting the vertices that each has added.
 * Drawing and input share one pass, and the row is only read, so a click comes back as a step for
 * the caller to apply.
 */
#include "launcher/pages/settings/row_value.h"

#include "common/strings.h"

namespace launcher {
namespace {

constexpr TextStyle kValueStyle{Font::kSemiBold, 18};
constexpr TextStyle kLargeValueStyle{Font::kSemiBold, 20};

constexpr float kIconSize = 18;
constexpr float kIconStroke = 1.8f;
constexpr float kGap = 10;
constexpr float kLockGap = 8;
constexpr float kSwitchChipGap = 12;
constexpr float kSwitchSlack = 8;

// A value may take its share of the row, or this much if that is more.
constexpr float kMinValueWidth = 150;
constexpr float kPlainValueShare = 0.5f;
constexpr float kSelectorValueShare = 0.45f;

constexpr float kArrowSize = 28;
constexpr float kArrowIconSize = 24;
constexpr float kArrowGap = 4;
constexpr float kDotSize = 6;
constexpr float kDotGap = 5;
constexpr size_t kMaxDots = 12;

// Fades whatever is drawn while it lives.
class Fade {
 public:
  // Remembers where the window's vertex buffer ends; the destructor fades what was added after
  // that point. Both must run with the same ImGui window current, as the index means nothing in
  // another draw list.
  explicit Fade(float alpha) : alpha_(alpha), first_vertex_(Vertices().Size) {}
  ~Fade() {
    if (alpha_ >= 1) return;
    ImVector<ImDrawVert>& vertices = Vertices();
    for (int i = first_vertex_; i < vertices.Size; ++i) {
      vertices[i].col = WithAlpha(vertices[i].col, alpha_);
    }
  }

 private:
  static ImVector<ImDrawVert>& Vertices() { return ImGui::GetWindowDrawList()->VtxBuffer; }

  float alpha_;
  int first_vertex_;
};

// A fixed row gets no chip, because the text it shows is not that of its current choice. The chip
// is a copy, so the capital does not reach the row's own data.
Chip ShownChip(const SettingsRow& row) {
  if (row.fixed || row.Current().chip.text.empty()) return {};
  Chip chip = row.Current().chip;
  chip.text.replace(0, 1, common::ToUpper(chip.text.substr(0, 1)));
  return chip;
}

// A row's value, shortened to fit, and the chip after it.
class ValueLine {
 public:
  ValueLine(const SettingsRow& row, const ImRect& rect, const TextStyle& style, float share)
      : style_(style), chip_(ShownChip(row)) {
    // The chip's room comes out of the value's share, so only the text is shortened. At a UI scale
    // of 1, a row 640 wide has 600 between its insets; a share of 0.5 leaves 300, and a chip 50
    // wide with its gap of 10 cuts the text to 240.
    const float chip_part = chip_.text.empty() ? 0 : Scaled(kGap) + ChipWidth(chip_.text);
    const float room =
        ImMax((rect.GetWidth() - Scaled(2 * kRowInset)) * share, Scaled(kMinValueWidth));
    text_ = ElideText(style, RowValueText(row), room - chip_part);
    text_width_ = TextWidth(style, text_);
    width_ = text_width_ + chip_part;
  }

  float width() const { return width_; }

  // `pos` is the middle of the left edge.
  void Draw(ImVec2 pos, ImU32 color) const {
    DrawText(style_, pos - ImVec2(0, TextLineHeight(style_) / 2), color, text_);
    if (chip_.text.empty()) return;
    DrawChip(pos + ImVec2(text_width_ + Scaled(kGap), 0), chip_.text, chip_.highlighted);
  }

 private:
  TextStyle style_;
  Chip chip_;
  std::string text_;
  float text_width_;
  float width_;
};

float ContentRight(const ImRect& row) {
  return row.Max.x - Scaled(kRowInset);
}

// Returns the icon's left edge.
float DrawIconBefore(IconId icon, ImVec2 pos, float gap, ImU32 color) {
  const ImVec2 top_left = pos - Scaled(gap + kIconSize, kIconSize / 2);
  DrawIcon(icon, top_left, kIconSize, color, kIconStroke);
  return top_left.x;
}

ImRect SwitchRect(const ImRect& row) {
  const ImVec2 size = kToggleSize * UiScale();
  const ImVec2 pos(ContentRight(row) - size.x, row.GetCenter().y - size.y / 2);
  return {pos, pos + size};
}

float DrawSwitch(const SettingsRow& row, const RowLook& look, const Texts& texts) {
  const ImRect rect = SwitchRect(look.rect);
  // Choice 0 is On, the order that RowBuilder::MakeSwitch sets up. A fixed row is judged by its
  // text instead, which must equal the translated On exactly.
  const bool on = row.fixed ? row.fixed_text == texts[Text::kOn] : row.ClampedIndex() == 0;
  const bool hovered = look.hovered && SwitchHitRect(look.rect).Contains(ImGui::GetMousePos());
  DrawToggleSwitch(rect.Min, on, /*enabled=*/!row.fixed, /*mixed=*/false, hovered);

  ImVec2 left(rect.Min.x, rect.GetCenter().y);
  if (row.fixed) return DrawIconBefore(IconId::kLock, left, kGap, color::kTextMuted);
  if (const Chip chip = ShownChip(row); !chip.text.empty()) {
    left.x -= Scaled(kSwitchChipGap) + ChipWidth(chip.text);
    DrawChip(left, chip.text, chip.highlighted);
  }
  return left.x;
}

float DrawPlainValue(const SettingsRow& row, const RowLook& look) {
  // The size jumps at half the highlight instead of growing, and from there on matches the
  // selector's text.
  const bool large = look.highlight >= 0.5f;
  const ValueLine value(row, look.rect, large ? kLargeValueStyle : kValueStyle, kPlainValueShare);
  const ImVec2 left(ContentRight(look.rect) - value.width(), look.rect.GetCenter().y);
  value.Draw(left, row.fixed ? color::kTextMuted : color::kText);

  if (row.fixed) return DrawIconBefore(IconId::kLock, left, kLockGap, color::kTextMuted);
  if (row.icon == IconId::kNone) return left.x;
  const ImU32 grey = large || look.hovered ? color::kTextSecondary : color::kTextTertiary;
  return DrawIconBefore(row.icon, left, kGap, row.icon == IconId::kCheck ? color::kAccent : grey);
}

bool RowArrowButton(const char* id, ImVec2 center, IconId arrow, bool active) {
  const ImRect rect = Grown({center, center}, kArrowSize / 2);
  // Keeps keyboard and controller navigation from stopping at the arrows; Left and Right step the
  // value while the row is captured.
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const ItemState item = ItemBehavior(id, rect);
  ImGui::PopItemFlag();

  if (item.hovered) FillRect(rect, WithAlpha(color::kWhite, 0.08f), kArrowSize / 2);
  const ImU32 grey = item.hovered ? color::kText : color::kTextSecondary;
  DrawCenteredIcon(arrow, center, kArrowIconSize, active ? color::kAccent : grey,
                   active ? 2.4f : 1.9f);
  return item.pressed;
}

void DrawChoiceDots(const SettingsRow& row, ImVec2 center) {
  constexpr int kSegments = 12;
  const int count = static_cast<int>(row.choices.size());
  for (int i = 0; i < count; ++i) {
    // Spreads the dots evenly around the centre, 11 apart before scaling: three sit at -11, 0 and
    // 11, four at -16.5, -5.5, 5.5 and 16.5.
    const float offset = (i - (count - 1) / 2.f) * (kDotSize + kDotGap);
    FillCircle(center + Scaled(offset, 0), kDotSize / 2,
               i == row.ClampedIndex() ? color::kText : WithAlpha(color::kTextMuted, 0.6f),
               kSegments);
  }
}

RowValueResult DrawSelector(const SettingsRow& row, const RowLook& look) {
  const ValueLine value(row, look.rect, kLargeValueStyle, kSelectorValueShare);
  // Short values share the minimum width, so the arrows stay put while one steps through them. At
  // a UI scale of 1, a value 100 wide gets a box of 150, the right arrow ends at the content's
  // right edge, and `left` is 214 before that edge.
  const float box_width = ImMax(value.width(), Scaled(kMinValueWidth));
  const ImVec2 center(ContentRight(look.rect) - Scaled(kArrowSize + kArrowGap) - box_width / 2,
                      look.rect.GetCenter().y);

  // The value and its dots are centred together.
  const bool has_dots = row.choices.size() <= kMaxDots;
  const ImVec2 text_center = center - Scaled(0, has_dots ? (kDotGap + kDotSize) / 2 : 0);
  value.Draw(text_center - ImVec2(value.width() / 2, 0), color::kText);
  if (has_dots) {
    const float below = TextLineHeight(kLargeValueStyle) / 2 + Scaled(kDotGap + kDotSize / 2);
    DrawChoiceDots(row, text_center + ImVec2(0, below));
  }

  const ImVec2 to_arrow(box_width / 2 + Scaled(kArrowGap + kArrowSize / 2), 0);
  RowValueResult result = {.left = center.x - to_arrow.x - Scaled(kArrowSize / 2)};
  if (RowArrowButton("##prev", center - to_arrow, IconId::kChevronLeft, look.captured)) {
    result.step = -1;
  }
  if (RowArrowButton("##next", center + to_arrow, IconId::kChevronRight, look.captured)) {
    result.step = +1;
  }
  return result;
}

}  // namespace

RowValueResult DrawRowValue(const SettingsRow& row, const RowLook& look, const Texts& texts) {
  if (row.is_switch) return {DrawSwitch(row, look, texts)};
  if (!row.CanChange() || look.highlight <= 0) return {DrawPlainValue(row, look)};

  float plain_left = look.rect.Max.x;
  if (look.highlight < 1) {
    // Ends with this block, so the plain value is faded before the selector adds its vertices. At
    // a highlight of 0.25 the value gets an alpha of 0.75 and the selector 0.25.
    const Fade fade(1 - look.highlight);
    plain_left = DrawPlainValue(row, look);
  }
  const Fade fade(look.highlight);
  RowValueResult result = DrawSelector(row, look);
  result.left = ImMin(result.left, plain_left);
  return result;
}

ImRect SwitchHitRect(const ImRect& row) {
  return Grown(SwitchRect(row), kSwitchSlack);
}

}  // namespace launcher
