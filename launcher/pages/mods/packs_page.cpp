// How the Packs category looks: a panel with the Mods folder, the list of packs, and their states.
#include "launcher/pages/mods/packs_page.h"

#include <algorithm>
#include <map>

#include "launcher/app/app.h"
#include "launcher/dlc/groups.h"
#include "launcher/pages/settings/settings_page.h"
#include "launcher/ui/kit.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace launcher {
namespace {

using Status = ModPackPreparationStatus;

// The names double as ImGui ids: the same constants draw the controls and give the ids for focus
// and list navigation, so both uses must stay in step. The "##" keeps them from being shown as
// labels.
constexpr char kAddButton[] = "##mod_packs_add";
constexpr char kOpenLink[] = "##mod_packs_open";

// Sizes are unscaled and go through Scaled where they are used. A row being prepared is 64 + 10 =
// 74 high, the extra space being for its progress bar.
constexpr float kPanelPadding = 20;
constexpr float kRowHeight = 64;
constexpr float kProgressExtra = 10;
constexpr float kInset = 16;
constexpr float kTextX = 52;

constexpr TextStyle kFolderText{Font::kSemiBold, 16};
constexpr TextStyle kStatusText{Font::kRegular, 14};
constexpr TextStyle kNameText{Font::kSemiBold, 16};
constexpr TextStyle kLineText{Font::kRegular, 14};
constexpr TextStyle kEmptyTitle{Font::kSemiBold, 17};
std::string WithBackslashes(std::string text) {
  std::ranges::replace(text, '/', '\\');
  return text;
}

// For each pack that is on, another that is on and replaces one of its files.
std::vector<int> ConflictPartners(const std::vector<ModPack>& packs) {
  // -1 means no conflict. Other values are indices into packs, so the result fits only the list it
  // was made from.
  std::vector<int> partners(packs.size(), -1);
  // Maps each file to the first switched-on pack that has it. The keys are views into the packs'
  // own strings, so packs must not change while the map is in use.
  std::map<std::string_view, int> owners;
  for (int i = 0; i < static_cast<int>(packs.size()); ++i) {
    if (!packs[i].is_on) continue;
    for (const std::string& file : packs[i].files) {
      // emplace leaves an existing entry alone, so the first pack stays the owner. A file listed
      // twice by one pack is no conflict.
      const auto [owner, added] = owners.emplace(file, i);
      if (added || owner->second == i) continue;
      const int j = owner->second;
      // The first partner found is kept, as a row has room for one name. If packs 0, 1 and 2 are
      // on and share a file, the result is 1, 0, 0: pack 2 points at 0, while 0 keeps 1.
      if (partners[i] < 0) partners[i] = j;
      if (partners[j] < 0) partners[j] = i;
    }
  }
  return partners;
}

// A pack that is on can be switched off whatever its state. One that is off must be ready, or
// become so by preparation.
bool IsSwitchable(const ModPack& pack) {
  return pack.is_on || pack.state == ModPackState::kReady ||
         pack.state == ModPackState::kNeedsPreparing;
}

}  // namespace

// Draws the category and then acts on the input. The rows only note what was asked for in the
// request fields, which are therefore emptied before drawing; acting inside the loop could replace
// the list it walks over.
void ModPacksPage::ModPacksCategory(const ImRect& area) {
  // 0 stands for no focused pack row, 1 for an ordinary row and 2 for the row being prepared.
  // DrawRow sets it, and the footer hints below read it, so they must come after the list.
  focus_kind_ = 0;
  // The first drawing starts the first reading, so the folder is not read before the category is
  // opened, unless an addition or the like has asked for it.
  if (!reading_started_) StartModPacksReading();
  switch_request_.reset();
  delete_request_.reset();
  cancel_request_ = false;

  // Two paddings of 20 and a gap of 2 between the two lines of text, plus the heights of those
  // lines.
  const float panel_height =
      Scaled(kPanelPadding * 2 + 2) + TextLineHeight(kFolderText) + TextLineHeight(kStatusText);
  const ImRect panel({area.Min.x, area.Min.y + Scaled(12)},
                     {area.Max.x, area.Min.y + Scaled(12) + panel_height});
  DrawHeader(panel);
  DrawList({{area.Min.x, panel.Max.y + Scaled(16)}, area.Max});

  // One request a frame, after every row was drawn: each changes the list.
  if (cancel_request_) {
    CancelPreparation();
  } else if (delete_request_) {
    AskDelete(*delete_request_);
  } else if (switch_request_) {
    SwitchModPack(switch_request_->first, switch_request_->second);
  }

  if (!AnyPopupOpen() && ActionPressed(GlyphAction::kY)) ShowInfo();
  const Texts& texts = app_.texts;
  std::vector<FooterHint> hints;
  if (focus_kind_ == 1) {
    hints = {{GlyphAction::kConfirm, texts[Text::kHintTurnOnOrOff]},
             {GlyphAction::kX, texts[Text::kDeleteMod]}};
  } else {
    // Confirm on the row being prepared cancels the preparation, so the hint says so. Elsewhere it
    // is the plain hint to select.
    hints = {{GlyphAction::kConfirm, texts[focus_kind_ == 2 ? Text::kCancel : Text::kHintSelect]}};
  }
  hints.push_back({GlyphAction::kY, texts[Text::kMoreInfo]});
  hints.push_back({GlyphAction::kBack, texts[Text::kHintBack]});
  app_.footer.SetHints(std::move(hints));
}

