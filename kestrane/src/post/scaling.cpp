/*
 * Runs an enlargement as a chain of GPU passes, with the shaders compiled once in Initialize and
 * the pipelines made at first use. Apply hands the job to one method per filter, which carries the
 * current source view and its size from pass to pass through the intermediate textures and ends in
 * `rect` of the target. PixelPass and NisPass do the single draws and dispatches, with pipelines
 * and binding sets cached by GetPipeline. An empty description travels back up as the sign of
 * refusal or failure, and Apply turns it into false. Passes share their constant buffers, so each
 * one writes its values just before it draws.
 */
#include "kestrane/src/post/scaling.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kestrane/src/post/post_shaders.h"
#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using gpu::Format;
using PassKind = Scaling::PassKind;

// Intermediates serve as colour targets for the pixel passes and as storage images for the compute
// passes, so this format has to suit both.
constexpr Format kIntermediateFormat = Format::kRgba16Float;
constexpr Format kNoFormat = Format::kUnknown;  // The key of the compute kinds.

// These block sizes are compiled into the NIS shaders and also divide the output in NisPass. Both
// uses must agree, or the dispatch would cover too little or too much.
constexpr uint32_t kNisBlockWidth = 32;
constexpr uint32_t kNisScalerBlockHeight = 24;
constexpr uint32_t kNisSharpenBlockHeight = 32;
constexpr uint32_t kVendorAmd = 0x1002;
constexpr uint32_t kVendorIntel = 0x8086;

// The defaults of a sharpness below 0.
constexpr float kDefaultRcasStops = 0.2f;
constexpr float kDefaultNisSharpness = 0.5f;
// RCAS at sharpness 1 is 0 stops, at sharpness 0 two stops below.
constexpr float kRcasStopsRange = 2;

// How much the unsharp mask may change a channel, and the edge strength at which it halves.
constexpr float kNisDetailLimit = 0.25f;
constexpr float kNisEdgeHalving = 0.1f;

// Six taps at (i - 2 - phase) texels from the sample position.
constexpr int kTaps = 6;
// Half the width of the scaler's window. The taps lie less than 3 texels from the sample position
// at every phase, so six of them cover it.
constexpr int kLobes = 3;
constexpr double kBlurSigma = 1.0;

struct PassInfo {
  std::string_view name;
  std::string_view file;
  bool compute;
};

// In the order of PassKind.
constexpr PassInfo kPasses[Scaling::kPassKinds] = {
    {"FSR 1 EASU", "fsr_easu.frag", false}, {"FSR 1 RCAS", "fsr_rcas.frag", false},
    {"CAS", "cas.frag", false},            {"NIS scaler", "nis.comp", true},
    {"NIS sharpen", "nis.comp", true},
};

const PassInfo& InfoOf(PassKind kind) {
  return kPasses[static_cast<size_t>(kind)];
}

// shaders/post/scaling_common.glsl has its twin.
struct Constants {
  // The target rectangle's corner in the first two values, the rest zero.
  std::array<int32_t, 4> origin;
  // Input width and height, then those of the rectangle.
  std::array<float, 4> size;
  // The sharpness in the first value: stops for RCAS, 0 to 1 for CAS, 0 for EASU.
  std::array<float, 4> param;
};
// Members of four 4-byte values leave no padding between them, so the C++ layout matches a uniform
// block's: 3 * 16 = 48 bytes.
static_assert(sizeof(Constants) == 48);

// shaders/post/nis.comp has its twin; the rest of the block's 256 bytes is zero.
struct NisConstants {
  // Input size over output size on x and y, so below 1 on an axis that grows.
  std::array<float, 4> scale;
  std::array<float, 4> sizes;
  std::array<float, 4> sharpening;
  std::array<float, 52> unused;
};
static_assert(sizeof(NisConstants) == 256);

// `name` has to be one of the embedded files, since the lookup's result is dereferenced directly.
std::string_view PostFile(std::string_view name) {
  return common::FindEmbeddedFile(PostShaderFiles(), name)->text();
}

