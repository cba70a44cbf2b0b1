// The depth and stencil test of the interlock path.

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alpha.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/edram.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/number_formats.h"

namespace qor::graphics::spirv {
namespace {

using xenos::MsaaSamples;
using xenos::StencilOp;

constexpr uint32_t kStencilWidth = 8;
constexpr uint32_t kStencilMax = (1u << kStencilWidth) - 1;
constexpr uint32_t kDepthWidth = 24;
// This is 16777215, which a float still holds exactly.
constexpr float kUnormDepthMax = (1u << kDepthWidth) - 1;
// The depth comparison starts at this bit of the system flags. Shifting it down puts it where the
// stencil control word has its own comparison, so PassesComparison can serve both.
constexpr uint32_t kDepthFunctionBit = std::countr_zero(SystemFlag::kEdramDepthPassIfLess);

// The stencil state: bytes of its first word, and 3-bit fields of its second.
constexpr uint32_t kReferenceBit = 0;
// A first word of 0x00FF0F03 means reference 3, read mask 0x0F and write mask 0xFF.
constexpr uint32_t kReadMaskBit = 8;
constexpr uint32_t kWriteMaskBit = 16;
// The comparison takes bits 0 to 2 of the second word, so the operations start at bit 3.
constexpr uint32_t kStencilFailOpBit = 3;
constexpr uint32_t kPassOpBit = 6;
constexpr uint32_t kDepthFailOpBit = 9;
constexpr uint32_t kOpWidth = 3;

// From the pixel's centre, in pixels.
using Position = std::array<float, 2>;
// These are in console order and must agree with the host sample tables in edram_output.cpp.
// Console sample 0 is host sample 1 of two, which lies up and to the left of the centre.
constexpr Position kTwoSamplePositions[] = {{-0.25f, -0.25f}, {0.25f, 0.25f}};
// Entry 1 is the place of host sample 2, and entry 2 that of host sample 1.
constexpr Position kFourSamplePositions[] = {
    {-0.125f, -0.375f}, {-0.375f, 0.125f}, {0.375f, -0.125f}, {0.125f, 0.375f}};
// Where four host samples stand in for two, console sample 1 is host sample 3.
constexpr Position kTwoOfFourSamplePositions[] = {kFourSamplePositions[0], kFourSamplePositions[3]};

// Tests the samples one after another. The constructor emits what the whole pixel shares: the
// stencil state, the depth at the centre and its slopes. The derivatives must stay there, outside
// the ifs that Emit opens on coverage, because they are undefined where the pixels of a quad take
// different branches.
class DepthStencilTest {
 public:
  DepthStencilTest(Context& context, const PixelBuiltIns& inputs, const EdramPixel& pixel,
                   DepthStencilTiming timing)
      : context_(context), builder_(context.builder), pixel_(pixel), timing_(timing) {
    const Value is_front = inputs.front_facing.Load();
    const auto by_facing = [&](SystemConstant front, SystemConstant back) {
      return Select(is_front, context.LoadSystem(front), context.LoadSystem(back));
    };
    stencil_state_ =
        by_facing(SystemConstant::kEdramStencilFront, SystemConstant::kEdramStencilBack);
    // A depth from the shader serves all samples alike, with no slopes and no polygon offset.
    if (context.analysis.writes_depth) {
      depth_ = context.exports.depth.Load();
      return;
    }
    const Value z = inputs.frag_coord.At({2}).Load();
    slopes_ = Compose({Ddx(z), Ddy(z)});
    const Value steepest = Glsl(GLSLstd450FMax, Abs(slopes_[0]), Abs(slopes_[1]));
    const Value scale = by_facing(SystemConstant::kEdramPolyOffsetFrontScale,
                                  SystemConstant::kEdramPolyOffsetBackScale);
    const Value offset = by_facing(SystemConstant::kEdramPolyOffsetFrontOffset,
                                   SystemConstant::kEdramPolyOffsetBackOffset);
    // Slopes of 0.001 and -0.003 with a scale of 2 and an offset of 0.0001 add 0.003 * 2 + 0.0001
    // = 0.0061.
    depth_ = z + (steepest * scale + offset);
  }

