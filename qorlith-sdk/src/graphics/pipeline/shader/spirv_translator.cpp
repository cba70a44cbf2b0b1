/*
 * Turns an analyzed guest shader into a SPIR-V module. StartTranslation builds the module state
 * and opens main, the Begin, End and Process methods append code for each guest instruction
 * through the control flow object and the emitters, and CompleteTranslation closes main and
 * serializes the module. PostTranslation then hands the bindings to the shader. All of them work
 * on module_, which exists from StartTranslation until Reset, so none of the others may run
 * outside that span.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_translator.h"

#include <utility>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alu.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/control_flow.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/memory_export.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/resources.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/stage.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/texture_bindings.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/texture_fetch.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/vertex_fetch.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"

namespace qor::graphics {
namespace {

struct FloatControl {
  // Points to the host capability flag that must be set before the mode may be declared.
  bool TranslatorCapabilities::*is_available;
  spv::Capability capability;
  spv::ExecutionMode mode;
};

// How the console computes, as far as the host can be told.
constexpr FloatControl kFloatControls[] = {
    {&TranslatorCapabilities::denorm_flush_to_zero_float32, spv::CapabilityDenormFlushToZero,
     spv::ExecutionModeDenormFlushToZero},
    {&TranslatorCapabilities::signed_zero_inf_nan_preserve_float32,
     spv::CapabilitySignedZeroInfNanPreserve, spv::ExecutionModeSignedZeroInfNanPreserve},
    {&TranslatorCapabilities::rounding_mode_rte_float32, spv::CapabilityRoundingModeRTE,
     spv::ExecutionModeRoundingModeRTE},
};

void DeclareFloatControls(spirv::Context& context, spv::Function& main) {
  constexpr int kFloatWidth = 32;
  for (const FloatControl& control : kFloatControls) {
    if (!(context.features.*control.is_available)) continue;
    // SPIR-V 1.4 took these modes into its core, so the extension is named only for older targets.
    context.builder.addIncorporatedExtension("SPV_KHR_float_controls", spv::Spv_1_4);
    context.builder.addCapability(control.capability);
    context.builder.addExecutionMode(&main, control.mode, kFloatWidth);
  }
}

// One ALU instruction has a vector and a scalar half, and either can set the predicate.
bool WritesPredicate(const DecodedAlu& alu) {
  return OpcodeInfo(alu.vector_opcode).side_effect == AluSideEffect::kPredicate ||
         OpcodeInfo(alu.scalar_opcode).side_effect == AluSideEffect::kPredicate;
}

}  // namespace

struct SpirvShaderTranslator::Module {
  explicit Module(spirv::TranslationInputs inputs) : context(std::move(inputs)) {}

  // Must stay the first member: the others are built with a reference to it, and it has to be
  // destroyed after them.
  spirv::Context context;
  spirv::ControlFlow flow{context};
  spirv::TextureBindings textures{context};
  std::unique_ptr<spirv::Stage> stage;
  spv::Function* function_main = nullptr;
};

SpirvShaderTranslator::SpirvShaderTranslator(const TranslatorFeatureSet& features,
                                             const TranslatorOptions& options)
    : features_(features), options_(options) {}

SpirvShaderTranslator::~SpirvShaderTranslator() = default;

ShaderModification SpirvShaderTranslator::DefaultVertexModification(
    uint32_t register_count, HostVertexKind host_vertex_kind) const {
  return VertexModification{.register_count = register_count, .host_vertex_kind = host_vertex_kind}
      .Pack();
}

ShaderModification SpirvShaderTranslator::DefaultPixelModification(uint32_t register_count) const {
  return PixelModification{.register_count = register_count}.Pack();
}

std::vector<uint8_t> SpirvShaderTranslator::MakeDepthOnlyPixelShader(DepthStencilMode mode) {
  // A shader without microcode, which passes through the normal translation but has no guest code
  // to emit. It is not a SpirvShader, so PostTranslation records no bindings for it.
  Shader shader(ShaderKind::kPixel, 0, {}, /*byte_swap=*/true);
  string::StringBuffer scratch;
  if (!shader.AnalyzeUcode(scratch)) return {};
  Shader::Translation& translation =
      *shader.TranslationForModification(PixelModification{.depth_stencil_mode = mode}.Pack());
  // StartTranslation and CompleteTranslation read this flag, so it must be set around the whole
  // call and cleared again for the next shader.
  depth_only_ = true;
  TranslateAnalyzedShader(translation);
  depth_only_ = false;
  return translation.translated_binary();
}

