/*
 * Draws a scrolling list of settings rows with ImGui and turns input into changes of their values.
 * Draw runs once a frame: it collects the row ids, lets FollowInput choose the selected row from
 * the focus or the mouse, then has DrawRow lay out each row and apply its step. The mouse is
 * tested against the rectangles of the previous frame, so these are cleared only after that test.
 * The selected row grows to show its subtitle, with an animated highlight kept for each id. Draw
 * returns whether a step was taken.
 */
#include "launcher/pages/settings/row_list.h"

#include "launcher/pages/settings/row_value.h"

namespace launcher {
namespace {

constexpr TextStyle kHeadingStyle{Font::kTitleMedium, 18};
constexpr TextStyle kLabelStyle{Font::kMedium, 18};
constexpr TextStyle kSelectedLabelStyle{Font::kSemiBold, 19};
constexpr TextStyle kSmallStyle{Font::kRegular, 15};

constexpr float kScrollBarRoom = 16;
constexpr float kRowHeight = 48;
constexpr float kSelectedGrowth = 38;
constexpr float kSelectedMargin = 4;
constexpr float kSelectedRounding = 14;
constexpr float kIndent = 38;
constexpr float kIndentedLabel = 46;
constexpr float kIndentGuide = 27;

constexpr float kHighlightSeconds = 0.2f;
// The mouse must stay on a row this long to select it. Rows grow and shrink with the selection, so
// a pointer passing over the list would otherwise keep moving them.
constexpr double kDwellSeconds = 0.08;
constexpr std::chrono::milliseconds kDrawingAfterMovement(100);

ImU32 White(float alpha) {
  return WithAlpha(color::kWhite, alpha);
}

// A cubic curve from 0 to 1, slow at both ends: 0.25 gives 0.0625, 0.5 gives 0.5 and 0.75 gives
// 0.9375.
float EaseInOut(float t) {
  const float rest = 2 - 2 * t;
  return t < 0.5f ? 4 * t * t * t : 1 - rest * rest * rest / 2;
}

// Gives the id that "##row" would have inside PushID(row.id). The result depends on the current id
// stack, so call it inside the list's window and outside a row's own PushID.
ImGuiID ItemOf(const SettingsRow& row) {
  return ImGui::GetIDWithSeed("##row", nullptr, ImGui::GetID(row.id.c_str()));
}

// These two return the y below what they drew.
float DrawHeading(std::string_view heading, const ImRect& area, float y, bool first) {
  const ImVec2 pos(area.Min.x + Scaled(kRowInset), y + Scaled(first ? 12 : 23));
  DrawText(kHeadingStyle, pos, color::kTextTertiary, heading);
  const float line = Snap(pos.y + Scaled(30));
  FillRect({pos.x, line, area.Max.x - Scaled(kRowInset), line + LinePixels()}, White(0.14f));
  return line + LinePixels() + Scaled(2);
}

float DrawNote(std::string_view note, const ImRect& area, float y) {
  constexpr float kIconSize = 18;
  const ImRect box(area.Min.x, y + Scaled(6), area.Max.x, y + Scaled(6 + 52));
  DrawDashedRect(box, White(0.16f), /*rounding=*/12, /*dash=*/4, /*gap=*/3);
  const ImVec2 icon(box.Min.x + Scaled(kRowInset), box.GetCenter().y - Scaled(kIconSize / 2));
  DrawIcon(IconId::kInfo, icon, kIconSize, color::kTextTertiary, /*stroke=*/1.75f);
  const float x = icon.x + Scaled(kIconSize + 10);
  DrawText(kSmallStyle, {x, box.Min.y}, color::kTextSecondary,
           ElideText(kSmallStyle, note, box.Max.x - Scaled(kRowInset) - x), box.GetHeight());
  return box.Max.y + Scaled(5);
}

void DrawBackground(const RowLook& look, bool selected, bool focused, float label_x) {
  const ImRect& rect = look.rect;
  if (selected && focused) {
    DrawFocusHighlight(rect, kSelectedRounding);
  } else if (look.highlight > 0) {
    FillRect(rect, White(0.06f * look.highlight), kSelectedRounding);
  }
  // The separator and the hover tint fade out as the highlight fades in, and are skipped once the
  // row is fully highlighted.
  const float at_rest = 1 - look.highlight;
  if (at_rest <= 0) return;
  if (look.hovered && !selected) FillRect(rect, White(0.03f * at_rest), /*rounding=*/8);
  FillRect({label_x, rect.Max.y - LinePixels(), rect.Max.x, rect.Max.y},
           WithAlpha(color::kHairline, at_rest));
}

ImU32 LabelColor(const SettingsRow& row, bool highlighted) {
  if (highlighted) return row.fixed ? color::kTextTertiary : color::kText;
  return row.fixed ? color::kTextMuted : color::kTextSecondary;
}

// The label rises from the middle of the row as the subtitle fades in under it.
void DrawLabel(const SettingsRow& row, const RowLook& look, float x, float value_left) {
  // The label ends 24 units before the value, but keeps a width of at least 60, so that a wide
  // value cannot make it zero or negative.
  const float width = ImMax(value_left - Scaled(24) - x, Scaled(60));
  const float to_subtitle = TextLineHeight(kSelectedLabelStyle) + Scaled(3);
  const float height = ImLerp(TextLineHeight(kLabelStyle),
                              to_subtitle + TextLineHeight(kSmallStyle), look.highlight);
  const ImVec2 pos(x, look.rect.GetCenter().y - height / 2);
  // Font and size cannot be blended, so the style switches halfway through the growth.
  const bool highlighted = look.highlight >= 0.5f;
  const TextStyle& style = highlighted ? kSelectedLabelStyle : kLabelStyle;
  DrawText(style, pos, LabelColor(row, highlighted), ElideText(style, row.label, width));

  if (look.highlight <= 0) return;
  // The row may still be too short for the subtitle while it grows, so the text is cut at its
  // edges.
  ImGui::PushClipRect(look.rect.Min, look.rect.Max, /*intersect_with_current_clip_rect=*/true);
  DrawText(kSmallStyle, pos + ImVec2(0, to_subtitle),
           WithAlpha(color::kTextTertiary, look.highlight),
           ElideText(kSmallStyle, RowSubtitle(row), width));
  ImGui::PopClipRect();
}

// Left and right change a captured row's value; otherwise left leaves for the categories. Returns
// the step to take.
int HandleSidewaysMove(const SettingsRow& row, ImGuiID item, ImGuiID category_item) {
  if (row.CanChange() && IsCapturedItem(item)) return CapturedLeftRight(item);
  const ImGuiDir move = PendingNavigationMove();
  // The move is cancelled in both directions, or ImGui would carry the focus to whatever lies
  // beside the row. Left then asks for the category instead.
  if (ImGui::GetFocusID() == item && (move == ImGuiDir_Left || move == ImGuiDir_Right)) {
    if (move == ImGuiDir_Left) RequestFocus(category_item, /*show_ring=*/true);
    ImGui::NavMoveRequestCancel();
  }
  return 0;
}

// Returns the step to take.
int HandlePress(const SettingsRow& row, ImGuiID item, const ImRect& rect) {
  // A row with an action of its own runs it and takes no step, even if it has a value to change.
  if (row.on_press) {
    row.on_press();
    return 0;
  }
  if (!row.CanChange()) return 0;
  // A mouse click flips a switch only when the button went down on the switch itself. Elsewhere on
  // the row it changes nothing, and DrawRow just selects the row.
  if (!ActivatedWithoutMouse()) {
    const ImVec2 click = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
    return row.is_switch && SwitchHitRect(rect).Contains(click) ? +1 : 0;
  }
  if (row.is_switch) return +1;
  // Without the mouse, a press captures the row so that left and right change its value, and a
  // second press releases it.
  SetCapturedItem(IsCapturedItem(item) ? 0 : item);
  return 0;
}

}  // namespace

bool RowList::Draw(const ImRect& area, std::span<SettingsRow> rows, const Texts& texts,
                   PageFocus& focus, ImGuiID category_item) {
  // Each category has a window, and so a scroll position, of its own.
  ImGui::PushOverrideID(category_item);
  BeginScrollArea("##settings_rows", {area.Min, area.Max + Scaled(kScrollBarRoom, 0)});
  items_.clear();
  for (const SettingsRow& row : rows) items_.push_back({ItemOf(row), ItemOf(row)});
  // The rows may be fewer than in the last frame, so the selection is held to the last one.
  // FollowInput needs this and the ids above, so it comes after both.
  if (selected_ >= rows.size()) selected_ = rows.empty() ? 0 : rows.size() - 1;
  FollowInput(area);

  changed_ = false;
  rects_.clear();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  float y = start.y;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].heading.empty()) y = DrawHeading(rows[i].heading, area, y, /*first=*/i == 0);
    ImGui::PushID(rows[i].id.c_str());
    y = DrawRow(i, rows[i], area, y, texts, category_item);
    ImGui::PopID();
    if (!rows[i].note.empty()) y = DrawNote(rows[i].note, area, y);
  }
  // The rows were placed by hand, so one empty item of their full height tells ImGui how far the
  // window can scroll.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({area.GetWidth(), y - start.y});
  // Keeps a growing row in view. It is not done while the mouse leads, because scrolling would
  // slide another row under the pointer.
  if (IsMoving() && !mouse_leads_) ScrollToSelection();

  focus.NavigateList(items_);
  focus.page_first_item = selected_item();
  if (ImGui::GetCurrentContext()->NavWindow == ImGui::GetCurrentWindow()) {
    focus.page_back_item = category_item;
  }
  EndScrollArea();
  ImGui::PopID();
  return changed_;
}