// Laid out from the right: the link sits at the panel's edge, the Add button to its left, and the
// folder and status texts take the width that remains.
void ModPacksPage::DrawHeader(const ImRect& panel) {
  const Texts& texts = app_.texts;
  FillRect(panel, color::kSurface, 14);
  StrokeRect(panel, color::kHairline, 14);
  const float middle = panel.GetCenter().y;
  const ImVec2 icon_center(panel.Min.x + Scaled(kPanelPadding + 11), middle);
  // The spinner stands for the first reading and for additions. Later readings keep the folder
  // icon, as the old list remains on show.
  if (packs_ && !IsAdding()) {
    DrawCenteredIcon(IconId::kFolder, icon_center, 22, color::kTextTertiary, 1.9f);
  } else {
    DrawSpinner(icon_center, 8, 2.2f);
  }

  constexpr float kLinkSize = 15;
  const char* link_label = texts[Text::kOpenModsFolder];
  const float link_width = TextWidth({Font::kSemiBold, kLinkSize}, link_label) + Scaled(18);
  const ImVec2 link(panel.Max.x - Scaled(kPanelPadding) - link_width,
                    middle - TextLineHeight({Font::kSemiBold, kLinkSize}) / 2);
  if (LinkButton(kOpenLink, link, link_label, kLinkSize)) {
    const platform::Path folder = ModsFolder(app_.game_folder);
    (void)platform::CreateFolders(folder);
    platform::OpenWithShell(folder);
  }

  // With an empty list adding is the one useful step, so the button gets the primary look. A list
  // not yet read does not count as empty.
  const bool no_packs = packs_ && packs_->packs.empty();
  const ButtonStyle add_style{.kind = no_packs ? ButtonKind::kPrimary : ButtonKind::kSecondary,
                              .text = {Font::kSemiBold, 15},
                              .height = 40,
                              .padding = 16,
                              .rounding = 10,
                              .icon = IconId::kPlus,
                              .icon_size = 16,
                              .icon_stroke = 2.2f};
  const char* add_label = texts[Text::kAddMod];
  const ImVec2 add(link.x - Scaled(22) - ButtonWidth(add_style, add_label),
                   middle - Scaled(add_style.height / 2));
  // Disabled in the two cases that AddModPack would turn down, so the dialog is not opened for a
  // file that could not be taken.
  if (Button(kAddButton, add, add_style, add_label, !IsPreparing() && !IsAdding())) {
    dialog_.ChooseFile(app_.window, "Mod (.zip, mod.toml)", "zip;toml");
  }
  app_.focus.page_first_item = ImGui::GetID(kAddButton);

  const float left = panel.Min.x + Scaled(56);
  // Never below 40, so that a narrow window or long button labels cannot give the text a negative
  // width.
  const float width = std::max(add.x - Scaled(20) - left, Scaled(40));
  const float lines = TextLineHeight(kFolderText) + Scaled(2) + TextLineHeight(kStatusText);
  ImVec2 pos(left, middle - lines / 2);
  DrawText(kFolderText, pos, color::kText,
           ElideMiddle(kFolderText, platform::Utf8FromPath(ModsFolder(app_.game_folder)), width));
  pos.y += TextLineHeight(kFolderText) + Scaled(2);
  // Red and green belong to messages. While adding, StatusLine shows the progress text instead of
  // the message, so the colour is muted then too.
  const ImU32 status_color = IsAdding() || message_.empty()
                                 ? color::kTextMuted
                                 : (message_is_error_ ? color::kRed : color::kGreen);
  DrawText(kStatusText, pos, status_color, ElideText(kStatusText, StatusLine(), width));
}

