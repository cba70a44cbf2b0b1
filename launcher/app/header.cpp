/*
 * Draws the top band: the title at the left, the avatar and donate buttons at the right, and
 * between them the tabs or, in the install flow, the row of steps. Each Draw empties the focus
 * lists in app.focus, and the buttons and tabs refill them as they are drawn, so they describe the
 * current frame. Constants are in unscaled units, which Scaled turns into pixels, while measured
 * text and glyph widths are pixels already; sums must not mix the two.
 */
#include "launcher/app/header.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "common/identity.h"
#include "launcher/app/app.h"
#include "launcher/app/window_layout.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

constexpr ImU32 kBandColor = 0xe00c0a0a;
constexpr float kMargin = 28;
constexpr float kTitleBlockWidth = 254;
constexpr float kAvatarSize = 40;
constexpr float kDonateGap = 14;

constexpr TextStyle kTabText{Font::kTitleMedium, 18, 0.02f};
constexpr float kTabPadding = 16;
constexpr float kGap = 6;
constexpr float kGlyphSize = 22;

constexpr Text kStepLabels[] = {Text::kStepWelcome, Text::kStepIsoFile, Text::kStepInstallation,
                                Text::kStepReady};
constexpr TextStyle kStepText{Font::kTitleMedium, 17, 0.02f};
constexpr float kStepRadius = 14;
// 6 + 28 + 10 = 44 units from the step's left edge: the gap, the circle and the space before the
// label.
constexpr float kStepLabelOffset = kGap + 2 * kStepRadius + 10;
constexpr float kConnectorLength = 34;

// Where a row of this width starts: centred, but clear of the title.
float RowStart(const ImRect& band, float width) {
  // At scale 1, in a band 1000 wide that starts at 0, a row of 600 would be centred from 200 and
  // is pushed to 254, while a row of 400 starts at 300.
  return Snap(std::max(band.GetCenter().x - width / 2, band.Min.x + Scaled(kTitleBlockWidth)));
}

void DrawUnderline(const ImRect& band, float left, float right) {
  FillRect({left, band.Max.y - Scaled(3), right, band.Max.y}, color::kAccent, 3,
           ImDrawFlags_RoundCornersTop);
}

// Centres the two lines as one block: 17.85 + 3 + 12.6 = 33.45 units high. Text wider than 190
// units is shortened, and the upper-case strings are made once, on the first call.
void DrawTitleWords(const ImRect& band) {
  constexpr TextStyle kSeries{Font::kTitleSemiBold, 17, 0.05f};
  constexpr TextStyle kTitle{Font::kTitleMedium, 12, 0.14f};
  constexpr float kLineSpacing = 1.05f;
  constexpr float kLineGap = 3;
  constexpr float kMaxWidth = 190;
  static const std::string series = ToUpperUtf8(common::kFranchiseName);
  static const std::string title = ToUpperUtf8(common::kBandName) + " · LAUNCHER";

  const float series_height = Scaled(kSeries.size * kLineSpacing);
  const float title_height = Scaled(kTitle.size * kLineSpacing);
  const float height = series_height + Scaled(kLineGap) + title_height;
  const ImVec2 pos(band.Min.x + Scaled(76), band.GetCenter().y - height / 2);
  DrawText(kSeries, pos, color::kText, ElideText(kSeries, series, Scaled(kMaxWidth)),
           series_height);
  DrawText(kTitle, pos + ImVec2(0, height - title_height), color::kTextSubtle,
           ElideText(kTitle, title, Scaled(kMaxWidth)), title_height);
}

// A copy, since opening the profiles may replace the header's own.
void DrawAvatarButton(App& app, Header::Avatar avatar, const ImRect& rect) {
  const ImGuiID id = ImGui::GetID("##avatar");
  const ItemState item = ItemBehaviorId(id, rect);
  app.focus.header_items.push_back(id);
  avatar.draw(rect);
  // On a page that belongs to no tab, the avatar takes the lit tab's part: it becomes the header's
  // target and gets a dot.
  if (!TabIndexOf(app.page())) {
    app.focus.header_target = id;
    FillCircle({rect.GetCenter().x, rect.Max.y + Scaled(10)}, 4, color::kAccent, 16);
  }
  if (item.focused) SetFocusRing(rect, kAvatarSize / 2);
  // Comes last, once everything that uses this frame's state is done, because opening may change
  // the header.
  if (item.pressed) avatar.open(ActivatedWithoutMouse());
}

