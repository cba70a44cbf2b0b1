/*
 * Drives a translation from an analysed shader to stored bytes, errors and validity.
 * TranslateAnalyzedShader sets up the per-shader state, then walks the control flow in index order
 * without following jumps, so loops and branches are left to the hooks. An exec expands in place
 * into the instructions of its clause. Hooks share state through the base: the current
 * translation, the register count and the control-flow index are set before the walk calls them.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/translator.h"

#include <algorithm>
#include <utility>

#include "qorlith-sdk/src/base/log.h"

namespace qor::graphics {
namespace {

// Gives the bit of the eM register that a result writes, or 0 for other targets and for an empty
// write mask. Index 2 gives 0b100.
uint8_t ExportDataWritten(const DecodedResult& result) {
  const bool writes = result.target == ResultTarget::ExportData && result.write_mask != 0;
  return writes ? static_cast<uint8_t>(1u << result.index) : 0;
}

}  // namespace

uint64_t ShaderTranslator::DefaultVertexModification(uint32_t, HostVertexKind) const {
  return 0;
}

uint64_t ShaderTranslator::DefaultPixelModification(uint32_t) const {
  return 0;
}

bool ShaderTranslator::TranslateAnalyzedShader(Shader::Translation& translation) {
  if (!translation.shader().is_ucode_analyzed()) {
    QOR_GPU_LOG_ERROR("AnalyzeUcode must be done on the shader before translation");
    return false;
  }
  // Reset and the later hooks may call current_shader(), which dereferences this pointer, so it
  // has to be set first.
  current_translation_ = &translation;
  Reset();

  const UcodeAnalysis& analysis = current_shader().analysis();
  register_count_ = analysis.register_bound;
  // Relative indexing can reach registers beyond the analysed bound. With a bound of 5 and the
  // default count of 64, such a shader gets 64 registers; without relative indexing it keeps 5.
  if (analysis.dynamic_register_addressing) {
    register_count_ = std::max(register_count_, ModificationRegisterCount());
  }

  StartTranslation();
  TranslateControlFlow();
  translation.errors_ = std::exchange(errors_, {});
  translation.translated_binary_ = CompleteTranslation();
  translation.is_translated_ = true;
  // Non-fatal errors stay in the list but leave the translation valid.
  translation.is_valid_ = std::ranges::none_of(translation.errors_, &TranslationError::is_fatal);
  PostTranslation();
  return translation.is_valid_;
}

// An override has to call this as well, or a mini fetch could be decoded against a full fetch of
// the previous shader.
void ShaderTranslator::Reset() {
  errors_.clear();
  last_full_vertex_fetch_ = {};
}

void ShaderTranslator::EmitTranslationError(std::string_view message, bool is_fatal) {
  errors_.push_back({is_fatal, std::string(message)});
  QOR_GPU_LOG_ERROR("Shader translation {}error: {}", is_fatal ? "fatal " : "", message);
}

void ShaderTranslator::TranslateControlFlow() {
  const Shader& shader = current_shader();
  // A slot holds two control-flow instructions, so 3 pairs give 6 entries. All are decoded up
  // front because InspectControlFlow takes the whole program before the walk starts.
  std::vector<CfInstruction> program(2 * shader.analysis().cf_pair_count);
  for (uint32_t i = 0; i < program.size(); ++i) program[i] = CfInstructionAt(shader.ucode(), i);
  InspectControlFlow(program);

  for (uint32_t i = 0; i < program.size(); ++i) {
    cf_index_ = i;
    if (shader.analysis().labels.contains(i)) ProcessLabel(i);
    BeginControlFlowInstruction(i);
    TranslateControlFlowInstruction(program[i]);
    EndControlFlowInstruction(i);
  }
}

void ShaderTranslator::TranslateControlFlowInstruction(CfInstruction instruction) {
  const Shader& shader = current_shader();
  switch (instruction.opcode()) {
    case CfOpcode::Nop:
      return ProcessNop(cf_index_);
    case CfOpcode::LoopStart:
      return BeginLoop(ParseLoopStart(instruction, cf_index_));
    case CfOpcode::LoopEnd:
      return EndLoop(ParseLoopEnd(instruction, cf_index_));
    case CfOpcode::CondCall:
      return ProcessCall(ParseCall(instruction, cf_index_));
    case CfOpcode::Return:
      return ProcessReturn({cf_index_});
    case CfOpcode::CondJump:
      return ProcessJump(ParseJump(instruction, cf_index_));
    case CfOpcode::Alloc:
      return ProcessAlloc(ParseAlloc(instruction, cf_index_, shader.type() == ShaderKind::kVertex),
                          shader.analysis().UnsentExportsBefore(cf_index_));
    case CfOpcode::MarkFetchDone:
      return;
    // The opcodes left over are the eight exec variants.
    default:
      return TranslateExecInstructions(ParseExec(instruction, cf_index_));
  }
}

void ShaderTranslator::TranslateExecInstructions(const DecodedExec& exec) {
  const Shader& shader = current_shader();
  BeginExec(exec);
  uint8_t unsent_exports = shader.analysis().UnsentExportsBefore(exec.cf_index);
  for (uint32_t position = 0; position < exec.count; ++position) {
    const ClauseInstruction instruction = ClauseInstructionAt(shader.ucode(), exec, position);
    switch (instruction.kind) {
      case ClauseInstruction::Kind::kVertexFetch: {
        // A mini fetch is decoded with the words of the last full one, which may lie in an earlier
        // exec.
        const DecodedVertexFetch fetch =
            ParseVertexFetchInstruction(instruction.words, last_full_vertex_fetch_);
        if (!fetch.is_mini_fetch) last_full_vertex_fetch_ = instruction.words;
        ProcessVertexFetch(fetch);
        break;
      }
      case ClauseInstruction::Kind::kTextureFetch:
        ProcessTextureFetch(ParseTextureFetchInstruction(instruction.words));
        break;
      case ClauseInstruction::Kind::kAlu: {
        const DecodedAlu alu = ParseAluInstruction(instruction.words, shader.type());
        // The hook gets the mask as it stood before this instruction; its own exports count from
        // the next one.
        ProcessAlu(alu, unsent_exports);
        unsent_exports |= ExportDataWritten(alu.vector_result);
        unsent_exports |= ExportDataWritten(alu.scalar_result);
        break;
      }
    }
  }
  EndExec(exec);
}

}  // namespace qor::graphics
