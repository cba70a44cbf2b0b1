/*
 * Turns a rendered frame and its depth into an antialiased image at the output size, through FSR
 * or DLSS. Initialize settles the render size and the number of jitter phases and builds the
 * shader passes. For each frame AdvanceJitter then gives the camera offset, and Apply finds how
 * this frame's clip space maps to the last one's, draws motion vectors, upscales into a texture of
 * its own and copies that out. The jitter counter links the two: history is used only when it
 * moved by one between applied frames. An upscale that fails sets failed_, after which Apply
 * refuses further frames.
 */
#include "kestrane/src/upscaler/upscaler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "common/embedded_files.h"
#include "kestrane/src/gpu/format.h"
#include "kestrane/src/renderer/draw/camera_vote.h"
#include "kestrane/src/spirv/glsl.h"
#include "kestrane/src/upscaler/upscaler_shaders.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using gpu::Format;
using gpu::Usage;

constexpr Format kMotionFormat = Format::kRg16Float;
constexpr Format kDepthCopyFormat = Format::kR32Float;
// Quality 0 is the native resolution, 1 to 4 are the modes that upscale. The name tables below are
// indexed by it.
constexpr uint32_t kQualityCount = 5;
constexpr uint32_t kLeastDlssPhases = 64;
constexpr double kDlssPhasesPerRatio = 8;
constexpr double kSingularPivot = 1e-12;
constexpr uint8_t kCnnPreset = 6;  // F.

struct Mode {
  std::string_view dlss;
  std::string_view fsr;
};

constexpr std::array<Mode, kQualityCount> kModeNames = {{
    {"DLAA", "FSR 3.1 Native AA"},
    {"DLSS Quality", "FSR 3.1 Quality"},
    {"DLSS Balanced", "FSR 3.1 Balanced"},
    {"DLSS Performance", "FSR 3.1 Performance"},
    {"DLSS Ultra Performance", "FSR 3.1 Ultra Performance"},
}};

// DLSS qualities 1 to 4: the name in the availability line; the optimisation type is the index.
constexpr std::array<std::string_view, kQualityCount> kDlssQualityNames = {
    "", "quality", "balanced", "performance", "ultra performance"};

// std140, as MotionConstants in the shaders.
struct MotionConstants {
  std::array<float, 16> reprojection;
  std::array<float, 4> size;
  std::array<float, 4> jitter;
  std::array<float, 4> depth_range;
};
// One mat4 and three vec4s, 64 + 3 x 16 bytes: with members of these sizes alone, the C++ offsets
// equal those of std140. A lone float or a vec3 would need explicit padding.
static_assert(sizeof(MotionConstants) == 112);

// The names must exist among the embedded files, as the lookup's result is used unchecked.
std::string ShaderText(std::string_view file) {
  const auto text = [](std::string_view name) {
    return common::FindEmbeddedFile(UpscalerShaderFiles(), name)->text();
  };
  if (file == "fullscreen.vert") return std::string(text(file));
  // GLSL wants #version ahead of everything else, so it is put before the shared constants, and
  // the fragment files must not bring their own. The vertex shader is passed on as it stands.
  return fmt::format("#version 450\n{}{}", text("motion_constants.glsl"), text(file));
}

// The radical inverse of `index` in `base`.
float Halton(uint32_t index, uint32_t base) {
  float fraction = 1, result = 0;
  // Mirrors the digits of `index` behind the point. Index 6 in base 2 is 110, read from its last
  // digit: 0/2 + 1/4 + 1/8 = 0.375. Index 0 gives 0.
  while (index > 0) {
    fraction /= static_cast<float>(base);
    result += fraction * static_cast<float>(index % base);
    index /= base;
  }
  return result;
}

using Matrix4 = std::array<double, 16>;

