/*
 * Draws the Mods and Settings tabs from one table, kCategories, whose pages all lead to the same
 * Draw. Draw first lists the current tab's categories, then shows the current one's rows, its
 * attached content, or both side by side. Rows are rebuilt from the options in each frame, while a
 * RowList per category keeps the selection between frames. The order within a frame matters: the
 * category list sets category_item_, which the rows then use as their way back, and entry_item_ is
 * taken at the end for the next frame's move to the right.
 */
#include "launcher/pages/settings/settings_page.h"

#include "common/strings.h"
#include "launcher/app/app.h"
#include "launcher/pages/settings/category_rows.h"

namespace launcher {

// An entry of the kCategories table. It holds pointers and text ids rather than strings, so the
// table is a compile-time constant and follows a change of language.
struct SettingsCategory {
  PageId page;
  Text title;
  Text description;
  // Both are null for a category whose content another feature attaches.
  void (*add_rows)(RowBuilder&) = nullptr;
  // DrawRows calls this without testing it, so an entry with add_rows needs a reset as well.
  void (LauncherOptions::*reset)() = nullptr;
  // When given, the category is listed only if the game has a mod in one of them.
  std::span<const game::ToggleGroup> groups = {};
};

namespace {

using enum PageId;
using O = LauncherOptions;
using game::ToggleGroup;

// The table keeps spans that point into these arrays, so they have to live as long as it does.
constexpr ToggleGroup kGameplayGroups[] = {ToggleGroup::kGameplay};
constexpr ToggleGroup kStageGroups[] = {ToggleGroup::kStage, ToggleGroup::kStageOther};
constexpr ToggleGroup kSoundGroups[] = {ToggleGroup::kSound};

// Both tabs share this table, and its order is the order of the list on the left. Each page may
// appear once, since CategoryOf stops at the first match. An entry without add_rows stays hidden
// until AttachContent is called for its page.
constexpr SettingsCategory kCategories[] = {
    {kModsHighway, Text::kCategoryHighway, Text::kCategoryHighwayHelp, AddHighwayRows,
     &O::ResetHighway},
    {kModsGameplay, Text::kCategoryGameplay, Text::kCategoryGameplayHelp, AddGameplayRows,
     &O::ResetGameplay, kGameplayGroups},
    {kModsStage, Text::kCategoryStage, Text::kCategoryStageHelp, AddStageRows, &O::ResetStage,
     kStageGroups},
    {kModsSound, Text::kCategorySound, Text::kCategorySoundHelp, AddSoundRows, &O::ResetSound,
     kSoundGroups},
    {kModsTools, Text::kCategoryTools, Text::kModsFootnote, AddToolsRows, &O::ResetTools},
    {kModsPacks, Text::kCategoryPacks, Text::kCategoryPacksHelp},
    {kSettingsDisplay, Text::kCategoryDisplay, Text::kCategoryDisplayHelp, AddDisplayRows,
     &O::ResetDisplay},
    {kSettingsGraphics, Text::kCategoryGraphics, Text::kCategoryGraphicsHelp, AddGraphicsRows,
     &O::ResetGraphics},
    {kSettingsEffects, Text::kCategoryEffects, Text::kCategoryEffectsHelp, AddEffectsRows,
     &O::ResetEffects},
    {kSettingsAudio, Text::kCategoryAudio, Text::kCategoryAudioHelp, AddAudioRows, &O::ResetAudio},
    {kSettingsGame, Text::kCategoryGame, Text::kCategoryGameHelp, AddGameRows, &O::ResetGame},
    {kSettingsOnline, Text::kCategoryOnline, Text::kCategoryOnlineHelp, AddOnlineRows,
     &O::ResetOnline},
    {kSettingsUpdates, Text::kCategoryUpdates, Text::kCategoryUpdatesHelp},
};

constexpr TextStyle kTitleStyle{Font::kTitleSemiBold, 44, 0.015f};
constexpr TextStyle kCategoryStyle{Font::kTitleMedium, 26};
constexpr TextStyle kDescriptionStyle{Font::kRegular, 17};
constexpr TextStyle kHintStyle{Font::kRegular, 15};
constexpr ButtonStyle kResetStyle{
    .text = {Font::kSemiBold, 14}, .height = 34, .padding = 16, .rounding = 10};

constexpr float kMargin = 56;
constexpr float kContentLeft = 300;
constexpr float kContentTop = 68;
constexpr float kDescriptionTop = 28;
constexpr float kFooterHeight = 60;
constexpr float kFooterLineHeight = 52;
constexpr float kFooterGap = 8;
constexpr float kRowsWidthBesidePanel = 430;
constexpr float kPanelGap = 40;
constexpr ImVec2 kFirstCategory{40, 112};
constexpr ImVec2 kCategorySize{200, 46};
constexpr float kFooterIconSize = 18;
constexpr float kFooterTextIndent = 28;

// Dereferences the search result unchecked, so `page` must be in the table. The constructor
// attaches Draw to the table's pages alone.
const SettingsCategory& CategoryOf(PageId page) {
  return *std::ranges::find(kCategories, page, &SettingsCategory::page);
}

void DrawTabTitle(const ImRect& page, std::string_view title) {
  constexpr float kMaxWidth = 216;
  constexpr float kLineHeight = 48.4f;
  const std::string text = ToUpperUtf8(title);
  TextStyle style = kTitleStyle;
  // Shrinks a long title to fit and never enlarges a short one. At a UI scale of 1, a title that
  // measures 270 at size 44 is drawn at 44 * 216 / 270 = 35.2.
  style.size *= ImMin(1.f, Scaled(kMaxWidth) / TextWidth(style, text));
  DrawText(style, page.Min + Scaled(kMargin, 12), color::kText, text, Scaled(kLineHeight));
}

void DrawFootnote(const ImRect& page, std::string_view text) {
  constexpr float kLineSpacing = 1.5f;
  const float width = Scaled(236);
  // The height is measured first because the note is anchored at its bottom: a longer translation
  // grows upwards.
  const float height = WrappedTextHeight(kHintStyle, width, kLineSpacing, text);
  DrawWrappedText(kHintStyle, page.GetBL() + Scaled(kMargin, -65) - ImVec2(0, height), width,
                  kLineSpacing, color::kTextTertiary, text);
}

void DrawFooterIcon(const ImRect& footer, IconId icon) {
  DrawIcon(icon, {footer.Min.x, footer.GetCenter().y - Scaled(kFooterIconSize / 2)},
           kFooterIconSize, color::kTextMuted, /*stroke=*/1.9f);
}

void DrawSavedHint(const ImRect& footer, const Texts& texts, float right) {
  DrawFooterIcon(footer, IconId::kCheck);
  const ImVec2 pos = footer.Min + Scaled(kFooterTextIndent, 0);
  DrawText(kHintStyle, pos, color::kTextTertiary,
           ElideText(kHintStyle, texts[Text::kChangesSavedHint], right - pos.x),
           footer.GetHeight());
}

void DrawPacksHint(const ImRect& footer, const Texts& texts) {
  constexpr float kLineSpacing = 1.4f;
  DrawFooterIcon(footer, IconId::kInfo);
  const char* text = texts[Text::kPacksFootnote];
  const float x = footer.Min.x + Scaled(kFooterTextIndent);
  // Centres the wrapped text on the footer's middle, so extra lines spread both up and down, in
  // line with the icon.
  const float height = WrappedTextHeight(kHintStyle, footer.Max.x - x, kLineSpacing, text);
  DrawWrappedText(kHintStyle, {x, footer.GetCenter().y - height / 2}, footer.Max.x - x,
                  kLineSpacing, color::kTextTertiary, text);
}

std::string ResetLabel(const Texts& texts, Text category) {
  // The name ends up inside a sentence, so its capital is lowered on a copy.
  std::string name = texts[category];
  // German writes every noun with a capital.
  if (texts.language() != Language::kGerman) name.replace(0, 1, common::ToLower(name.substr(0, 1)));
  return texts.Format(Text::kResetCategoryFormat, name);
}

// True when the reset button was clicked.
bool DrawRowsFooter(const ImRect& footer, const Texts& texts, Text category) {
  FillRect({footer.Min, footer.GetTR() + ImVec2(0, LinePixels())}, color::kHairline);
  const std::string label = ResetLabel(texts, category);
  // The button is placed first, as its width depends on the translated label; the hint is then
  // shortened to end 24 before it.
  const ImVec2 button(footer.Max.x - ButtonWidth(kResetStyle, label),
                      footer.GetCenter().y - Scaled(kResetStyle.height / 2));
  DrawSavedHint(footer, texts, button.x - Scaled(24));

  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);  // It has a button of its own.
  const bool clicked = Button("##reset", button, kResetStyle, label);
  ImGui::PopItemFlag();
  return clicked;
}

// A row without a detail text shows its subtitle, so the dialog does not lose the explanation the
// row already gives.
InfoDialog MoreInfo(const Texts& texts, const SettingsRow& row) {
  return {.kicker = texts[Text::kMoreInfo],
          .title = row.label,
          .body = row.detail.empty() ? RowSubtitle(row) : row.detail,
          .bullets = row.info_lines};
}

}  // namespace

