// Analysing and translating a pixel shader of 100 instructions, against glslang compiling GLSL that
// does the same work.

#include <fmt/format.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <string>
#include <vector>

#include "benchmarks/harness.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_shader.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv_translator.h"
#include "standin/authoring/microcode/assembler.h"

namespace {

using namespace qor::graphics;

// A textured light of 20 instructions, in both languages. {0} is its texture, and {1} to {3} are
// its constants.
constexpr int kLightCount = 5;
// Takes r0 to r2 as inputs, uses r3 to r6 as scratch and adds its result to r7, so copies can
// follow one another. It normalises the vector from r1 to c{1}, then the sum of r2 and the scaled
// texel. Their clamped dot product is raised to the power c{3}.w through log and exp, and the
// squared distance gives the falloff.
constexpr std::string_view kLightMicrocode = R"(
    tfetch2D r3, r0.xy, tf{0}
    add r4.xyz, c{1}, -r1; dp3 r4.w, r4, r4; rsq r5.w, r4.w; mul r4.xyz, r4, r5.w
    mad r5.xyz, r3, c{3}.x, r2; dp3 r5.w, r5, r5; rsq r5.w, r5.w; mul r5.xyz, r5, r5.w
    dp3_sat r6.x, r4, r5; mad r6.y, r4.w, c{3}.y, c{3}.z; rcp r6.y, r6.y
    log r6.z, r6.x; mul r6.z, r6.z, c{3}.w; exp r6.z, r6.z
    max r6.w, r6.x, c{2}.w; cndgt r6.z, r6.x, r6.z, r6.x
    mad r3.xyz, r3, r6.w, r6.z; mul r3.xyz, r3, c{2}; mad r7, r3, r6.y, r7
)";
// Follows the microcode step by step in the same registers, so a change to either needs the same
// change in the other.
constexpr std::string_view kLightGlsl = R"(
    r3 = Convert(texture(sampler2DArray(t{0}, s), vec3(r0.xy, 0)), {0});
    r4.xyz = c[{1}].xyz - r1.xyz; r4.w = Dot(r4.xyz, r4.xyz); r5.w = inversesqrt(r4.w);
    r4.xyz = Mul(r4, r5.wwww).xyz;
    r5.xyz = Mul(r3, c[{3}].xxxx).xyz + r2.xyz; r5.w = Dot(r5.xyz, r5.xyz);
    r5.w = inversesqrt(r5.w); r5.xyz = Mul(r5, r5.wwww).xyz;
    r6.x = clamp(Dot(r4.xyz, r5.xyz), 0, 1); r6.y = Mul(r4.wwww, c[{3}].yyyy).x + c[{3}].z;
    r6.y = 1 / r6.y; r6.z = log2(r6.x); r6.z = Mul(r6.zzzz, c[{3}].wwww).x; r6.z = exp2(r6.z);
    r6.w = r6.x >= c[{2}].w ? r6.x : c[{2}].w; r6.z = r6.x > 0 ? r6.z : r6.x;
    r3.xyz = Mul(r3, r6.wwww).xyz + r6.z; r3.xyz = Mul(r3, c[{2}]).xyz; r7 = Mul(r3, r6.yyyy) + r7;
)";

constexpr std::string_view kGlslStart = R"(#version 450
layout(binding = 0) uniform Constants { vec4 c[15]; uvec4 signs[5]; uvec4 swizzles[5]; uint test; };
layout(binding = 1) uniform sampler s;
layout(binding = 2) uniform texture2DArray t0, t1, t2, t3, t4;
layout(location = 0) in vec4 interpolators[3];
layout(location = 0) out vec4 color;
vec4 Mul(vec4 a, vec4 b) { return mix(a * b, vec4(0), equal(min(abs(a), abs(b)), vec4(0))); }
float Dot(vec3 a, vec3 b) { vec4 p = Mul(a.xyzz, b.xyzz); return p.x + p.y + p.z; }
float Gamma(float x) {
  vec2 segment = x >= 0.75 ? vec2(8, -1024) : x >= 0.375 ? vec2(4, -256)
               : x >= 0.25 ? vec2(2, -64) : vec2(1, 0);
  float steps = x * 255 * segment.x + segment.y;
  return (steps + trunc(steps * segment.x / 1024)) / 1023;
}
vec4 Convert(vec4 texel, int n) {
  vec4 result;
  for (int i = 0; i < 4; ++i) {
    float v = swizzles[n][i] >= 4 ? float(swizzles[n][i] & 1) : texel[swizzles[n][i]];
    result[i] = signs[n][i] == 2 ? v * 2 - 1 : signs[n][i] == 3 ? Gamma(v) : v;
  }
  return result;
}
void main() {
  vec4 r0 = interpolators[0], r1 = interpolators[1], r2 = interpolators[2];
  vec4 r3, r4, r5, r6, r7 = vec4(0);
)";
// Drops pixels whose alpha is below c[0].w, unless test is 7.
constexpr std::string_view kGlslEnd = "if (test != 7 && r7.w < c[0].w) discard; color = r7; }";