// Gauss-Jordan with partial pivoting; false when a pivot is below kSingularPivot.
bool Invert(const std::array<float, 16>& matrix, Matrix4& inverse) {
  // Each row holds the matrix on the left and the identity on the right. The steps that turn the
  // left half into the identity turn the right half into the inverse.
  std::array<std::array<double, 8>, 4> rows{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rows[r][c] = matrix[4 * r + c];
    rows[r][4 + r] = 1;
  }
  for (int column = 0; column < 4; ++column) {
    int pivot = column;
    for (int r = column + 1; r < 4; ++r) {
      if (std::abs(rows[r][column]) > std::abs(rows[pivot][column])) pivot = r;
    }
    // Tested before the division, and before anything is written to `inverse`: on false the
    // caller's matrix has not been set and must not be read.
    if (std::abs(rows[pivot][column]) < kSingularPivot) return false;
    std::swap(rows[pivot], rows[column]);
    const double scale = 1 / rows[column][column];
    for (double& value : rows[column]) value *= scale;
    for (int r = 0; r < 4; ++r) {
      // The pivot row is skipped, as it would subtract itself and become zero.
      if (r == column) continue;
      const double factor = rows[r][column];
      for (int c = 0; c < 8; ++c) rows[r][c] -= factor * rows[column][c];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inverse[4 * r + c] = rows[r][4 + c];
  }
  return true;
}

// Row-major. For row vectors the product applies `a` first and then `b`. It is summed in double,
// to lose little where large terms cancel.
Matrix4 Multiply(const Matrix4& a, const std::array<float, 16>& b) {
  Matrix4 product{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) product[4 * r + c] += a[4 * r + k] * b[4 * k + c];
    }
  }
  return product;
}

Matrix4 Transposed(const Matrix4& m) {
  Matrix4 t;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) t[4 * c + r] = m[4 * r + c];
  }
  return t;
}

// As the shader's column-major mat4 reads them: the matrix that acts on column vectors.
std::array<float, 16> ColumnMajor(const Matrix4& column_vector_form) {
  // Only the storage order changes, not the matrix: the element at row r, column c moves from 4r +
  // c to 4c + r. An x translation at row 0, column 3 goes from index 3 to 12.
  std::array<float, 16> values;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) values[4 * c + r] = static_cast<float>(column_vector_form[4 * r + c]);
  }
  return values;
}

constexpr Matrix4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::string PresetText(uint8_t preset) {
  if (preset == 0) return "render preset 0: NVIDIA's default for the mode";
  // Presets count from 1 for A, so 6 is F.
  return fmt::format("render preset {}", static_cast<char>('A' + preset - 1));
}

bool SameSize(const gpu::Texture* texture, const gpu::Texture& like) {
  // False for a null texture, so that one not made yet is treated like one of the wrong size.
  return texture && texture->width() == like.width() && texture->height() == like.height();
}

}  // namespace

// Reads the planes and the field of view out of a combined view and projection matrix for row
// vectors. Returns false, with the outputs untouched, when the matrix is no perspective with two
// finite planes; callers rely on this to keep their defaults.
bool ProjectionNearFarFov(const std::array<float, 16>& matrix, float& near_plane, float& far_plane,
                          float& vertical_fov) {
  const auto m = [&](int i) { return double{matrix[i]}; };
  // The squared length of the xyz part of the w column, and below it that of the y column. A
  // rotation in the view part does not change these lengths, so the camera's direction drops out.
  const double c3 = m(3) * m(3) + m(7) * m(7) + m(11) * m(11);
  const double c1 = m(1) * m(1) + m(5) * m(5) + m(9) * m(9);
  if (c3 < 1e-12 || c1 < 1e-12) return false;
  // The z column is `a` times the w column plus a constant, and this projection onto the w column
  // finds `a`. At 0 or 1 one of the planes lies at infinity, and the divisions below would fail.
  const double a = (m(2) * m(3) + m(6) * m(7) + m(10) * m(11)) / c3;
  if (std::abs(a) < 1e-9 || std::abs(1 - a) < 1e-9) return false;
  // Depth is then a + h / w. It is 0 at w = -h / a and 1 at w = h / (1 - a). With planes at 1 and
  // 100, a is 100/99 and h is -100/99, which gives back 1 and 100.
  const double h = m(14) - m(15) * a;
  const double first = -h / a, second = h / (1 - a);
  // Sorted, because with reversed depth the far plane is the one at depth 0.
  const double near_distance = std::min(first, second), far_distance = std::max(first, second);
  if (!(near_distance > 0 && near_distance < far_distance && std::isfinite(far_distance))) {
    return false;
  }
  near_plane = static_cast<float>(near_distance);
  far_plane = static_cast<float>(far_distance);
  // The y column is longer than the w column by the cotangent of half the angle, so the root of c3
  // / c1 is its tangent.
  vertical_fov = static_cast<float>(2 * std::atan(std::sqrt(c3 / c1)));
  return true;
}

