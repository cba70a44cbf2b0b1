/*
 * Draws one triangle for a copy, conversion or fill, with a pixel shader chosen by kind.
 * Initialize compiles the shaders and makes the one constant buffer, and has to succeed before
 * anything is drawn. Blit and the two fills check their input, get a cached pass for the kind,
 * target format and variant, and hand it to Draw, which rewrites the shared constants and sets all
 * the state that the draw needs.
 */
#include "kestrane/src/device/blitter.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kestrane/src/device/blit_shaders.h"
#include "kestrane/src/gpu/format.h"
#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using Kind = Blitter::Kind;

// What sets a kind apart besides its shader. MakePass and Draw both read writes_depth, so the
// pipeline's declared target and the bound one agree; filtered gives the source a linear sampler.
struct KindInfo {
  std::string_view name;
  std::string_view file;
  bool writes_depth = false;
  bool filtered = false;
};

// In the order of Kind.
constexpr KindInfo kKinds[Blitter::kKindCount] = {
    {"Kestrane blit color PS", "color.frag"},
    {"Kestrane blit color MSAA PS", "color_msaa.frag"},
    {"Kestrane blit depth PS", "depth.frag"},
    {"Kestrane blit depth MSAA PS", "depth_msaa.frag"},
    {.name = "Kestrane blit scaled PS", .file = "scaled.frag", .filtered = true},
    {"Kestrane blit gamma PS", "gamma.frag"},
    {"Kestrane blit depth scaled PS", "depth_scaled.frag"},
    {.name = "Kestrane blit depth to depth PS",
     .file = "depth_to_depth.frag",
     .writes_depth = true},
    {"Kestrane blit depth stencil packed PS", "depth_stencil_packed.frag"},
    {.name = "Kestrane blit packed to depth PS",
     .file = "packed_to_depth.frag",
     .writes_depth = true},
    {"Kestrane fill color PS", "fill_color.frag"},
    {.name = "Kestrane fill depth stencil PS",
     .file = "fill_depth_stencil.frag",
     .writes_depth = true},
    {.name = "Kestrane blit box PS", .file = "box.frag", .filtered = true},
};

// Indexes by the enumerator's value, so a new Kind needs its row at the same position in kKinds.
const KindInfo& InfoOf(Kind kind) {
  return kKinds[static_cast<size_t>(kind)];
}

// The variants of kFillDepthStencil.
constexpr uint8_t kFillsDepth = 1;
constexpr uint8_t kFillsStencil = 2;

// The name has to be one of the embedded files, because the result of the lookup is dereferenced
// directly.
std::string ShaderText(std::string_view file) {
  return std::string(common::FindEmbeddedFile(BlitShaderFiles(), file)->text());
}

// Kinds other than the fill come with variant 0: they write depth and leave stencil alone. For the
// fill, variant 2 writes stencil but not depth. Replacing on all three outcomes stores the
// reference value however the tests end.
gpu::DepthStencilState DepthStencilFor(Kind kind, uint8_t variant) {
  constexpr gpu::StencilFace kReplace = {gpu::StencilOp::kReplace, gpu::StencilOp::kReplace,
                                         gpu::StencilOp::kReplace};
  return {.depth_test = true,
          .depth_write = kind != Kind::kFillDepthStencil || (variant & kFillsDepth),
          .stencil_test = (variant & kFillsStencil) != 0,
          .front = kReplace,
          .back = kReplace};
}

// The value that the shader gets as guest_float_mode. The alpha option has no effect unless the
// float format is asked for.
float GuestFloatMode(const Blitter::Options& options) {
  constexpr float kOff = 0, kAlpha2Bits = 1, kFullAlpha = 2;
  if (!options.guest_2_10_10_10_float) return kOff;
  return options.alpha_2_bits ? kAlpha2Bits : kFullAlpha;
}

}  // namespace