// The first that applies wins: the running addition, the last message, the first reading, then the
// counts. A message therefore hides the counts until it is cleared.
std::string ModPacksPage::StatusLine() const {
  const Texts& texts = app_.texts;
  if (IsAdding()) {
    const size_t slash = adding_path_.find_last_of("/\\");
    return texts.Format(Text::kAddingModFormat,
                        slash == std::string::npos ? adding_path_ : adding_path_.substr(slash + 1));
  }
  if (!message_.empty()) return message_;
  if (!packs_) return texts[Text::kReadingModsFolder];
  const size_t count = packs_->packs.size(), on = packs_->CountOn();
  if (count == 0) return texts[Text::kModsFolderEmpty];
  // The singular text takes just the number of packs that are on, 0 or 1. With three packs of
  // which two are on, the other text gets 3 and 2.
  if (count == 1) return texts.Format(Text::kOneModFormat, on);
  return texts.Format(Text::kModCountFormat, count, on);
}

void ModPacksPage::DrawList(const ImRect& area) {
  if (!packs_ || packs_->packs.empty()) {
    if (!packs_) return DrawCenteredText(kEmptyTitle, area, color::kTextSecondary, "…");
    ImRect line = area;
    // Each line is centred in the area and then moved by half of the other line's height plus the
    // gap, which centres the pair. With heights of 24 and 20 and a gap of 4, the title goes up 12
    // and the body down 14.
    line.TranslateY(-(TextLineHeight(kLineText) + Scaled(4)) / 2);
    DrawCenteredText(kEmptyTitle, line, color::kTextSecondary, app_.texts[Text::kNoModsTitle]);
    line = area;
    line.TranslateY((TextLineHeight(kEmptyTitle) + Scaled(4)) / 2);
    DrawCenteredText(kLineText, line, color::kTextMuted, app_.texts[Text::kNoModsBody]);
    return;
  }
  // Taken once for all rows, so that the row heights, switches and progress in one frame agree
  // with each other.
  const Status status = preparation_.Status();
  // The partners are worked out again only after the list or a switch has changed, not in each
  // frame. The flag must be set wherever packs_ changes, since old indices could point at the
  // wrong pack.
  if (std::exchange(partners_stale_, false)) partners_ = ConflictPartners(packs_->packs);
  const std::vector<int>& partners = partners_;
  const bool interactive = !IsReading() && !IsAdding();
  // The header's two controls form the first navigation row, so the focus can move between them
  // and the packs below.
  std::vector<ListRow> rows = {{ImGui::GetID(kAddButton), ImGui::GetID(kOpenLink)}};

  BeginScrollArea("##mod_packs", {area.Min, area.Max + Scaled(kInset, 0)});
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImVec2 pos = start;
  for (size_t i = 0; i < packs_->packs.size(); ++i) {
    const ModPack& pack = packs_->packs[i];
    const bool preparing_row = status.state == Status::kRunning && pack.folder == status.pack;
    const float height = Scaled(kRowHeight + (preparing_row ? kProgressExtra : 0));
    const ImRect rect(pos, {pos.x + area.GetWidth(), pos.y + height});
    // The folder name keeps a row's id with its pack when the order changes. The ids are taken
    // inside this scope, as DrawRow does, or they would not match the drawn rows.
    ImGui::PushID(pack.folder.c_str());
    if (interactive) rows.push_back({ImGui::GetID("##pack"), ImGui::GetID("##pack")});
    DrawRow(rect, i, partners, status);
    ImGui::PopID();
    pos.y = rect.Max.y;
  }
  // The rows were drawn at computed positions. The Dummy claims their total height, which is how
  // ImGui learns how far the area scrolls.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({area.GetWidth(), pos.y - start.y});
  app_.focus.NavigateList(rows);
  const ImGuiID focused = ImGui::GetFocusID();
  // True when the focus is on a pack row or one of the header's controls. Back and a move to the
  // left then lead to this category's entry in the settings page.
  if (std::ranges::any_of(rows, [&](const ListRow& row) {
        return row.main == focused || row.alternative == focused;
      })) {
    if (auto* settings = app_.Find<SettingsPage>()) {
      app_.focus.page_back_item = settings->category_item();
      if (PendingNavigationMove() == ImGuiDir_Left) {
        // ImGui's own move is cancelled first, or it could pick a different target than the one
        // requested here.
        ImGui::NavMoveRequestCancel();
        RequestFocus(settings->category_item(), true);
      }
    }
  }
  EndScrollArea();
}

