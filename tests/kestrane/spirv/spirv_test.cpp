/*
 * Compiles small shaders, runs the SPIR-V rewrites on them and looks at the words that come out.
 * Ids are found through their debug names, since the compiler is free to number them as it likes.
 * Growth of the id bound and counts of opcodes show how much a rewrite added. Rewrites that cannot
 * be done are expected to give no words or to leave the module as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "kestrane/src/spirv/module.h"
#include "kestrane/src/spirv/motion_vertex.h"
#include "tests/kestrane/spirv/modules.h"
#include "tests/support/runtime/captured_log.h"

namespace kestrane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A multimap, because a variable and its block type may carry the same name. In OpName, word 1 is
// the target id and the text starts at word 2.
std::multimap<std::string, uint32_t> IdsByName(const Words& words) {
  std::multimap<std::string, uint32_t> ids;
  for (const SpirvInstruction& instruction : SpirvModule(words).instructions) {
    if (instruction.opcode == spv::OpName) ids.emplace(instruction.Text(2), instruction.words[1]);
  }
  return ids;
}

// Gives 0, which is no valid id, for a name that is absent. Where several ids share the name,
// which one comes back is not defined.
uint32_t IdOf(const Words& words, const std::string& name) {
  const auto ids = IdsByName(words);
  return ids.contains(name) ? ids.find(name)->second : 0;
}

size_t Count(const Words& words, spv::Op opcode) {
  return std::ranges::count(SpirvModule(words).instructions, opcode, &SpirvInstruction::opcode);
}

TEST(Glsl, ErrorsGiveNoWordsAndALineInTheLog) {
  const test::CapturedLog log;
  EXPECT_THAT(PixelGlsl("#version 450\n#include \"other.glsl\"\nvoid main() {}"), IsEmpty());
  EXPECT_EQ(log.Count("[kestrane] GLSL test: "), 1);
  // Without a main the source still parses, so the error comes from the link step and has its own
  // prefix.
  EXPECT_THAT(PixelGlsl("#version 450\nvoid other() {}"), IsEmpty());
  EXPECT_EQ(log.Count("[kestrane] GLSL test (link): "), 1);
}

TEST(Glsl, CompilesForItsStageWithoutAVersionLine) {
  // The view ends after 34 characters, before the '!', so a compiler that read on past its length
  // would fail here.
  constexpr std::string_view kSource = std::string_view("void main() { gl_Position.x = 1; }!", 34);
  const Words words = CompileGlsl(gpu::ShaderStage::kVertex, kSource, "test");
  ASSERT_FALSE(words.empty());
  // 0x10300 is SPIR-V 1.3.
  EXPECT_EQ(words[kSpirvVersionWord], 0x10300u);
  const test::CapturedLog expected_error;
  EXPECT_THAT(PixelGlsl(kSource), IsEmpty());
}

TEST(Names, AModuleGetsASourceOnlyWhenItHasNone) {
  // A bare header of five words with an id bound of 1. The words added to it are an OpSource:
  // 0x00030003 is length 3 and opcode 3, followed by an unknown language and version 0.
  const Words header = {spv::MagicNumber, 0x10300, 0, 1, 0};
  EXPECT_THAT(NameSpirvResources(header, {}),
              ElementsAre(spv::MagicNumber, 0x10300, 0, 1, 0, 0x00030003, 0, 0));
  const Words words = PixelGlsl(kResourcesGlsl);
  EXPECT_EQ(NameSpirvResources(words, {}), words);
  // Two words are too short for a header, and come back as they are.
  EXPECT_THAT(NameSpirvResources(Words{1, 2}, {}), ElementsAre(1, 2));
}

TEST(Names, AnEntryNamesTheVariableAndItsBlock) {
  const Words words = PixelGlsl(kResourcesGlsl);
  const auto ids = IdsByName(NameSpirvResources(words, kResourceNames));
  EXPECT_EQ(ids.count("Absent"), 0u);
  for (const auto& [name, block] : {std::pair{"Tint", "Block"}, {"Pushed", "Push"}}) {
    ASSERT_EQ(ids.count(name), 2u);
    // Equal keys keep the order of insertion, so the second id is the one whose name comes later
    // in the module. It must be the id that the block had under its old name.
    EXPECT_EQ(std::next(ids.lower_bound(name))->second, IdOf(words, block));
  }
}

TEST(Names, TexturesAreNamedByTheirBindings) {
  const Words original = PixelGlsl(kResourcesGlsl);
  Words words = original;
  // The limits of two images and one sampler are met exactly. The sampler sits at binding 2, after
  // the images, and becomes s0.
  ASSERT_TRUE(NameTexturesByPlace(words, 3, "xe_ps_", 2, 1));
  EXPECT_EQ(IdOf(words, "xe_ps_t0"), IdOf(original, "first"));
  EXPECT_EQ(IdOf(words, "xe_ps_t1"), IdOf(original, "second"));
  EXPECT_EQ(IdOf(words, "xe_ps_s0"), IdOf(original, "filtering"));
  EXPECT_EQ(IdOf(words, "first"), 0u);
}

TEST(Names, ASetThatDoesNotFitIsLeftAlone) {
  const Words fitting = PixelGlsl(kResourcesGlsl);
  const Words sampler_first = PixelGlsl(R"(#version 450
      layout(set = 3, binding = 0) uniform sampler filtering;
      layout(set = 3, binding = 1) uniform texture2D image;
      void main() {})");
  const Words cut_short(fitting.begin(), fitting.begin() + kSpirvHeaderWords + 1);
  // In turn: one image too many, one sampler too many, a set that holds a uniform block, a sampler
  // bound before the image, and a module that ends one word after its header.
  const struct {
    const Words& module;
    uint32_t set, images, samplers;
  } cases[] = {{fitting, 3, 1, 1},
               {fitting, 3, 2, 0},
               {fitting, 0, 8, 8},
               {sampler_first, 3, 8, 8},
               {cut_short, 3, 8, 8}};
  for (const auto& [module, set, images, samplers] : cases) {
    Words words = module;
    EXPECT_FALSE(NameTexturesByPlace(words, set, "xe_ps_", images, samplers));
    EXPECT_EQ(words, module);
  }
}

TEST(MotionVertex, AddsTwoOutputsAndABlockBesideTheFloatConstants) {
  const Words original = TranslatedVertex(kMovingVertex);
  const Words words = MakeMotionVertexSpirv(original, 30, 31);
  ASSERT_FALSE(words.empty());
  const SpirvModule module(words);
  EXPECT_EQ(module.locations.at(IdOf(words, "xe_out_motion_previous")), 30u);
  EXPECT_EQ(module.locations.at(IdOf(words, "xe_out_motion_current")), 31u);
  const uint32_t previous = IdOf(words, "xe_uniform_float_constants_previous");
  EXPECT_EQ(module.sets.at(previous), 1u);
  // That makes 18 + 8 = 26 new ids, the 8 being for c0 and c1.
  EXPECT_EQ(module.bindings.at(previous), 5u);
  // Two constants, each with a second access chain and three ids for its load.
  EXPECT_EQ(words[kSpirvBoundWord], original[kSpirvBoundWord] + 18 + 2 * 4);
}

// Refused are SPIR-V 1.3, a position that reads no float constants, a module that already is a
// variant, and a constants pointer used in a way the rewrite does not follow.
TEST(MotionVertex, SomeShadersHaveNoVariant) {
  const Words words = TranslatedVertex(kMovingVertex);
  const auto variant = [](const Words& module) { return MakeMotionVertexSpirv(module, 30, 31); };
  EXPECT_THAT(variant(TranslatedVertex(kMovingVertex, qor::graphics::kSpirv1_3)), IsEmpty());
  EXPECT_THAT(variant(TranslatedVertex("mov oPos, r0")), IsEmpty());
  EXPECT_THAT(variant(variant(words)), IsEmpty());
  Words copies_the_pointer = words;
  AppendInstruction(copies_the_pointer, spv::OpCopyObject,
                    {0, 0, IdOf(words, "xe_uniform_float_constants")});
  EXPECT_THAT(variant(copies_the_pointer), IsEmpty());
}

TEST(Specialization, ListsOnlyLoadsOfAKnownPlaceInsideOneRange) {
  const Words words = PixelGlsl(kConstantsGlsl);
  // Dwords 2 and 3 are missing because their load crosses from one range into the other. The row
  // picked by block.outside has an index known only at run time, and outside itself is in neither
  // range.
  EXPECT_THAT(ListSpecializableConstants(words, "block", kConstantRanges),
              ElementsAre(0, 1, 6, 8, 9, 10, 11));
  EXPECT_THAT(ListSpecializableConstants(words, "other", kConstantRanges), IsEmpty());
}

TEST(Specialization, ReplacesTheLoadsThatHaveAllTheirValues) {
  const Words original = PixelGlsl(kConstantsGlsl);
  // Dword 11 is left out, so the load of rows[1] lacks one of its four values and stays, as the
  // list below shows.
  const Words dwords = {0, 1, 8, 9, 10};
  const Words words = SpecializeConstantLoads(original, "block", kConstantRanges, dwords,
                                              Words{7, 0x3F800000, 1, 2, 3});
  EXPECT_THAT(ListSpecializableConstants(words, "block", kConstantRanges),
              ElementsAre(6, 8, 9, 10, 11));
  // The unsigned flags can be copied as they are, while scale is a float and needs its bits
  // reinterpreted: 0x3F800000 is 1.0.
  EXPECT_EQ(Count(words, spv::OpCopyObject), 1u);
  EXPECT_EQ(Count(words, spv::OpBitcast), 1u);
  EXPECT_EQ(words[kSpirvBoundWord], original[kSpirvBoundWord] + 2);
  // One dword of four completes no load, and with nothing replaced the result is empty.
  EXPECT_THAT(SpecializeConstantLoads(original, "block", kConstantRanges, Words{9}, Words{0}),
              IsEmpty());
}

}  // namespace
}  // namespace kestrane
