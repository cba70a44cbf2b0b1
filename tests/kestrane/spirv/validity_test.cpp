// Every rewrite leaves a module that satisfies spirv-val.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kestrane/src/spirv/motion_vertex.h"
#include "platform/paths.h"
#include "tests/kestrane/spirv/modules.h"
#include "tests/support/files.h"

namespace kestrane {
namespace {

// Writes the words to a file of their own and runs spirv-val on it. Any exit code but 0 counts as
// invalid, so a machine without the tool fails these tests too.
bool IsValid(const Words& words) {
  const test::TempFolder folder;
  const platform::Path file = folder / "module.spv";
  test::WriteFile(file, std::span(reinterpret_cast<const uint8_t*>(words.data()),
                                  words.size() * sizeof(uint32_t)));
  const std::string command = "spirv-val --scalar-block-layout --target-env vulkan1.2 '" +
                              platform::Utf8FromPath(file) + "'";
  return std::system(command.c_str()) == 0;
}

// Both ways of naming work on the same module here. SPIR-V wants OpName after OpSource, and the
// compiler has already written an OpSource.
TEST(Validity, NamesFollowAnExistingSource) {
  Words words = NameSpirvResources(PixelGlsl(kResourcesGlsl), kResourceNames);
  ASSERT_TRUE(NameTexturesByPlace(words, 3, "xe_ps_", 32, 16));
  EXPECT_TRUE(IsValid(words));
}

TEST(Validity, MotionVariants) {
  // The second shader also reads constants through the loop index aL and the address register a0,
  // so their places in the block are not fixed.
  for (const std::string_view source : {kMovingVertex, std::string_view(R"(
           vfetch_full r1, r0.x, vf95, DataFormat=FMT_16_16_16_16, Stride=2
           loop i0, after
         body:
           add r1, r1, c[4+aL]
           endloop i0, body
         after:
           mad oPos, r1, c[2+a0], c0)")}) {
    EXPECT_TRUE(IsValid(MakeMotionVertexSpirv(TranslatedVertex(source), 30, 31))) << source;
  }
}

TEST(Validity, SpecializedModules) {
  // Names no unsigned type at all, so the rewrite has to bring along what it needs for the value's
  // two dwords.
  const Words without_unsigned = PixelGlsl(R"(#version 450
      layout(binding = 0) uniform Block { vec2 value; } block;
      layout(location = 0) out vec2 color;
      void main() { color = block.value; })");
  for (const Words& words : {PixelGlsl(kConstantsGlsl), without_unsigned}) {
    const Words dwords = ListSpecializableConstants(words, "block", kConstantRanges);
    // The dword numbers double as the values, since validity does not depend on what is put in.
    EXPECT_TRUE(IsValid(SpecializeConstantLoads(words, "block", kConstantRanges, dwords, dwords)));
  }
}

}  // namespace
}  // namespace kestrane
