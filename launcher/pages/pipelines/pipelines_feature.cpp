/*
 * Holds back a Play request while the game's pipelines are prepared, and draws the waiting screen.
 * PostponePlay starts the preparation and raises compiling_shaders, and PipelinesPage then reads
 * the status each time it draws. Once the run has ended, HandOver lowers the flag, asks for Play
 * again and leaves a one-time pass that lets the repeated request through. Skipping takes the same
 * way out, through HandOver.
 */
#include "launcher/pages/pipelines/pipelines_feature.h"

#include <algorithm>
#include <cmath>

#include "launcher/app/app.h"
#include "launcher/app/window_layout.h"
#include "launcher/pipelines/stamp_check.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

using State = PipelinePreparationStatus::State;

constexpr TextStyle kTitle = {Font::kTitleSemiBold, 60, 0.015f};
constexpr TextStyle kBody = {Font::kRegular, 17};
constexpr TextStyle kSmall = {Font::kSemiBold, 15};
constexpr TextStyle kHint = {Font::kRegular, 14};
constexpr GlyphButtonStyle kSkipButton = {
    .kind = ButtonKind::kSecondary, .glyph = GlyphAction::kBack, .text = {Font::kSemiBold, 16}};
constexpr const char* kSkipId = "##skip_compiling";

constexpr float kMargin = 56;
constexpr float kMostColumn = 500;
constexpr float kLeastTop = 40;
constexpr float kTitleGap = 16;
constexpr float kBodyGap = 30;
constexpr float kBarHeight = 8;
constexpr float kBarGap = 10;
constexpr float kButtonGap = 40;
constexpr float kSpinnerRadius = 10;
constexpr float kSpinnerStroke = 2.5f;

// A full grey ring with an accent arc turning around it.
void DrawProgressSpinner(ImVec2 top_left) {
  // At 5 radians a second a turn takes about 1.26 seconds. The angle comes from ImGui's clock, so
  // the speed does not depend on the frame rate.
  constexpr float kRadiansPerSecond = 5, kArcRadians = 1.9f;
  const float radius = Scaled(kSpinnerRadius);
  const ImVec2 center = top_left + ImVec2(radius, radius);
  const float start = static_cast<float>(ImGui::GetTime()) * kRadiansPerSecond;
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddCircle(center, radius, color::kRaised, 32, Scaled(kSpinnerStroke));
  list->PathArcTo(center, radius, start, start + kArcRadians, 16);
  list->PathStroke(color::kAccent, ImDrawFlags_None, Scaled(kSpinnerStroke));
}

}  // namespace

PipelinesFeature::PipelinesFeature(App& app) : Feature(app) {
  app.AttachScreen(Screen::kPipelines, [this](ImVec2 size) { PipelinesPage(size); });
}

// True keeps the game from starting now. Another Play during a run also gets true, without a
// second Start.
bool PipelinesFeature::PostponePlay(const std::string& game_arguments) {
  if (app_.compiling_shaders) return true;
  // Reading the pass clears it, so it covers one Play. It is tested before the stamp: otherwise a
  // skipped run that left the stamp out of date would lead straight into another preparation.
  if (std::exchange(play_without_pipeline_check_, false)) return false;
  if (!app_.options.kestrane || !PipelinesStampCheck(app_.game_folder)) return false;
  preparation_.Start(app_.game_folder, game_arguments);
  app_.compiling_shaders = true;
  focus_given_ = false;
  return true;
}

// Any state but kRunning counts as ended. The flag has to be down before Play is handled again,
// since PostponePlay holds the game back while it is up.
bool PipelinesFeature::HandOver() {
  if (preparation_.Status().state == State::kRunning) return false;
  app_.compiling_shaders = false;
  play_without_pipeline_check_ = true;
  preparation_.Acknowledge();
  app_.request = AppRequest::kPlay;
  return true;
}

void PipelinesFeature::PipelinesPage(ImVec2 window_size) {
  if (HandOver()) return;
  const PipelinePreparationStatus status = preparation_.Status();
  const Texts& texts = app_.texts;
  DrawPlayBackdrop(0);

  const ImVec2 origin = ImGui::GetWindowPos();
  const float left = origin.x + Scaled(kMargin);
  const float column = std::min(window_size.x - Scaled(2 * kMargin), Scaled(kMostColumn));
  const std::string title = ToUpperUtf8(texts[Text::kCompilingShaders]);
  const float title_width = std::max(Scaled(520), column);
  const float title_height = WrappedTextHeight(kTitle, title_width, 1.05f, title);
  const float body_height =
      WrappedTextHeight(kBody, column, 1.55f, texts[Text::kCompilingShadersBody]);
  const float small_line = TextLineHeight(kSmall);
  const float block = title_height + Scaled(kTitleGap) + body_height +
                      Scaled(kBodyGap + kBarHeight + kBarGap) + small_line + Scaled(kButtonGap) +
                      Scaled(kSkipButton.height);
  // The block's height must match the steps y takes below, or the content sits off centre. At
  // scale 1, a block of 400 in a window 720 high starts at 160; in one 460 high, 30 is raised to
  // 40. Adding a half before the floor rounds to a whole pixel.
  float y = std::floor(origin.y + std::max((window_size.y - block) / 2, Scaled(kLeastTop)) + 0.5f);

  y += DrawWrappedText(kTitle, {left, y}, title_width, 1.05f, color::kText, title);
  y += Scaled(kTitleGap);
  y += DrawWrappedText(kBody, {left, y}, column, 1.55f, color::kTextSecondary,
                       texts[Text::kCompilingShadersBody]);
  y += Scaled(kBodyGap);

  // Until a total is known there is nothing to divide by, so the spinner stands in for the bar. 30
  // done of 120 fills a quarter.
  if (status.total != 0) {
    const float fraction =
        static_cast<float>(std::min(status.done, status.total)) / static_cast<float>(status.total);
    DrawProgressBar({{left, y}, {left + column, y + Scaled(kBarHeight)}}, fraction, color::kRaised,
                    color::kAccent);
    DrawText(kSmall, {left, y + Scaled(kBarHeight + kBarGap)}, color::kTextSecondary,
             texts.Format(Text::kShaderProgressFormat, static_cast<int32_t>(status.done),
                          static_cast<int32_t>(status.total)));
  } else {
    DrawProgressSpinner({left, y});
  }
  // The same step follows bar and spinner, so the button stays put when the total arrives.
  y += Scaled(kBarHeight + kBarGap) + small_line + Scaled(kButtonGap);

  const ImVec2 button(left + Scaled(2), y);
  // Focus is asked for once per run, as PostponePlay resets the flag; asking in every frame would
  // pull it back to the button.
  if (!std::exchange(focus_given_, true)) {
    RequestFocus(ImGui::GetID(kSkipId), app_.input.ShowsFocusRing());
  }
  const bool pressed = GlyphButton(kSkipId, button, kSkipButton, texts[Text::kSkip]).pressed;
  const float hint_left = button.x + GlyphButtonWidth(kSkipButton, texts[Text::kSkip]) + Scaled(16);
  DrawWrappedText(kHint, {hint_left, y + Scaled(4)},
                  std::max(column + Scaled(120) - (hint_left - left), Scaled(200)), 1.4f,
                  color::kTextMuted, texts[Text::kSkipShadersHint]);

  if (pressed || ActionPressed(GlyphAction::kBack) ||
      ImGui::IsKeyPressed(ImGuiKey_Escape, /*repeat=*/false)) {
    // The screen stays until a later frame's HandOver finds the run ended.
    preparation_.Skip();
  }
}

}  // namespace launcher