Upscaler::Upscaler(ProviderFactory providers) : providers_(std::move(providers)) {}

Upscaler::~Upscaler() = default;

std::string_view Upscaler::ModeName(int32_t kind, uint32_t quality) {
  // A quality beyond the table gets the upscaler's plain name. Any kind other than kFsr counts as
  // DLSS.
  if (quality < kQualityCount) return kind == kFsr ? kModeNames[quality].fsr : kModeNames[quality].dlss;
  return kind == kFsr ? "FSR 3.1" : "DLSS";
}

// Has to come before Initialize, which hands ngx_log_ to the provider factory. The preset is read
// when the super resolution object is made.
void Upscaler::SetDlssModel(std::string_view text, bool ngx_log) {
  ngx_log_ = ngx_log;
  std::string lower(text);
  // std::tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  render_preset_ = 0;
  model_name_ = "Transformer";
  if (lower.empty() || lower == "transformer") return;
  if (lower == "cnn") {
    render_preset_ = kCnnPreset;
    model_name_ = "CNN";
  } else if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') {
    // "a" gives 1 and "f" gives 6, the same preset as "cnn". The model name is cleared, so the log
    // then names the preset alone.
    render_preset_ = static_cast<uint8_t>(lower[0] - 'a' + 1);
    model_name_.clear();
  } else {
    QOR_LOG_WARN(
        "[kestrane] kestrane_dlss_model \"{}\" is not one: Transformer, NVIDIA's default", text);
  }
}

// On false the upscaler stays uninitialized and Apply does nothing.
bool Upscaler::Initialize(gpu::Device& device, uint32_t display_width, uint32_t display_height,
                          uint32_t quality, int32_t kind) {
  device_ = &device;
  quality_ = quality;
  kind_ = kind;
  // The native size stands until InitializeFsr or InitializeDlss finds a smaller one for the
  // chosen quality.
  render_width_ = display_width_ = display_width;
  render_height_ = display_height_ = display_height;
  if (!(kind == kFsr ? InitializeFsr() : InitializeDlss())) return false;
  if (!CreatePasses()) return false;
  initialized_ = true;
  // Comes last because it divides by phase_count_, which the initialization above has set. The
  // first frame thus has its jitter already.
  AdvanceJitter();
  return true;
}

bool Upscaler::InitializeFsr() {
  fsr_ = std::make_unique<Fsr>();
  if (!fsr_->Load(*device_)) return false;
  std::string sizes;
  // Goes through each quality for the log line, but takes over the size of the chosen one only.
  for (uint32_t quality = 0; quality < kFsrQualityCount; ++quality) {
    const FsrSize size = FsrRenderSize(display_width_, display_height_, quality);
    sizes += fmt::format("{}{} {}x{}", quality ? ", " : "", FsrQualityName(quality), size.width,
                         size.height);
    if (quality != quality_) continue;
    // Capped at the display size, so that the input is never larger than the output.
    render_width_ = std::min(display_width_, size.width);
    render_height_ = std::min(display_height_, size.height);
  }
  QOR_LOG_INFO("[kestrane] FSR 3.1 available; for a {}x{} output: {}", display_width_,
               display_height_, sizes);
  phase_count_ = FsrJitterPhaseCount(render_width_, display_width_);
  return true;
}