// The callbacks hold `this`, so the page must stay at its address for as long as the app can call
// them. IsMoving compares clock times, so it turns false by itself, without another Draw.
SettingsPage::SettingsPage(App& app) : Feature(app) {
  for (const SettingsCategory& category : kCategories) {
    app.AttachPage(category.page, {[this](const ImRect& page) { Draw(page); }});
  }
  app.busy.While(BusyReason::kSettingsRowsMoving, [this] {
    return std::ranges::any_of(row_lists_, [](const auto& list) { return list.second.IsMoving(); });
  });
}

// A second call for the same category replaces its content.
void SettingsPage::AttachContent(PageId category, std::function<void(const ImRect&)> draw) {
  contents_[category] = std::move(draw);
}

// A category without rows needs attached content. One with rows is listed if it names no groups,
// or if the game has rows in them.
bool SettingsPage::IsListed(const SettingsCategory& category) const {
  if (!category.add_rows) return contents_.contains(category.page);
  return category.groups.empty() || game::GroupHasRows(category.groups);
}

void SettingsPage::Draw(const ImRect& page) {
  // The current page can be one that is not listed, such as a category of mods that this game
  // lacks. The tab's own page then takes over, and the category is looked up again afterwards.
  if (!IsListed(CategoryOf(app_.page()))) app_.SetPage(TabGroupOf(app_.page()), false);
  const SettingsCategory& category = CategoryOf(app_.page());
  const Texts texts = app_.texts;
  const bool mods = TabGroupOf(category.page) == kModsHighway;

  DrawTabTitle(page, texts[mods ? Text::kTabMods : Text::kTabSettings]);
  // Must come before the rows or content, which lead back to the category_item_ set here. A click
  // in the list may change the app's page, but `category` keeps the rest of this frame on the old
  // one.
  DrawCategoryList(page, category.page);
  DrawFootnote(page, texts[mods ? Text::kModsFootnote : Text::kSettingsFootnote]);
  DrawText(kDescriptionStyle, page.Min + Scaled(kContentLeft, kDescriptionTop),
           color::kTextTertiary, texts[category.description]);

  // At a UI scale of 1 on a page 720 high, the area ends at 652 and the footer runs from 660 to
  // 712.
  ImRect area(page.Min + Scaled(kContentLeft, kContentTop),
              page.Max - Scaled(kMargin, kFooterHeight + kFooterGap));
  const ImRect footer(area.GetBL() + Scaled(0, kFooterGap),
                      area.Max + Scaled(0, kFooterGap + kFooterLineHeight));
  const auto content = contents_.find(category.page);
  if (category.add_rows) {
    if (content != contents_.end()) {
      // The panel is worked out from the full area before the rows' right edge is pulled in. With
      // an area from 300 to 1224, the rows end at 730 and the panel runs from 770 to 1224.
      const float rows_right = area.Min.x + Scaled(kRowsWidthBesidePanel);
      content->second({{rows_right + Scaled(kPanelGap), area.Min.y}, area.Max});
      area.Max.x = rows_right;
    }
    DrawRows(category, area, {footer.Min, {area.Max.x, footer.Max.y}});
  } else {
    // `content` is valid here, because IsListed accepts a category without rows only when it has
    // an entry in contents_.
    content->second(area);
    mods ? DrawPacksHint(footer, texts) : DrawSavedHint(footer, texts, footer.Max.x);
  }
  // Read after the rows or content have been drawn, so the category list uses it one frame later.
  entry_item_ = app_.focus.page_first_item;
}