// The block BlitConstants of shaders/blit/common.glsl.
struct Blitter::Constants {
  gpu::Rect source{};
  gpu::Rect target{};
  int32_t swap_red_blue = 0;
  uint32_t sample_count = 0;
  int32_t sample_index = 0;
  uint32_t swizzle = 0;
  float color_factor = 0;
  float guest_float_mode = 0;
  float tile_scale = 0;
  // The alignments reproduce the gaps of the shader's block. With 16-byte rectangles the scalars
  // above end at byte 60, so this field lands at 64, depth_is_float24 at 80 and fill at 96, for
  // 112 bytes in all.
  alignas(16) int32_t ramp_is_piecewise = 0;
  int32_t round_to_half = 0;
  alignas(16) int32_t depth_is_float24 = 0;
  alignas(16) gpu::Color fill{};
};

bool Blitter::Initialize(gpu::Device& device) {
  // Catches a change of size, but not two fields of equal size that trade places; the order has to
  // be kept in step with common.glsl by hand.
  static_assert(sizeof(Constants) == 112);
  device_ = &device;
  vertex_shader_ = CreateGlslShader(device, gpu::ShaderStage::kVertex,
                                    ShaderText("fullscreen.vert"), "Kestrane blit VS");
  if (!vertex_shader_) return false;

  // Goes in front of each pixel shader's text, so the constant block is declared in one place.
  const std::string common_part = ShaderText("common.glsl");
  for (size_t kind = 0; kind < kKindCount; ++kind) {
    pixel_shaders_[kind] =
        CreateGlslShader(device, gpu::ShaderStage::kPixel,
                         common_part + ShaderText(kKinds[kind].file), kKinds[kind].name);
    if (!pixel_shaders_[kind]) return false;
  }
  constants_ = device.CreateConstantBuffer("Kestrane blit constants", sizeof(Constants));
  return static_cast<bool>(constants_);
}

bool Blitter::Blit(gpu::Context& context, gpu::TextureView* source, Kind kind,
                   const gpu::Rect& source_rect, gpu::TextureView* target,
                   const gpu::Rect& target_rect, const Options& options) {
  // The ramp and the stencil view are demanded just for the kinds that cannot do without them. An
  // empty source rectangle is not refused.
  if (!source || !target || target_rect.empty() || (kind == Kind::kGamma && !options.ramp) ||
      (kind == Kind::kDepthStencilPacked && !options.stencil)) {
    return false;
  }
  const Pass* pass = GetPipeline(kind, target->format(), 0);
  if (!pass) return false;

  // Sets all three views whatever the kind, so nothing from an earlier use of the cached pass
  // lingers.
  const auto bind = [pass](gpu::TextureView* view, gpu::TextureView* ramp,
                           gpu::TextureView* stencil) {
    pass->bindings->Set("source", view);
    pass->bindings->Set("ramp", ramp);
    pass->bindings->Set("stencil", stencil);
  };
  bind(source, options.ramp, options.stencil);
  // A sample count of 0 is passed as 1, while a negative sample index goes through unchanged to
  // ask for the mean.
  Draw(context, *pass, kind, target, target_rect,
       {.source = source_rect,
        .target = target_rect,
        .swap_red_blue = options.swap_red_blue,
        .sample_count = std::max(options.samples, 1u),
        .sample_index = options.sample,
        .swizzle = options.swizzle,
        .color_factor = options.color_factor,
        .guest_float_mode = GuestFloatMode(options),
        .tile_scale = options.tile_scale,
        .ramp_is_piecewise = options.ramp_kind == RampKind::kPiecewiseLinear,
        .round_to_half = options.round_to_half,
        .depth_is_float24 = options.float24_depth});
  // A rarely used pass would otherwise keep its last source alive long after its owner freed it.
  bind(nullptr, nullptr, nullptr);
  return true;
}

void Blitter::FillColor(gpu::Context& context, gpu::TextureView* target, const gpu::Rect& rect,
                        const gpu::Color& color) {
  if (!target || rect.empty()) return;
  if (const Pass* pass = GetPipeline(Kind::kFillColor, target->format(), 0)) {
    Draw(context, *pass, Kind::kFillColor, target, rect, {.fill = color});
  }
}

