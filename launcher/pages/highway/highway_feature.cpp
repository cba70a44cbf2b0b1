/*
 * Runs the panel of the highway page. The constructor hands HighwayCategory to the settings page,
 * and that callback drives the rest: it creates the preview and the scanner if needed, uploads
 * textures, and draws either the open gallery or the preview with its summary. preview_shown_
 * carries the outcome of the last drawn frame to the busy check, which covers animation and
 * loading. The gallery reaches the preview, the scanner and the drawing through this object.
 */
#include "launcher/pages/highway/highway_feature.h"

#include "launcher/app/app.h"
#include "launcher/base/folders.h"
#include "launcher/highway/preview_look.h"
#include "launcher/pages/settings/settings_page.h"
#include "launcher/ui/image.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

constexpr float kPanelHeight = 500;
constexpr float kPanelRounding = 18;
constexpr float kPadding = 16;
constexpr float kAreaTop = 36;
constexpr float kSummaryGap = 14;
constexpr float kNoteGap = 6;
constexpr float kTitleLine = 24;
constexpr float kBadgeGap = 8;
constexpr float kBadgePadding = 8;
constexpr float kBadgeRounding = 12;
constexpr float kMessageLift = 10;
constexpr float kMessageSpacing = 1.4f;

constexpr TextStyle kTitleStyle{Font::kSemiBold, 14};
constexpr TextStyle kBadgeStyle{Font::kSemiBold, 12};
constexpr TextStyle kMessageStyle{Font::kRegular, 14};
constexpr TextStyle kSummaryStyle{Font::kRegular, 14};
constexpr TextStyle kNoteStyle{Font::kRegular, 13};

constexpr game::Option kSummaryOptions[] = {game::kHighwayScale, game::kHighwayLength,
                                            game::kHighwayPerspective};

}  // namespace

HighwayFeature::HighwayFeature(App& app, SettingsPage& settings)
    : Feature(app), gallery_(app, *this), folder_menu_(app) {
  settings.AttachContent(PageId::kModsHighway,
                         [this](const ImRect& rect) { HighwayCategory(rect); });
  // The preview and the gallery animate, and what the threads make must show once it is there.
  app.busy.While(BusyReason::kHighwayPreview, [this] {
    // preview_ is null until the panel's first frame, and the check must not touch it before that.
    if (!preview_ || app_.page() != PageId::kModsHighway || app_.game_running) return false;
    // Loading ends with the upload or with a failure, so a load that failed does not count as
    // busy.
    const bool loading = preview_->started() && !preview_->uploaded() && !preview_->failed();
    // The gallery counts separately, because preview_shown_ is false while it is open.
    return preview_shown_ || loading || gallery_.is_open();
  });
}

HighwayFeature::~HighwayFeature() {
  // Members are destroyed only after this body, so textures_ is still there when both objects give
  // their textures back.
  scanner_.reset();
  preview_.reset();
}

// Runs every frame. Each step checks its own state, so the objects are made once and Start is
// tried again until the game's data is found.
void HighwayFeature::CreateObjects() {
  if (!preview_) preview_ = std::make_unique<highway::HighwayPreview>(textures_);
  if (!scanner_) {
    scanner_ = std::make_unique<highway::HighwayPictureScanner>(
        textures_, [](const platform::Path& file, platform::Size size, platform::Size* source) {
          return LoadImageWicScaled(file, size, source);
        });
  }
  // Also when the game's data arrives after the first frame, so that the preview need not wait for
  // the next start.
  if (!preview_->started() && GameDataPresent(app_.game_folder, app_.arguments)) {
    const platform::Path root = GameDataRoot(app_.game_folder, app_.arguments);
    preview_->Start(root / platform::PathFromUtf8(highway::kZonesArchive),
                    root / platform::PathFromUtf8(highway::kHighwayArchive));
  }
}

