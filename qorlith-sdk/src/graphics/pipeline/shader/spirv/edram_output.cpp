// Output through the fragment shader interlock: the shader does all of the console's output stage
// itself. Every invocation enters and leaves the interlock exactly once, as Vulkan demands, and
// whatever is discarded only loses its coverage.

#include <fmt/format.h>

#include <optional>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alpha.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/edram.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/pixel_output.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/resources.h"

namespace qor::graphics::spirv {
namespace {

// The host's sample for each of the console's.
constexpr uint32_t kTwoHostSamples[] = {1, 0};
constexpr uint32_t kTwoOfFourHostSamples[] = {0, 3};
// The host numbers its upper samples first and the console its left ones, so samples 1 and 2 trade
// places.
constexpr uint32_t kFourHostSamples[] = {0, 2, 1, 3};

// With kFourHostSamples, a host mask of 0b0100 becomes 0b0010, as console sample 1 takes host bit
// 2. Only the lowest bit of each shifted mask is inserted.
Value ToConsoleOrder(const Value& host_mask, std::span<const uint32_t> host_samples) {
  Value mask = Constant(host_mask.builder(), 0u);
  for (uint32_t sample = 0; sample < host_samples.size(); ++sample) {
    mask = InsertBits(mask, host_mask >> host_samples[sample], sample, 1);
  }
  return mask;
}

// The pixels of a quad supply each other's derivatives, so they run or stop together.
Value AnyInQuad(const Value& condition) {
  condition.builder().addCapability(spv::CapabilityDerivativeControl);
  Value count = Select(condition, 1.0f, 0.0f);
  for (const spv::Op derivative : {spv::OpDPdxFine, spv::OpDPdyFine}) {
    // If only the upper left pixel starts at 1, the x step leaves 2 and 1 in the upper row, and
    // the y step carries them to the lower one. Without Abs, that pixel's own 1 and a difference
    // of -1 would cancel. Coarse derivatives would not do, as they may look at a single row or
    // column.
    count = count + Abs(Emit(derivative, {Scalar::kFloat}, {count}));
  }
  return NotEqual(count, 0.0f);
}

// An early test lets a failed quad skip the guest program. That is ruled out where the program
// exports memory, and impossible where the program itself supplies the depth to be tested.
DepthStencilTiming ChooseTiming(const Context& context) {
  const UcodeAnalysis& analysis = context.analysis;
  if (context.depth_only || analysis.writes_depth || analysis.ExportsMemory()) {
    return DepthStencilTiming::kLate;
  }
  return analysis.kills_pixels ? DepthStencilTiming::kEarlyDeferred : DepthStencilTiming::kEarly;
}

// Works in one of two orders. With a late test, EmitEpilogue does everything after the guest
// program; with an early one, EmitPrologue enters the interlock and tests, and the program runs
// inside it. EmitPrologue must come first either way, because it declares the variables that the
// program writes. coverage_ carries the remaining samples from step to step.
class EdramOutput : public PixelOutput {
 public:
  EdramOutput(Context& context, const PixelBuiltIns& inputs)
      : context_(context),
        builder_(context.builder),
        inputs_(inputs),
        targets_(context.analysis.color_targets_written),
        timing_(ChooseTiming(context)),
        buffer_edram_(DeclareEdram(context)) {
    builder_.addExtension("SPV_EXT_fragment_shader_interlock");
    builder_.addCapability(spv::CapabilitySampleRateShading);
    // Vulkan defines the sample mask as an array of 32-bit integers; one element is enough for 32
    // samples.
    input_sample_mask_ = context.DeclareBuiltIn(spv::StorageClassInput,
                                                builder_.ArrayType(context.TypeId(Scalar::kInt), 1),
                                                "gl_SampleMaskIn", spv::BuiltInSampleMask);
    context.Decorate(input_sample_mask_, spv::DecorationFlat);
  }

  void EmitPrologue() override {
    DeclareExportTargets();
    if (timing_ == DepthStencilTiming::kLate) return;
    InitializeInterlockCoverage();
    TestDepthStencil();
    // Stays open until EmitEpilogue closes it. Deferred bits count here as well as covered ones,
    // so a pixel that failed the test but still has a stencil to store goes on.
    survivors_.emplace(builder_, AnyInQuad(NotEqual(coverage_, 0)).id(), kDontFlatten);
  }

  void EmitEpilogue() override {
    if (timing_ == DepthStencilTiming::kLate) InitializeInterlockCoverage();
    // Kill and alpha come before a late test, so that what they discard changes neither depth nor
    // stencil.
    if (context_.analysis.kills_pixels) ApplyKill();
    if (TestsAlpha(context_)) {
      // Bit 0 belongs to target 0. If the path taken did not write it, the alpha steps are skipped
      // and coverage stays as it is.
      const Value is_written = AnyBitSet(context_.exports.var_fsi_color_written.Load(), 1);
      coverage_ = IfOr(
          is_written, [&] { return CoverageAfterAlpha(); }, coverage_, kLikely);
    }
    if (timing_ == DepthStencilTiming::kLate) {
      TestDepthStencil();
    } else {
      WriteDeferredDepthStencil();
    }
    // The mask ignores the deferred bits: a coverage of 0x10 means a depth and stencil word alone,
    // with no colour to write.
    if (targets_) If(AnyBitSet(coverage_, kCoveredSamples), [&] { WriteColors(); });
    // The branch has to end first, so that quads which skipped the program leave the interlock
    // too.
    if (survivors_) survivors_->EndIf();
    builder_.createNoResultOp(spv::OpEndInvocationInterlockEXT);
  }

