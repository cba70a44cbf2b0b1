/*
 * Turns GLSL text into SPIR-V words with glslang and, in CreateGlslShader, into a shader of the
 * device. CompileGlsl parses, links and translates in that order; if parsing or linking fails it
 * returns no words, which CreateGlslShader passes on as null.
 */
#include "kestrane/src/spirv/glsl.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr int kGlslVersion = 450;
constexpr int kVulkanDialectVersion = 100;
constexpr auto kRules = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);

EShLanguage LanguageOf(gpu::ShaderStage stage) {
  if (stage == gpu::ShaderStage::kVertex) return EShLangVertex;
  return stage == gpu::ShaderStage::kCompute ? EShLangCompute : EShLangFragment;
}

}  // namespace

std::vector<uint32_t> CompileGlsl(gpu::ShaderStage stage, std::string_view source,
                                  std::string_view name) {
  static std::once_flag initialized;
  // glslang needs its process-wide set-up before the first parse. Threads that arrive together
  // wait here until it is done.
  std::call_once(initialized, glslang::InitializeProcess);

  const EShLanguage language = LanguageOf(stage);
  const char* text = source.data();
  const int length = static_cast<int>(source.size());
  glslang::TShader shader(language);
  // With its length given, the source needs no terminating null. glslang keeps the addresses of
  // both locals until the parse, so they must live that long.
  shader.setStringsWithLengths(&text, &length, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan,
                     kVulkanDialectVersion);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_1);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
  glslang::TShader::ForbidIncluder no_includes;
  // The version passed here is only the default for a source without a #version line, as it is not
  // forced.
  if (!shader.parse(GetDefaultResources(), kGlslVersion, ENoProfile,
                    /*forceDefaultVersionAndProfile=*/false, /*forwardCompatible=*/false, kRules,
                    no_includes)) {
    QOR_LOG_ERROR("[kestrane] GLSL {}: {}", name, shader.getInfoLog());
    return {};
  }

  // The program keeps a pointer to the shader, so it is declared later and destroyed first.
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(kRules)) {
    QOR_LOG_ERROR("[kestrane] GLSL {} (link): {}", name, program.getInfoLog());
    return {};
  }
  std::vector<uint32_t> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words);
  return words;
}

gpu::Ref<gpu::Shader> CreateGlslShader(gpu::Device& device, gpu::ShaderStage stage,
                                       std::string_view source, std::string_view name) {
  const std::vector<uint32_t> words = CompileGlsl(stage, source, name);
  if (words.empty()) return nullptr;
  return device.CreateShader(stage, words, name);
}

}  // namespace kestrane
