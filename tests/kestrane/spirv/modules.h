// Modules for the rewrites to work on.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kestrane/src/spirv/glsl.h"
#include "kestrane/src/spirv/names.h"
#include "kestrane/src/spirv/specialization.h"
#include "tests/qorlith-sdk/graphics/pipeline/shader/translate.h"

namespace kestrane {

using Words = std::vector<uint32_t>;

// An error gives an empty vector and a log line under the name "test".
inline Words PixelGlsl(std::string_view source) {
  return CompileGlsl(gpu::ShaderStage::kPixel, source, "test");
}

inline Words TranslatedVertex(std::string_view source,
                              uint32_t version = qor::graphics::kSpirv1_5) {
  namespace translate = qor::graphics::test;
  qor::graphics::TranslatorFeatureSet features(true);
  features.spirv_version = version;
  return translate::Translate(*translate::Analyze(translate::kVertex, source), 0, features).Words();
}

// Computes r0 * c0 + c1, so the position depends on exactly two float constants.
inline constexpr std::string_view kMovingVertex = "mad oPos, r0, c0, c1";

// The image at binding 1 is declared before the one at binding 0, which tells naming by binding
// apart from naming by declaration. Set 3 holds two images and one sampler.
inline constexpr std::string_view kResourcesGlsl = R"(#version 450
    layout(set = 0, binding = 1) uniform Block { vec4 tint; };
    layout(push_constant) uniform Push { vec2 at; };
    layout(set = 3, binding = 1) uniform texture2D second;
    layout(set = 3, binding = 0) uniform texture2D first;
    layout(set = 3, binding = 2) uniform sampler filtering;
    layout(location = 0) out vec4 color;
    void main() {
      color = tint * texture(sampler2D(first, filtering), at) +
              texture(sampler2D(second, filtering), at);
    })";

// The last entry matches nothing in kResourcesGlsl, which has no binding 2 in set 0.
inline const SpirvResourceName kResourceNames[] = {
    {.set = 0, .binding = 1, .name = "Tint"},
    {.kind = SpirvResourceName::Kind::kPushConstants, .name = "Pushed"},
    {.set = 0, .binding = 2, .name = "Absent"},
};

// Has no unsigned vector type until it is specialized.
inline constexpr std::string_view kConstantsGlsl = R"(#version 450
    layout(binding = 0) uniform Block {
      uint flags;       // Dword 0.
      float scale;      // 1
      vec2 straddling;  // 2 and 3
      vec4 rows[2];     // 4 to 11
      int outside;      // 12
    } block;
    layout(location = 0) out vec4 color;
    void main() {
      color = block.rows[1] * block.scale + block.rows[0].z + block.rows[block.outside] +
              block.straddling.xyxy * float(block.flags);
    })";
// Begin and end in bytes: dwords 0 to 2, then 3 to 11. The border at byte 12 cuts through
// straddling, which covers bytes 8 to 15, and outside at byte 48 lies just past the end.
inline constexpr ByteRange kConstantRanges[] = {{0, 12}, {12, 48}};

}  // namespace kestrane