bool Upscaler::InitializeDlss() {
  provider_ = providers_ ? providers_(*device_, ngx_log_) : nullptr;
  if (!provider_) {
    QOR_LOG_WARN("[kestrane] DLSS: the super resolution factory could not be created");
    return false;
  }
  if (ngx_log_) {
    QOR_LOG_INFO("[kestrane] DLSS: NGX's log at its verbose level, in this log after \"NGX: \"");
  }
  const std::vector<dlss::Variant> variants = provider_->EnumerateVariants();
  // Searches from the back, so that the last match wins if there are several. The name is tested
  // too, since other temporal upscalers may be listed.
  const auto chosen = std::ranges::find_if(variants.rbegin(), variants.rend(), [](const auto& v) {
    return v.type == dlss::VariantType::kTemporal && v.name.find("DLSS") != std::string::npos;
  });
  if (chosen == variants.rend()) {
    QOR_LOG_INFO("[kestrane] DLSS: not available on this GPU or driver ({} other upscalers)",
                 variants.size());
    return false;
  }
  variant_ = chosen->id;
  std::string sizes;
  for (uint32_t quality = 1; quality < kQualityCount; ++quality) {
    const auto optimization = static_cast<dlss::OptimizationType>(quality);
    const dlss::Size size =
        provider_->SourceSize(variant_, {display_width_, display_height_}, optimization);
    sizes += fmt::format("{}{} {}x{}", quality > 1 ? ", " : "", kDlssQualityNames[quality],
                         size.width, size.height);
    // A size of 0 leaves the render size native, and the test after the loop then falls back to
    // DLAA.
    if (quality != quality_ || size.width == 0 || size.height == 0) continue;
    render_width_ = std::min(display_width_, size.width);
    render_height_ = std::min(display_height_, size.height);
    optimization_ = optimization;
  }
  const bool dlaa = (chosen->capabilities & dlss::kNativeResolution) != 0;
  QOR_LOG_INFO("[kestrane] DLSS available ({}{}); for a {}x{} output: {}", chosen->name,
               dlaa ? ", native resolution (DLAA)" : "", display_width_, display_height_, sizes);
  if (quality_ == 0 && !dlaa) return false;
  // An upscaling mode that ended at the native size has nothing to scale. Name() is logged before
  // quality_ changes, so that the line names the mode that was asked for.
  if (quality_ > 0 && render_width_ == display_width_ && render_height_ == display_height_) {
    QOR_LOG_WARN("[kestrane] DLSS: no input resolution for {}; DLAA instead", Name());
    quality_ = 0;
    optimization_ = 0;
    if (!dlaa) return false;
  }
  // The ratio of the areas, so that each output pixel gets about eight samples. From 1280x720 to
  // 3840x2160 it is 9 and gives 72 phases; at 4 the result would be 32, and the minimum of 64
  // applies.
  const double ratio = static_cast<double>(display_width_) * display_height_ /
                       (static_cast<double>(render_width_) * render_height_);
  phase_count_ = std::max(kLeastDlssPhases,
                          static_cast<uint32_t>(std::ceil(kDlssPhasesPerRatio * ratio)));
  return true;
}

