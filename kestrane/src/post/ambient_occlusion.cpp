/*
 * Records the ambient occlusion of a view as a chain of compute passes and one full-screen draw.
 * Initialize builds the compute pipelines and the composite's shaders; composite pipelines follow
 * on demand, one for each target format. Apply turns depth into levels of view-space depth,
 * searches them for the occlusion term, denoises that term and draws the result over the target.
 * CopySurfaces belongs earlier in the view and fills two textures that the last denoise pass
 * reads. The passes share one constant buffer, which both methods rewrite before they dispatch,
 * and neither records anything unless Initialize has set ready_.
 */
#include "kestrane/src/post/ambient_occlusion.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <numbers>
#include <string>

#include "kestrane/src/post/perspective.h"
#include "kestrane/src/post/post_shaders.h"
#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using gpu::Format;

// Also the number of outputs that Apply binds for the depth pass, out_depth0 to out_depth4.
constexpr uint32_t kDepthLevels = 5;
constexpr uint32_t kGroup = 8;             // Threads on each axis.
constexpr uint32_t kDepthGroupPixels = 16;  // Each thread of the depth pass takes 2x2.
constexpr uint32_t kDenoiseGroupWidth = 16;  // Each thread of the denoise takes two in a row.
constexpr uint32_t kNoisePeriod = 64;
constexpr float kFinalValuePower = 2.2f;
constexpr float kDepthMipOffset = 3.3f;
// Scales the camera's far distance before the shaders get it: a far plane at 1000 is passed as
// 999.
constexpr float kFarCut = 0.999f;

struct QualityInfo {
  std::string_view name;
  int slices;
  int steps;
};

// In the order of Quality.
constexpr QualityInfo kQualities[] = {
    {"off", 0, 0}, {"low", 1, 2}, {"medium", 2, 2}, {"high", 3, 3}, {"ultra", 9, 3}};

// The name must be that of an embedded file, as the result of the lookup is dereferenced
// unchecked.
std::string_view PostFile(std::string_view name) {
  return common::FindEmbeddedFile(PostShaderFiles(), name)->text();
}

// Rounds up, so that a partly filled group still covers the last pixels: 1921 pixels in groups of
// 16 need (1921 + 15) / 16 = 121 groups, and 1920 need 120.
uint32_t Groups(uint32_t pixels, uint32_t per_group) {
  return (pixels + per_group - 1) / per_group;
}

}  // namespace

// The block GtaoConstants of shaders/post/ao_common.glsl.
struct AmbientOcclusion::Constants {
  // The working size, then its reciprocals, which CopySurfaces leaves at 0.
  std::array<float, 4> viewport;
  // The camera's depth multiplier and offset, then the start of the viewport's depth range and the
  // reciprocal of its length.
  std::array<float, 4> depth_unpack;
  // A scale in the first two and an offset in the last two, from texture coordinates to view-space
  // slopes: across the width, 0 gives -tan_half_x, 0.5 gives 0 and 1 gives tan_half_x. The
  // vertical scale is negative, so the top row has the positive slope.
  std::array<float, 4> ndc_to_view;
  // The radius comes first, the final power third and the denoise blur fourth.
  std::array<float, 4> params0;
  // The depth mip offset, the strength divided by the final power, the luminance where fading
  // starts, and the far cut. A strength of 1 is stored as 1 / 2.2, about 0.4545, so multiplying by
  // the power gives it back.
  std::array<float, 4> params1;
  // The noise index, then the view's full width and height, which differ from the viewport's at
  // half resolution.
  std::array<int32_t, 4> params2;
  // The first is Apply's `spare` and the second CopySurfaces' `force`, each as 0 or 1.
  std::array<float, 4> params3;
};

AmbientOcclusion::Quality AmbientOcclusion::ParseQuality(std::string_view text) {
  if (text.empty()) return kOff;
  for (size_t quality = 0; quality < std::size(kQualities); ++quality) {
    if (text == kQualities[quality].name) return static_cast<Quality>(quality);
  }
  QOR_LOG_WARN("[kestrane] ambient occlusion \"{}\" unknown: off", text);
  return kOff;
}

// Takes any integer: 0, negative values and values past the end of the table all give "off".
std::string_view AmbientOcclusion::QualityName(int32_t quality) {
  return quality > 0 && quality < static_cast<int32_t>(std::size(kQualities))
             ? kQualities[quality].name
             : "off";
}