void SettingsPage::DrawCategoryList(const ImRect& page, PageId current) {
  std::vector<ListRow> items;
  ImVec2 pos = page.Min + kFirstCategory * UiScale();
  for (const SettingsCategory& category : kCategories) {
    // Skipped categories do not advance `pos`, so the list closes up without gaps.
    if (TabGroupOf(category.page) != TabGroupOf(current) || !IsListed(category)) continue;
    const ImRect rect(pos, pos + kCategorySize * UiScale());
    const ImGuiID item = DrawCategoryItem(category, rect, category.page == current);
    items.push_back({item, item});
    pos.y = rect.Max.y;
  }
  app_.focus.NavigateList(items);
}

ImGuiID SettingsPage::DrawCategoryItem(const SettingsCategory& category, const ImRect& rect,
                                       bool current) {
  // The id comes from the page and not from the position in the list, so focus stays with a
  // category when others appear or vanish.
  const ImGuiID id =
      ImGui::GetIDWithSeed("##category", nullptr, ImGui::GetID(static_cast<int>(category.page)));
  const ItemState item = ItemBehaviorId(id, rect);
  const char* title = app_.texts[category.title];
  const ImU32 grey = item.hovered ? color::kTextSecondary : color::kTextSubtle;
  DrawText(kCategoryStyle, rect.Min + Scaled(18, 0), current ? color::kText : grey, title,
           rect.GetHeight());
  if (item.focused) {
    // The title starts 18 in, so a ring from 10 to 26 plus the title's width leaves 8 on either
    // side.
    const float right = rect.Min.x + Scaled(26) + TextWidth(kCategoryStyle, title);
    SetFocusRing({rect.Min + Scaled(10, 6), {right, rect.Max.y - Scaled(6)}}, /*rounding=*/8);
  }

  if (!current) {
    // Moving the focus through the list opens each category at once.
    if (item.pressed || (item.focused && !app_.focus.IsPending())) {
      app_.SetPage(category.page, false);
    }
    return id;
  }
  category_item_ = id;
  FillCircle({rect.Min.x - Scaled(4), rect.GetCenter().y}, /*radius=*/4, color::kAccent);
  // A mouse click on the current category leaves the focus where it is; only Right, or a press by
  // key or controller, enters the rows.
  const bool enters =
      PendingNavigationMove() == ImGuiDir_Right || (item.pressed && ActivatedWithoutMouse());
  // A pending move to the right may belong to another item, hence the focus test. The entry item
  // is 0 as long as nothing on the page has offered one.
  if (enters && ImGui::GetFocusID() == id && entry_item_ != 0) {
    RequestFocus(entry_item_, /*show_ring=*/true);
    // Without this, ImGui would also carry out its own search to the right for the same key press,
    // and could move the focus elsewhere.
    ImGui::NavMoveRequestCancel();
  }
  return id;
}