// Joins the sources by hand, so their order matters. GLSL wants #version first, and the macros
// must stand ahead of the headers that test them: A_GPU and A_GLSL before ffx_a.h, the EASU or
// RCAS switch before ffx_fsr1.h. CAS does without the latter header.
std::string PixelPassText(PassKind kind) {
  std::string text = "#version 450\n#define A_GPU 1\n#define A_GLSL 1\n";
  text += PostFile("ffx_a.h");
  text += '\n';
  text += PostFile("scaling_common.glsl");
  if (kind == PassKind::kEasu) text += "#define FSR_EASU_F 1\n";
  if (kind == PassKind::kRcas) text += "#define FSR_RCAS_F 1\n";
  if (kind != PassKind::kCas) {
    text += PostFile("ffx_fsr1.h");
    text += '\n';
  }
  text += PostFile(InfoOf(kind).file);
  return text;
}

// Makes both NIS shaders from one source: the scaler gets NIS_SCALER 1 and blocks of 32x24, the
// sharpener 0 and 32x32. The file goes in as an argument, not as part of the format string, so its
// braces are not taken for placeholders.
std::string NisText(PassKind kind, uint32_t threads) {
  const bool scaler = kind == PassKind::kNisScaler;
  return fmt::format(
      "#version 450\n#define NIS_SCALER {}\n#define NIS_BLOCK_WIDTH {}\n"
      "#define NIS_BLOCK_HEIGHT {}\n#define NIS_THREAD_GROUP_SIZE {}\n{}",
      scaler ? 1 : 0, kNisBlockWidth, scaler ? kNisScalerBlockHeight : kNisSharpenBlockHeight,
      threads, PostFile("nis.comp"));
}

double Sinc(double x) {
  // The limit at 0, where the quotient below would be 0 / 0.
  if (std::abs(x) < 1e-9) return 1;
  const double pi_x = std::numbers::pi * x;
  return std::sin(pi_x) / pi_x;
}

// Tabulates `weight` for 64 sample positions between two texels, taken at the middle of each
// phase: phase 0 stands for 0.5 / 64 = 0.0078, so its taps lie at -2.0078, -1.0078, -0.0078,
// 0.9922, 1.9922 and 2.9922. Dividing by the sum makes the weights of a phase add up to 1, which
// keeps flat areas at their brightness. The two stored taps beyond the sixth stay zero.
template <typename Weight>
Scaling::KernelTable MakeKernel(Weight weight) {
  Scaling::KernelTable table{};
  for (uint32_t phase = 0; phase < Scaling::kPhases; ++phase) {
    const double offset = (phase + 0.5) / Scaling::kPhases;
    double sum = 0;
    std::array<double, kTaps> taps{};
    for (int i = 0; i < kTaps; ++i) sum += taps[i] = weight(i - 2 - offset);
    for (int i = 0; i < kTaps; ++i) table[phase][i] = static_cast<float>(taps[i] / sum);
  }
  return table;
}

int32_t ToInt(uint32_t value) {
  return static_cast<int32_t>(value);
}

// The sides must not be negative: the casts would turn them into huge sizes.
ScaleSize SizeOf(const gpu::Rect& rect) {
  return {static_cast<uint32_t>(rect.width), static_cast<uint32_t>(rect.height)};
}

gpu::Rect Whole(ScaleSize size) {
  return {0, 0, ToInt(size.width), ToInt(size.height)};
}

constexpr Blitter::Options kPlainCopy = {};

}  // namespace