bool AmbientOcclusion::Initialize(gpu::Device& device, const Settings& settings) {
  // Seven vectors of 16 bytes leave no padding, so the struct can be written to the uniform block
  // as it is.
  static_assert(sizeof(Constants) == 112);
  device_ = &device;
  settings_ = settings;
  // Cleared first, so that each early return below leaves TargetsFor, CopySurfaces and Apply doing
  // nothing, even if an earlier call had succeeded.
  ready_ = false;
  if (settings.quality == kOff) return true;
  // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
  if (!(settings.radius > 0)) {
    QOR_LOG_WARN(
        "[kestrane] ambient occlusion: no radius (the game's profile gives none, and "
        "kestrane_ao_radius is 0): off");
    return false;
  }
  // Made before the passes, because CreateComputePass binds this buffer into each set that it
  // creates.
  constants_ =
      device.CreateConstantBuffer("Kestrane ambient occlusion constants", sizeof(Constants));
  if (!constants_ || !CreatePasses()) {
    QOR_LOG_ERROR("[kestrane] ambient occlusion could not be set up: off");
    return false;
  }
  ready_ = true;

  const QualityInfo& quality = kQualities[settings.quality];
  const std::string passes = settings.denoise_passes == 0
                                 ? std::string("1 pass with a temporal upscaler, 2 without")
                                 : fmt::format("{} passes (D187)", settings.denoise_passes);
  QOR_LOG_INFO(
      "[kestrane] ambient occlusion (D178): XeGTAO {} ({} slices of {} steps){}, radius {:.3g} "
      "world units, strength {:.2f}, fading out from luminance {:.2f}; denoise {}, blur "
      "{:.2f}{}{}{}",
      quality.name, quality.slices, quality.steps,
      settings.half_resolution ? " at half the view's width and height, enlarged by depth (D184)"
                               : "",
      settings.radius, settings.strength, settings.bright, passes, settings.denoise_blur,
      settings.noise_moves ? ", the noise changed every frame" : "",
      settings.debug ? "; debug: the multiplier in place of the image" : "",
      settings.spare_translucent ? "; the light of translucent draws spared (D188)" : "");
  return true;
}

bool AmbientOcclusion::CreatePasses() {
  // GLSL wants #version ahead of all other code, so this text opens each generated source. The
  // defines of a pass come next, ahead of ao_common.glsl, so that both that file and the pass's
  // own can depend on them.
  const std::string common = fmt::format(
      "#version 450\n#define XE_GTAO_PI {}\n#define XE_GTAO_PI_HALF {}\n"
      "#define XE_GTAO_RADIUS_MULTIPLIER 1.457\n#define XE_GTAO_FALLOFF_RANGE 0.615\n"
      "#define XE_GTAO_SAMPLE_DISTRIBUTION_POWER 2.0\n#define XE_GTAO_OCCLUSION_TERM_SCALE 1.5\n"
      "#define HALF_RES {}\n",
      std::numbers::pi, std::numbers::pi / 2, settings_.half_resolution ? 1 : 0);
  const QualityInfo& quality = kQualities[settings_.quality];
  const auto source = [&](std::string_view defines, std::string_view file) {
    return common + std::string(defines) + std::string(PostFile("ao_common.glsl")) +
           std::string(PostFile(file));
  };
  const std::string slices = fmt::format("#define SLICE_COUNT {}\n#define STEPS_PER_SLICE {}\n",
                                         quality.slices, quality.steps);
  // The denoise file is compiled twice, told apart by FINAL_APPLY, since only the last pass is
  // given the scene and surface textures. The chain stops at the first pass that fails.
  if (!CreateComputePass(depth_pass_, "Kestrane ambient occlusion depth",
                         source("", "ao_depth.comp")) ||
      !CreateComputePass(main_pass_, "Kestrane ambient occlusion",
                         source(slices, "ao_main.comp")) ||
      !CreateComputePass(denoise_pass_, "Kestrane ambient occlusion denoise",
                         source("#define FINAL_APPLY 0\n", "ao_denoise.comp")) ||
      !CreateComputePass(last_denoise_pass_, "Kestrane ambient occlusion denoise (last)",
                         source("#define FINAL_APPLY 1\n", "ao_denoise.comp")) ||
      !CreateComputePass(surfaces_pass_, "Kestrane ambient occlusion surfaces",
                         source("", "ao_surfaces.comp"))) {
    return false;
  }
  // The vertex file is passed without the common text, so it has to be a complete shader by
  // itself.
  composite_vertex_ = CreateGlslShader(*device_, gpu::ShaderStage::kVertex,
                                       PostFile("fullscreen.vert"),
                                       "Kestrane ambient occlusion VS");
  composite_pixel_ = CreateGlslShader(
      *device_, gpu::ShaderStage::kPixel, source("", "ao_composite.frag"),
      settings_.half_resolution ? "Kestrane ambient occlusion PS (half resolution)"
                                : "Kestrane ambient occlusion PS");
  return composite_vertex_ && composite_pixel_;
}

