// Settings: Display. Where the game opens, and how its picture reaches the screen.

#include "launcher/pages/settings/category_rows.h"

namespace launcher {
namespace {

constexpr int kConsoleFrameRate = 60;
constexpr int kHighestTestedFrameRate = 240;

void AddMonitorRow(RowBuilder& b) {
  SettingsRow& row = b.Add("monitor", Text::kMonitor, Text::kMonitorHelp);
  for (const MonitorInfo& monitor : b.options.monitors) {
    // The number is taken before the push, so the first monitor is 1. A monitor without a name
    // borrows the row's label.
    row.choices.push_back(
        {fmt::format("{}: {} — {}", row.choices.size() + 1,
                     monitor.name.empty() ? row.label : monitor.name, SizeText(monitor.size))});
  }
  // The option counts monitors from 1 and the row counts choices from 0, hence the shift here and
  // the opposite one in on_change. MonitorChanged runs once the new number is stored.
  row.index = b.options.monitor - 1;
  row.on_change = [&options = b.options](int choice) {
    options.monitor = choice + 1;
    options.MonitorChanged();
  };
}

void AddDisplayModeRow(RowBuilder& b) {
  SettingsRow& row = b.Add("display", Text::kDisplayMode, Text::kDisplayModeHelp);
  row.choices = {
      {b.texts[Text::kFullscreen]}, {b.texts[Text::kBorderless]}, {b.texts[Text::kWindowed]}};
  row.BindIndex(b.options.display_mode);
}

void AddWindowSizeRow(RowBuilder& b) {
  SettingsRow& row = b.Add("resolution", Text::kResolution, Text::kResolutionHelp);
  row.indented = true;
  for (const Size size : b.options.display_modes) row.choices.push_back({SizeText(size)});
  row.BindValues(b.options.window_size, b.options.display_modes);

  // Only a window has a size to choose. In the other two modes the row is locked and shows the
  // size of the output instead.
  if (b.options.display_mode == DisplayMode::kWindow) return;
  row.Lock(b.texts.Format(Text::kMonitorsResolutionFormat, SizeText(b.options.OutputSize())),
           b.texts[Text::kResolutionFullscreenHelp]);
  row.detail = b.texts[Text::kResolutionFullscreenDetail];
}

// Narrowest first. Xenos can only fill the screen or keep 16:9.
std::vector<double> OfferedAspects(const LauncherOptions& options, double screen) {
  std::vector<double> aspects;
  // Skips an aspect that matches one already offered, and a value of 0, which is how the option
  // says "the screen's own aspect".
  const auto offer = [&](double aspect) {
    const auto matches = [&](double offered) { return AspectsMatch(aspect, offered); };
    if (aspect > 0 && std::ranges::none_of(aspects, matches)) aspects.push_back(aspect);
  };
  // The screen goes first, so that its exact value is the one kept when a standard aspect matches
  // it. The stored aspect goes last, so that an unusual one still has a choice to show.
  offer(screen);
  offer(kAspect16By9);
  if (options.kestrane) {
    offer(kAspect21By9);
    offer(kAspect32By9);
    offer(options.aspect);
  }
  std::ranges::sort(aspects);
  return aspects;
}

Choice AspectChoice(const Texts& texts, double aspect, double screen) {
  if (AspectsMatch(aspect, screen)) {
    return {AspectName(aspect), texts[Text::kFillsScreen], {texts[Text::kYourScreen]}};
  }
  // A picture wider than the screen leaves room above and below: 21:9 on a 16:9 screen is 2.33
  // against 1.78. A narrower one leaves it at the sides.
  return {AspectName(aspect),
          texts[aspect > screen ? Text::kBarsAboveAndBelow : Text::kBarsAtSides]};
}

void AddAspectRow(RowBuilder& b) {
  LauncherOptions& options = b.options;
  const double screen = EffectiveAspect(options.OutputSize(), 0);
  const std::vector<double> aspects = OfferedAspects(options, screen);
  SettingsRow& row = b.PushSettingsRow({.id = "format",
                                        .label = b.texts[Text::kImageAspect],
                                        .detail = b.texts[Text::kImageAspectDetail]});
  // One aspect is left when Xenos is used on a 16:9 screen: the second offer matches the first and
  // no others are made.
  if (aspects.size() == 1) {
    row.Lock(AspectName(kAspect16By9), b.texts[Text::kScreenAlreadySixteenByNine]);
    return;
  }

  // With Xenos, a stored aspect other than 16:9 has no effect, so the row marks the screen's
  // aspect instead. The option is not touched and counts again under Kestrane.
  const bool honoured = options.kestrane || AspectsMatch(options.aspect, kAspect16By9);
  const double shown = honoured ? options.OutputAspect() : screen;
  for (const double aspect : aspects) {
    // The size before the push is the position that this aspect is about to get.
    if (AspectsMatch(shown, aspect)) row.index = static_cast<int>(row.choices.size());
    row.choices.push_back(AspectChoice(b.texts, aspect, screen));
  }
  // The list and the screen's aspect are copied because they are locals that are gone by the time
  // a choice is made. The options are held by reference.
  row.on_change = [&options, aspects, screen](int choice) {
    // The screen's aspect is stored as 0 and not as a number, so that the picture still fills the
    // screen after the output changes.
    options.aspect = AspectsMatch(aspects[choice], screen) ? 0 : aspects[choice];
  };
}

std::string FrameRateHelp(const RowBuilder& b) {
  // A monitor of 143.9 Hz may report 143.
  const int refresh = b.options.CurrentMonitor().refresh;
  // With a reported refresh of 143, a rate of 144 passes, since 144 is not above 143 + 1, while
  // 165 brings the message. It takes precedence over the one about experimental rates.
  if (b.options.vsync && b.options.frame_rate > refresh + 1) {
    return b.texts.Format(Text::kFrameRateAboveMonitorFormat, refresh);
  }
  return b.texts[b.options.frame_rate > kHighestTestedFrameRate ? Text::kFrameRateExperimentalHelp
                                                                : Text::kFrameRateHelp];
}

void AddFrameRateRow(RowBuilder& b) {
  SettingsRow& row = b.PushSettingsRow({"fps", b.texts[Text::kFrameRate], FrameRateHelp(b)});
  const auto rates = FrameRateChoices();
  for (const int rate : rates) {
    if (rate == kUnlimitedFrameRate) {
      row.choices.push_back({b.texts[Text::kUnlimited]});
    } else {
      row.choices.push_back({.text = fmt::format("{} FPS", rate),
                             .chip = rate > kConsoleFrameRate ? b.Experimental() : Chip()});
    }
  }
  // The values are given in the order of the choices pushed above, since a choice is tied to its
  // value by position.
  row.BindValues(b.options.frame_rate, {rates.begin(), rates.end()});
}

}  // namespace

void AddDisplayRows(RowBuilder& b) {
  b.Heading(Text::kSectionScreen);
  AddMonitorRow(b);
  AddDisplayModeRow(b);
  AddWindowSizeRow(b);
  AddAspectRow(b);

  b.Heading(Text::kSectionSmoothness);
  AddFrameRateRow(b);
  b.MakeSwitch(b.Add("vsync", Text::kVsync, Text::kVsyncHelp, Text::kVsyncDetail), b.options.vsync);
  AddGroupRows(b, game::ToggleGroup::kDisplay);
}

}  // namespace launcher