// Takes the number of steps from the larger ratio and spreads both ratios evenly over them. From
// 640x360 to 1920x1080 the ratio is 3 and log2(3) = 1.58, so there are two steps of about 1.73x:
// 1109x624, then 1920x1080. An axis that does not grow has ratio 1 and keeps its size throughout.
std::vector<ScaleSize> ScalingSteps(ScaleSize input, ScaleSize output) {
  if (output.width < input.width || output.height < input.height || output == input ||
      input.width == 0 || input.height == 0) {
    return {};
  }
  const double rx = static_cast<double>(output.width) / input.width;
  const double ry = static_cast<double>(output.height) / input.height;
  // The small subtraction keeps a rounding error at an exact power of two from adding a step. The
  // lower bound of 1 covers a ratio so close to 1 that the rounding gives 0.
  const int steps = std::max(1, static_cast<int>(std::ceil(std::log2(std::max(rx, ry)) - 1e-9)));
  std::vector<ScaleSize> sizes;
  for (int i = 1; i < steps; ++i) {
    const double part = static_cast<double>(i) / steps;
    sizes.push_back({static_cast<uint32_t>(std::lround(std::pow(rx, part) * input.width)),
                     static_cast<uint32_t>(std::lround(std::pow(ry, part) * input.height))});
  }
  // Added as given, not computed, so that rounding cannot make the last step miss the output size.
  sizes.push_back(output);
  return sizes;
}

Scaling::Filter Scaling::ParseFilter(std::string_view text) {
  if (text == "fsr") return kFsr1;
  if (text == "nis") return kNis;
  if (text != "bilinear") QOR_LOG_WARN("[kestrane] scaling \"{}\" unknown: bilinear", text);
  return kBilinear;
}

std::string_view Scaling::FilterName(int32_t filter) {
  switch (filter) {
    case kFsr1:
      return "AMD FSR 1";
    case kNis:
      return "NVIDIA Image Scaling";
    default:
      return "bilinear";
  }
}

Scaling::KernelTable Scaling::ScalerKernel() {
  // A Lanczos window of three lobes. Some weights are negative, which keeps edges crisper than a
  // blur would.
  return MakeKernel([](double x) {
    return std::abs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0;
  });
}

Scaling::KernelTable Scaling::BlurKernel() {
  // A Gaussian, so its weights are all positive: before normalization 1 at the centre and 0.61 one
  // texel away.
  return MakeKernel([](double x) { return std::exp(-x * x / (2 * kBlurSigma * kBlurSigma)); });
}

bool Scaling::Initialize(gpu::Device& device, Filter filter, double sharpness,
                         std::string_view label) {
  device_ = &device;
  filter_ = filter;
  label_ = label;
  // Limits the upper end alone; the cases below deal with zero and negative values themselves.
  const auto most = static_cast<float>(std::min(sharpness, 1.0));
  std::string settings;
  switch (filter) {
    case kNis:
      nis_sharpness_ = sharpness < 0 ? kDefaultNisSharpness : most;
      settings = fmt::format("sharpness {:.2f}", nis_sharpness_);
      break;
    case kFsr1:
      // Stops count downwards in strength, so sharpness 1 becomes 0 stops, the strongest, and 0.25
      // becomes (1 - 0.25) * 2 = 1.5. Exactly 0 does not become 2 stops but -1, which leaves RCAS
      // out.
      rcas_stops_ = sharpness < 0 ? kDefaultRcasStops
                    : sharpness == 0 ? -1
                                     : (1 - most) * kRcasStopsRange;
      settings = rcas_stops_ < 0 ? "without RCAS" : fmt::format("RCAS at {:.2f} stops", rcas_stops_);
      break;
    default:
      // Here a negative sharpness means the same as 0: the default of this filter is no
      // sharpening.
      cas_sharpness_ = sharpness > 0 ? most : -1;
      // Counts as success though no GPU object is made. On a fresh instance enabled_ stays false,
      // so Apply returns false and the caller blits.
      if (cas_sharpness_ < 0) {
        QOR_LOG_INFO("[kestrane] scaling {}: bilinear, not sharpened", label_);
        return true;
      }
      settings = fmt::format("AMD CAS at {:.2f}", cas_sharpness_);
      break;
  }
  if (!CreateObjects()) {
    QOR_LOG_ERROR("[kestrane] scaling {} ({}) could not be set up: bilinear instead", label_,
                  FilterName(filter));
    enabled_ = false;
    return false;
  }
  enabled_ = true;
  QOR_LOG_INFO("[kestrane] scaling {}: {}, {}", label_, FilterName(filter), settings);
  return true;
}