bool AmbientOcclusion::CreateComputePass(Pass& pass, std::string_view name,
                                         std::string_view source) {
  const gpu::Ref<gpu::Shader> shader =
      CreateGlslShader(*device_, gpu::ShaderStage::kCompute, source, name);
  if (shader) {
    gpu::ComputePipelineDesc desc = {.name = std::string(name), .shader = shader};
    // One list serves all the compute passes and names the textures that CopySurfaces and Apply
    // bind for sampling. Point sampling keeps neighbouring depths and packed edges from being
    // blended into values that belong to no pixel.
    for (const char* sampled : {"src_depth", "src_view_depth", "src_edges", "src_ao",
                                "scene_color", "view_depth", "surface_color", "surface_depth",
                                "scene_depth"}) {
      desc.options.fixed_samplers.push_back({sampled, gpu::kPointClamp});
    }
    pass.pipeline = device_->CreateComputePipeline(desc);
  }
  if (!pass.pipeline) {
    QOR_LOG_ERROR("[kestrane] {}: no pipeline", name);
    return false;
  }
  pass.bindings = pass.pipeline->layout().CreateSet();
  // The buffer stays bound in the set; only its contents change from one use to the next.
  pass.bindings->Set("GtaoConstants", constants_.get());
  return true;
}

AmbientOcclusion::Pass* AmbientOcclusion::CompositePass(Format format) {
  // A format that failed keeps its entry with a null pipeline, so later calls return null without
  // another attempt or log line. Map entries do not move, so the returned pointer stays valid when
  // other formats are added.
  const auto [entry, is_new] = composite_passes_.try_emplace(format);
  Pass& pass = entry->second;
  if (!is_new) return pass.pipeline ? &pass : nullptr;

  gpu::GraphicsPipelineDesc desc = {.name = "Kestrane ambient occlusion composite",
                                    .vertex_shader = composite_vertex_,
                                    .pixel_shader = composite_pixel_};
  desc.targets.colors[0] = format;
  // The shader's output multiplies the colour in the target and leaves its alpha alone: 0.5 over
  // 0.8 gives 0.4. Debug keeps blending off, so the multiplier replaces the picture.
  if (!settings_.debug) {
    desc.blend[0] = {.enable = true,
                     .src = gpu::BlendFactor::kDestColor,
                     .dst = gpu::BlendFactor::kZero,
                     .src_alpha = gpu::BlendFactor::kZero,
                     .dst_alpha = gpu::BlendFactor::kOne};
  }
  for (const char* sampled : {"ao_result", "work_depth", "scene_depth"}) {
    desc.options.fixed_samplers.push_back({sampled, gpu::kPointClamp});
  }
  if (device_->Supports(format, gpu::Usage::kColorTarget)) {
    pass.pipeline = device_->CreateGraphicsPipeline(desc);
  }
  if (!pass.pipeline) {
    QOR_LOG_ERROR("[kestrane] ambient occlusion composite: no pipeline for format {}",
                  static_cast<uint32_t>(format));
    return nullptr;
  }
  pass.bindings = pass.pipeline->layout().CreateSet();
  pass.bindings->Set("GtaoConstants", constants_.get());
  return &pass;
}

