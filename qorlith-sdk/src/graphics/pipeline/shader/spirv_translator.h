// Translates analysed guest shaders into SPIR-V modules for Vulkan. shader_interface.h says what
// the modules expect to be bound; the emitters are in spirv/.
//
//   SpirvShaderTranslator translator(features, {.render_scale_in_constants = true});
//   translator.TranslateAnalyzedShader(*shader.TranslationForModification(modification));

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/modification.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/translator.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/translator_options.h"

namespace qor::graphics {

class SpirvShaderTranslator : public ShaderTranslator {
 public:
  explicit SpirvShaderTranslator(const TranslatorFeatureSet& features,
                                 const TranslatorOptions& options = {});
  ~SpirvShaderTranslator() override;

  ShaderModification DefaultVertexModification(
      uint32_t register_count,
      HostVertexKind host_vertex_kind = HostVertexKind::kPlain) const override;
  ShaderModification DefaultPixelModification(uint32_t register_count) const override;

  // A pixel shader that does nothing but the depth and stencil work of the mode, or of the
  // interlock path, for draws that have no guest pixel shader.
  std::vector<uint8_t> MakeDepthOnlyPixelShader(DepthStencilMode mode);

 protected:
  void Reset() override;
  uint32_t ModificationRegisterCount() const override;

  void StartTranslation() override;
  std::vector<uint8_t> CompleteTranslation() override;
  void PostTranslation() override;

  void ProcessLabel(uint32_t cf_index) override;
  void BeginExec(const DecodedExec& exec) override;
  void EndExec(const DecodedExec& exec) override;
  void BeginLoop(const DecodedLoopStart& loop) override;
  void EndLoop(const DecodedLoopEnd& loop) override;
  void ProcessJump(const DecodedJump& jump) override;
  void ProcessAlloc(const DecodedAlloc& alloc, uint8_t unsent_exports) override;
  void ProcessVertexFetch(const DecodedVertexFetch& fetch) override;
  void ProcessTextureFetch(const DecodedTextureFetch& fetch) override;
  void ProcessAlu(const DecodedAlu& alu, uint8_t unsent_exports) override;

 private:
  // Everything that lives for one translation.
  struct Module;

  const TranslatorFeatureSet features_;
  const TranslatorOptions options_;
  bool depth_only_ = false;
  std::unique_ptr<Module> module_;
};

}  // namespace qor::graphics