void RowList::FollowInput(const ImRect& area) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // Stores this frame's number and compares the one before: last drawn in 41 and now in 42 is
  // continuous, now in 50 is not. After a gap the old rectangles are stale and the selection jumps
  // without animation.
  const bool continuous = std::exchange(drawn_frame_, g.FrameCount) == g.FrameCount - 1;
  animating_ = continuous && AnimationsEnabled();
  if (!continuous) {
    rects_.clear();
    dwell_.reset();
    mouse_leads_ = false;
  }

  if (g.IO.MouseDelta != ImVec2(0, 0)) mouse_leads_ = true;
  // Tested after the mouse, so that a key press or a focus request wins when both happen in one
  // frame.
  if (g.NavMoveSubmitted || g.NavActivateId != 0 || HasFocusRequest()) mouse_leads_ = false;

  const bool mouse_inside = area.Contains(g.IO.MousePos) &&
                            ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  if (mouse_leads_ && mouse_inside) {
    FollowMouse();
  } else {
    dwell_.reset();
    // While the mouse leads but is outside the list, neither branch runs and the selection stays
    // where it is.
    if (!mouse_leads_) FollowFocus();
  }
}

void RowList::FollowFocus() {
  // A request that is still waiting counts before the present focus, so the selection moves
  // without a frame's delay. An id that is not in this list leaves the selection alone.
  const ImGuiID focused = HasFocusRequest() ? FocusRequestId() : ImGui::GetFocusID();
  const auto found = std::ranges::find(items_, focused, &ListRow::main);
  if (found != items_.end()) selected_ = found - items_.begin();
}