// Takes the middle of the button's right edge, so a longer translated label grows to the left and
// the right side stays put.
void DrawDonateButton(App& app, ImVec2 right_middle) {
  constexpr ButtonStyle kStyle{.kind = ButtonKind::kDangerNeutral,
                               .text = {Font::kSemiBold, 14},
                               .height = 36,
                               .padding = 14,
                               .rounding = 18,
                               .icon = IconId::kHeart,
                               .icon_stroke = 1.8f};
  const char* label = app.texts[Text::kDonate];
  const ImVec2 pos = right_middle - ImVec2(ButtonWidth(kStyle, label), Scaled(kStyle.height / 2));
  // The same string goes to Button below, so that the recorded id is the button's own.
  app.focus.header_items.push_back(ImGui::GetID("##donate"));
  if (Button("##donate", pos, kStyle, label)) app.AskOpenUrl(std::string(common::kDonationUrl));
}

// Used both to measure the row and to place the tabs, which keeps the two passes in agreement.
float TabWidth(const Texts& texts, const Tab& tab) {
  return TextWidth(kTabText, texts[tab.label]) + Scaled(2 * kTabPadding);
}

void DrawTab(App& app, const Tab& tab, const ImRect& rect, bool lit) {
  // Every tab uses the same "##tab" string, so its first page is pushed to make the id unique.
  ImGui::PushID(static_cast<int>(tab.first_page));
  const ImGuiID id = ImGui::GetID("##tab");
  ImGui::PopID();
  const ItemState item = ItemBehaviorId(id, rect);
  app.focus.header_items.push_back(id);

  // The tab's area without its side padding, so the underline is as wide as the text.
  const ImRect label = Grown(rect, -kTabPadding, 0);
  ImU32 label_color = item.hovered ? color::kTextSecondary : color::kTextTertiary;
  if (lit) {
    app.focus.header_target = id;
    label_color = color::kText;
    DrawUnderline(rect, label.Min.x, label.Max.x);
  }
  DrawText(kTabText, label.Min, label_color, app.texts[tab.label], rect.GetHeight());
  // The tab is recognised by the page its range ends with, so the dot moves with that page if the
  // ranges change.
  if (tab.last_page == PageId::kSettingsUpdates && app.header.update_available) {
    FillCircle(ImVec2(rect.Max.x, rect.GetCenter().y) - Scaled(10, 11), 3.5f, color::kAccent, 16);
  }
  // The tab fills the band's height; the ring is drawn 18 units in from the top and bottom, closer
  // to the label.
  if (item.focused) SetFocusRing(Grown(rect, -6, -18), 6);
  if (item.pressed) app.SetPage(tab.first_page, ActivatedWithoutMouse());
}

void DrawTabs(App& app, const ImRect& band) {
  const std::optional<size_t> lit = TabIndexOf(app.page());
  const float left_glyph = GlyphWidth(GlyphAction::kLeftShoulder, kGlyphSize) + Scaled(kGap);
  const float right_glyph = GlyphWidth(GlyphAction::kRightShoulder, kGlyphSize) + Scaled(kGap);
  // Each tab adds a gap after itself, one too many for the row, so the sum starts one gap short.
  // Three tabs of 100 without glyphs give -6 + 3 * 106 = 312. With a lit tab, each glyph width
  // brings its own gap.
  float width = (lit ? left_glyph + right_glyph : 0) - Scaled(kGap);
  for (const Tab& tab : kTabs) width += TabWidth(app.texts, tab) + Scaled(kGap);

  float x = RowStart(band, width);
  const float glyph_top = band.GetCenter().y - Scaled(kGlyphSize / 2);
  if (lit) {
    DrawGlyph(GlyphAction::kLeftShoulder, {x, glyph_top}, kGlyphSize);
    x += left_glyph;
  }
  for (size_t i = 0; i < kTabs.size(); ++i) {
    const ImRect rect(x, band.Min.y, x + TabWidth(app.texts, kTabs[i]), band.Max.y);
    // An empty optional equals no index, so on a page outside the tabs each one is drawn unlit.
    DrawTab(app, kTabs[i], rect, lit == i);
    x = rect.Max.x + Scaled(kGap);
  }
  if (lit) DrawGlyph(GlyphAction::kRightShoulder, {x, glyph_top}, kGlyphSize);
}

float StepWidth(std::string_view label) {
  return Scaled(kStepLabelOffset + kGap) + TextWidth(kStepText, label);
}