// frame_generation_depth_ must have its value by now: Apply draws the depth copy whenever it is
// set, and does not check that the pass exists.
bool Upscaler::CreatePasses() {
  motion_constants_ =
      device_->CreateConstantBuffer("Kestrane motion vector constants", sizeof(MotionConstants));
  const gpu::Ref<gpu::Shader> vertex = CreateGlslShader(
      *device_, gpu::ShaderStage::kVertex, ShaderText("fullscreen.vert"), "Kestrane motion vectors VS");
  const auto make = [&](std::string_view name, std::string_view file, Format format) {
    gpu::GraphicsPipelineDesc desc = {
        .name = std::string(name),
        .vertex_shader = vertex,
        .pixel_shader = CreateGlslShader(*device_, gpu::ShaderStage::kPixel, ShaderText(file),
                                         std::string(name) + " PS")};
    desc.targets.colors[0] = format;
    // The name has to be the one that DrawPass binds. Point sampling keeps depths on both sides of
    // an edge from being mixed.
    desc.options.fixed_samplers.push_back({"depthTex", gpu::kPointClamp});
    Pass pass;
    // If a shader or the buffer is missing, the pass comes back without a pipeline, and the
    // callers of `make` test for that alone.
    if (motion_constants_ && desc.vertex_shader && desc.pixel_shader) {
      pass.pipeline = device_->CreateGraphicsPipeline(desc);
    }
    if (pass.pipeline) {
      pass.bindings = pass.pipeline->layout().CreateSet();
      pass.bindings->Set("MotionConstants", motion_constants_.get());
    }
    return pass;
  };
  motion_ = make("Kestrane motion vectors", "motion_vectors.frag", kMotionFormat);
  if (!motion_.pipeline) {
    QOR_LOG_ERROR("[kestrane] {}: the motion vector pass could not be set up", Name());
    return false;
  }
  if (kind_ == kFsr || frame_generation_depth_) {
    depth_copy_ = make("Kestrane FSR depth copy", "depth_copy.frag", kDepthCopyFormat);
    if (!depth_copy_.pipeline) {
      QOR_LOG_ERROR("[kestrane] {}: the depth copy pass could not be set up", Name());
      return false;
    }
  }
  return true;
}

float Upscaler::AdvanceJitter() {
  ++jitter_counter_;
  // The index runs from 1 to phase_count_ and starts over. It leaves out 0, for which both
  // sequences give 0 and the offset would be a whole half pixel. Index 1 gives 0 in x and about
  // -0.17 in y.
  const uint32_t index = jitter_counter_ % phase_count_ + 1;
  jitter_x_ = Halton(index, 2) - 0.5f;
  jitter_y_ = Halton(index, 3) - 0.5f;
  return jitter_y_;
}

gpu::Ref<gpu::Texture> Upscaler::MakeTexture(std::string_view name, uint32_t width,
                                             uint32_t height, Format format, Usage usage) {
  return device_->CreateTexture(
      {.name = std::string(name), .format = format, .width = width, .height = height, .usage = usage});
}

void Upscaler::LogResources(const gpu::Texture& color, const gpu::Texture& depth,
                            const gpu::Texture& output, std::string_view more) const {
  QOR_LOG_INFO("[kestrane] {}: {}x{} to {}x{}, color {}, depth {}{}", Name(), color.width(),
               color.height(), output.width(), output.height(),
               gpu::Describe(color.format()).name, gpu::Describe(depth.format()).name, more);
}

bool Upscaler::EnsureResources(gpu::Texture& color, gpu::Texture& depth, gpu::Texture& output) {
  return kind_ == kFsr ? EnsureFsrResources(color, depth, output)
                       : EnsureDlssResources(color, depth, output);
}

bool Upscaler::EnsureFsrResources(gpu::Texture& color, gpu::Texture& depth,
                                  gpu::Texture& output) {
  // The depth copy needs no size test, being made together with the motion texture. The color
  // format is not compared because no texture here depends on it.
  if (SameSize(motion_texture_.get(), color) && SameSize(output_texture_.get(), output) &&
      output_texture_->format() == output.format() && depth_copy_texture_) {
    return true;
  }
  // New textures have no past: -1 makes Apply start without history.
  previous_counter_ = -1;
  const Usage target = Usage::kColorTarget | Usage::kSampled;
  motion_texture_ =
      MakeTexture("Kestrane motion vectors", color.width(), color.height(), kMotionFormat, target);
  depth_copy_texture_ =
      MakeTexture("Kestrane FSR depth", color.width(), color.height(), kDepthCopyFormat, target);
  output_texture_ = MakeTexture("Kestrane FSR output", output.width(), output.height(),
                                output.format(), Usage::kStorage | Usage::kSampled);
  if (!motion_texture_ || !depth_copy_texture_ || !output_texture_) return false;
  LogResources(color, depth, output, "");
  return true;
}