std::shared_ptr<AmbientOcclusion::Targets> AmbientOcclusion::TargetsFor(uint32_t width,
                                                                        uint32_t height) {
  if (!ready_) return nullptr;
  // One set is kept, for the latest size. After a change of size the new set takes its place here,
  // while callers that still hold the old one keep it alive.
  if (targets_ && targets_->width == width && targets_->height == height) return targets_;

  auto targets = std::make_shared<Targets>();
  targets->width = width;
  targets->height = height;
  // Rounding up keeps the last column and row of an odd size: a width of 1279 becomes 640.
  targets->working_width = settings_.half_resolution ? (width + 1) / 2 : width;
  targets->working_height = settings_.half_resolution ? (height + 1) / 2 : height;
  const auto make = [&](const char* name, Format format, uint32_t levels = 1) {
    return device_->CreateTexture({.name = name,
                                   .format = format,
                                   .width = targets->working_width,
                                   .height = targets->working_height,
                                   .mip_levels = levels,
                                   .usage = gpu::Usage::kSampled | gpu::Usage::kStorage});
  };
  targets->view_depth =
      make("Kestrane ambient occlusion view depth", Format::kR32Float, kDepthLevels);
  targets->term = make("Kestrane ambient occlusion term", Format::kRgba8Unorm);
  targets->blur = make("Kestrane ambient occlusion blur", Format::kRgba8Unorm);
  targets->result = make("Kestrane ambient occlusion result", Format::kRgba8Unorm);
  targets->surface_color = make("Kestrane ambient occlusion surfaces' color", Format::kRgba8Unorm);
  targets->surface_depth = make("Kestrane ambient occlusion surfaces' depth", Format::kR32Float);
  if (settings_.denoise_passes > 2) {
    targets->blur2 = make("Kestrane ambient occlusion blur 2", Format::kRgba8Unorm);
  }
  bool made = targets->view_depth && targets->term && targets->blur && targets->result &&
              targets->surface_color && targets->surface_depth &&
              (settings_.denoise_passes <= 2 || targets->blur2);
  // The depth pass writes each mip level through a binding of its own, so each needs its own
  // storage view. Testing `made` first keeps a missing view_depth from being dereferenced.
  for (uint32_t level = 0; made && level < kDepthLevels; ++level) {
    made = targets->view_depth->StorageView(level) != nullptr;
  }
  if (!made) {
    QOR_LOG_ERROR("[kestrane] ambient occlusion: no working textures for {}x{}", width, height);
    targets_.reset();
    return nullptr;
  }
  targets_ = std::move(targets);
  return targets_;
}

void AmbientOcclusion::CopySurfaces(gpu::Context& context, Targets& targets,
                                    gpu::TextureView* color, gpu::TextureView* depth, bool force) {
  if (!depth || !color || !ready_ || !targets.surface_color || !targets.surface_depth) return;
  // Only the sizes and `force` are filled in here. Apply later writes its full set of values over
  // the same buffer.
  Constants constants{};
  constants.viewport = {static_cast<float>(targets.working_width),
                        static_cast<float>(targets.working_height), 0, 0};
  constants.params2 = {0, static_cast<int32_t>(targets.width),
                       static_cast<int32_t>(targets.height), 0};
  constants.params3 = {0, force ? 1.0f : 0.0f, 0, 0};
  context.Write(*constants_, constants);
  // The view's colour and depth may still be bound as render targets, and the compute shader is
  // about to read them.
  context.SetTargets({});
  surfaces_pass_.bindings->Set("scene_color", color);
  surfaces_pass_.bindings->Set("scene_depth", depth);
  surfaces_pass_.bindings->Set("out_color", targets.surface_color->StorageView());
  surfaces_pass_.bindings->Set("out_depth", targets.surface_depth->StorageView());
  Dispatch(context, surfaces_pass_, Groups(targets.working_width, kGroup),
           Groups(targets.working_height, kGroup));
}

int32_t AmbientOcclusion::DenoisePasses(bool temporal_upscaler) const {
  if (settings_.denoise_passes != 0) return settings_.denoise_passes;
  return temporal_upscaler ? 1 : 2;
}

