// The base of microcode translators. It walks an analysed shader in program order and hands every
// instruction, decoded, to a hook; a back end overrides the hooks to emit host code.
//
// One translator serves one thread, and any number of translations one after another.

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/modification.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/shader.h"

namespace qor::graphics {

class ShaderTranslator {
 public:
  virtual ~ShaderTranslator() = default;

  // The words that a draw starts from before it adds its state.
  virtual uint64_t DefaultVertexModification(
      uint32_t register_count, HostVertexKind host_vertex_kind = HostVertexKind::kPlain) const;
  virtual uint64_t DefaultPixelModification(uint32_t register_count) const;

  // Fills the translation and returns whether it is valid. Problems are logged and kept in its
  // errors. A shader that has not been analysed is refused and the translation left untouched.
  bool TranslateAnalyzedShader(Shader::Translation& translation);

 protected:
  virtual void Reset();
  // How many registers a shader that indexes them relatively may reach.
  virtual uint32_t ModificationRegisterCount() const { return kShaderRegisterCount; }
  // A fatal error makes the translation invalid, but the walk goes on.
  virtual void EmitTranslationError(std::string_view message, bool is_fatal);

  virtual void StartTranslation() {}
  virtual std::vector<uint8_t> CompleteTranslation() { return {}; }
  // Runs once the translation holds its bytes and its validity.
  virtual void PostTranslation() {}

  virtual void InspectControlFlow(std::vector<CfInstruction> /*instructions*/) {}
  virtual void ProcessLabel(uint32_t /*cf_index*/) {}
  virtual void ProcessNop(uint32_t /*cf_index*/) {}
  virtual void BeginControlFlowInstruction(uint32_t /*cf_index*/) {}
  virtual void EndControlFlowInstruction(uint32_t /*cf_index*/) {}
  virtual void BeginExec(const DecodedExec&) {}
  virtual void EndExec(const DecodedExec&) {}
  virtual void BeginLoop(const DecodedLoopStart&) {}
  virtual void EndLoop(const DecodedLoopEnd&) {}
  virtual void ProcessCall(const DecodedCall&) {}
  virtual void ProcessReturn(const DecodedReturn&) {}
  virtual void ProcessJump(const DecodedJump&) {}
  // `unsent_exports` has bit n set when eMn may hold data that has not reached memory.
  virtual void ProcessAlloc(const DecodedAlloc&, uint8_t /*unsent_exports*/) {}
  virtual void ProcessVertexFetch(const DecodedVertexFetch&) {}
  virtual void ProcessTextureFetch(const DecodedTextureFetch&) {}
  virtual void ProcessAlu(const DecodedAlu&, uint8_t /*unsent_exports*/) {}

  Shader::Translation& current_translation() const { return *current_translation_; }
  Shader& current_shader() const { return current_translation_->shader(); }
  uint32_t register_count() const { return register_count_; }
  uint32_t cf_index() const { return cf_index_; }
  const std::vector<TranslationError>& errors() const { return errors_; }

 private:
  void TranslateControlFlow();
  void TranslateControlFlowInstruction(CfInstruction instruction);
  void TranslateExecInstructions(const DecodedExec& exec);

  Shader::Translation* current_translation_ = nullptr;
  std::vector<TranslationError> errors_;
  uint32_t register_count_ = 0;
  uint32_t cf_index_ = 0;
  InstructionWords last_full_vertex_fetch_{};
};

}  // namespace qor::graphics