std::string Lights(std::string_view light) {
  std::string text;
  for (int i = 0; i < kLightCount; ++i) {
    // Light 4, the last, gets texture 4 and constants 12 to 14, which just fills the c[15] and t0
    // to t4 of the GLSL.
    text += fmt::format(fmt::runtime(light), i, 3 * i, 3 * i + 1, 3 * i + 2);
  }
  return text;
}

void CompileWithGlslang(const std::string& source) {
  // All limits start at zero, and only those set below are raised. Source that needs another one
  // has to raise it here.
  TBuiltInResource limits{};
  limits.maxDrawBuffers = limits.maxCombinedTextureImageUnits = 8;
  limits.limits = {true, true, true, true, true, true, true, true, true};
  glslang::TShader shader(EShLangFragment);
  // setStrings keeps the address of this pointer and copies no text, so both must live until parse
  // returns.
  const char* text = source.c_str();
  shader.setStrings(&text, 1);
  shader.setEnvInput(glslang::EShSourceGlsl, EShLangFragment, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_2);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
  const bool parsed = shader.parse(&limits, 450, false, EShMsgDefault);
  benchmarks::Require(parsed, shader.getInfoLog());
  // Declared after the shader so that it is destroyed first, as glslang requires.
  glslang::TProgram program;
  program.addShader(&shader);
  // Linking comes before getIntermediate, which hands out the linked stage.
  benchmarks::Require(program.link(EShMsgDefault), "the GLSL links");
  std::vector<uint32_t> words;
  glslang::GlslangToSpv(*program.getIntermediate(EShLangFragment), words);
}

}  // namespace

int main() {
  // Assembled once, outside the timing, as the GLSL text is below. The final mov writes the sum of
  // the lights to the colour output.
  const std::vector<uint32_t> ucode =
      authoring::AssembleGuestShader(Lights(kLightMicrocode) + "mov oC0, r7");
  TranslatorFeatureSet features(true);
  features.image_view_format_swizzle = false;
  SpirvShaderTranslator translator(features, {.render_scale_in_constants = true});
  qor::string::StringBuffer scratch;
  const double ours = benchmarks::SecondsPerCall([&] {
    // A new shader for each call, so that no analysis or translation is left over from the last
    // one.
    SpirvShader shader(ShaderKind::kPixel, 0, ucode, /*byte_swap=*/true);
    benchmarks::Require(shader.AnalyzeUcode(scratch), "the shader is analysed");
    // The mask 0b111 stands for three interpolators, matching r0 to r2 and the GLSL's
    // interpolators[3].
    Shader::Translation& translation =
        *shader.TranslationForModification(PixelModification{.interpolator_mask = 0b111}.Pack());
    benchmarks::Require(translator.TranslateAnalyzedShader(translation), "the shader translates");
  });

  // The start and end are passed as arguments because their braces would be taken for fields in a
  // format string. Only the lights go through fmt as a format.
  const std::string glsl = fmt::format("{}{}{}", kGlslStart, Lights(kLightGlsl), kGlslEnd);
  // Must come before the first TShader, and FinalizeProcess after the last one is gone.
  glslang::InitializeProcess();
  CompileWithGlslang(glsl);  // The first compile builds glslang's tables of built-in names.
  const double baseline = benchmarks::SecondsPerCall([&] { CompileWithGlslang(glsl); });
  glslang::FinalizeProcess();
  benchmarks::Report("shader_translate", ours, baseline, 0.5);
}