void ModPacksPage::DrawRow(const ImRect& rect, size_t index, const std::vector<int>& partners,
                           const Status& status) {
  const ModPack& pack = packs_->packs[index];
  const bool preparing_row = status.state == Status::kRunning && pack.folder == status.pack;
  const bool interactive = !IsReading() && !IsAdding();
  const ImRect top(rect.Min, {rect.Max.x, rect.Min.y + Scaled(kRowHeight)});

  // The whole row is one control, including the progress part. The switch and texts are laid out
  // in the upper 64 units, so they stay in place when the row grows.
  const ItemState item = ListRowBehavior(ImGui::GetID("##pack"), rect, interactive);
  if (item.focused) focus_kind_ = preparing_row ? 2 : 1;
  if (item.pressed) {
    // A row being prepared has no switch to flip, so pressing it cancels. Other rows ask for the
    // opposite of their present state, and unusable ones that are off ignore the press.
    if (preparing_row) {
      cancel_request_ = true;
    } else if (IsSwitchable(pack)) {
      switch_request_ = {index, !pack.is_on};
    }
  }

  // Drawn before the text because their left edge limits how wide the text may be.
  const float controls_left = DrawRowControls(top, index, item, preparing_row, interactive, status);
  DrawCenteredIcon(IconId::kPackage, {rect.Min.x + Scaled(kInset + 11), top.GetCenter().y}, 22,
                   pack.is_on ? color::kTextTertiary : color::kTextMuted, 1.75f);
  DrawRowText(top, controls_left, pack, partners[index], preparing_row, status);
}

float ModPacksPage::DrawRowControls(const ImRect& top, size_t index, const ItemState& item,
                                    bool preparing_row, bool interactive, const Status& status) {
  const ModPack& pack = packs_->packs[index];
  const float middle = top.GetCenter().y;
  const ImVec2 switch_pos(top.Max.x - Scaled(kInset + kToggleSize.x),
                          middle - Scaled(kToggleSize.y / 2));
  // Shown as on during preparation, though is_on is still false, since that is the state the
  // player asked for. This only draws: presses are handled by the row.
  DrawToggleSwitch(switch_pos, pack.is_on || preparing_row, IsSwitchable(pack) && interactive,
                   preparing_row, item.hovered);

  const char* delete_label = app_.texts[Text::kDeleteMod];
  const ImVec2 delete_pos(switch_pos.x - Scaled(14) - ButtonWidth(kRowDeleteButton, delete_label),
                          middle - Scaled(kRowDeleteButton.height / 2));
  // No pack can be deleted while one is being prepared, which matches the check in DeleteModPack.
  const bool can_delete = interactive && status.state != Status::kRunning;
  // Keeps the button out of keyboard and gamepad navigation, where each pack is a single stop. The
  // X action on the focused row does the same job.
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const bool delete_pressed =
      Button("##remove", delete_pos, kRowDeleteButton, delete_label, can_delete);
  ImGui::PopItemFlag();
  if (can_delete &&
      (delete_pressed || (item.focused && !AnyPopupOpen() && ActionPressed(GlyphAction::kX)))) {
    delete_request_ = index;
  }
  return delete_pos.x;
}

// The name gets the room first, and version and author share what is left of its line. In a width
// of 300 at scale 1, a name 180 wide leaves them 110 after the gap of 10.
void ModPacksPage::DrawRowText(const ImRect& top, float right, const ModPack& pack, int partner,
                               bool preparing_row, const Status& status) const {
  const float column = top.Min.x + Scaled(kTextX);
  const float width = std::max(Scaled(40), right - Scaled(14) - column);
  const float lines = TextLineHeight(kNameText) + TextLineHeight(kLineText);
  ImVec2 pos(column, top.GetCenter().y - lines / 2);

  const std::string name = ElideText(kNameText, DisplayName(pack), width);
  DrawText(kNameText, pos, pack.is_on ? color::kText : color::kTextSecondary, name);
  const std::string meta = VersionAndAuthor(pack);
  const float name_width = TextWidth(kNameText, name);
  if (!meta.empty() && name_width + Scaled(10) < width) {
    DrawText(kLineText, {pos.x + name_width + Scaled(10), pos.y}, color::kTextMuted,
             ElideText(kLineText, meta, width - name_width - Scaled(10)),
             TextLineHeight(kNameText));
  }
  pos.y += TextLineHeight(kNameText);
  const auto [line, line_color] = SecondLine(pack, partner, preparing_row, status);
  DrawText(kLineText, pos, line_color, ElideText(kLineText, line, width));
  if (preparing_row) {
    pos.y += TextLineHeight(kLineText) + Scaled(6);
    // The total can be 0, and the bar then stays empty instead of dividing by zero. SecondLine
    // guards its percentage the same way.
    const float fraction = status.bytes_total == 0
                               ? 0.f
                               : static_cast<float>(static_cast<double>(status.bytes_done) /
                                                    static_cast<double>(status.bytes_total));
    DrawProgressBar({pos, pos + ImVec2(width, Scaled(4))}, fraction, color::kRaised,
                    color::kAccent);
  }
}

