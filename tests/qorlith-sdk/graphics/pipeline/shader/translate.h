// From assembly text to analysed shaders and SPIR-V modules, for the tests of this folder.

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_translator.h"
#include "standin/authoring/microcode/assembler.h"

namespace qor::graphics::test {

// Takes microcode through analysis and on to a SPIR-V module. The text form of Analyze assembles
// its source and hands the words to the other form, which throws the analysis error, so a bad
// shader ends the test at once. Translate needs a shader that has been through Analyze, and its
// result is reached through that shader.
inline constexpr ShaderKind kVertex = ShaderKind::kVertex;
inline constexpr ShaderKind kPixel = ShaderKind::kPixel;

inline std::unique_ptr<SpirvShader> Analyze(ShaderKind kind, std::span<const uint32_t> words,
                                            uint64_t hash = 0) {
  auto shader = std::make_unique<SpirvShader>(kind, hash, words, /*byte_swap=*/false);
  string::StringBuffer scratch;
  if (!shader->AnalyzeUcode(scratch)) throw std::runtime_error(shader->analysis_error());
  return shader;
}

inline std::unique_ptr<SpirvShader> Analyze(ShaderKind kind, std::string_view source,
                                            uint64_t hash = 0) {
  return Analyze(kind, authoring::AssembleShader(source), hash);
}

inline const SpirvShader::SpirvTranslation& Translate(
    SpirvShader& shader, ShaderModification modification = 0,
    const TranslatorFeatureSet& features = TranslatorFeatureSet(true),
    const TranslatorOptions& options = {}) {
  // Translating twice with the same modification asks the shader for the same variant, even when
  // features or options differ, as neither is part of the request.
  Shader::Translation& translation = *shader.TranslationForModification(modification);
  SpirvShaderTranslator(features, options).TranslateAnalyzedShader(translation);
  // The cast relies on a SpirvShader making its translations as SpirvTranslation objects.
  return static_cast<const SpirvShader::SpirvTranslation&>(translation);
}

}  // namespace qor::graphics::test
