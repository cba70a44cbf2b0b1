/*
 * Smooths the edges in an image with SMAA or FXAA, as a series of full-screen draws. Initialize
 * fixes the mode and, for SMAA, uploads the lookup tables and builds the first two passes; the
 * final pass is built when Apply first meets a target format. Apply copies the source, finds edges
 * and blending weights if the mode is SMAA, and draws the final pass from the copy into the
 * target. The passes share one constant buffer with the image's size, and the working textures are
 * kept until the source's size or format changes.
 */
#include "kestrane/src/post/antialiasing.h"

#include <AreaTex.h>
#include <SearchTex.h>

#include <array>
#include <string>
#include <vector>

#include "kestrane/src/post/post_shaders.h"
#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using gpu::Format;

// Neither this format nor the next depends on the image, so the pipelines that draw to them can be
// built at start-up.
constexpr Format kEdgesFormat = Format::kRg8Unorm;
constexpr Format kWeightsFormat = Format::kRgba8Unorm;

struct Constants {
  // The reciprocals of width and height, then the two themselves, as SMAA expects of
  // SMAA_RT_METRICS: an image of 1920x1080 gives 1/1920, 1/1080, 1920 and 1080.
  std::array<float, 4> rt_metrics;
};

std::string_view PostFile(std::string_view name) {
  return common::FindEmbeddedFile(PostShaderFiles(), name)->text();
}

// The source text of one stage of an SMAA pass, whose own part is in `file`.
std::string SmaaText(gpu::ShaderStage stage, std::string_view file) {
  const bool vertex = stage == gpu::ShaderStage::kVertex;
  std::string text =
      "#version 450\n#define SMAA_GLSL_4 1\n#define SMAA_PRESET_HIGH 1\n"
      "#define SMAA_RT_METRICS rt_metrics\n";
  // smaa.h holds functions for both stages, and the other stage's are switched off because some
  // pixel functions do not compile in a vertex shader. Like the defines above, this must come
  // before smaa.h to have an effect.
  text += vertex ? "#define SMAA_INCLUDE_PS 0\n" : "#define SMAA_INCLUDE_VS 0\n";
  text += PostFile("aa_constants.glsl");
  text += PostFile("smaa.h");
  // Keeps the next file's first line apart from smaa.h, should that end without a line break.
  text += '\n';
  if (vertex) text += PostFile("fullscreen_function.glsl");
  text += PostFile(file);
  return text;
}

std::string FxaaText(gpu::ShaderStage stage, std::string_view file) {
  std::string text = "#version 450\n";
  text += PostFile("aa_constants.glsl");
  if (stage == gpu::ShaderStage::kVertex) text += PostFile("fullscreen_function.glsl");
  text += PostFile(file);
  return text;
}

// What CreatePass needs to build a pass. `textures` names the samplers that are given a fixed
// state, and the same names are used to bind the textures; `smaa` chooses between SmaaText and
// FxaaText.
struct PassSource {
  std::string_view name;
  std::string_view vertex_file;
  std::string_view pixel_file;
  std::vector<std::string_view> textures;
  bool smaa = true;
};

const PassSource kSmaaEdgesPass = {"Kestrane SMAA edges", "smaa_edges.vert", "smaa_edges.frag",
                               {"colorTex"}};
const PassSource kSmaaWeightsPass = {"Kestrane SMAA weights", "smaa_weights.vert",
                                 "smaa_weights.frag", {"edgesTex", "areaTex", "searchTex"}};
const PassSource kSmaaBlendingPass = {"Kestrane SMAA blending", "smaa_blending.vert",
                                  "smaa_blending.frag", {"colorTex", "blendTex"}};
const PassSource kFxaaPass = {"Kestrane FXAA", "fxaa.vert", "fxaa.frag", {"colorTex"}, false};

// The search texture is looked up texel by texel; the rest is filtered.
gpu::SamplerDesc SamplerFor(std::string_view texture) {
  return texture == "searchTex" ? gpu::kPointClamp : gpu::kLinearClamp;
}

gpu::Ref<gpu::Shader> MakeShader(gpu::Device& device, const PassSource& source,
                                 gpu::ShaderStage stage) {
  const bool vertex = stage == gpu::ShaderStage::kVertex;
  const std::string_view file = vertex ? source.vertex_file : source.pixel_file;
  const std::string text = source.smaa ? SmaaText(stage, file) : FxaaText(stage, file);
  return CreateGlslShader(device, stage, text,
                          std::string(source.name) + (vertex ? " VS" : " PS"));
}