// Makes what does not depend on the target. Pixel pipelines need the target's format, so they wait
// for GetPipeline.
bool Scaling::CreateObjects() {
  constants_ = device_->CreateConstantBuffer("Kestrane scaling constants", sizeof(Constants));
  vertex_shader_ = CreateGlslShader(*device_, gpu::ShaderStage::kVertex,
                                    PostFile("scaling.vert"), "Kestrane scaling VS");
  if (!constants_ || !vertex_shader_) return false;
  switch (filter_) {
    case kFsr1:
      return CreateShader(PassKind::kEasu) && CreateShader(PassKind::kRcas);
    case kNis: {
      const uint32_t vendor = device_->info().vendor_id;
      // Must be set before CreateShader runs, because NisText writes the number into the shader
      // source.
      nis_threads_ = vendor == kVendorAmd || vendor == kVendorIntel ? 256 : 128;
      nis_constants_ =
          device_->CreateConstantBuffer("Kestrane NIS constants", sizeof(NisConstants));
      // Packs the eight stored taps of a phase into two RGBA texels, so a table becomes a texture
      // 2 wide and 64 high, one row per phase.
      const auto table = [&](const char* name, const KernelTable& kernel) {
        const gpu::TextureData data = {kernel.data()};
        return device_->CreateTexture({.name = name,
                                       .format = Format::kRgba32Float,
                                       .width = kStoredTaps / 4,
                                       .height = kPhases},
                                      {&data, 1});
      };
      scaler_coefficients_ = table("Kestrane NIS scaler coefficients", ScalerKernel());
      blur_coefficients_ = table("Kestrane NIS sharpening coefficients", BlurKernel());
      return nis_constants_ && scaler_coefficients_ && blur_coefficients_ &&
             CreateShader(PassKind::kNisScaler) && CreateShader(PassKind::kNisSharpen);
    }
    default:
      return CreateShader(PassKind::kCas);
  }
}

bool Scaling::CreateShader(PassKind kind) {
  const PassInfo& info = InfoOf(kind);
  const std::string name = fmt::format("Kestrane {}", info.name);
  shaders_[static_cast<size_t>(kind)] =
      info.compute
          ? CreateGlslShader(*device_, gpu::ShaderStage::kCompute, NisText(kind, nis_threads_),
                             name)
          : CreateGlslShader(*device_, gpu::ShaderStage::kPixel, PixelPassText(kind), name);
  return static_cast<bool>(shaders_[static_cast<size_t>(kind)]);
}