void RowList::FollowMouse() {
  const auto under_mouse = std::ranges::find_if(
      rects_, [](const ImRect& rect) { return rect.Contains(ImGui::GetMousePos()); });
  const size_t row = under_mouse - rects_.begin();
  // The rectangles are from the last frame and may outnumber the present rows, hence the check
  // against items_.
  if (under_mouse == rects_.end() || row >= items_.size() || row == selected_) {
    dwell_.reset();
    return;
  }
  if (!dwell_ || dwell_->row != row) dwell_ = {row, ImGui::GetTime()};
  if (ImGui::GetTime() - dwell_->since >= kDwellSeconds) selected_ = row;
  // The mouse may lie still while the time runs, so drawing must go on for the next check to
  // happen.
  KeepDrawing();
}

float RowList::AdvanceHighlight(ImGuiID item, bool selected) {
  const float target = selected ? 1 : 0;
  // An id seen for the first time starts at its target, so a newly opened list does not animate.
  float& amount = highlights_.try_emplace(item, target).first->second;
  if (amount != target) KeepDrawing();
  // At 60 frames a second this is 0.083, or 12 frames for the whole change. A step of 1 gets there
  // at once.
  const float step = animating_ ? ImGui::GetIO().DeltaTime / kHighlightSeconds : 1;
  amount = ImLinearSweep(amount, target, step);
  // The stored amount moves evenly and only the result is eased; storing the eased value would
  // distort the next step.
  return EaseInOut(amount);
}

