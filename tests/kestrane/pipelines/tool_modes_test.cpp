/*
 * Checks three helpers of the tools on plain values: how hardware threads are divided, how a list
 * of inputs is cut up, and which file names count as SDK libraries.
 */
#include "kestrane/src/tools/tool_modes.h"

#include <gtest/gtest.h>

#include "kestrane/src/tools/preparation_files.h"
#include "platform/paths.h"

namespace kestrane {
namespace {

TEST(ToolModesTest, ThreadsAreSplitBetweenShadersAndPipelines) {
  // From 8 threads up the two parts add up to the hardware count, as 4 + 25 = 29. Below that
  // neither part drops under 2, even when the sum exceeds the hardware.
  const struct {
    uint32_t hardware, workers, compile;
  } cases[] = {{0, 2, 2}, {2, 2, 2}, {8, 2, 6}, {16, 2, 14}, {29, 4, 25}, {40, 4, 36}};
  for (const auto& [hardware, workers, compile] : cases) {
    const ThreadSplit split = SplitThreads(hardware);
    EXPECT_EQ(split.shader_workers, workers) << hardware;
    EXPECT_EQ(split.compile_threads, compile) << hardware;
  }
}

TEST(ToolModesTest, InputsAreTheNamesBetweenSeparators) {
  EXPECT_EQ(SplitInputs("|a.pipelines||b c.pipelines|"),
            (std::vector<platform::Path>{"a.pipelines", "b c.pipelines"}));
  EXPECT_TRUE(SplitInputs("||").empty());
}

TEST(ToolModesTest, TheStampNamesTheSdksLibraries) {
  const std::string prefix = platform::kIsWindows ? "" : "lib";
  const std::string suffix = platform::kIsWindows ? ".dll" : ".so";
  EXPECT_TRUE(IsSdkLibraryName(prefix + "qorruntime" + suffix));
  EXPECT_TRUE(IsSdkLibraryName(prefix + "QorGpu-Xenos" + (platform::kIsWindows ? ".DLL" : ".so")));
  // Containing "qor" is not enough; the name has to begin with it.
  EXPECT_FALSE(IsSdkLibraryName(prefix + "sdl3qor" + suffix));
  EXPECT_FALSE(IsSdkLibraryName("qorsteam.exe"));
}

}  // namespace
}  // namespace kestrane