std::string ModPacksPage::VersionAndAuthor(const ModPack& pack) const {
  std::string meta;
  if (!pack.version.empty()) meta = app_.texts.Format(Text::kModVersionFormat, pack.version);
  if (!pack.author.empty()) {
    // The separator is added only when a version stands before it, so an author alone does not
    // begin with a dot.
    meta.append(meta.empty() ? "" : " · ")
        .append(app_.texts.Format(Text::kModAuthorFormat, pack.author));
  }
  return meta;
}

// Chooses one line and its colour: progress first, then the pack's state, and for an unusable pack
// the exact problem. Yellow and red mark what needs the player's attention.
std::pair<std::string, unsigned> ModPacksPage::SecondLine(const ModPack& pack, int partner,
                                                          bool preparing_row,
                                                          const Status& status) const {
  const Texts& texts = app_.texts;
  if (preparing_row) {
    // Computed in double, so that multiplying a large byte count by 100 cannot overflow and the
    // fraction is not lost. 1.5 GB of 6 GB gives 25, and the result is capped at 100 below.
    const int percent = status.bytes_total == 0
                            ? 0
                            : static_cast<int>(static_cast<double>(status.bytes_done) * 100 /
                                               static_cast<double>(status.bytes_total));
    const size_t slash = status.current.find_last_of('/');
    const std::string leaf =
        slash == std::string::npos ? status.current : status.current.substr(slash + 1);
    return {texts.Format(Text::kModPreparingFormat, std::min(percent, 100), leaf),
            color::kTextTertiary};
  }
  switch (pack.state) {
    case ModPackState::kReady:
      // An overlap takes the place of the description, and only on a ready pack: for the other
      // states the reason why it cannot run matters more.
      if (partner >= 0) {
        return {texts.Format(Text::kModOverlapsFormat, DisplayName(packs_->packs[partner])),
                color::kYellow};
      }
      return {Description(pack), color::kTextMuted};
    case ModPackState::kNeedsPreparing:
      return {texts.Format(Text::kModNeedsPreparingFormat,
                           FormatSize(pack.bytes_to_prepare, texts[Text::kDecimalSign])),
              color::kTextTertiary};
    case ModPackState::kOtherGameFiles:
      return {texts.Format(Text::kModForOtherFilesFormat, WithBackslashes(pack.detail)),
              color::kYellow};
    case ModPackState::kOtherGame:
      return {texts.Format(Text::kModForOtherGameFormat, pack.detail), color::kRed};
    case ModPackState::kUnreadable:
      // An empty detail means that no single file can be named, so the text speaks of the manifest
      // instead.
      if (pack.detail.empty()) return {texts[Text::kModManifestLocked], color::kYellow};
      return {texts.Format(Text::kModFileUnreadableFormat, WithBackslashes(pack.detail)),
              color::kYellow};
    case ModPackState::kUnusable:
      // Leaves this switch for the one below, which is reached by unusable packs and explains why
      // through the problem field.
      break;
  }
  switch (pack.problem) {
    case ModPackProblem::kNewerFormat:
      return {texts.Format(Text::kModForNewerLauncherFormat, pack.detail), color::kRed};
    case ModPackProblem::kNoFiles:
      return {texts[Text::kModHasNoFiles], color::kRed};
    case ModPackProblem::kNotAPatch:
      return {texts.Format(Text::kModBadPatchFormat, WithBackslashes(pack.detail)), color::kRed};
    case ModPackProblem::kTooLarge:
      return {texts.Format(Text::kModTooLargeFormat, WithBackslashes(pack.detail)), color::kRed};
    case ModPackProblem::kBadFolderName:
      return {texts[Text::kModFolderNameInvalid], color::kRed};
    // Any problem without a text of its own is reported as a broken manifest.
    default:
      return {texts[Text::kModManifestBroken], color::kRed};
  }
}

void ModPacksPage::ShowInfo() const {
  const Texts& texts = app_.texts;
  app_.dialogs.ShowInfo({.kicker = texts[Text::kMoreInfo],
                         .title = texts[Text::kCategoryPacks],
                         .body = texts[Text::kPacksAboutTip],
                         .bullets = {texts[Text::kPacksAddingTip], texts[Text::kPacksPatchesTip],
                                     texts[Text::kPacksOrderTip], texts[Text::kPacksFootnote]}});
}

}  // namespace launcher
