// The release notes, drawn in the information dialog: the notes of every newer release that the
// player's channel offers, or else those of the installed release, and a link to the full history.

#include "common/identity.h"
#include "launcher/app/app.h"
#include "launcher/pages/updates/updates_feature.h"
#include "launcher/pages/updates/updates_text.h"
#include "launcher/ui/kit.h"
#include "launcher/updates/release_notes.h"

namespace launcher {
namespace {

constexpr TextStyle kBodyStyle{Font::kRegular, 15};
constexpr TextStyle kHeadingStyle{Font::kSemiBold, 14};
constexpr TextStyle kBadgeStyle{Font::kBold, 12, 0.08f};
constexpr float kBodySpacing = 1.45f;
constexpr float kMessageSpacing = 1.5f;
constexpr float kListIndent = 18;
constexpr float kQuoteIndent = 14;
constexpr ImU32 kDeepDotColor = color::kTextMuted;
// The colour of each section, in turn.
constexpr ImU32 kHeadingColors[] = {color::kAccent, color::kBlue, color::kRed, color::kYellow};
constexpr std::string_view kHistoryPath = "/Trevik/Sorvane/releases";

// A negative index returns early, because the cast to size_t would turn it into a huge number. The
// others go round the four colours: heading 5 takes 5 % 4 = 1, blue.
ImU32 HeadingColor(int heading) {
  if (heading < 0) return color::kAccent;
  return kHeadingColors[static_cast<size_t>(heading) % std::size(kHeadingColors)];
}

// The release page lies on the host of the releases listing.
std::string HistoryUrl() {
  // Taken from the built-in address, so one given on the command line changes the check but not
  // this link. Adding 3 skips the scheme's own slashes, and the next slash ends the host. Without
  // a path, `path` is npos and substr keeps the whole text.
  const std::string_view listing = common::kReleasesUrl;
  const size_t host = listing.find("://");
  const size_t path = listing.find('/', host == std::string_view::npos ? 0 : host + 3);
  return std::string(listing.substr(0, path)) + std::string(kHistoryPath);
}

// The badge fits its text with 9 pixels on either side, but is never wider than `width`; ElideText
// then shortens the text to what is left between the paddings.
float DrawHeading(const NotesBlock& block, ImVec2 pos, float width) {
  const std::string text = ToUpperUtf8(block.text);
  const float badge_width = std::min(TextWidth(kBadgeStyle, text) + Scaled(18), width);
  const ImRect badge(pos, pos + ImVec2(badge_width, TextLineHeight(kBadgeStyle) + Scaled(6)));
  const ImU32 color = HeadingColor(block.heading);
  FillRect(badge, WithAlpha(color, 0.16f), 4);
  DrawText(kBadgeStyle, {badge.Min.x + Scaled(9), badge.Min.y}, color,
           ElideText(kBadgeStyle, text, badge_width - Scaled(18)), badge.GetHeight());
  return badge.GetHeight();
}

float DrawParagraph(const NotesBlock& block, ImVec2 pos, float width) {
  float indent = 0;
  // Level 0 is indented by 18 and level 1 by 36, before scaling. The wrap width shrinks by the
  // same amount, so nested text keeps the right edge.
  if (block.kind == NotesBlock::Kind::kListItem) indent = Scaled(kListIndent) * (block.level + 1);
  if (block.kind == NotesBlock::Kind::kQuote) indent = Scaled(kQuoteIndent);
  const float height = DrawWrappedText(kBodyStyle, {pos.x + indent, pos.y}, width - indent,
                                       kBodySpacing, color::kTextSecondary, block.text);
  if (block.kind == NotesBlock::Kind::kListItem) {
    const ImU32 dot = block.level == 0 ? HeadingColor(block.heading) : kDeepDotColor;
    // Centred on the first line even when the item wraps: half a line is 15 * 1.45 / 2, about 10.9
    // pixels down.
    FillCircle({pos.x + indent - Scaled(10), pos.y + Scaled(kBodyStyle.size * kBodySpacing / 2)},
               Scaled(2.5f), dot);
  } else if (block.kind == NotesBlock::Kind::kQuote) {
    // Needs the height of the wrapped text, so the bar is drawn after it. It stops 2 pixels short
    // at both ends.
    FillRect({pos + Scaled(0, 2), {pos.x + Scaled(3), pos.y + height - Scaled(2)}}, color::kOutline,
             1.5f);
  }
  return height;
}

}  // namespace

// Draws one release's notes and returns their height.
float DrawReleaseBody(std::string_view body, ImVec2 pos, float width) {
  float y = pos.y;
  bool drawn = false;
  for (const NotesBlock& block : ReadReleaseNotes(body)) {
    if (block.kind == NotesBlock::Kind::kHeading) {
      // Extra space goes above a heading only when something precedes it, so the body starts right
      // at `pos`. The gap after the last block does count in the returned height.
      if (drawn) y += Scaled(10);
      y += DrawHeading(block, {pos.x, y}, width) + Scaled(10);
    } else {
      y += DrawParagraph(block, {pos.x, y}, width) + Scaled(8);
    }
    drawn = true;
  }
  return y - pos.y;
}

// The dialog gets a callback instead of finished text. It reads the feature's state whenever it
// runs, so a check that ends while the dialog is open changes what is shown. It holds `this`, so
// the feature must outlive the dialog.
void UpdatesFeature::OpenReleaseNotes() {
  app_.dialogs.ShowInfo(
      {.kicker = app_.texts[Text::kUpdatesTitle],
       .title = app_.texts[Text::kReleaseNotes],
       .release_notes = [this](ImVec2 pos, float width) { return DrawReleaseNotes(pos, width); }});
}

float UpdatesFeature::DrawReleaseNotes(ImVec2 pos, float width) {
  const Texts& texts = app_.texts;
  const Version current = ParseVersion(common::kVersion);
  // Points into `update_check_`, which TakeCheck replaces; the list must not be kept beyond this
  // call.
  std::vector<const Release*> listed;
  if (update_check_ && update_check_->ok) {
    for (const Release& release : update_check_->releases) {
      if (VersionNewer(current, release.version) &&
          (!release.prerelease || app_.options.beta_updates)) {
        listed.push_back(&release);
      }
    }
    // Nothing newer to show, so the installed release stands in. Its prerelease flag is not
    // tested: a player on a beta sees its notes even with betas switched off.
    if (listed.empty()) {
      if (const Release* installed = FindRelease(*update_check_, current)) {
        listed.push_back(installed);
      }
    }
  }

  float y = pos.y;
  // Also reached after a failed check, or when the listing lacks the installed release.
  if (listed.empty()) {
    y += DrawWrappedText(
        kBodyStyle, {pos.x, y}, width, kMessageSpacing, color::kTextTertiary,
        texts[Checking() ? Text::kCheckingForUpdates : Text::kCheckToSeeReleaseNotes]);
  }
  for (const Release* release : listed) {
    if (y > pos.y) y += Scaled(18);
    // Tells the two cases of the list apart again: newer releases are announced as new, the
    // installed one gets the plain title.
    const Text heading = VersionNewer(current, release->version) ? Text::kWhatsNewFormat
                                                                 : Text::kReleaseNotesTitleFormat;
    const std::string line = texts.Format(heading, release->tag) + " · " +
                             PublishedDateText(release->published_at, texts.language());
    DrawText(kHeadingStyle, {pos.x, y}, color::kTextTertiary,
             ElideText(kHeadingStyle, line, width));
    y += TextLineHeight(kHeadingStyle) + Scaled(12);
    y += DrawReleaseBody(release->body, {pos.x, y}, width);
  }
  y += Scaled(14);
  if (LinkButton("##history", {pos.x, y}, texts[Text::kSeeFullHistory], 15)) {
    app_.AskOpenUrl(HistoryUrl());
  }
  // Room for the link, so that the returned height covers it.
  y += Scaled(24);
  return y - pos.y;
}

}  // namespace launcher