  void DeclareExecutionModes(spv::Function& main) override {
    // The sample interlock orders only invocations that share a covered sample, the pixel
    // interlock all that share a pixel. Both modes follow primitive order, on which the result of
    // blending depends.
    if (context_.features.fragment_shader_sample_interlock) {
      builder_.addCapability(spv::CapabilityFragmentShaderSampleInterlockEXT);
      builder_.addExecutionMode(&main, spv::ExecutionModeSampleInterlockOrderedEXT);
    } else {
      builder_.addCapability(spv::CapabilityFragmentShaderPixelInterlockEXT);
      builder_.addExecutionMode(&main, spv::ExecutionModePixelInterlockOrderedEXT);
    }
  }

 private:
  void DeclareExportTargets() {
    ExportTargets& exports = context_.exports;
    if (context_.analysis.writes_depth) {
      exports.depth = context_.DeclareLocal("xe_var_fragment_depth", 0.0f);
    }
    for (const uint32_t target : SetBits(targets_)) {
      exports.color_targets[target] =
          context_.DeclareLocal(fmt::format("xe_var_fragment_data_{}", target), 0.0f, 4);
    }
    // Starts at zero, so a target counts as written only once the guest program has set its bit.
    if (targets_)
      exports.var_fsi_color_written = context_.DeclareLocal("xe_var_fsi_color_written", 0u);
  }

  void InitializeInterlockCoverage() {
    const Value host_mask = Bitcast(Scalar::kUint, input_sample_mask_.At({0}).Load());
    const std::span two_samples =
        context_.options.edram_msaa_2x_native ? kTwoHostSamples : kTwoOfFourHostSamples;
    Switch samples(context_.ExtractMsaaSamples());
    samples.Case({xenos::MsaaSamples::k2X}, [&] { return ToConsoleOrder(host_mask, two_samples); });
    samples.Case({xenos::MsaaSamples::k4X},
                 [&] { return ToConsoleOrder(host_mask, kFourHostSamples); });
    // A single sample needs no reordering, so the host's mask is used unchanged.
    coverage_ = samples.End({host_mask})[0];
  }

  void TestDepthStencil() {
    // The address arithmetic needs no ordering and stays outside the interlock, but every access
    // to the image must follow the instruction below. With an early test, this also places the
    // addresses ahead of the survivors_ branch, in which EmitEpilogue uses them.
    pixel_.emplace(context_, buffer_edram_, inputs_.frag_coord);
    builder_.createNoResultOp(spv::OpBeginInvocationInterlockEXT);
    const DepthStencilResult result =
        EmitInterlockDepthStencil(context_, inputs_, *pixel_, coverage_, timing_);
    coverage_ = result.coverage;
    deferred_words_ = result.deferred_words;
  }

  void ApplyKill() {
    constexpr SpirvType kBool = {Scalar::kBool};
    const auto is_helper = [&] {
      const spv::Id id =
          builder_.Append(spv::OpIsHelperInvocationEXT, builder_.TypeId(kBool)).getResultId();
      return Value(builder_, id, kBool);
    };
    const Pointer& kill_pixel = context_.exports.var_kill_pixel;
    // Zero clears the deferred bits along with the covered ones. Without a kill variable, a killed
    // pixel is recognised as one that has become a helper invocation. The instruction sees a
    // change made while the shader runs, which the built-in input need not reflect.
    coverage_ = Select(kill_pixel ? kill_pixel.Load() : is_helper(), 0, coverage_);
  }

  // A sample that alpha discards loses its deferred depth and stencil too.
  Value CoverageAfterAlpha() const {
    const Value tested = Select(PassesAlphaTest(context_), coverage_, 0);
    const Value dither = context_.LoadSystem(SystemConstant::kAlphaToMask);
    const auto apply_alpha_to_coverage = [&] {
      const Value covered =
          AlphaToCoverage(context_, dither, inputs_.frag_coord, SampleOrder::kConsole);
      // Repeats the mask for the deferred bits: 0b0101 becomes 0b01010101, so both bits of a
      // sample stay or go together.
      return tested & (covered | (covered << kMaxSampleCount));
    };
    return IfOr(NotEqual(dither, 0), apply_alpha_to_coverage, tested);
  }

  // The words are still current, because the interlock has been held since the test that read the
  // old ones. Where the test stored its results at once, no deferred bit is set and nothing
  // happens here.
  void WriteDeferredDepthStencil() const {
    for (uint32_t sample = 0; sample < kMaxSampleCount; ++sample) {
      If(AnyBitSet(coverage_, DeferredBit(sample)),
         [&] { pixel_->DepthStencilWord(sample).Store(deferred_words_[sample]); });
    }
  }

  void WriteColors() const {
    // This loop covers the targets that the program may write; each call adds a test at run time
    // of whether it did.
    for (const uint32_t target : SetBits(targets_)) {
      EmitEdramColorWrite(context_, *pixel_, coverage_, target);
    }
  }

  Context& context_;
  SpirvBuilder& builder_;
  const PixelBuiltIns inputs_;
  const uint32_t targets_;
  const DepthStencilTiming timing_;
  const Pointer buffer_edram_;
  Pointer input_sample_mask_;

  // Empty until TestDepthStencil, which must therefore run before any deferred or colour write.
  std::optional<EdramPixel> pixel_;
  Value coverage_;
  // An entry is to be stored only while its deferred bit is set in coverage_.
  std::array<Value, kMaxSampleCount> deferred_words_;
  // After an early test: the branch in which the guest program runs.
  std::optional<SpirvIfBlock> survivors_;
};

}  // namespace

std::unique_ptr<PixelOutput> MakeEdramOutput(Context& context, const PixelBuiltIns& inputs) {
  return std::make_unique<EdramOutput>(context, inputs);
}

}  // namespace qor::graphics::spirv