// Returns an empty pass on failure, so callers test `pipeline`. Both stages are compiled before
// either is checked, so a failure in one does not keep the other from being tried.
Antialiasing::Pass CreatePass(gpu::Device& device, const PassSource& source, Format target,
                              gpu::Buffer& constants) {
  gpu::GraphicsPipelineDesc desc = {
      .name = std::string(source.name),
      .vertex_shader = MakeShader(device, source, gpu::ShaderStage::kVertex),
      .pixel_shader = MakeShader(device, source, gpu::ShaderStage::kPixel)};
  desc.targets.colors[0] = target;
  for (const std::string_view texture : source.textures) {
    desc.options.fixed_samplers.push_back({std::string(texture), SamplerFor(texture)});
  }
  Antialiasing::Pass pass;
  if (desc.vertex_shader && desc.pixel_shader) pass.pipeline = device.CreateGraphicsPipeline(desc);
  if (!pass.pipeline) {
    QOR_LOG_ERROR("[kestrane] {}: no pipeline", source.name);
    return {};
  }
  pass.bindings = pass.pipeline->layout().CreateSet();
  pass.bindings->Set("AAConstants", &constants);
  return pass;
}

// A null texture matches nothing, which makes EnsureWorkingTextures create it.
bool SameSize(const gpu::Texture* texture, const gpu::Texture& source) {
  return texture && texture->width() == source.width() && texture->height() == source.height();
}

}  // namespace

// The match is exact, so the empty text, or "FXAA" in capitals, gives a warning and SMAA.
Antialiasing::Mode Antialiasing::ParseMode(std::string_view text) {
  if (text == "off") return kOff;
  if (text == "fxaa") return kFxaa;
  if (text != "smaa") QOR_LOG_WARN("[kestrane] antialiasing \"{}\" unknown: SMAA", text);
  return kSmaa;
}

std::string_view Antialiasing::ModeName(int32_t mode) {
  switch (mode) {
    case kFxaa:
      return "FXAA";
    case kSmaa:
      return "SMAA";
    default:
      return "off";
  }
}

bool Antialiasing::Initialize(gpu::Device& device, Mode mode) {
  device_ = &device;
  mode_ = mode;
  if (mode == kOff) return true;
  constants_ = device.CreateConstantBuffer("Kestrane antialiasing constants", sizeof(Constants));
  // The SMAA passes bind the constant buffer, so it has to exist first. FXAA makes nothing more
  // here: its shaders are compiled in FinalPass at the first use.
  if (!constants_ || (mode == kSmaa && !CreateSmaaResources())) {
    QOR_LOG_ERROR("[kestrane] antialiasing ({}) could not be set up: the image is not antialiased",
                  ModeName(mode));
    // From here on Apply returns at once.
    mode_ = kOff;
    return false;
  }
  QOR_LOG_INFO("[kestrane] antialiasing: {}", ModeName(mode));
  return true;
}

bool Antialiasing::CreateSmaaResources() {
  // Both tables are stored top row first, as a Vulkan texture is.
  const gpu::TextureData area = {areaTexBytes, {.row_pitch = AREATEX_PITCH}};
  area_ = device_->CreateTexture({.name = "Kestrane SMAA area",
                                  .format = Format::kRg8Unorm,
                                  .width = AREATEX_WIDTH,
                                  .height = AREATEX_HEIGHT},
                                 {&area, 1});
  const gpu::TextureData search = {searchTexBytes, {.row_pitch = SEARCHTEX_PITCH}};
  search_ = device_->CreateTexture({.name = "Kestrane SMAA search",
                                    .format = Format::kR8Unorm,
                                    .width = SEARCHTEX_WIDTH,
                                    .height = SEARCHTEX_HEIGHT},
                                   {&search, 1});
  if (!area_ || !search_) return false;
  edges_ = CreatePass(*device_, kSmaaEdgesPass, kEdgesFormat, *constants_);
  if (!edges_.pipeline) return false;
  weights_ = CreatePass(*device_, kSmaaWeightsPass, kWeightsFormat, *constants_);
  if (!weights_.pipeline) return false;
  // The two tables stay the same, so they are bound once. The edges are bound in each Apply, as
  // their texture is replaced when the image's size changes.
  weights_.bindings->Set("areaTex", area_->SampledView());
  weights_.bindings->Set("searchTex", search_->SampledView());
  return true;
}