  // The new coverage, and then each sample's deferred word.
  Values Emit(Value coverage) const {
    Values results(1 + kMaxSampleCount);
    for (uint32_t sample = 0; sample < kMaxSampleCount; ++sample) {
      // The coverage is handed from sample to sample, and each test changes only that sample's own
      // two bits. An uncovered sample gets a zero word that merely fills its place, as no deferred
      // bit is set for it.
      const Values tested = IfOr(
          AnyBitSet(coverage, CoveredBit(sample)), [&] { return TestSample(coverage, sample); },
          Values{coverage, Constant(builder_, 0u)});
      coverage = tested[0];
      results[1 + sample] = tested[1];
    }
    results[0] = coverage;
    return results;
  }

 private:
  Value SamplePosition(uint32_t sample) const {
    const Value of_four = ConstantVector(builder_, kFourSamplePositions[sample]);
    // Samples 2 and 3 exist only at 4X, so they need no choice at run time.
    if (sample >= 2) return of_four;
    const auto& two =
        context_.options.edram_msaa_2x_native ? kTwoSamplePositions : kTwoOfFourSamplePositions;
    const Value samples = context_.ExtractMsaaSamples();
    // With one sample the position is the centre itself, and the slopes add nothing.
    return Select(
        Equal(samples, MsaaSamples::k4X), of_four,
        Select(Equal(samples, MsaaSamples::k2X), ConstantVector(builder_, two[sample]), 0.0f));
  }

  Value PackedSampleDepth(uint32_t sample) const {
    Value depth = depth_;
    if (slopes_) {
      // Follows the triangle's plane from the centre: at sample 3 of four, slopes of 0.01 and 0.02
      // add 0.00125 + 0.0075.
      const Value rise = SamplePosition(sample) * slopes_;
      depth = depth + rise[0] + rise[1];
    }
    // Polygon offset and slopes can push the depth out of range, so the clamp has to come after
    // both and before packing.
    depth = Saturate(depth);
    // As an integer, a depth of 0.5 is 8388607.5 before rounding and 8388608, the even neighbour,
    // after it.
    return IfElse(
        context_.HasFlag(SystemFlag::kEdramDepthFloat24),
        [&] { return PackDepth20e4(depth, Rounding::kNearestEven, DepthRange::kFull); },
        [&] { return ToUint(Glsl(GLSLstd450RoundEven, depth * kUnormDepthMax)); });
  }

  // Only the low byte of the result counts.
  static Value ApplyStencilOp(const Value& op, const Value& old, const Value& reference) {
    // The old value is the whole word, so the clamping operations mask off the depth first: 255
    // gives min(255, 254) + 1 = 255. The wrapping ones let a carry run into bit 8, which
    // TestStencil drops. An operation without a case returns the old word.
    Switch ops(op);
    ops.Case({StencilOp::kZero}, [&] { return Constant(old.builder(), 0u); });
    ops.Case({StencilOp::kReplace}, [&] { return reference; });
    ops.Case({StencilOp::kIncrementClamp},
             [&] { return Glsl(GLSLstd450UMin, old & kStencilMax, kStencilMax - 1) + 1; });
    ops.Case({StencilOp::kDecrementClamp},
             [&] { return Glsl(GLSLstd450UMax, old & kStencilMax, 1) - 1; });
    ops.Case({StencilOp::kInvert}, [&] { return ~old; });
    ops.Case({StencilOp::kIncrementWrap}, [&] { return old + 1; });
    ops.Case({StencilOp::kDecrementWrap}, [&] { return old - 1; });
    return ops.End({old})[0];
  }