void Blitter::FillDepthStencil(gpu::Context& context, gpu::TextureView* target,
                               const gpu::Rect& rect, bool depth, float depth_value, bool stencil,
                               uint8_t stencil_value) {
  if (!target || rect.empty()) return;
  // A stencil fill is dropped for a format without stencil. Asked for stencil alone, such a target
  // gives variant 0 and nothing is drawn; depth and stencil together on a format with both give 3.
  stencil = stencil && gpu::Describe(target->format()).has_stencil;
  const uint8_t variant = (depth ? kFillsDepth : 0) | (stencil ? kFillsStencil : 0);
  if (variant == 0) return;
  if (const Pass* pass = GetPipeline(Kind::kFillDepthStencil, target->format(), variant)) {
    // The reference is set on the context and is not part of the cache key, so one pipeline serves
    // all stencil values.
    if (stencil) context.SetStencilReference(stencil_value);
    // The depth value travels in the first component of the fill colour.
    Draw(context, *pass, Kind::kFillDepthStencil, target, rect, {.fill = {depth_value}});
  }
}

// The entry is inserted before the pass is made. A failed MakePass leaves it empty, and later
// calls find it and return null without another try. Map nodes do not move, so the pointer stays
// valid as other passes are added.
Blitter::Pass* Blitter::GetPipeline(Kind kind, gpu::Format format, uint8_t variant) {
  const auto [entry, is_new] = pipelines_.try_emplace({kind, format, variant});
  Pass& pass = entry->second;
  if (is_new) pass = MakePass(kind, format, variant);
  return pass.pipeline ? &pass : nullptr;
}

Blitter::Pass Blitter::MakePass(Kind kind, gpu::Format format, uint8_t variant) const {
  const auto kind_number = static_cast<uint32_t>(kind);
  const auto format_number = static_cast<uint32_t>(format);
  gpu::GraphicsPipelineDesc desc = {
      .name = fmt::format("Kestrane blit {}/{}/{}", kind_number, format_number, variant),
      .vertex_shader = vertex_shader_,
      .pixel_shader = pixel_shaders_[kind_number]};
  const KindInfo& info = InfoOf(kind);
  if (info.filtered) desc.options.fixed_samplers = {{"source", gpu::kLinearClamp}};
  if (info.writes_depth) {
    desc.targets.depth = format;
    desc.depth_stencil = DepthStencilFor(kind, variant);
  } else {
    desc.targets.colors[0] = format;
  }

  Pass pass;
  // An unsupported format skips creation and ends in the same error branch as a pipeline that
  // failed to build.
  if (device_->Supports(format,
                        info.writes_depth ? gpu::Usage::kDepthTarget : gpu::Usage::kColorTarget)) {
    pass.pipeline = device_->CreateGraphicsPipeline(desc);
  }
  if (!pass.pipeline) {
    QOR_LOG_ERROR("[kestrane] blit: no pipeline for source {} and target format {}", kind_number,
                  format_number);
    return {};
  }
  pass.bindings = pass.pipeline->layout().CreateSet();
  // Bound once for the life of the pass: Draw changes the contents of this buffer, not the buffer
  // itself.
  pass.bindings->Set("BlitConstants", constants_.get());
  return pass;
}

void Blitter::Draw(gpu::Context& context, const Pass& pass, Kind kind, gpu::TextureView* target,
                   const gpu::Rect& rect, const Constants& constants) {
  // All passes share this buffer, so it is written in full before each draw, and fields that a
  // caller left out get their defaults.
  context.Write(*constants_, constants);
  if (InfoOf(kind).writes_depth) {
    context.SetTargets({.depth = target});
  } else {
    context.SetColorTarget(target);
  }
  // Confines the triangle to the rectangle, leaving the rest of the target untouched.
  context.SetViewportAndScissor(rect);
  context.SetPipeline(pass.pipeline.get());
  context.SetBindings(pass.bindings.get());
  context.Draw(3);
}

}  // namespace kestrane
