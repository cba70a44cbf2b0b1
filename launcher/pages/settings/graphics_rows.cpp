// Settings: Graphics. The renderer and the quality of its image.

#include "launcher/pages/settings/category_rows.h"

namespace launcher {
namespace {

void AddRendererRow(RowBuilder& b) {
  const bool vulkan = b.options.vulkan_available;
  SettingsRow& row = b.PushSettingsRow({"renderer", b.texts[Text::kRenderer]});
  // The detail covers both renderers, and its first half says that Vulkan is needed when there is
  // none.
  row.detail =
      fmt::format("{} {}", b.texts[vulkan ? Text::kKestraneDetail : Text::kKestraneNeedsVulkan],
                  b.texts[Text::kXenosDetail]);
  row.choices = {{"Kestrane", b.texts[Text::kKestraneHelp], {b.texts[Text::kRecommended]}},
                 {"Xenos", b.texts[Text::kXenosHelp]}};
  // Kestrane is the first choice, so true comes first here. The two lists must change together.
  row.BindValues(b.options.kestrane, {true, false});
  // Without Vulkan there is nothing to choose, whatever the option holds, so the row is fixed on
  // Xenos.
  if (!vulkan) row.Lock("Xenos", {});
}

void AddApiRow(RowBuilder& b) {
  SettingsRow& row = b.Add("api", Text::kGraphicsApi, Text::kGraphicsApiHelp);
  row.indented = true;
  row.choices = {{"DirectX 12"}};
  // Vulkan has to stay second: the row is bound by index to a bool, where 0 is DirectX 12 and 1 is
  // Vulkan.
  if (b.options.vulkan_available) row.choices.push_back({"Vulkan"});
  row.BindIndex(b.options.use_vulkan);
}

void AddGraphicsCardRow(RowBuilder& b) {
  std::vector<RowBuilder::Device> cards;
  for (const GpuAdapter& card : b.options.gpu_adapters) cards.push_back({card.id, card.name});

  SettingsRow& row =
      b.Add("gpu", Text::kGraphicsCard, Text::kGraphicsCardHelp, Text::kGraphicsCardDetail);
  b.MakeDeviceList(row, b.options.gpu_adapter, Text::kGraphicsCardAutomatic, cards);
  if (!b.options.kestrane) row.note = b.texts[Text::kXenosLimitsNote];
}

void AddAntialiasingRow(RowBuilder& b) {
  SettingsRow& row = b.Add("aa", Text::kAntialiasing, Text::kAntialiasingHelp);
  row.choices = {{"SMAA"}, {"FXAA"}, {b.texts[Text::kAntialiasingNone]}};
  row.BindIndex(b.options.antialiasing);
  // A temporal upscaler smooths edges itself, so the row names it in place of the chosen
  // antialiasing. The lock comes after the binding, which sets what the row would otherwise show.
  if (IsTemporal(b.options.scaling)) {
    row.Lock(UpscalerName(b.texts, b.options.scaling), b.texts[Text::kUpscalerDoesIt]);
  }
}

void AddSharpnessRow(RowBuilder& b) {
  SettingsRow& row =
      b.Add("sharpness", Text::kSharpness, Text::kSharpnessHelp, Text::kSharpnessDetail);
  for (const Text step : {Text::kSharpnessOff, Text::kLow, Text::kMedium, Text::kHigh}) {
    row.choices.push_back({b.texts[step]});
  }
  row.BindIndex(b.options.sharpness);
}

void AddAnisotropyRow(RowBuilder& b) {
  using enum Anisotropy;
  SettingsRow& row =
      b.Add("anisotropic", Text::kAnisotropicFiltering, Text::kAnisotropicFilteringHelp);
  row.choices = {{b.texts[Text::kOff]}, {"2×"}, {"4×"}, {"8×"}, {"16×"}};
  // Ties each choice to a value by position, so the texts above and this list must keep the same
  // order and length.
  row.BindValues(b.options.anisotropic_override, {kOff, k2x, k4x, k8x, k16x});
}

// The option keeps its value, so that it is back when Kestrane is.
void LockWithoutKestrane(const RowBuilder& b, SettingsRow& row) {
  // Call this after the choices are filled in and bound, because it overrides the index that the
  // binding has set.
  if (b.options.kestrane) return;
  // Shows the first choice, the one without any effect. The index must change before Current() is
  // read: with a stored "Ultra", the locked row then says "Original".
  row.index = 0;
  row.Lock(row.Current().text, b.texts[Text::kOnlyWithKestrane]);
  row.detail = row.help;
}

void AddAmbientOcclusionRow(RowBuilder& b) {
  SettingsRow& row = b.Add("ambient_occlusion", Text::kAmbientOcclusion,
                           Text::kAmbientOcclusionHelp, Text::kAmbientOcclusionDetail);
  row.choices = {{"Original"},
                 {b.texts[Text::kLow]},
                 {b.texts[Text::kMedium]},
                 {b.texts[Text::kHigh]},
                 {"Ultra"}};
  row.BindIndex(b.options.ao);
  LockWithoutKestrane(b, row);
}

void AddTextureDetailRow(RowBuilder& b) {
  SettingsRow& row = b.Add("texture_detail", Text::kTextureDetail, Text::kTextureDetailHelp,
                           Text::kTextureDetailDetail);
  for (const Text step : {Text::kTextureNormal, Text::kTextureSharper, Text::kTextureSharpest}) {
    row.choices.push_back({b.texts[step]});
  }
  row.BindIndex(b.options.texture_lod_bias);
  LockWithoutKestrane(b, row);
}

}  // namespace

// The renderer decides which rows follow. Kestrane gets the upscaling section, the graphics
// toggles, antialiasing and sharpness; Xenos gets the API and a resolution in whole multiples.
void AddGraphicsRows(RowBuilder& b) {
  b.Heading(Text::kRenderer);
  AddRendererRow(b);
  if (!b.options.kestrane) AddApiRow(b);
  AddGraphicsCardRow(b);

  if (b.options.kestrane) {
    b.Heading(Text::kUpscaling);
    AddKestraneResolutionRows(b);
    AddGroupRows(b, game::ToggleGroup::kGraphics, /*indented=*/true);
    b.Heading(Text::kSectionImage);
    AddAntialiasingRow(b);
    AddSharpnessRow(b);
  } else {
    b.Heading(Text::kSectionImage);
    AddXenosResolutionRow(b);
  }
  // These three are listed for both renderers, so that they keep their place. The last two lock
  // themselves without Kestrane.
  AddAnisotropyRow(b);
  AddAmbientOcclusionRow(b);
  AddTextureDetailRow(b);
}

}  // namespace launcher