  // Whether the test passes, and the word with its new stencil.
  Values TestStencil(const Value& old, const Value& depth_passes) const {
    const Value masks = stencil_state_[0];
    const Value control = stencil_state_[1];
    const Value reference = ExtractBits(masks, kReferenceBit, kStencilWidth);
    const Value read_mask = ExtractBits(masks, kReadMaskBit, kStencilWidth);
    const Value write_mask = ExtractBits(masks, kWriteMaskBit, kStencilWidth);

    // The read mask affects the comparison only; a replace operation stores from the full
    // reference.
    const Value passes = PassesComparison(control, reference & read_mask, old & read_mask);
    // The depth result matters only once the stencil has passed: a pass followed by a depth
    // failure selects the operation at bit 9.
    const Value op_bit =
        Select(passes, Select(depth_passes, kPassOpBit, kDepthFailOpBit), kStencilFailOpBit);
    const Value stencil = ApplyStencilOp(ExtractBits(control, op_bit, kOpWidth), old, reference);
    // The write mask covers at most the low byte, so the old depth stays: old 0x123456A5, stencil
    // 0x1F and mask 0x0F give 0x123456AF.
    return {passes, (old & ~write_mask) | (stencil & write_mask)};
  }

  // The new coverage, and the sample's word in case it is deferred.
  Values TestSample(Value coverage, uint32_t sample) const {
    const Pointer stored = pixel_.DepthStencilWord(sample);
    const Value old = stored.Load();
    const Value depth = PackedSampleDepth(sample);
    // Both depths are compared in their packed form, as integers.
    const Value depth_passes = PassesComparison(context_.main_system_flags >> kDepthFunctionBit,
                                                depth, old >> kStencilWidth);
    const Values stencil = IfOr(
        context_.HasFlag(SystemFlag::kEdramStencilTest),
        [&] { return TestStencil(old, depth_passes); }, Values{Constant(builder_, true), old});

    const Value passes = And(depth_passes, stencil[0]);
    coverage = Select(passes, coverage, coverage & ~CoveredBit(sample));
    // A failed sample keeps its old depth but may still get a new stencil. It can therefore lose
    // its covered bit and yet have a word to write.
    const Value writes_depth = And(passes, context_.HasFlag(SystemFlag::kEdramDepthWrite));
    const Value word =
        Select(writes_depth, InsertBits(stencil[1], depth, kStencilWidth, kDepthWidth), stencil[1]);

    const auto write = [&] {
      stored.Store(word);
      return coverage;
    };
    // Nothing is stored here. The bit makes WriteDeferredDepthStencil store the word later, unless
    // a kill or the alpha steps clear it first.
    const auto defer = [&] { return coverage | DeferredBit(sample); };
    const auto write_or_defer = [&] {
      // The timing is fixed while the shader is built, so only kEarly costs a branch at run time.
      if (timing_ == DepthStencilTiming::kLate) return write();
      if (timing_ == DepthStencilTiming::kEarlyDeferred) return defer();
      return IfElse(context_.HasFlag(SystemFlag::kEdramDepthStencilEarlyWrite), write, defer);
    };
    // An unchanged word is neither stored nor deferred, as when a sample passes with depth writes
    // off and its stencil kept.
    return {IfOr(NotEqual(word, old), write_or_defer, coverage), word};
  }

  Context& context_;
  SpirvBuilder& builder_;
  const EdramPixel& pixel_;
  const DepthStencilTiming timing_;
  Value stencil_state_;
  // Polygon offset is included, but the value is not clamped yet.
  Value depth_;
  Value slopes_;  // None where the shader writes the depth.
};

}  // namespace

DepthStencilResult EmitInterlockDepthStencil(Context& context, const PixelBuiltIns& inputs,
                                             const EdramPixel& pixel, const Value& coverage,
                                             DepthStencilTiming timing) {
  // The outcome when the draw has no depth or stencil test: coverage as it came in, and words that
  // are not meant to be stored.
  Values untested(1 + kMaxSampleCount, Constant(context.builder, 0u));
  untested[0] = coverage;
  // The flag is the same for the whole draw, so a quad never splits here and the derivatives
  // inside stay defined.
  const Values results = IfOr(
      context.HasFlag(SystemFlag::kEdramDepthStencil),
      [&] { return DepthStencilTest(context, inputs, pixel, timing).Emit(coverage); }, untested);
  return {results[0], {results[1], results[2], results[3], results[4]}};
}

}  // namespace qor::graphics::spirv