void SpirvShaderTranslator::Reset() {
  ShaderTranslator::Reset();
  module_.reset();
}

uint32_t SpirvShaderTranslator::ModificationRegisterCount() const {
  const ShaderModification word = current_translation().modification();
  // The two shader types pack the modification word differently, so the type decides how to unpack
  // it.
  return current_shader().type() == ShaderKind::kVertex
             ? VertexModification::Unpack(word).register_count
             : PixelModification::Unpack(word).register_count;
}

void SpirvShaderTranslator::StartTranslation() {
  const bool is_pixel_shader = current_shader().type() != ShaderKind::kVertex;
  const ShaderModification word = current_translation().modification();
  // The half that does not apply is unpacked from zero. The tessellation check below therefore
  // reads a valid vertex kind for pixel shaders too.
  module_ = std::make_unique<Module>(spirv::TranslationInputs{
      .features = features_,
      .options = options_,
      .analysis = current_shader().analysis(),
      .is_pixel_shader = is_pixel_shader,
      .depth_only = depth_only_,
      .register_count = register_count(),
      .vertex = VertexModification::Unpack(is_pixel_shader ? 0 : word),
      .pixel = PixelModification::Unpack(is_pixel_shader ? word : 0),
      .report_error = [this](std::string_view message,
                             bool is_fatal) { EmitTranslationError(message, is_fatal); },
  });
  spirv::Context& context = module_->context;
  // The Tessellation capability implies Shader, so one of them is enough.
  context.builder.addCapability(IsTessellated(context.vertex.host_vertex_kind)
                                    ? spv::CapabilityTessellation
                                    : spv::CapabilityShader);
  spirv::DeclareResources(context);
  module_->stage =
      is_pixel_shader ? spirv::MakePixelStage(context) : spirv::MakeVertexStage(context);

  // From here on code goes into main, so the resources and the stage's inputs and outputs are
  // declared before it.
  module_->function_main = context.builder.makeEntryPoint("main");
  // Loaded once at the top of main, where the value is available to every later block.
  context.main_system_flags = context.LoadSystem(spirv::SystemConstant::kFlags);
  // A depth-only shader has no guest program, and so no registers, export state or main loop.
  if (!depth_only_) {
    spirv::DeclareGuestState(context);
    spirv::DeclareMemoryExportState(context);
  }
  // Needs the guest state, because the stage clears and fills the registers here. It stays outside
  // the main loop, so a jump back to the program's start does not repeat it.
  module_->stage->EmitPrologue();
  if (!depth_only_) module_->flow.OpenMainLoop();
}

std::vector<uint8_t> SpirvShaderTranslator::CompleteTranslation() {
  spirv::Context& context = module_->context;
  if (!depth_only_) {
    module_->flow.EndProgram();
    // Comes before the loop is closed, because a rectangle jumps back from here to run its next
    // vertex.
    module_->stage->EmitProgramEnd(module_->flow);
    module_->flow.CloseMainLoop();
  }
  // Sends what the last run of the program has written but not yet exported.
  spirv::ExportToMemory(context, context.analysis.memexport_em_before_end);
  module_->stage->EmitEpilogue();
  context.builder.leaveFunction();

  spv::Function& main = *module_->function_main;
  // Only the stage knows the execution model, so the entry point is added after the function is
  // complete.
  const spv::ExecutionModel model = module_->stage->DeclareExecutionModes(main);
  DeclareFloatControls(context, main);
  spv::Instruction& entry_point = *context.builder.addEntryPoint(model, &main, "main");
  // SPIR-V requires the entry point to list its interface variables, and the list is complete only
  // after all code has been emitted.
  for (const spv::Id variable : context.entry_point_interface) entry_point.addIdOperand(variable);
  // Samplers are numbered after the images, whose count is final only now. This must happen before
  // Finish writes the module out.
  module_->textures.AssignSamplerBindings();

  const std::vector<uint32_t> words = context.builder.Finish();
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  return {bytes, bytes + words.size() * sizeof(uint32_t)};
}