bool Upscaler::EnsureDlssResources(gpu::Texture& color, gpu::Texture& depth,
                                   gpu::Texture& output) {
  // Refers to the member, which keeps the values of the last creation. It is filled in before the
  // creation is known to succeed, so super_resolution_ is tested first.
  const dlss::SuperResolutionDesc& made = super_resolution_desc_;
  if (super_resolution_ && made.input == dlss::Size{color.width(), color.height()} &&
      made.output == dlss::Size{output.width(), output.height()} &&
      made.color_format == color.format() && made.output_format == output.format() &&
      made.depth_format == depth.format()) {
    return true;
  }
  previous_counter_ = -1;
  super_resolution_.reset();
  // A parked evaluation belongs to the old object and textures, and cannot be run with the new
  // ones.
  late_.reset();
  // The new output texture holds no image yet, so late mode must evaluate the next frame at once
  // instead of showing it.
  evaluated_image_ = false;
  super_resolution_desc_ = {.name = "Kestrane DLSS",
                            .variant = variant_,
                            .input = {color.width(), color.height()},
                            .output = {output.width(), output.height()},
                            .output_format = output.format(),
                            .color_format = color.format(),
                            .depth_format = depth.format(),
                            .motion_format = kMotionFormat,
                            .flags = dlss::kAutomaticExposure,
                            .optimization = optimization_,
                            .render_preset = render_preset_};
  super_resolution_ = provider_->CreateSuperResolution(super_resolution_desc_);
  const Usage target = Usage::kColorTarget | Usage::kSampled;
  motion_texture_ =
      MakeTexture("Kestrane motion vectors", color.width(), color.height(), kMotionFormat, target);
  output_texture_ = MakeTexture("Kestrane DLSS output", output.width(), output.height(),
                                output.format(), Usage::kStorage | Usage::kSampled);
  if (frame_generation_depth_) {
    depth_copy_texture_ =
        MakeTexture("Kestrane depth copy", color.width(), color.height(), kDepthCopyFormat, target);
  }
  if (!super_resolution_ || !motion_texture_ || !output_texture_ ||
      (frame_generation_depth_ && !depth_copy_texture_)) {
    // Dropping the object makes the check at the top fail, so that an incomplete set is not taken
    // for a usable one.
    super_resolution_.reset();
    return false;
  }
  const std::string preset = PresetText(render_preset_);
  LogResources(color, depth, output,
               model_name_.empty() ? "; " + preset
                                   : fmt::format("; model {} ({})", model_name_, preset));
  return true;
}

void Upscaler::DrawPass(gpu::Context& context, const Pass& pass, gpu::Texture& target,
                        gpu::TextureView* depth_view) {
  context.SetColorTarget(target.TargetView());
  context.SetPipeline(pass.pipeline.get());
  // Bound for each draw, as the caller may pass another view every frame.
  pass.bindings->Set("depthTex", depth_view);
  context.SetBindings(pass.bindings.get());
  // Three vertices without a vertex buffer: a single triangle that covers the target.
  context.Draw(3);
}

// Final for this object: Apply tests failed_ first. The return value is false so that callers can
// return the call itself.
bool Upscaler::Fail(std::string_view what) {
  QOR_LOG_ERROR("[kestrane] {}: {}; the scene is not antialiased", Name(), what);
  failed_ = true;
  return false;
}

