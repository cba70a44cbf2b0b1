/*
 * Logs through the macros and reads the lines back from CapturedLog, to check what the ring keeps
 * and which levels pass.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qor/logging_setup.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace qor {
namespace {

TEST(Logging, TheRingKeepsTheNewestLinesWithoutTheirLineEnds) {
  const test::CapturedLog log;
  for (int i = 0; i <= 2048; ++i) QOR_LOG_INFO("line {}\r\n\n", i);
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2048u);
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 2048");
}

TEST(Logging, ACategoryLevelFromTheFileOverridesTheGeneralOne) {
  const test::TempFolder folder;
  test::WriteFile(folder / "c.toml", "log.levels.gpu = \"debug\"\nlog_level = \"warn\"\n");
  const test::CapturedLog log;
  InitLogging(BuildLogConfig("warn", ParseCategoryLevelsFromConfig(folder / "c.toml")));

  int evaluated = 0;
  QOR_LOG_INFO("core {}", ++evaluated);
  QOR_GPU_LOG_DEBUG("gpu");
  QOR_LOG_WARN("warning");
  EXPECT_THAT(log.Lines(), testing::ElementsAre("gpu", "warning"));
  // A message below its level must not even evaluate its arguments.
  EXPECT_EQ(evaluated, 0);
}

}  // namespace
}  // namespace qor