// Keeps an entry even when creation fails: its null pipeline makes later calls return null at
// once, with no new attempt or log line. The returned pointer stays valid while other entries are
// added, as std::map does not move its elements.
Scaling::Pass* Scaling::GetPipeline(PassKind kind, Format format) {
  const PassInfo& info = InfoOf(kind);
  // A compute pipeline has no colour target, so one entry per kind is enough whatever the caller
  // passes.
  if (info.compute) format = kNoFormat;
  const auto [entry, is_new] = pipelines_.try_emplace({kind, format});
  Pass& pass = entry->second;
  if (!is_new) return pass.pipeline ? &pass : nullptr;

  const std::string name = fmt::format("Kestrane {}", info.name);
  if (info.compute) {
    pass.pipeline = device_->CreateComputePipeline(
        {.name = name,
         .shader = shaders_[static_cast<size_t>(kind)],
         .options = {.fixed_samplers = {{"samplerLinearClamp", gpu::kLinearClamp}}}});
  } else {
    gpu::GraphicsPipelineDesc desc = {.name = name,
                                      .vertex_shader = vertex_shader_,
                                      .pixel_shader = shaders_[static_cast<size_t>(kind)]};
    desc.targets.colors[0] = format;
    desc.options.fixed_samplers = {{"source", gpu::kLinearClamp}};
    // An unsupported format leaves the pipeline null and so ends in the same error path as a
    // failed creation.
    if (device_->Supports(format, gpu::Usage::kColorTarget)) {
      pass.pipeline = device_->CreateGraphicsPipeline(desc);
    }
  }
  if (!pass.pipeline) {
    QOR_LOG_ERROR("[kestrane] {}: no pipeline", name);
    return nullptr;
  }
  // The set lives as long as its pipeline. Buffers and coefficient tables are bound once here;
  // PixelPass and NisPass replace the image views for every run.
  pass.bindings = pass.pipeline->layout().CreateSet();
  if (info.compute) {
    pass.bindings->Set("const_buffer", nis_constants_.get());
    if (kind == PassKind::kNisScaler) {
      pass.bindings->Set("coef_scaler", scaler_coefficients_->SampledView());
      pass.bindings->Set("coef_usm", blur_coefficients_->SampledView());
    }
  } else {
    pass.bindings->Set("ScalingConstants", constants_.get());
  }
  return &pass;
}

// Reuses the texture in a slot while its size fits and otherwise replaces it, so steady sizes
// allocate nothing after the first run. A failed creation leaves the slot null, and the next call
// tries again. The former contents are not kept on replacement.
gpu::Texture* Scaling::Intermediate(size_t index, ScaleSize size) {
  gpu::Ref<gpu::Texture>& texture = intermediates_[index];
  if (!texture || texture->width() != size.width || texture->height() != size.height) {
    texture = device_->CreateTexture(
        {.name = "Kestrane scaling intermediate",
         .format = kIntermediateFormat,
         .width = size.width,
         .height = size.height,
         .usage = gpu::Usage::kSampled | gpu::Usage::kColorTarget | gpu::Usage::kStorage});
  }
  return texture.get();
}

// Agrees with the refusals at equal size in ApplyNis and ApplyFsr. The comparisons differ because
// 0 means no sharpening for NIS, but the strongest RCAS in stops.
bool Scaling::WorksAtEqualSize() const {
  if (!enabled_) return false;
  switch (filter_) {
    case kNis:
      return nis_sharpness_ > 0;
    case kFsr1:
      return rcas_stops_ >= 0;
    default:
      return cas_sharpness_ >= 0;
  }
}

bool Scaling::Apply(gpu::Context& context, Blitter& blitter, gpu::TextureView* source,
                    uint32_t width, uint32_t height, gpu::TextureView* target,
                    const gpu::Rect& rect) {
  if (width == 0 || height == 0 || !source || !target || !enabled_ || rect.empty()) return false;
  const ScaleSize input{width, height};
  std::string description;
  switch (filter_) {
    case kNis:
      description = ApplyNis(context, blitter, source, input, target, rect);
      break;
    case kFsr1:
      description = ApplyFsr(context, source, input, target, rect);
      break;
    default:
      description = ApplyCas(context, blitter, source, input, target, rect);
      break;
  }
  // Unbinds the target after a failed pass as well, so the caller finds the same state on both
  // paths.
  context.SetTargets({});
  if (description.empty()) return false;
  LogSizes(input, SizeOf(rect), description);
  ++runs_;
  return true;
}