void HighwayFeature::HighwayCategory(const ImRect& rect) {
  CreateObjects();
  // Comes before any drawing, so textures made here are already used in this frame.
  preview_->Upload();
  const ImRect panel(rect.Min,
                     {rect.Max.x, std::min(rect.Min.y + Scaled(kPanelHeight), rect.Max.y)});
  FillRect(panel, color::kSurface, kPanelRounding);
  StrokeRect(panel, color::kHairline, kPanelRounding);
  // Cleared first, because the gallery's path returns without setting it.
  preview_shown_ = false;
  if (gallery_.is_open()) {
    gallery_.Draw(panel);
    return;
  }
  DrawPreviewPanel(panel);
}

void HighwayFeature::DrawPreviewPanel(const ImRect& panel) {
  const Texts& texts = app_.texts;
  const float pad = Scaled(kPadding);
  const ImVec2 title_pos = panel.Min + ImVec2(pad, pad);
  const char* title = texts[Text::kHighwayPreview];
  DrawText(kTitleStyle, title_pos, color::kText, title, Scaled(kTitleLine));

  const char* badge = texts[Text::kPreviewApproximate];
  const ImVec2 badge_pos(title_pos.x + TextWidth(kTitleStyle, title) + Scaled(kBadgeGap),
                         title_pos.y);
  const ImRect badge_rect(
      badge_pos, badge_pos + ImVec2(TextWidth(kBadgeStyle, badge) + Scaled(2 * kBadgePadding),
                                    Scaled(kTitleLine)));
  FillRect(badge_rect, color::kRaised, kBadgeRounding);
  DrawText(kBadgeStyle, badge_pos + ImVec2(Scaled(kBadgePadding), 0), color::kTextTertiary, badge,
           Scaled(kTitleLine));

  // Height kept free for the summary and the note: two text lines plus unscaled gaps of 6 and 14.
  // The summary starts 14 below the area, so the note ends exactly one padding above the panel's
  // bottom edge.
  const float below = TextLineHeight(kSummaryStyle) + Scaled(kNoteGap) +
                      TextLineHeight(kNoteStyle) + Scaled(kSummaryGap);
  const ImRect area(panel.Min + ImVec2(pad, pad + Scaled(kAreaTop)),
                    panel.Max - ImVec2(pad, pad + below));
  // Also true while the textures still load; DrawHighwayPreview then shows just the gradient.
  preview_shown_ = !preview_->failed() && GameDataPresent(app_.game_folder, app_.arguments);
  if (preview_shown_) {
    drawing_.DrawHighwayPreview(area, *preview_, /*picture=*/0,
                                highway::CurrentPreviewLook(app_.options), ImGui::GetTime());
  } else {
    DrawWrappedText(kMessageStyle, {area.Min.x, area.GetCenter().y - Scaled(kMessageLift)},
                    area.GetWidth(), kMessageSpacing, color::kTextTertiary,
                    texts[Text::kPreviewNeedsGameFiles]);
  }

  const float width = panel.GetWidth() - 2 * pad;
  const ImVec2 summary_pos(panel.Min.x + pad, area.Max.y + Scaled(kSummaryGap));
  DrawText(kSummaryStyle, summary_pos, color::kTextSecondary,
           ElideText(kSummaryStyle, Summary(), width));
  DrawText(kNoteStyle, summary_pos + ImVec2(0, TextLineHeight(kSummaryStyle) + Scaled(kNoteGap)),
           color::kTextMuted, ElideText(kNoteStyle, texts[Text::kPreviewApproximateHelp], width));
}

std::string HighwayFeature::Summary() const {
  std::string summary;
  for (const game::Option option : kSummaryOptions) {
    const game::GameOptionInfo& info = game::GameOptions()[option];
    // The separator goes before each entry except the first, so the line has none at either end.
    if (!summary.empty()) summary += " · ";
    summary += app_.texts[info.texts.label];
    summary += ' ';
    summary += highway::EnumOptionValueText(app_.options, option);
    summary += info.suffix;
  }
  return summary;
}

}  // namespace launcher