// A step before the current one gets a check mark, the others their number counted from 1. With
// current at 2, the first two are checked, the third shows a bright 3 with an underline, and the
// fourth a muted 4.
void DrawStep(const ImRect& rect, std::string_view label, int index, int current) {
  constexpr float kOutline = 1.5f;
  const ImVec2 center(rect.Min.x + Scaled(kGap + kStepRadius), rect.GetCenter().y);
  ImU32 label_color = index == current ? color::kText : color::kTextMuted;
  if (index < current) {
    FillCircle(center, kStepRadius, color::kRaised);
    DrawCenteredIcon(IconId::kCheck, center, 16, color::kGreen, 2.4f);
    label_color = color::kTextTertiary;
  } else {
    // The stroke is centred on its radius, so half its thickness is taken off: 14 - 0.75 = 13.25
    // puts the outer edge level with the filled circles.
    ImGui::GetWindowDrawList()->AddCircle(center, Scaled(kStepRadius - kOutline / 2),
                                          index == current ? color::kText : color::kOutline, 32,
                                          Scaled(kOutline));
    DrawCenteredText({Font::kSemiBold, 14}, Grown({center, center}, kStepRadius), label_color,
                     std::to_string(index + 1));
  }
  DrawText(kStepText, rect.Min + Scaled(kStepLabelOffset, 0), label_color, label, rect.GetHeight());
  if (index == current) DrawUnderline(rect, rect.Min.x, rect.Max.x);
}

void DrawInstallSteps(const Texts& texts, const ImRect& band, InstallStep current) {
  // 34 + 2 * 6 = 46 units lie between two steps: the connector with a gap on either side. The
  // width starts at minus one such space, since the loop adds one for each step but the row needs
  // one fewer.
  const float between = Scaled(kConnectorLength + 2 * kGap);
  float width = -between;
  for (const Text label : kStepLabels) width += StepWidth(texts[label]) + between;

  float x = RowStart(band, width);
  for (int i = 0; i < std::ssize(kStepLabels); ++i) {
    if (i > 0) {
      // x is already the left edge of this step, so the line starts 40 units before it and ends 6
      // before it.
      const ImVec2 start(x - between + Scaled(kGap), Snap(band.GetCenter().y));
      FillRect({start, start + ImVec2(Scaled(kConnectorLength), LinePixels())}, color::kOutline);
    }
    const char* label = texts[kStepLabels[i]];
    const ImRect rect(x, band.Min.y, x + StepWidth(label), band.Max.y);
    // The enum is compared as a number, so its values must count from 0 in the order of
    // kStepLabels.
    DrawStep(rect, label, i, static_cast<int>(current));
    x = rect.Max.x + between;
  }
}

}  // namespace

void Header::Draw(App& app) const {
  const ImRect band = HeaderRect();
  const float middle = band.GetCenter().y;
  // Must precede the drawing, which only appends; otherwise ids from earlier frames would pile up.
  app.focus.header_items.clear();
  app.focus.header_target = 0;
  ImGui::SetCursorScreenPos(band.Min);
  // The flattened flag lets keyboard and controller navigation cross between the header and the
  // window around it. EndChild is due whatever BeginChild returns.
  ImGui::BeginChild("##header", band.GetSize(), ImGuiChildFlags_NavFlattened,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse);
  FillRect(band, kBandColor);
  FillRect({band.GetBL() - ImVec2(0, LinePixels()), band.Max}, color::kHairline);

  const ImVec2 picture = ImVec2(band.Min.x, middle) + Scaled(kMargin, -18);
  DrawTitleIcon({picture, picture + Scaled(36, 36)}, 20);
  DrawTitleWords(band);

  ImVec2 right(band.Max.x - Scaled(kMargin), middle);
  // Moves the right edge 54 units inwards when the avatar is drawn; without it the donate button
  // takes the place at the margin.
  if (avatar && !app.install_flow) {
    const ImVec2 corner = right - Scaled(kAvatarSize, kAvatarSize / 2);
    DrawAvatarButton(app, *avatar, {corner, corner + Scaled(kAvatarSize, kAvatarSize)});
    right.x -= Scaled(kAvatarSize + kDonateGap);
  }
  DrawDonateButton(app, right);

  if (app.install_flow) {
    DrawInstallSteps(app.texts, band, install_step);
  } else {
    DrawTabs(app, band);
  }
  ImGui::EndChild();
}

// Without a texture this draws an accent square with the pick icon, and only then does icon_size
// matter.
void Header::DrawTitleIcon(const ImRect& rect, float icon_size) const {
  constexpr float kRounding = 8;
  if (title_texture) {
    DrawImageRounded(title_texture, rect, kRounding);
    StrokeRect(rect, WithAlpha(color::kText, 0.08f), kRounding);
  } else {
    FillRect(rect, color::kAccent, kRounding);
    DrawCenteredIcon(IconId::kPick, rect.GetCenter(), icon_size, color::kOnAccent);
  }
}

}  // namespace launcher