void AmbientOcclusion::Apply(gpu::Context& context, Targets& targets, gpu::TextureView* target,
                             gpu::TextureView* color, gpu::TextureView* depth,
                             const Perspective& camera, float depth_min, float depth_max,
                             uint64_t frame, bool temporal_upscaler, bool spare) {
  if (!depth || !color || !target || !ready_ || !targets.view_depth) return;
  // Looked up before anything is recorded, so a format without a pipeline leaves the context and
  // the target as they were.
  Pass* composite = CompositePass(target->format());
  if (!composite) return;

  const auto width = static_cast<float>(targets.working_width);
  const auto height = static_cast<float>(targets.working_height);
  const float extent = depth_max - depth_min;
  // With still noise the index stays 0. Otherwise it runs from 0 to 63, frame 130 giving 2; the
  // remainder is taken before the cast, so a large frame number cannot overflow 32 bits.
  const bool moving = temporal_upscaler || settings_.noise_moves;
  // An empty depth range takes 1 as its reciprocal instead of dividing by zero, while a range from
  // 0 to 0.5 gives 2. A negative strength is raised to 0.
  const Constants constants{
      .viewport = {width, height, 1 / width, 1 / height},
      .depth_unpack = {camera.depth_multiplier, camera.depth_offset, depth_min,
                       extent != 0 ? 1 / extent : 1.0f},
      .ndc_to_view = {2 * camera.tan_half_x, -2 * camera.tan_half_y, -camera.tan_half_x,
                      camera.tan_half_y},
      .params0 = {settings_.radius, 0, kFinalValuePower, settings_.denoise_blur},
      .params1 = {kDepthMipOffset, std::max(settings_.strength, 0.0f) / kFinalValuePower,
                  settings_.bright, camera.far * kFarCut},
      .params2 = {moving ? static_cast<int32_t>(frame % kNoisePeriod) : 0,
                  static_cast<int32_t>(targets.width), static_cast<int32_t>(targets.height), 0},
      .params3 = {spare ? 1.0f : 0.0f, 0, 0, 0}};
  context.Write(*constants_, constants);
  context.SetTargets({});

  depth_pass_.bindings->Set("src_depth", depth);
  // One dispatch writes all the levels, so every output has to be bound before it.
  for (uint32_t level = 0; level < kDepthLevels; ++level) {
    depth_pass_.bindings->Set(fmt::format("out_depth{}", level),
                              targets.view_depth->StorageView(level));
  }
  Dispatch(context, depth_pass_, Groups(targets.working_width, kDepthGroupPixels),
           Groups(targets.working_height, kDepthGroupPixels));

  main_pass_.bindings->Set("src_view_depth", targets.view_depth->SampledView());
  main_pass_.bindings->Set("out_term", targets.term->StorageView());
  Dispatch(context, main_pass_, Groups(targets.working_width, kGroup),
           Groups(targets.working_height, kGroup));

  const uint32_t groups_x = Groups(targets.working_width, kDenoiseGroupWidth);
  const uint32_t groups_y = Groups(targets.working_height, kGroup);
  gpu::Texture* input = targets.term.get();
  const int32_t passes = DenoisePasses(temporal_upscaler);
  // The last pass is separate, so this loop runs at most passes - 1 times, writing blur and blur2
  // by turns so that no pass reads the texture it writes. With 4 passes the term goes to blur,
  // blur2 and blur again, and the last pass reads blur. With 1 the loop is skipped and the last
  // pass reads the term itself.
  for (int32_t pass = 1; pass < passes; ++pass) {
    gpu::Texture* output = pass % 2 == 0 && targets.blur2 ? targets.blur2.get() : targets.blur.get();
    // Without blur2 a second round would both read and write blur, so the work goes straight on to
    // the last pass.
    if (output == input) break;
    // The edges come from the term in each round, not from the output of the round before.
    denoise_pass_.bindings->Set("src_edges", targets.term->SampledView());
    denoise_pass_.bindings->Set("src_ao", input->SampledView());
    denoise_pass_.bindings->Set("out_ao", output->StorageView());
    Dispatch(context, denoise_pass_, groups_x, groups_y);
    input = output;
  }
  Pass& last = last_denoise_pass_;
  last.bindings->Set("src_edges", targets.term->SampledView());
  last.bindings->Set("src_ao", input->SampledView());
  last.bindings->Set("scene_color", color);
  last.bindings->Set("view_depth", targets.view_depth->SampledView());
  // Bound whether or not the surfaces were copied in this view; `spare`, passed in params3, tells
  // the shader which it is.
  last.bindings->Set("surface_color", targets.surface_color->SampledView());
  last.bindings->Set("surface_depth", targets.surface_depth->SampledView());
  last.bindings->Set("scene_depth", depth);
  last.bindings->Set("out_ao", targets.result->StorageView());
  Dispatch(context, last, groups_x, groups_y);

  composite->bindings->Set("ao_result", targets.result->SampledView());
  // Goes with the HALF_RES define: the composite needs both depths to enlarge the result along the
  // edges of the full-size view.
  if (settings_.half_resolution) {
    composite->bindings->Set("work_depth", targets.view_depth->SampledView());
    composite->bindings->Set("scene_depth", depth);
  }
  context.SetColorTarget(target);
  context.SetPipeline(composite->pipeline.get());
  context.SetBindings(composite->bindings.get());
  context.Draw(3);
  context.SetTargets({});
  // Reached only when the whole chain has been recorded. A run with a temporal upscaler raises
  // both counters.
  ++runs_;
  if (temporal_upscaler) ++temporal_runs_;
}

void AmbientOcclusion::Dispatch(gpu::Context& context, const Pass& pass, uint32_t groups_x,
                                uint32_t groups_y) {
  context.SetPipeline(pass.pipeline.get());
  context.SetBindings(pass.bindings.get());
  context.Dispatch(groups_x, groups_y);
}

}  // namespace kestrane
