// Pixel shaders: their inputs and registers. pixel_output.h has the way out.

#include <fmt/format.h>

#include <array>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/pixel_output.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/stage.h"

namespace qor::graphics::spirv {
namespace {

constexpr uint32_t kSignBit = 0x80000000;

// Through the bits, so that a zero gets its sign too.
Value WithSign(const Value& magnitude, const Operand& sign_bit) {
  // The OR can set the sign but not clear it, so the magnitude must not be negative already. For
  // example, 5.0 is 0x40A00000 and becomes 0xC0A00000, which is -5.0.
  return Bitcast(Scalar::kFloat, Bitcast(Scalar::kUint, magnitude) | sign_bit);
}

// Sets up the guest's registers from the varyings and built-ins, and leaves colours and depth to a
// PixelOutput. The constructor's order matters: the output is handed the built-ins, so they must
// be declared before it is made.
class PixelStage : public Stage {
 public:
  explicit PixelStage(Context& context)
      : context_(context),
        modification_(context.pixel),
        generates_parameters_(modification_.param_gen_enabled &&
                              modification_.param_gen_interpolator < context.register_count) {
    DeclareVaryings();
    DeclareBuiltIns();
    output_ = context.options.edram_interlock ? MakeEdramOutput(context, built_ins_)
                                              : MakeRenderTargetOutput(context, built_ins_);
  }

  void EmitPrologue() override {
    if (context_.analysis.kills_pixels) {
      if (context_.features.demote_to_helper_invocation) {
        context_.EnableDemotion();
      } else {
        // Without demotion a kill is only noted here, and the pixel runs on until the output's
        // epilogue acts on it.
        context_.exports.var_kill_pixel = context_.DeclareLocal("xe_var_kill_pixel", false);
      }
    }
    output_->EmitPrologue();
    if (context_.analysis.ExportsMemory()) ExportOncePerGuestPixel();
    // Each register gets a value, so the guest program can't read an undefined one.
    for (uint32_t i = 0; i < context_.register_count; ++i) {
      context_.guest.var_registers.At({i}).Store(InitialRegister(i));
    }
  }

  void EmitEpilogue() override { output_->EmitEpilogue(); }

  spv::ExecutionModel DeclareExecutionModes(spv::Function& main) override {
    context_.builder.addExecutionMode(&main, spv::ExecutionModeOriginUpperLeft);
    output_->DeclareExecutionModes(main);
    return spv::ExecutionModelFragment;
  }

 private:
  std::array<uint32_t, 2> DrawResolutionScale() const {
    return {context_.options.draw_resolution_scale_x, context_.options.draw_resolution_scale_y};
  }

  void DeclareVaryings() {
    // Locations are handed out without gaps, not by interpolator number. A mask of 0b101 puts
    // interpolator 0 at location 0 and interpolator 2 at location 1, and point coordinates would
    // follow at 2. The stage before must count in the same way.
    int location = 0;
    const auto declare = [&](uint32_t size, const std::string& name) {
      const Pointer input = context_.DeclareStageVariable(
          spv::StorageClassInput, context_.TypeId(Scalar::kFloat, size), name);
      context_.Decorate(input, spv::DecorationLocation, location++);
      return input;
    };
    for (const uint32_t i : SetBits(modification_.interpolator_mask)) {
      interpolators_[i] = declare(4, fmt::format("xe_in_interpolator_{}", i));
      if (modification_.centroid_interpolator_mask & (1u << i)) {
        context_.Decorate(interpolators_[i], spv::DecorationCentroid);
      }
    }
    if (generates_parameters_ && modification_.param_gen_point) {
      input_point_coordinates_ = declare(2, "xe_in_point_coordinates");
    }
  }

  void DeclareBuiltIns() {
    const auto declare = [&](Scalar scalar, uint32_t size, const char* name,
                             spv::BuiltIn built_in) {
      return context_.DeclareBuiltIn(spv::StorageClassInput, context_.TypeId(scalar, size), name,
                                     built_in);
    };
    const bool interlock = context_.options.edram_interlock;
    const auto [scale_x, scale_y] = DrawResolutionScale();
    const bool gates_exports = context_.analysis.ExportsMemory() && (scale_x > 1 || scale_y > 1);
    // Has to cover each later load of the position: the generated parameters, the export gate,
    // alpha to coverage and the rounding of the rasterizer's depth. A new use needs its condition
    // here too.
    if (generates_parameters_ || interlock || gates_exports || TestsAlpha(context_) ||
        RoundsRasterizedDepth(context_)) {
      built_ins_.frag_coord = declare(Scalar::kFloat, 4, "gl_FragCoord", spv::BuiltInFragCoord);
    }
    // Points are not asked for their facing: GenerateParameters returns before it would load this
    // input.
    if (interlock || (generates_parameters_ && !modification_.param_gen_point)) {
      built_ins_.front_facing =
          declare(Scalar::kBool, 1, "gl_FrontFacing", spv::BuiltInFrontFacing);
    }
    if (RoundsRasterizedDepth(context_)) {
      context_.builder.addCapability(spv::CapabilitySampleRateShading);
      built_ins_.sample_id = declare(Scalar::kInt, 1, "gl_SampleID", spv::BuiltInSampleId);
      // Vulkan requires integer inputs of a fragment shader to be flat.
      context_.Decorate(built_ins_.sample_id, spv::DecorationFlat);
    }
  }