void SpirvShaderTranslator::PostTranslation() {
  auto* shader = dynamic_cast<SpirvShader*>(&current_shader());
  // An invalid translation records nothing, which leaves the single fill of the lists to one that
  // succeeds.
  if (shader && current_translation().is_valid()) {
    shader->StoreBindings(module_->textures.texture_bindings(),
                          module_->textures.sampler_bindings());
  }
}

void SpirvShaderTranslator::ProcessLabel(uint32_t cf_index) {
  module_->flow.ProcessLabel(cf_index);
}

void SpirvShaderTranslator::BeginExec(const DecodedExec& exec) {
  module_->flow.BeginExec(exec);
}

void SpirvShaderTranslator::EndExec(const DecodedExec& exec) {
  module_->flow.EndExec(exec);
}

void SpirvShaderTranslator::BeginLoop(const DecodedLoopStart& loop) {
  module_->flow.BeginLoop(loop);
}

void SpirvShaderTranslator::EndLoop(const DecodedLoopEnd& loop) {
  module_->flow.EndLoop(loop);
}

void SpirvShaderTranslator::ProcessJump(const DecodedJump& jump) {
  module_->flow.ProcessJump(jump);
}

// Any alloc sends the data written so far, and one for memory export starts a new stream.
void SpirvShaderTranslator::ProcessAlloc(const DecodedAlloc& alloc, uint8_t unsent_exports) {
  spirv::Context& context = module_->context;
  const bool starts_stream =
      alloc.kind == AllocKind::kMemoryExport && context.analysis.ExportsMemory();
  if (!unsent_exports && !starts_stream) return;
  // The export must not end up under the predicate of the instruction before it.
  module_->flow.CloseOpenConditionals();
  // Sends before clearing, since the export needs both data and address. Clearing the data
  // afterwards keeps it from being sent again.
  spirv::ExportToMemory(context, unsent_exports);
  spirv::ClearExportData(context, unsent_exports);
  if (starts_stream) spirv::ClearExportAddress(context);
}

void SpirvShaderTranslator::ProcessVertexFetch(const DecodedVertexFetch& fetch) {
  // Comes first, so that the fetch is emitted inside the conditional for its predicate.
  module_->flow.UpdateInstructionPredication(fetch.is_predicated, fetch.predicate_condition);
  spirv::EmitVertexFetch(module_->context, fetch);
}

void SpirvShaderTranslator::ProcessTextureFetch(const DecodedTextureFetch& fetch) {
  module_->flow.UpdateInstructionPredication(fetch.is_predicated, fetch.predicate_condition);
  spirv::EmitTextureFetch(module_->context, module_->textures, fetch);
}

void SpirvShaderTranslator::ProcessAlu(const DecodedAlu& alu, uint8_t unsent_exports) {
  // Returns before touching the predication, so a no-op neither opens nor closes a conditional.
  if (IsAluNop(alu)) return;
  module_->flow.UpdateInstructionPredication(alu.is_predicated, alu.predicate_condition);
  spirv::EmitAlu(module_->context, alu, unsent_exports);
  // A conditional opened on the old predicate must not take in later instructions, which have to
  // test the new value.
  if (WritesPredicate(alu)) module_->flow.OnPredicateWritten();
}

}  // namespace qor::graphics
