/*
 * Draws the current profile's heading and the chosen section below it, and routes the page's
 * input. The choice lives in profiles_.section, which the tabs and the shoulder buttons both
 * write. The heading is laid out from right to left, since the left edge of the tabs limits the
 * name. The section is drawn after the tabs, so a change of tab shows in the same frame.
 */
#include "launcher/pages/profiles/profile_page.h"

#include "launcher/pages/profiles/profile_sections.h"

namespace launcher {

using Section = Profiles::Section;

ProfilePage::ProfilePage(App& app, Profiles& profiles, ProfileEditPage& editor)
    : Feature(app), profiles_(profiles), editor_(editor) {
  // With two sections either shoulder button leads to the other one, so the direction is ignored.
  // The callbacks hold this, so the page must keep its address while the app can call them.
  const auto switch_section = [this](int) {
    profiles_.section = profiles_.section == Section::kGames ? Section::kSummary : Section::kGames;
    app_.focus.FocusFirstItemNextFrame();
  };
  app.AttachPage(PageId::kProfile, {.draw = [this](const ImRect& page) { Draw(page); },
                                    .back = [this] { app_.SetPage(PageId::kProfiles, true); },
                                    .shoulder = switch_section});
}

void ProfilePage::Draw(const ImRect& page) {
  // DrawIdentity dereferences the current profile, so the page has to be left before anything is
  // drawn.
  if (!profiles_.current()) return app_.SetPage(PageId::kPlay, false);
  const ImRect area = Grown(page, -kPageSideMargin, 0);
  const char* edit = app_.texts[Text::kEditProfile];
  const ImVec2 button = area.GetTR() + ImVec2(-GlyphButtonWidth(kOutlinedButton, edit), Scaled(32));
  // A default for the frame: DrawProfileGames may replace it with a button of its first row, so it
  // must be set before the section is drawn.
  app_.focus.page_first_item = ImGui::GetID("##profile_edit");
  if (GlyphButton("##profile_edit", button, kOutlinedButton, edit, !profiles_.store().IsReadOnly())
          .pressed ||
      PageActionPressed(GlyphAction::kX)) {
    editor_.EditCurrentProfile();
  }
  // 22 is half the edit button's height of 44, which puts the tabs on its middle line.
  DrawIdentity(area.Min, DrawSectionTabs(button + Scaled(-40, 22)) - Scaled(24));

  std::vector<FooterHint> hints = {{GlyphAction::kBack, app_.texts[Text::kHintBack]}};
  // Inserts go to the front, so with a writable store the games section shows confirm, X and back,
  // in that order.
  if (!profiles_.store().IsReadOnly()) hints.insert(hints.begin(), {GlyphAction::kX, edit});
  if (profiles_.section == Section::kGames) {
    hints.insert(hints.begin(), {GlyphAction::kConfirm, app_.texts[Text::kHintSelect]});
    DrawProfileGames(app_, profiles_, {area.Min + Scaled(0, 160), area.Max - Scaled(0, 20)});
  } else {
    ProfileSummary(app_, profiles_, {area.Min + Scaled(0, 142), area.Max - Scaled(0, 28)});
  }
  app_.footer.SetHints(std::move(hints));
}

float ProfilePage::DrawSectionTabs(ImVec2 at) {
  constexpr float kGlyphSize = 22;
  constexpr float kGlyphGap = 14;
  const auto draw_glyph = [&at](GlyphAction action) {
    at.x -= GlyphWidth(action, kGlyphSize);
    DrawGlyph(action, SquareAt(at, kGlyphSize).Min, kGlyphSize);
  };
  draw_glyph(GlyphAction::kRightShoulder);
  const TextTab tabs[] = {{app_.texts[Text::kProfileTabSummary]},
                          {app_.texts[Text::kProfileTabGames]}};
  // The tab index is cast to Section and back, so the tabs must keep the order of that enum.
  auto section = static_cast<size_t>(profiles_.section);
  at.x = DrawTextTabs("##section", at - Scaled(kGlyphGap, 0),
                      {.text_size = 18, .height = 40, .gap = 30}, tabs, section) -
         Scaled(kGlyphGap);
  profiles_.section = static_cast<Section>(section);
  draw_glyph(GlyphAction::kLeftShoulder);
  return at.x;
}

void ProfilePage::DrawIdentity(ImVec2 corner, float right) {
  constexpr float kMeterWidth = 160;
  const StoredProfile& profile = *profiles_.current();
  profiles_.DrawAvatarOf(profile, corner + Scaled(0, 22), 80);
  const ImVec2 column = corner + Scaled(100, 0);
  pen::kPageTitle.DrawMiddle(column + Scaled(0, 38.2f),
                             pen::kPageTitle.Fit(ToUpperUtf8(profile.name), right - column.x));
  pen::kBody.DrawUpTo(column + Scaled(0, 64), right, profile.motto);

  // Unlocked gamerscore serves as experience, and the remainder is the progress within the level.
  // If a level took 1000, a score of 2350 would fill 350 / 1000 of the meter.
  const uint32_t experience = profiles_.stats().totals.unlocked_gamerscore;
  const uint32_t in_level = experience % kExperiencePerLevel;
  ImVec2 at = column + ImVec2(0, Scaled(94) + pen::kStrongNote.Height() / 2);
  at.x +=
      pen::kStrongNote.DrawMiddle(at, app_.texts.Format(Text::kLevelFormat, LevelOf(experience))) +
      Scaled(12);
  DrawMeter(at, kMeterWidth, static_cast<float>(in_level) / kExperiencePerLevel);
  pen::kNote.DrawMiddle(at + Scaled(kMeterWidth + 12, 0),
                        fmt::format("{} / {} XP", in_level, kExperiencePerLevel));
}

}  // namespace launcher