std::string Scaling::ApplyNis(gpu::Context& context, Blitter& blitter, gpu::TextureView* source,
                              ScaleSize input, gpu::TextureView* target, const gpu::Rect& rect) {
  const ScaleSize output = SizeOf(rect);
  if (output.width < input.width || output.height < input.height) return {};
  const bool equal = output == input;
  if (equal && nis_sharpness_ <= 0) return {};
  // ScalingSteps gives nothing for equal sizes. A single step of the input size takes its place,
  // and NisPass then chooses the sharpening shader.
  const std::vector<ScaleSize> steps = equal ? std::vector{input} : ScalingSteps(input, output);

  ScaleSize current = input;
  gpu::Texture* last = nullptr;
  for (size_t j = 0; j < steps.size(); ++j) {
    // Neighbouring steps use different slots, so a pass does not write the texture it reads. With
    // four steps the slots are 0, 1, 2, 0.
    last = Intermediate(j % intermediates_.size(), steps[j]);
    // Sharpens in the last step alone; otherwise later steps would enlarge and sharpen again the
    // edges already exaggerated by earlier ones.
    const float sharpness = j + 1 == steps.size() ? nis_sharpness_ : 0;
    if (!last || !NisPass(context, source, current, *last, steps[j], sharpness)) return {};
    source = last->SampledView();
    current = steps[j];
  }
  // The compute passes fill a texture of their own from its top left corner, so a copy of equal
  // size has to bring the result to its place in the target.
  if (!blitter.Blit(context, source, Blitter::Kind::kColor, Whole(output), target, rect,
                    kPlainCopy)) {
    return {};
  }
  if (equal) return "NVSharpen";
  return fmt::format("{} NVScaler pass{}", steps.size(), steps.size() > 1 ? "es" : "");
}

// Without RCAS the last EASU pass draws straight into the target. With it, that pass goes to an
// intermediate too and RCAS does the final draw. At equal size there are no steps, so the loop is
// skipped and RCAS reads the source itself, reported as "0 EASU passes, RCAS".
std::string Scaling::ApplyFsr(gpu::Context& context, gpu::TextureView* source, ScaleSize input,
                              gpu::TextureView* target, const gpu::Rect& rect) {
  const ScaleSize output = SizeOf(rect);
  if (output.width < input.width || output.height < input.height) return {};
  const bool rcas = rcas_stops_ >= 0;
  if (output == input && !rcas) return {};
  const std::vector<ScaleSize> steps = ScalingSteps(input, output);

  ScaleSize current = input;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i + 1 == steps.size() && !rcas) {
      if (!PixelPass(context, PassKind::kEasu, source, current, target, rect, 0)) return {};
      return fmt::format("{} EASU pass{}", steps.size(), steps.size() == 1 ? "" : "es");
    }
    gpu::Texture* step = Intermediate(i % intermediates_.size(), steps[i]);
    if (!step || !PixelPass(context, PassKind::kEasu, source, current, step->TargetView(),
                            Whole(steps[i]), 0)) {
      return {};
    }
    source = step->SampledView();
    current = steps[i];
  }
  if (!PixelPass(context, PassKind::kRcas, source, current, target, rect, rcas_stops_)) return {};
  return fmt::format("{} EASU pass{}, RCAS", steps.size(), steps.size() == 1 ? "" : "es");
}

// Unlike the other two filters, this one also accepts an output smaller than the input, which
// takes the single-pass branch.
std::string Scaling::ApplyCas(gpu::Context& context, Blitter& blitter, gpu::TextureView* source,
                              ScaleSize input, gpu::TextureView* target, const gpu::Rect& rect) {
  const ScaleSize output = SizeOf(rect);
  // CAS's own scaling holds up to twice the size on each axis.
  constexpr uint64_t kLargestCasEnlargement = 4;
  const uint64_t output_area = uint64_t{output.width} * output.height;
  // Compares areas, in 64 bits so the products do not wrap at 32. From 640x360, 1280x720 is
  // exactly 4 times the area and takes one pass; 1920x1080 is 9 times and is first enlarged by the
  // blitter, then sharpened at its final size.
  if (output_area <= kLargestCasEnlargement * input.width * input.height) {
    if (!PixelPass(context, PassKind::kCas, source, input, target, rect, cas_sharpness_)) return {};
    return output == input ? "CAS" : "CAS, scaling";
  }
  gpu::Texture* scaled = Intermediate(0, output);
  if (!scaled || !blitter.Blit(context, source, Blitter::Kind::kScaled, Whole(input),
                               scaled->TargetView(), Whole(output), kPlainCopy) ||
      !PixelPass(context, PassKind::kCas, scaled->SampledView(), output, target, rect,
                 cas_sharpness_)) {
    return {};
  }
  return "bilinear, then CAS";
}

