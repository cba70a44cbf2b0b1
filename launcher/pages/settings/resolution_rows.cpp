// The rows of Settings: Graphics that decide at what size the game is drawn and how it is enlarged.
// Each shows, in pixels, what a choice comes to on the current output.

#include "launcher/pages/settings/category_rows.h"

namespace launcher {
namespace {

// A null name belongs to the choice without an upscaler, and a null native_mode to an upscaler
// that has no such mode.
struct Upscaler {
  const char* name;
  Text help;
  const char* native_mode;  // Its maker's word for antialiasing without enlarging.
};

// In the order of Scaling.
constexpr Upscaler kUpscalers[] = {
    {nullptr, Text::kUpscalingOffHelp, nullptr}, {"AMD FSR 1", Text::kFsr1Help, nullptr},
    {"NVIDIA NIS", Text::kNisHelp, nullptr},     {"AMD FSR 3.1", Text::kFsr3Help, "Native AA"},
    {"NVIDIA DLSS", Text::kDlssHelp, "DLAA"},
};

// In the order of UpscalingQuality.
constexpr Text kQualityNames[] = {Text::kQualityNative,      Text::kQualityUltraQuality,
                                  Text::kQualityQuality,     Text::kQualityBalanced,
                                  Text::kQualityPerformance, Text::kQualityUltraPerformance};

// The enum value is the index, without a range check, so a new Scaling needs its entry at the same
// position in the table.
const Upscaler& UpscalerOf(Scaling scaling) {
  return kUpscalers[static_cast<size_t>(scaling)];
}

// True when everything is drawn small and then enlarged. It is false for temporal upscalers and
// when only the scene is drawn smaller.
bool UpscalesWholeImage(const LauncherOptions& o) {
  return IsSpatial(o.scaling) && !o.lower_scene_only;
}

Size DrawnSize(const LauncherOptions& o, UpscalingQuality quality) {
  const Size output = o.OutputSize();
  const double aspect = o.OutputAspect();
  // With a whole-image upscaler the quality is turned into a height and then into a size that fits
  // the aspect. Otherwise only the scene shrinks, and its size depends on the upscaler too.
  return UpscalesWholeImage(o)
             ? InternalResolution(output, aspect, InternalHeightForQuality(output, aspect, quality))
             : SceneSize(o.scaling, output, aspect, quality);
}

// The spatial upscalers are meant to be sharpened, so a sharpness left at its default follows them.
void ChangeScaling(LauncherOptions& o, Scaling scaling) {
  constexpr double kDefaultSharpness = -1;
  // Compares with the old scaling's default, so this must run before o.scaling is replaced. A
  // sharpness that differs from that default is taken as the user's own and kept.
  if (o.sharpness == NearestSharpnessIndex(o.scaling, kDefaultSharpness)) {
    o.sharpness = NearestSharpnessIndex(scaling, kDefaultSharpness);
  }
  o.scaling = scaling;
  // The new upscaler may not offer the old quality, so it is clamped against the new scaling.
  o.upscaling_quality = ClampUpscalingQuality(scaling, o.upscaling_quality);
}

void AddUpscalerRow(RowBuilder& b) {
  // A temporal upscaler is chosen in the options file, and offered only while it is the choice.
  std::vector<Scaling> offered = {Scaling::kBilinear, Scaling::kFsr1, Scaling::kNis};
  // Adding the current temporal upscaler gives the row a choice to mark. After another one is
  // picked, the next build leaves it out.
  if (IsTemporal(b.options.scaling)) offered.push_back(b.options.scaling);

  SettingsRow& row =
      b.Add("scaling", Text::kUpscaling, Text::kUpscalingHelp, Text::kUpscalingDetail);
  for (const Scaling scaling : offered) {
    if (scaling == b.options.scaling) row.index = static_cast<int>(row.choices.size());
    row.choices.push_back({UpscalerName(b.texts, scaling), b.texts[UpscalerOf(scaling).help]});
  }
  // The list is copied because it is a local. Its positions are not those of Scaling, so the
  // choice has to be looked up in it.
  row.on_change = [&o = b.options, offered](int choice) { ChangeScaling(o, offered[choice]); };
}

Choice QualityChoice(const RowBuilder& b, UpscalingQuality quality) {
  const char* name = b.texts[kQualityNames[static_cast<size_t>(quality)]];
  // Native draws at full size, so the choice names the maker's mode in place of a size: with
  // NVIDIA DLSS it ends in "· DLAA". The upscaler's native_mode must not be null here.
  if (quality == UpscalingQuality::kNative) {
    return {fmt::format("{} · {}", name, UpscalerOf(b.options.scaling).native_mode),
            b.texts[Text::kSmoothsEdgesOnly]};
  }
  return {name, b.texts.Format(Text::kDrawnAtFormat, SizeText(DrawnSize(b.options, quality))),
          IsTemporal(b.options.scaling) ? b.Experimental() : Chip()};
}

void AddQualityRow(RowBuilder& b) {
  LauncherOptions& o = b.options;
  // Building the row corrects the option itself, so that the value bound below is among the
  // choices and later rows read a valid quality.
  o.upscaling_quality = ClampUpscalingQuality(o.scaling, o.upscaling_quality);

  SettingsRow& row = b.PushSettingsRow({.id = "quality",
                                        .label = b.texts[Text::kUpscalingQuality],
                                        .detail = b.texts[Text::kUpscalingQualityDetail],
                                        .indented = true});
  const auto qualities = UpscalingQualityChoices(o.scaling);
  for (const UpscalingQuality quality : qualities) row.choices.push_back(QualityChoice(b, quality));
  row.BindValues(o.upscaling_quality, {qualities.begin(), qualities.end()});
}

void AddExtraTextureDetailRow(RowBuilder& b) {
  SettingsRow& row = b.Add("upscaler_texture_detail", Text::kExtraTextureDetail,
                           Text::kExtraTextureDetailHelp, Text::kExtraTextureDetailDetail);
  row.indented = true;
  row.choices = {{b.texts[Text::kOff]}, {b.texts[Text::kOn]}};
  row.BindIndex(b.options.upscaler_lod_bias);
}

std::string AutomaticText(const Texts& texts, std::string_view result) {
  return fmt::format("{} ({})", texts[Text::kResolutionAutomatic], result);
}

std::string SizeOrOriginalText(const Texts& texts, Size size) {
  if (size != kConsoleSize) return SizeText(size);
  return fmt::format("{} {}", SizeText(size), texts[Text::kResolutionOriginal]);
}

void OfferInternalHeights(const RowBuilder& b, SettingsRow& row) {
  LauncherOptions& o = b.options;
  const auto heights = InternalHeightChoices(o.OutputSize(), o.OutputAspect(), o.internal_height);
  // The heights on offer depend on the output and its aspect. A stored height that is no longer
  // among them falls back to 0, which is automatic.
  if (std::ranges::count(heights, o.internal_height) == 0) o.internal_height = 0;

  for (const int height : heights) {
    // Height 0 goes through the same calculation, so the automatic choice can show in brackets the
    // size it comes to now.
    const Size size = InternalResolution(o.OutputSize(), o.OutputAspect(), height);
    row.choices.push_back(
        {height == 0 ? AutomaticText(b.texts, SizeText(size)) : SizeOrOriginalText(b.texts, size)});
  }
  row.BindValues(o.internal_height, heights);
  if (o.lower_scene_only && o.internal_height > 0) row.help = b.texts[Text::kSceneOnlyHelp];
}

void AddInternalResolutionRow(RowBuilder& b) {
  SettingsRow& row = b.Add("internal", Text::kInternalResolution, Text::kInternalResolutionHelp);
  row.indented = true;
  // Without an upscaler the user sets the size here. With one, the quality decides it, and the row
  // is locked to report the result.
  if (b.options.scaling == Scaling::kBilinear) {
    OfferInternalHeights(b, row);
    return;
  }
  const std::string drawn = SizeText(DrawnSize(b.options, b.options.upscaling_quality));
  if (UpscalesWholeImage(b.options)) {
    row.Lock(drawn, b.texts[Text::kSetByUpscalingQuality]);
  } else {
    row.Lock(drawn, b.texts[Text::kSceneOnlyHelp]);
    row.detail = b.texts[Text::kSceneOnlyDetail];
  }
}

void AddLowerResolutionRow(RowBuilder& b) {
  SettingsRow& row = b.Add("lower", Text::kLowerResolutionFor, Text::kLowerResolutionForHelp,
                           Text::kLowerResolutionForDetail);
  row.indented = true;
  row.choices = {{b.texts[Text::kLowerSceneOnly],
                  b.texts[Text::kLowerSceneOnlyHelp],
                  {b.texts[Text::kRecommended]}},
                 {b.texts[Text::kLowerWholeImage], b.texts[Text::kLowerWholeImageHelp]}};
  // "Scene only" is the first choice and stands for true, so the values run against the usual
  // off-then-on order.
  row.BindValues(b.options.lower_scene_only, {true, false});
}

// "2560 × 1440 (2×)".
std::string InternalSizeText(const Texts& texts, DrawScale scale) {
  const Size size = {kConsoleSize.width * scale.x, kConsoleSize.height * scale.y};
  // At a scale of 1 the text marks the console's own size as the original instead of adding
  // "(1×)".
  if (size == kConsoleSize) return SizeOrOriginalText(texts, size);
  return fmt::format("{} ({}×)", SizeText(size), scale.x);
}

}  // namespace

// Use this rather than the table's name, which is null for kBilinear.
const char* UpscalerName(const Texts& texts, Scaling scaling) {
  return scaling == Scaling::kBilinear ? texts[Text::kUpscalingOff] : UpscalerOf(scaling).name;
}

// Without an upscaler, the rows are upscaler, internal size and what to lower; a spatial one adds
// the quality. A temporal one has the quality and texture detail but not the last row. The quality
// row must come before the internal size, which reads the quality that it has clamped.
void AddKestraneResolutionRows(RowBuilder& b) {
  const Scaling scaling = b.options.scaling;
  AddUpscalerRow(b);
  if (scaling != Scaling::kBilinear) AddQualityRow(b);
  if (IsTemporal(scaling)) AddExtraTextureDetailRow(b);
  AddInternalResolutionRow(b);
  if (!IsTemporal(scaling)) AddLowerResolutionRow(b);
}

void AddXenosResolutionRow(RowBuilder& b) {
  SettingsRow& row = b.PushSettingsRow(
      {"internal", b.texts[Text::kInternalResolution],
       b.texts.Format(Text::kWholeMultipleFormat, kConsoleSize.width, kConsoleSize.height)});
  const DrawScale automatic = AutoRenderScale(b.options.OutputSize());
  row.choices = {{AutomaticText(b.texts, InternalSizeText(b.texts, automatic))}};
  // Automatic is choice 0, so each scale sits at its own index and the row can be bound directly:
  // a render_scale of 2 selects twice the console's size.
  for (int scale = 1; scale <= kMaxRenderScale; ++scale) {
    row.choices.push_back({InternalSizeText(b.texts, {scale, scale})});
  }
  row.BindIndex(b.options.render_scale);
}

}  // namespace launcher