void RowList::KeepDrawing() {
  settings_rows_moving_until_ = std::chrono::steady_clock::now() + kDrawingAfterMovement;
}

// The focus scrolls to a row only once, before the row has grown, and not to the list's heading.
void RowList::ScrollToSelection() const {
  // The first row scrolls to the very top, which keeps its heading visible. It also means that an
  // empty list never reads rects_.
  if (selected_ == 0) {
    ImGui::SetScrollY(0);
  } else {
    ImGui::ScrollToRect(ImGui::GetCurrentWindow(), Grown(rects_[selected_], 0, kSelectedMargin),
                        ImGuiScrollFlags_KeepVisibleEdgeY | ImGuiScrollFlags_NoScrollParent);
  }
}

float RowList::DrawRow(size_t position, SettingsRow& row, const ImRect& area, float y,
                       const Texts& texts, ImGuiID category_item) {
  const ImGuiID id = items_[position].main;
  const bool selected = position == selected_;
  const float highlight = AdvanceHighlight(id, selected);
  const float margin = Scaled(kSelectedMargin * highlight);
  // At rest a row takes 48 units. Fully highlighted it is 48 + 38 = 86 high with a margin of 4 on
  // both sides, 94 in all, and the rows below move down by the difference.
  const ImRect rect(area.Min.x + Scaled(row.indented ? kIndent : 0), y + margin, area.Max.x,
                    y + margin + Scaled(kRowHeight + kSelectedGrowth * highlight));
  const float bottom = rect.Max.y + margin;
  // One rectangle is added for each row, in order, so its index is the row's position.
  rects_.push_back(rect);

  const bool entered = selected && EnterPressedWithoutRing();
  if (entered) RequestFocus(id, /*show_ring=*/true);
  ImGui::SetNextItemAllowOverlap();  // The arrows on top of it take the mouse.
  ItemState item = ItemBehaviorId(id, rect);
  item.pressed |= entered;
  const RowLook look = {rect, highlight, item.hovered, IsCapturedItem(id)};
  const float label_x = area.Min.x + Scaled(row.indented ? kIndentedLabel : kRowInset);
  DrawBackground(look, selected, item.focused, label_x);
  // The value is drawn before the label because its left edge limits how wide the label may be.
  const RowValueResult value = DrawRowValue(row, look, texts);
  DrawLabel(row, look, label_x, value.left);
  if (row.indented) {
    // The guide covers the margins too, from y to bottom, so that the lines of neighbouring
    // indented rows join into one.
    const float x = Snap(area.Min.x + Scaled(kIndentGuide));
    FillRect({x, y, x + LinePixels(), bottom}, White(0.16f));
  }

  int step = value.step + HandleSidewaysMove(row, id, category_item);
  if (item.pressed) step += HandlePress(row, id, rect);
  // A press or a step selects the row at once, without waiting for the mouse to dwell on it.
  if (item.pressed || step != 0) selected_ = position;
  // The step is applied after the row is drawn, so the new value shows in the next frame.
  if (step != 0) {
    row.Step(step);
    changed_ = true;
  }
  return bottom;
}

}  // namespace launcher