Antialiasing::Pass* Antialiasing::FinalPass(Format format) {
  // A format that failed keeps its empty entry, so it is reported once and not built again on each
  // frame. Entries are told apart by format alone, so they hold only for the mode in which they
  // were made.
  const auto [entry, is_new] = final_passes_.try_emplace(format);
  if (is_new) {
    entry->second = CreatePass(*device_, mode_ == kSmaa ? kSmaaBlendingPass : kFxaaPass, format,
                               *constants_);
  }
  return entry->second.pipeline ? &entry->second : nullptr;
}

bool Antialiasing::EnsureWorkingTextures(const gpu::Texture& source) {
  const auto make = [&](gpu::Ref<gpu::Texture>& texture, std::string_view name, Format format,
                        gpu::Usage usage) {
    // A creation that failed leaves a null reference, which matches no size, so the next call
    // tries again.
    if (SameSize(texture.get(), source) && texture->format() == format) return;
    texture = device_->CreateTexture({.name = std::string(name),
                                      .format = format,
                                      .width = source.width(),
                                      .height = source.height(),
                                      .usage = usage});
  };
  const gpu::Usage target = gpu::Usage::kSampled | gpu::Usage::kColorTarget;
  // Has the source's format because CopyTexture fills it, and needs no target usage because no
  // pass draws to it.
  make(input_, "Kestrane antialiasing input", source.format(), gpu::Usage::kSampled);
  if (mode_ == kSmaa) {
    make(edges_texture_, "Kestrane SMAA edges", kEdgesFormat, target);
    make(weights_texture_, "Kestrane SMAA weights", kWeightsFormat, target);
    return input_ && edges_texture_ && weights_texture_;
  }
  return static_cast<bool>(input_);
}

void Antialiasing::Apply(gpu::Context& context, gpu::Texture* source, gpu::TextureView* target) {
  if (!source || !target || mode_ == kOff) return;
  Pass* final_pass = FinalPass(target->format());
  // Pipeline and textures are settled before anything is recorded, so a failure leaves the target
  // untouched.
  if (!final_pass || !EnsureWorkingTextures(*source)) return;

  const auto width = static_cast<float>(source->width());
  const auto height = static_cast<float>(source->height());
  context.Write(*constants_, Constants{{1 / width, 1 / height, width, height}});
  // The source may still be bound as a render target, which must end before it is copied from.
  context.SetTargets({});
  // The passes read this copy and not the source, so `target` may be a view of the source itself.
  context.CopyTexture(*source, *input_);

  gpu::TextureView* input = input_->SampledView();
  // Each step reads what the one before it wrote: the edges come from the colour, the weights from
  // the edges, and the final blending from the weights and the colour together. The order
  // therefore cannot change.
  if (mode_ == kSmaa) {
    edges_.bindings->Set("colorTex", input);
    Draw(context, edges_, edges_texture_->TargetView(), /*clear=*/true);
    weights_.bindings->Set("edgesTex", edges_texture_->SampledView());
    Draw(context, weights_, weights_texture_->TargetView(), /*clear=*/true);
    final_pass->bindings->Set("blendTex", weights_texture_->SampledView());
  }
  final_pass->bindings->Set("colorTex", input);
  Draw(context, *final_pass, target, /*clear=*/false);
  // Leaves the target unbound, so that later work can read it.
  context.SetTargets({});
  ++runs_;
}

// Draws one pass with three vertices and no vertex buffer. The pass's input textures must already
// be set in its bindings.
void Antialiasing::Draw(gpu::Context& context, const Pass& pass, gpu::TextureView* target,
                        bool clear) {
  // SMAA's passes leave the pixels without edges untouched, which must read as none.
  if (clear) context.ClearColor(target, {0, 0, 0, 0});
  context.SetColorTarget(target);
  context.SetPipeline(pass.pipeline.get());
  context.SetBindings(pass.bindings.get());
  context.Draw(3);
}

}  // namespace kestrane