  // The middle host pixel exports, and of its samples the last.
  void ExportOncePerGuestPixel() {
    for (uint32_t axis = 0; axis < 2; ++axis) {
      const uint32_t scale = DrawResolutionScale()[axis];
      if (scale <= 1) continue;
      const Value host_pixel = ToUint(built_ins_.frag_coord.At({axis}).Load());
      // At a scale of 3 the remainder must be 1, so host pixels 1, 4 and 7 export; at a scale of 2
      // it must also be 1, which picks 1, 3 and 5. Both axes have to match, which leaves one host
      // pixel in each guest pixel.
      context_.RequireForExport(Equal(host_pixel % scale, scale / 2));
    }
    if (!built_ins_.sample_id) return;
    const Value samples = context_.ExtractMsaaSamples();
    // The sample count is known only at run time, but whether 2x is native is known now. Where it
    // is not, the last sample at 2x has the number 3, as at 4x.
    const int last_of_two = context_.options.msaa_2x_native ? 1 : 3;
    const Value last_sample =
        Select(GreaterEqual(samples, xenos::MsaaSamples::k4X), 3,
               Select(Equal(samples, xenos::MsaaSamples::k2X), last_of_two, 0));
    context_.RequireForExport(Equal(built_ins_.sample_id.Load(), last_sample));
  }

  Operand InitialRegister(uint32_t index) const {
    // Comes first, so generated parameters win over an interpolator of the same number.
    if (generates_parameters_ && index == modification_.param_gen_interpolator) {
      return GenerateParameters();
    }
    // There can be more registers than interpolators, hence the range check. An interpolator
    // outside the mask has a null pointer, and its register starts at zero.
    if (index < interpolators_.size() && interpolators_[index]) return interpolators_[index].Load();
    return 0.0f;
  }

  Value GuestPixelPosition() const {
    const TranslatorOptions& options = context_.options;
    // Pixel centres lie at .5, so 7.5 becomes 7. The floor comes before the scaling, so a render
    // scale of 2 then gives 3.5.
    Value position = Floor(built_ins_.frag_coord.Load().First(2));
    // DeclareResources leaves this constant out of the block unless the same option is set, so the
    // load must stay behind it. Otherwise the reciprocal is built into the shader, and a scale of
    // 1 costs nothing.
    if (options.render_scale_in_constants) {
      position = position * context_.LoadSystem(SystemConstant::kPixelPositionScaleReciprocal);
    } else if (options.render_scale_x != 1.0f || options.render_scale_y != 1.0f) {
      const std::array reciprocal = {1.0f / options.render_scale_x, 1.0f / options.render_scale_y};
      position = position * ConstantVector(context_.builder, reciprocal);
    }
    // The signs are used as flags by GenerateParameters, so the position itself must not bring one
    // along.
    return Abs(position);
  }

  // The position in x and y and the point coordinates in z and w. The signs tell the primitive:
  // x for a back face, y for a point, z for a line.
  Value GenerateParameters() const {
    const Value position = GuestPixelPosition();
    // Known at translation, so a point shader contains none of the code for the other primitives.
    // Saturating keeps z from being negative, which would also mark the point as a line.
    if (modification_.param_gen_point) {
      return Compose({position[0], WithSign(position[1], kSignBit),
                      Saturate(input_point_coordinates_.Load())});
    }
    const Value is_back_face = And(context_.HasFlag(SystemFlag::kParamGenBackFaceSign),
                                   Not(built_ins_.front_facing.Load()));
    // The z of a primitive that is not a point is zero either way, and only its sign tells a line:
    // 0x80000000 is -0.0.
    const Value z_bits = Select(context_.HasFlag(SystemFlag::kParamGenNegativeZ), kSignBit, 0u);
    return Compose({WithSign(position[0], Select(is_back_face, kSignBit, 0u)), position[1],
                    Bitcast(Scalar::kFloat, z_bits), 0.0f});
  }

  Context& context_;
  const PixelModification& modification_;
  // Initialized from modification_, so it must be declared after it.
  const bool generates_parameters_;
  // Indexed by interpolator number, not by location; null for those that are not in the mask.
  std::array<Pointer, kInterpolatorCount> interpolators_;
  Pointer input_point_coordinates_;
  PixelBuiltIns built_ins_;
  std::unique_ptr<PixelOutput> output_;
};

}  // namespace

std::unique_ptr<Stage> MakePixelStage(Context& context) {
  return std::make_unique<PixelStage>(context);
}

}  // namespace qor::graphics::spirv