void SettingsPage::DrawRows(const SettingsCategory& category, const ImRect& area,
                            const ImRect& footer) {
  RowBuilder builder(app_.options, app_.texts);
  // Has to be set before add_rows runs, as the rows are built in that call.
  builder.controls_on_debug_keys = controls_on_debug_keys;
  category.add_rows(builder);
  // Creates the list on the first visit to a category; later visits find its selection as it was.
  RowList& list = row_lists_[category.page];
  const bool changed = list.Draw(area, builder.rows, app_.texts, app_.focus, category_item_);

  const bool takes_keys = !AnyPopupOpen() && !app_.game_running;
  // The footer stands on the left of the `||` so that it is drawn in each frame. The other way
  // round, it would vanish for the frame in which the key is pressed.
  const bool reset = DrawRowsFooter(footer, app_.texts, category.title) ||
                     (takes_keys && ActionPressed(GlyphAction::kX));
  // The rows were built before this, so they show the reset values from the next frame on.
  if (reset) (app_.options.*category.reset)();
  // The test for rows guards the index: selected() is still 0 when there are none.
  if (takes_keys && !builder.rows.empty() && ActionPressed(GlyphAction::kY)) {
    app_.dialogs.ShowInfo(MoreInfo(app_.texts, builder.rows[list.selected()]));
  }
  SetRowHints();

  if (!changed && !reset) return;
  // Runs for a changed row and for a reset alike. Comparing with the language in use keeps
  // unrelated changes from switching it again.
  const Language language = ResolveLanguage(app_.options.launcher_language);
  if (language != app_.texts.language()) app_.SetLanguage(language);
  app_.SaveOptions();
}

void SettingsPage::SetRowHints() {
  const Texts& texts = app_.texts;
  // While a value is captured, Confirm ends the change instead of starting one. The kX and kY
  // hints below must stay in step with the presses that DrawRows handles.
  if (HasCapturedItem()) {
    app_.footer.SetHints({{GlyphPair::kLeftRight, texts[Text::kHintChangeValue]},
                          {GlyphAction::kConfirm, texts[Text::kDone]}});
    return;
  }
  app_.footer.SetHints({{GlyphAction::kConfirm, texts[Text::kChange]},
                        {GlyphAction::kX, texts[Text::kHintReset]},
                        {GlyphAction::kY, texts[Text::kMoreInfo]},
                        {GlyphAction::kBack, texts[Text::kHintBack]}});
}

}  // namespace launcher