bool Upscaler::Apply(gpu::Context& context, gpu::Texture* color, gpu::Texture* depth,
                     gpu::TextureView* depth_view, gpu::Texture* output,
                     const std::array<float, 16>& view_projection, float near_depth,
                     float far_depth, const MotionDraws& motion_draws, const Reprojection* vote) {
  if (!initialized_ || failed_ || !output || !depth_view || !depth || !color) return false;
  // Must precede the late evaluation, because a change of size or format discards it. That one in
  // turn must precede the motion pass, which overwrites the motion texture it still needs.
  if (!EnsureResources(*color, *depth, *output)) return Fail("could not be set up");
  // A failed late evaluation leaves the output stale: it must not be copied out as this frame's.
  if (EvaluateLate(context) && failed_) return false;

  // The history holds only when the frame before was applied and the jitter moved on once.
  const bool reset_requested = std::exchange(reset_requested_, false);
  // After a frame applied at counter 10, only counter 11 continues the history: 12 means that a
  // frame was left out, and 10 that the jitter did not move. A request to reset is used up here,
  // but outlives the early returns above.
  const bool history = previous_counter_ != -1 &&
                       previous_counter_ == int64_t{jitter_counter_} - 1 && !reset_requested;
  Matrix4 reprojection = kIdentity;
  bool reset = !history;
  // Stays at -1 unless there are two reprojections to compare.
  reprojection_shift_ = -1;
  Matrix4 inverse;
  const bool invertible = Invert(view_projection, inverse);
  // The game's matrices act on row vectors: inverse(this) x previous carries this frame's clip
  // space to the last one's, and its transpose does the same for column vectors.
  const auto from_hook = [&] { return Transposed(Multiply(inverse, previous_view_projection_)); };
  // The vote is preferred over the game's matrices and works even if this frame's cannot be
  // inverted. The matrices then serve only to measure how far the two disagree on screen.
  if (history && vote) {
    reprojection = *vote;
    if (invertible) {
      reprojection_shift_ = MaxReprojectionShift(from_hook(), *vote, display_width_, display_height_);
    }
  } else if (history && invertible) {
    reprojection = from_hook();
  } else {
    // Reached without history, or when neither source gives a reprojection. The identity stays,
    // and the upscaler is told to drop what it has gathered.
    reset = true;
  }

  // Keeps the range given to the shader from being empty: 1 and 1 become 1 and 2.
  if (far_depth == near_depth) far_depth = near_depth + 1.0f;
  const auto width = static_cast<float>(color->width());
  const auto height = static_cast<float>(color->height());
  context.Write(*motion_constants_,
                MotionConstants{.reprojection = ColumnMajor(reprojection),
                                .size = {width, height, 1 / width, 1 / height},
                                .jitter = {jitter_x_, jitter_y_, 0, 0},
                                .depth_range = {near_depth, far_depth, 0, 0}});
  DrawPass(context, motion_, *motion_texture_, depth_view);
  // Drawn over the full-screen result, so it has to follow it. After a reset the motion would
  // refer to a frame that is not used.
  if (!reset && motion_draws) motion_draws(*motion_texture_->TargetView());
  context.SetTargets({});

  // Cleared ahead of the upscale, so that a failure there does not leave the last frame's textures
  // on offer.
  frame_generation_ = {};
  const bool reversed_depth = near_depth > far_depth;
  if (kind_ == kFsr || frame_generation_depth_) {
    DrawPass(context, depth_copy_, *depth_copy_texture_, depth_view);
    context.SetTargets({});
  }
  const bool upscaled = kind_ == kFsr
                            ? UpscaleWithFsr(context, *color, view_projection, reset)
                            : UpscaleWithDlss(context, *color, depth_view, reset, reversed_depth);
  if (!upscaled) return Fail("the upscale failed");
  // In late mode this is the image of the frame before, as the current one has only been parked.
  context.CopyTexture(*output_texture_, *output);

  if (frame_generation_depth_ && depth_copy_texture_) {
    frame_generation_ = {.depth = depth_copy_texture_.get(),
                         .motion = motion_texture_.get(),
                         .jitter = {jitter_x_, jitter_y_},
                         .reset = reset};
    static_cast<void>(ProjectionNearFarFov(view_projection, frame_generation_.near_plane,
                                           frame_generation_.far_plane,
                                           frame_generation_.vertical_fov));
  }
  // Updated only after success, and after the upscale, which still compares the old counter. A
  // frame that failed or was skipped therefore breaks the history by itself.
  previous_view_projection_ = view_projection;
  previous_counter_ = jitter_counter_;
  ++statistics_.applied;
  if (reset) ++statistics_.history_resets;
  if (reset_requested) ++statistics_.reset_requests;
  return true;
}

