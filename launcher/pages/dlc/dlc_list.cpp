/*
 * Draws the packages as groups that fold, and turns presses on them into changes of the model.
 * Draw writes the heading, then either an empty notice or the scrolling groups, where the focused
 * item replaces the footer hints and a press stores a change. The stored change runs after the
 * drawing, because it refers to groups and rows that the model may replace. Fold choices, the
 * armed removal and the last focused row outlast the frame; the list of focusable items is rebuilt
 * whenever groups are drawn.
 */
#include "launcher/pages/dlc/dlc_list.h"

#include <algorithm>

namespace launcher {
namespace {

// Counts the packages of all groups together. With 12, a group that the player has not touched
// starts open; with 13, it starts folded.
constexpr size_t kMostRowsShownOpen = 12;

constexpr float kHeaderHeight = 56;
constexpr float kRowHeight = 64;
constexpr float kInset = 16;
constexpr float kLabelX = 48;
constexpr float kNameX = 84;
constexpr float kGap = 14;

constexpr TextStyle kGroupText{Font::kSemiBold, 18};
constexpr TextStyle kEmptyText{Font::kSemiBold, 17};
constexpr char kNoteIcon[] =
    "<path d='M9 18V5l11-2v13'/><circle cx='6' cy='18' r='3'/><circle cx='17' cy='16' r='3'/>";

// Draws a line that ends at the point and is centred on its height. Returns its left edge.
float DrawEndingAt(ImVec2 right_middle, ImU32 color, std::string_view text) {
  const ImVec2 size = MeasureText(kDlcDetailText, text);
  const ImVec2 pos = right_middle - ImVec2(size.x, size.y / 2);
  DrawText(kDlcDetailText, pos, color, text);
  return pos.x;
}

// The height is unscaled, since the whole offset is scaled at once. It is measured from the row's
// top rather than from its real height, so a row with an extra note line keeps its switch level
// with the other rows' switches.
ImVec2 SwitchPosition(const ImRect& row, float height) {
  return ImVec2(row.Max.x, row.Min.y) +
         Scaled(-kInset - kToggleSize.x, (height - kToggleSize.y) / 2);
}

// An open popup blocks the press, so that one meant for a dialog does not also act on the row
// behind it.
bool SecondActionPressed(const ItemState& item) {
  return item.focused && !AnyPopupOpen() && ActionPressed(GlyphAction::kX);
}

// Of thousands of rows, only these need to be drawn.
bool Matters(ImGuiID id, const ImRect& rect, const ImRect& view, ImGuiID focused,
             ImGuiID requested) {
  // The focused and the requested item count even when scrolled out of view, so that they still
  // run their behaviour and can answer the press or the focus request.
  return view.Overlaps(rect) || id == focused || id == requested;
}

}  // namespace

void DlcList::Draw(const ImRect& column, ImGuiID way_out) {
  size_t total = 0;
  for (const DlcPageGroup& group : model_.groups()) total += group.rows.size();
  // The default when no item has the focus; a focused header or row replaces the whole list, and
  // Draw then appends the hints common to all.
  hints_ = {{GlyphAction::kConfirm, app_.texts[Text::kHintSelect]}};

  const ImRect area({column.Min.x, DrawHeading(column, total)}, column.Max);
  if (total == 0) {
    // Zero tells the page that there is no row to move to.
    focus_ = 0;
    DrawEmpty(area);
  } else {
    DrawGroups(area, total, way_out);
  }

  hints_.push_back({GlyphAction::kY, app_.texts[Text::kMoreInfo]});
  hints_.push_back({GlyphAction::kBack, app_.texts[Text::kHintBack]});
  app_.footer.SetHints(std::move(hints_));
  // The member is emptied before the call, so a change runs once and cannot carry over into the
  // next frame.
  if (change_) std::exchange(change_, nullptr)();
}

float DlcList::DrawHeading(const ImRect& column, size_t total) const {
  const Texts& texts = app_.texts;
  // The distance from a text's top to its baseline. The difference between the two styles lowers
  // the smaller count until it stands on the heading's baseline.
  const auto baseline = [](const TextStyle& style) {
    return Scaled(style.size * MetricsOf(style.font).baseline);
  };
  DrawText(kDlcHeadingText, column.Min, color::kText, texts[Text::kYourDlc]);
  const std::string count =
      total == 1 ? texts[Text::kOnePackage] : texts.Format(Text::kPackagesFormat, total);
  DrawText(kDlcDetailText,
           {column.Max.x - TextWidth(kDlcDetailText, count),
            column.Min.y + baseline(kDlcHeadingText) - baseline(kDlcDetailText)},
           color::kTextMuted, count);

  ImVec2 pos = column.Min + ImVec2(0, TextLineHeight(kDlcHeadingText) + Scaled(2));
  DrawText(kDlcDetailText, pos, color::kTextMuted,
           ElideText(kDlcDetailText, texts[GameText::kDlcSongsHint], column.GetWidth()));
  pos.y += TextLineHeight(kDlcDetailText) + Scaled(18);
  DrawRule(pos, column.GetWidth());
  return Snap(pos.y) + LinePixels();
}

void DlcList::DrawEmpty(const ImRect& area) const {
  // While either reading runs, having no rows does not yet mean that there are no packages.
  if (model_.IsReadingLibrary() || model_.IsListingInstalled()) {
    return DrawCenteredText(kEmptyText, area, color::kTextSecondary, "…");
  }
  // Each line moves by half of the other's height plus half the gap, which centres the pair. With
  // heights of 20 and 16 and a gap of 4, the title's centre goes up 10 and the body's down 12: a
  // block of 40 around the middle.
  ImRect line = area;
  line.TranslateY(-(TextLineHeight(kDlcDetailText) + Scaled(4)) / 2);
  DrawCenteredText(kEmptyText, line, color::kTextSecondary, app_.texts[Text::kNoDlcTitle]);
  line = area;
  line.TranslateY((TextLineHeight(kEmptyText) + Scaled(4)) / 2);
  DrawCenteredText(kDlcDetailText, line, color::kTextMuted, app_.texts[Text::kNoDlcBody]);
}

void DlcList::DrawGroups(const ImRect& area, size_t total, ImGuiID way_out) {
  // The scroll area reaches past the column's right edge by the inset, while the rows keep the
  // column's width.
  BeginScrollArea("##dlc_installed", {area.Min, area.Max + Scaled(kInset, 0)});
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImGuiID focused = ImGui::GetFocusID(), requested = FocusRequestId();
  const float row_height = Scaled(kRowHeight), note_height = TextLineHeight(kDlcDetailText);
  ImRect rect(start, {start.x + area.GetWidth(), start.y});
  // Runs for undrawn items too, so that those after them keep their places and the last bottom
  // edge gives the full height.
  const auto next_rect = [&rect](float height) {
    rect.Min.y = rect.Max.y;
    rect.Max.y += height;
  };

  focusable_.clear();
  for (const DlcPageGroup& group : model_.groups()) {
    const auto chosen = group_open_.find(group.key);
    // The player's own choice wins over the row limit, even when the total later crosses it.
    const bool open = chosen != group_open_.end() ? chosen->second : total <= kMostRowsShownOpen;
    // The id comes from the group's key and not from its position, so it stays the same when the
    // groups are rebuilt in another order. The rows count up from it: a header with id h has rows
    // h + 1, h + 2 and so on.
    ImGuiID id = ImHashData(&group.key, sizeof group.key, ImGui::GetID("##group"));
    next_rect(Scaled(kHeaderHeight));
    // Listed whether or not it is drawn, so that navigation can reach items outside the view.
    focusable_.push_back({id, id});
    if (Matters(id, rect, area, focused, requested)) DrawGroupHeader(id, rect, group, open);
    if (!open) continue;

    const bool can_switch = CanSwitch(group);
    for (const DlcPageRow& row : group.rows) {
      ++id;  // Hashing an id for each row would cost more than the rest of the frame.
      next_rect(row_height + (row.also_in_folder ? note_height : 0));
      // Rows that cannot be switched are still drawn, but navigation passes over them.
      if (can_switch) focusable_.push_back({id, id});
      if (Matters(id, rect, area, focused, requested)) DrawRow(id, rect, group, row);
    }
  }
  // One dummy item spans the whole list, giving the scroll area its full extent although most rows
  // may not have been submitted.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(rect.Max - start);
  Navigate(way_out);
  EndScrollArea();
}

void DlcList::Navigate(ImGuiID way_out) {
  const auto is_listed = [&](ImGuiID id) {
    return std::ranges::find(focusable_, id, &ListRow::main) != focusable_.end();
  };
  app_.focus.NavigateList(focusable_);
  if (!is_listed(ImGui::GetFocusID())) {
    // The remembered row stays while it is listed, even if the focus is elsewhere. Otherwise the
    // first header takes its place; there is one, since this is reached only with at least one
    // package and headers are always listed.
    if (!is_listed(focus_)) focus_ = focusable_.front().main;
    return;
  }
  focus_ = ImGui::GetFocusID();
  app_.focus.page_back_item = way_out;
  // ImGui's own move is cancelled first, or it could pick a different target than the way out.
  if (PendingNavigationMove() == ImGuiDir_Left) {
    ImGui::NavMoveRequestCancel();
    RequestFocus(way_out, true);
  }
}

// Rows from the player's folder hold indices into the library, which a running reading is about to
// replace, so they wait for it. Installed copies do not depend on it.
bool DlcList::CanSwitch(const DlcPageGroup& group) const {
  return group.installed_copies() || !model_.IsReadingLibrary();
}

void DlcList::DrawGroupHeader(ImGuiID id, const ImRect& rect, const DlcPageGroup& group,
                              bool open) {
  const Texts& texts = app_.texts;
  const ItemState item = ListRowBehavior(id, rect, /*enabled=*/true);
  // Takes effect in the next frame; this one goes on with the state that it began with.
  if (item.pressed) group_open_[group.key] = !open;
  if (item.focused) {
    hints_ = {
        {GlyphAction::kConfirm, texts[Text::kHintOpenOrClose]},
        {GlyphAction::kX, texts[group.all_on() ? Text::kHintTurnAllOff : Text::kHintTurnAllOn]}};
  }

  const ImVec2 switch_pos = SwitchPosition(rect, kHeaderHeight);
  // A local copy for the toggle to write to. The value is then dropped, and the model's state
  // decides what the next frame shows.
  bool shown_on = group.all_on();
  // The toggle's label is the same in all groups, so the header's id sets them apart.
  ImGui::PushOverrideID(id);
  const bool switched =
      Toggle("##group_on", switch_pos, &shown_on, CanSwitch(group),
             /*mixed=*/group.on_count > 0 && !group.all_on(), /*navigable=*/false);
  ImGui::PopID();
  // A partly switched group turns fully on first: at 3 of 5 on, a press turns on the other 2, and
  // the next press turns all 5 off.
  if (switched || (CanSwitch(group) && SecondActionPressed(item))) {
    change_ = [this, &group] { model_.Switch(group, group.rows, !group.all_on()); };
  }

  const float middle = rect.GetCenter().y;
  // Placed before the label, because its left edge limits the label's width.
  const float count_left =
      DrawEndingAt({switch_pos.x - Scaled(10), middle}, color::kTextTertiary,
                   texts.Format(Text::kPackagesOnFormat, group.on_count, group.rows.size()));
  DrawCenteredIcon(open ? IconId::kChevronDown : IconId::kChevronRight,
                   {rect.Min.x + Scaled(kInset + 10), middle}, 20, color::kTextTertiary);
  const ImVec2 label = rect.Min + Scaled(kLabelX, 0);
  DrawText(kGroupText, label, group.any_for_this_game ? color::kText : color::kTextSecondary,
           ElideText(kGroupText, group.label, count_left - Scaled(kGap) - label.x),
           rect.GetHeight());
}

void DlcList::DrawRow(ImGuiID id, const ImRect& rect, const DlcPageGroup& group,
                      const DlcPageRow& row) {
  const Texts& texts = app_.texts;
  const ItemState item = ListRowBehavior(id, rect, CanSwitch(group));
  // The references stay valid because Draw runs the change before it returns, and nothing replaces
  // the groups until then.
  if (item.pressed) change_ = [this, &group, &row] { model_.Switch(group, {&row, 1}, !row.is_on); };
  if (item.focused) {
    hints_ = {{GlyphAction::kConfirm, texts[Text::kHintTurnOnOrOff]}};
    if (group.installed_copies()) hints_.push_back({GlyphAction::kX, texts[Text::kRemove]});
  }

  // From right to left.
  const ImVec2 switch_pos = SwitchPosition(rect, kRowHeight);
  // Only a picture: the whole row takes the press.
  DrawToggleSwitch(switch_pos, row.is_on, CanSwitch(group), /*mixed=*/false, item.hovered);
  // Moves left as parts are placed; what remains at the end is the right limit of the name and
  // detail.
  ImVec2 right(switch_pos.x - Scaled(kGap), rect.Min.y + Scaled(kRowHeight / 2));
  if (group.installed_copies()) {
    ImGui::PushOverrideID(id);
    right.x = DrawRemoveButton(right, row, SecondActionPressed(item)) - Scaled(kGap);
    ImGui::PopID();
  }
  if (!row.for_this_game) {
    constexpr float kIconSize = 16;
    right.x = DrawEndingAt(right, color::kTextMuted, texts[Text::kNotForThisGame]) - Scaled(6);
    DrawCenteredIcon(IconId::kInfo, right - Scaled(kIconSize / 2, 0), kIconSize, color::kTextMuted,
                     1.8f);
    right.x -= Scaled(kIconSize + kGap);
  }
  DrawRowTexts(rect, right.x, group, row);
}

float DlcList::DrawRemoveButton(ImVec2 right_middle, const DlcPageRow& row, bool action_pressed) {
  // The index points into the installed packages only for a group of installed copies, so the
  // caller must check that first.
  const std::string& name = model_.installed()[row.index].folder_name;
  // Armed by folder name, which still fits after the rows have been rebuilt. Pressing Remove on
  // another package moves the arming there.
  const bool armed = name == remove_armed_;
  const char* label = app_.texts[armed ? Text::kRemoveConfirm : Text::kRemove];
  const ImVec2 pos =
      right_middle - ImVec2(ButtonWidth(kRowDeleteButton, label), Scaled(kRowDeleteButton.height / 2));

  // Directional navigation skips the button; from the focused row, the secondary action presses it
  // instead.
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const bool pressed = Button("##remove", pos, kRowDeleteButton, label) || action_pressed;
  ImGui::PopItemFlag();
  // The exchange disarms and hands over a string of its own, so the name outlives the list entry
  // that it came from.
  if (pressed && armed) change_ = [this] { model_.Remove(std::exchange(remove_armed_, {})); };
  if (pressed && !armed) remove_armed_ = name;
  return pos.x;
}

void DlcList::DrawRowTexts(const ImRect& rect, float right, const DlcPageGroup& group,
                           const DlcPageRow& row) const {
  constexpr float kIconSize = 22, kLeastWidth = 40;
  const Texts& texts = app_.texts;
  DrawSvgIcon("note", kNoteIcon, rect.Min + Scaled(kLabelX, (kRowHeight - kIconSize) / 2),
              kIconSize, row.is_on ? color::kTextTertiary : color::kTextMuted, 1.75f);

  // An unknown size adds nothing, and the separator appears only between two parts. An installed
  // copy of unknown size thus has an empty detail line.
  std::string detail = row.size_bytes ? FormatSize(*row.size_bytes, texts[Text::kDecimalSign]) : "";
  if (!group.installed_copies())
    detail.append(detail.empty() ? "" : " · ").append(texts[Text::kInYourFolder]);

  // Centres two lines in the standard row height; the optional third falls into the height that
  // DrawGroups added.
  const float lines = TextLineHeight(kDlcNameText) + TextLineHeight(kDlcDetailText);
  ImVec2 pos = rect.Min + ImVec2(Scaled(kNameX), (Scaled(kRowHeight) - lines) / 2);
  const auto draw_line = [&pos](const TextStyle& style, float end, ImU32 color,
                                std::string_view text) {
    // When the parts on the right leave less than 40 units, the text still gets 40, so the width
    // never falls to zero or below.
    DrawText(style, pos, color, ElideText(style, text, std::max(end - pos.x, Scaled(kLeastWidth))));
    pos.y += TextLineHeight(style);
  };
  draw_line(kDlcNameText, right, row.is_on ? color::kText : color::kTextSecondary, row.name);
  draw_line(kDlcDetailText, right, color::kTextMuted, detail);
  if (row.also_in_folder) {
    // This line lies below the switch and buttons, so it may run to the row's right inset.
    draw_line(kDlcDetailText, rect.Max.x - Scaled(kInset), color::kTextTertiary,
              texts[Text::kAlsoInDlcFolder]);
  }
}

}  // namespace launcher
