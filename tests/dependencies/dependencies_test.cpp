// Each third-party library compiles, links and answers on this target. Some come from a Debian
// release that still moves, and a break should show here rather than deep inside a feature.

#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <glslang/SPIRV/SpvBuilder.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <nanosvg.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <stb_image.h>
#include <toml++/toml.h>
#include <volk.h>
#include <xxhash.h>

#include <nlohmann/json.hpp>

namespace {

TEST(DependenciesTest, TextAndDataLibraries) {
  EXPECT_EQ(toml::parse("a = 2")["a"].value_or(0), 2);
  EXPECT_EQ(nlohmann::json::parse("[3]")[0], 3);
  EXPECT_EQ(XXH3_64bits("", 0), 0x2D06800538D394C2u);

  std::ostringstream lines;
  // 171 is 10 * 16 + 11, so "AB" in the output shows that the argument went through the formatter
  // and reached the sink.
  spdlog::logger("test", std::make_shared<spdlog::sinks::ostream_sink_mt>(lines)).info("{:X}", 171);
  EXPECT_NE(lines.str().find("AB"), std::string::npos);
  EXPECT_GT(benchmark::CPUInfo::Get().num_cpus, 0);
}

TEST(DependenciesTest, InterfaceAndPictureLibraries) {
  // Compares the library loaded at run time with the headers compiled against, which can drift
  // apart when the two are updated separately.
  EXPECT_EQ(SDL_GetVersion(), SDL_VERSION);
  EXPECT_TRUE(IMGUI_CHECKVERSION());

  // The info call reads only the header: a binary grey map, 2 wide and 1 high, with 255 as its
  // largest value.
  const stbi_uc kGreyMap[] = "P5 2 1 255 ab";
  int width = 0, height = 0, channels = 0;
  EXPECT_TRUE(stbi_info_from_memory(kGreyMap, sizeof kGreyMap, &width, &height, &channels));

  // nsvgParse writes into the text it parses, so this has to be an array of its own and not a
  // pointer to a literal.
  char svg[] = R"(<svg width="24" height="12"/>)";
  NSVGimage* picture = nsvgParse(svg, "px", 96);
  EXPECT_EQ(picture->width, 24);
  nsvgDelete(picture);
}

TEST(DependenciesTest, TheModuleBuilderCanBeDerivedFromAndVulkanIsThere) {
  struct Derived : spv::Builder {
    using Builder::Builder;
  } builder(spv::Version, 0, nullptr);
  std::vector<unsigned> words;
  // The module's header is dumped first, so even an empty module has its magic number at word 0.
  builder.dump(words);
  EXPECT_EQ(words.at(0), spv::MagicNumber);

  // volk finds the Vulkan loader at run time and its version query needs that done first, hence
  // the ASSERT.
  ASSERT_EQ(volkInitialize(), VK_SUCCESS);
  EXPECT_GE(volkGetInstanceVersion(), VK_API_VERSION_1_2);
}

}  // namespace