bool Upscaler::UpscaleWithFsr(gpu::Context& context, gpu::Texture& color,
                              const std::array<float, 16>& view_projection, bool reset) {
  Fsr::Inputs inputs = {.color = &color,
                        .depth = depth_copy_texture_.get(),
                        .motion = motion_texture_.get(),
                        .output = output_texture_.get(),
                        .jitter_x = jitter_x_,
                        .jitter_y = jitter_y_,
                        .reset = reset,
                        .near_plane = 0.1f,
                        .far_plane = 1000.0f,
                        .vertical_fov = 1.0f};
  // The result can be ignored: on failure the three values set above remain.
  static_cast<void>(
      ProjectionNearFarFov(view_projection, inputs.near_plane, inputs.far_plane, inputs.vertical_fov));
  return fsr_->Dispatch(context, inputs);
}

bool Upscaler::UpscaleWithDlss(gpu::Context& context, gpu::Texture& color,
                               gpu::TextureView* depth_view, bool reset, bool reversed_depth) {
  // previous_counter_ still belongs to the last applied frame here, since Apply moves it on only
  // afterwards.
  const bool follows = previous_counter_ == int64_t{jitter_counter_} - 1;
  // Late mode needs an earlier image to show in the meantime. It is not used with frame
  // generation, which gets this frame's depth and motion.
  if (late_mode_ && evaluated_image_ && !frame_generation_depth_) {
    if (follows) {
      // Holds references to color and depth, so that both outlive this call. Motion is not kept,
      // only shared through motion_texture_, so the evaluation must run before the next motion
      // pass.
      late_ = LateEvaluation{.color = gpu::Ref(&color),
                             .depth = gpu::Ref(depth_view),
                             .jitter = {jitter_x_, jitter_y_},
                             .reset = reset,
                             .reversed_depth = reversed_depth};
      ++statistics_.late;
      return true;
    }
    // After a gap the image at hand is older than one frame, so this frame is evaluated at once.
    ++statistics_.late_gaps;
  }
  return Evaluate(context, color, depth_view, {jitter_x_, jitter_y_}, reset, reversed_depth);
}

bool Upscaler::Evaluate(gpu::Context& context, gpu::Texture& color, gpu::TextureView* depth_view,
                        std::array<float, 2> jitter, bool reset, bool reversed_depth) {
  const dlss::Evaluation evaluation = {.color = color.SampledView(),
                                       .depth = depth_view,
                                       .motion = motion_texture_->SampledView(),
                                       .output = output_texture_->StorageView(),
                                       .jitter_x = jitter[0],
                                       .jitter_y = jitter[1],
                                       .camera_near = reversed_depth ? 1.0f : 0.0f,
                                       .camera_far = 0.0f,
                                       .reset = reset};
  // A failed evaluation leaves the output as it was: it must not be shown as this frame's.
  if (!super_resolution_->Execute(context, evaluation)) return false;
  evaluated_image_ = true;
  return true;
}

// Runs the parked evaluation, if there is one. True means that one was taken up, not that it
// succeeded: a caller learns of a failure from failed_, as Apply does.
bool Upscaler::EvaluateLate(gpu::Context& context) {
  if (!late_) return false;
  // Taken out before it runs, so that it cannot run twice, even if it fails.
  const LateEvaluation late = *std::exchange(late_, std::nullopt);
  if (super_resolution_ && motion_texture_ && output_texture_ && late.color && late.depth &&
      !Evaluate(context, *late.color, late.depth.get(), late.jitter, late.reset,
                late.reversed_depth)) {
    Fail("the upscale failed");
  }
  return true;
}

}  // namespace kestrane