bool Scaling::PixelPass(gpu::Context& context, PassKind kind, gpu::TextureView* source,
                        ScaleSize input, gpu::TextureView* target, const gpu::Rect& rect,
                        float sharpness) {
  // The format comes from the target, so EASU may hold two pipelines: one for the intermediates
  // and one for the final target.
  const Pass* pass = GetPipeline(kind, target->format());
  if (!pass) return false;
  // The rectangle's corner goes along because fragment coordinates count from the corner of the
  // target, not of the viewport.
  context.Write(*constants_,
                Constants{.origin = {rect.x, rect.y, 0, 0},
                          .size = {static_cast<float>(input.width),
                                   static_cast<float>(input.height),
                                   static_cast<float>(rect.width), static_cast<float>(rect.height)},
                          .param = {sharpness, 0, 0, 0}});
  pass->bindings->Set("source", source);
  context.SetColorTarget(target);
  context.SetViewportAndScissor(rect);
  context.SetPipeline(pass->pipeline.get());
  context.SetBindings(pass->bindings.get());
  // Three vertices without a vertex buffer; the viewport and scissor set above confine the drawing
  // to `rect`.
  context.Draw(3);
  return true;
}

bool Scaling::NisPass(gpu::Context& context, gpu::TextureView* source, ScaleSize input,
                      gpu::Texture& output, ScaleSize output_size, float sharpness) {
  // The sizes alone choose the shader: equal ones sharpen, different ones scale.
  const bool scaler = !(input == output_size);
  const PassKind kind = scaler ? PassKind::kNisScaler : PassKind::kNisSharpen;
  const Pass* pass = GetPipeline(kind, kNoFormat);
  if (!pass) return false;
  NisConstants constants{
      .scale = {static_cast<float>(input.width) / output_size.width,
                static_cast<float>(input.height) / output_size.height, 0, 0},
      .sizes = {static_cast<float>(input.width), static_cast<float>(input.height),
                static_cast<float>(output_size.width), static_cast<float>(output_size.height)},
      .sharpening = {std::clamp(sharpness, 0.0f, 1.0f), kNisDetailLimit, kNisEdgeHalving, 0},
      .unused = {}};
  context.Write(*nis_constants_, constants);
  context.SetTargets({});
  pass->bindings->Set("in_texture", source);
  pass->bindings->Set("out_texture", output.StorageView());
  context.SetPipeline(pass->pipeline.get());
  context.SetBindings(pass->bindings.get());
  const uint32_t block_height = scaler ? kNisScalerBlockHeight : kNisSharpenBlockHeight;
  // Rounds up so that a partial block at the right or bottom edge is still computed. For 1109x624
  // with the scaler's 32x24 blocks that is 35 by 26 groups, the last column reaching past the edge
  // to 1120.
  context.Dispatch((output_size.width + kNisBlockWidth - 1) / kNisBlockWidth,
                   (output_size.height + block_height - 1) / block_height);
  return true;
}

// Logs when the sizes differ from those of the previous run, not on every frame. Just one pair is
// remembered, so sizes that alternate are logged each time.
void Scaling::LogSizes(ScaleSize input, ScaleSize output, std::string_view description) {
  if (logged_ && input == logged_input_ && output == logged_output_) return;
  logged_ = true;
  logged_input_ = input;
  logged_output_ = output;
  QOR_LOG_INFO("[kestrane] scaling {}: {}x{} into {}x{} with {}: {}", label_, input.width,
               input.height, output.width, output.height, FilterName(filter_), description);
}

}  // namespace kestrane
