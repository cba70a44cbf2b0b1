// Output to host render targets. The shader adds what the host's fixed functions lack: the alpha
// test, the console's alpha to coverage, exponent bias, gamma and depth precision.

#include <fmt/format.h>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alpha.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/pixel_output.h"

namespace qor::graphics::spirv {
namespace {

// All 32 bits set, whatever the number of samples.
constexpr int32_t kAllSamples = -1;

// The output variables double as the guest's export targets: the guest program writes raw values
// to them, and the epilogue reads those back, converts them and stores them again. The conversions
// must therefore run once, after all guest exports.
class RenderTargetOutput : public PixelOutput {
 public:
  RenderTargetOutput(Context& context, const PixelBuiltIns& inputs)
      : context_(context),
        builder_(context.builder),
        exports_(context.exports),
        inputs_(inputs),
        targets_(context.analysis.color_targets_written) {
    for (const uint32_t target : SetBits(targets_)) {
      const Pointer color =
          context.DeclareStageVariable(spv::StorageClassOutput, context.TypeId(Scalar::kFloat, 4),
                                       fmt::format("xe_out_fragment_data_{}", target));
      // The location is the target's number, so gaps stay: a mask of 0b1001 uses locations 0 and
      // 3.
      context.Decorate(color, spv::DecorationLocation, static_cast<int>(target));
      context.Decorate(color, spv::DecorationInvariant);
      exports_.color_targets[target] = color;
    }
    if (context.analysis.writes_depth || RoundsDepth(context)) {
      exports_.depth =
          context.DeclareBuiltIn(spv::StorageClassOutput, context.TypeId(Scalar::kFloat),
                                 "gl_FragDepth", spv::BuiltInFragDepth);
    }
    // Without sample rate shading the mask stays null, and the epilogue does the alpha test but no
    // alpha to coverage.
    if (TestsAlpha(context) && context.features.sample_rate_shading) {
      builder_.addCapability(spv::CapabilitySampleRateShading);
      output_sample_mask_ = context.DeclareBuiltIn(
          spv::StorageClassOutput, builder_.ArrayType(context.TypeId(Scalar::kInt), 1),
          "gl_SampleMask", spv::BuiltInSampleMask);
    }
  }

  void EmitPrologue() override {
    // The guest may skip an export or write only some components, and the epilogue loads the whole
    // value.
    for (const uint32_t target : SetBits(targets_)) exports_.color_targets[target].Store(0.0f);
    if (exports_.depth) exports_.depth.Store(0.0f);
  }

  void EmitEpilogue() override {
    // The kills and the coverage come before OutputColor, which overwrites the guest's colour with
    // the biased and encoded one.
    if (exports_.var_kill_pixel) KillIf(exports_.var_kill_pixel.Load());
    if (TestsAlpha(context_)) KillIf(Not(PassesAlphaTest(context_)));
    if (output_sample_mask_) OutputSampleMask();
    for (const uint32_t target : SetBits(targets_)) OutputColor(target);
    if (RoundsDepth(context_)) OutputRoundedDepth();
  }

  void DeclareExecutionModes(spv::Function& main) override {
    // SPIR-V demands this mode of a fragment shader that writes its depth.
    if (exports_.depth) builder_.addExecutionMode(&main, spv::ExecutionModeDepthReplacing);
    // Truncation only lowers the depth, so the host may keep its coarse depth culling.
    if (RoundsRasterizedDepth(context_) && DepthRounding() == Rounding::kTruncate) {
      // A depth that the guest writes may lie anywhere, and rounding to nearest can raise it, so
      // neither case may make this promise.
      builder_.addExecutionMode(&main, spv::ExecutionModeDepthLess);
    }
    if (UsesEarlyTests(context_)) {
      builder_.addExecutionMode(&main, spv::ExecutionModeEarlyFragmentTests);
    }
  }

 private:
  void KillIf(const Value& condition) const {
    If(condition, [&] { builder_.createNoResultOp(spv::OpKill); }, {});
  }

  void OutputSampleMask() const {
    const Pointer mask = output_sample_mask_.At({0});
    // Once declared, the mask has to be written on every path, and the branch below may not be
    // taken.
    mask.Store(kAllSamples);
    const Value dither = context_.LoadSystem(SystemConstant::kAlphaToMask);
    If(NotEqual(dither, 0), [&] {
      const Value covered =
          AlphaToCoverage(context_, dither, inputs_.frag_coord, SampleOrder::kHost);
      // With no sample covered there is nothing left to output.
      KillIf(Equal(covered, 0));
      mask.Store(Bitcast(Scalar::kInt, covered));
    });
  }

  void OutputColor(uint32_t target) const {
    // The bias is applied in linear space, before the gamma curve. Alpha gets the bias but stays
    // linear.
    const Value color = LoadBiasedColor(context_, target);
    // The targets' flags are consecutive bits: target 2 has the one at kColorTargetGammaShift + 2.
    const Value is_gamma = context_.HasFlag(1u << (SystemFlag::kColorTargetGammaShift + target));
    const auto encode = [&] {
      return Compose({LinearToPwlGamma(color.First(3), false), color[3]});
    };
    exports_.color_targets[target].Store(IfOr(is_gamma, encode, color));
  }

  // Meaningful only in the two 20e4 modes, as any mode but the rounded one gives truncation.
  // Callers check RoundsDepth or RoundsRasterizedDepth first.
  Rounding DepthRounding() const {
    return context_.pixel.depth_stencil_mode == DepthStencilMode::kDepth20e4Rounded
               ? Rounding::kNearestEven
               : Rounding::kTruncate;
  }

  // The host buffer holds half of the console's depth.
  void OutputRoundedDepth() const {
    Value depth;
    if (context_.analysis.writes_depth) {
      depth = exports_.depth.Load();
    } else {
      // The rasterizer's depth is already halved, so it is doubled for packing: 0.25 is packed as
      // 0.5 and unpacked as 0.25 again. Depth from the guest is in the console's range and is not
      // doubled.
      depth = Saturate(inputs_.frag_coord.At({2}).Load() * 2.0f);
      // Reading the sample's number, even to drop it, makes the shader run for each sample.
      inputs_.sample_id.Load();
    }
    // Going through the packed form leaves a depth that the 20e4 format can hold exactly.
    const Value packed = PackDepth20e4(depth, DepthRounding(), DepthRange::kFull);
    exports_.depth.Store(UnpackDepth20e4(packed, 0, DepthRange::kHalved));
  }

  Context& context_;
  SpirvBuilder& builder_;
  ExportTargets& exports_;
  const PixelBuiltIns inputs_;
  const uint32_t targets_;
  Pointer output_sample_mask_;
};

}  // namespace

std::unique_ptr<PixelOutput> MakeRenderTargetOutput(Context& context, const PixelBuiltIns& inputs) {
  return std::make_unique<RenderTargetOutput>(context, inputs);
}

}  // namespace qor::graphics::spirv
