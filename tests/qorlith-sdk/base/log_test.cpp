/*
 * Checks the ring of captured log entries and the choice of a level for each category. The ring is
 * fed directly through a small subclass, while the category tests go through the logging macros
 * and read back the captured lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>

#include "qor/log_capture_sink.h"
#include "qor/logging_setup.h"
#include "qorlith-sdk/src/base/log.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace qor {
namespace {

class Sink : public LogCaptureSink {
 public:
  // Leaves only the message in an entry's text, with no time or level in front.
  Sink() { set_pattern("%v"); }
  void Write(spdlog::level::level_enum level, std::string_view text) {
    log(spdlog::details::log_msg("core", level, text));
  }
};

TEST(LogCaptureSink, TheRingWrapsAndKeepsCountingWithoutLineEnds) {
  Sink sink;
  EXPECT_EQ(sink.entries[2047].level, spdlog::level::info);
  sink.Write(spdlog::level::warn, "first\r\n\n");
  EXPECT_EQ(sink.entries[0].text, "first");
  EXPECT_EQ(sink.entries[0].level, spdlog::level::warn);
  EXPECT_EQ(sink.entries[0].logger, "core");
  // Fills slots 1 to 2047, so head wraps to 0 and the next entry replaces "first". From then on
  // count stays at 2048 while total goes on to 2049.
  for (int i = 1; i < 2048; ++i) sink.Write(spdlog::level::info, "line");
  EXPECT_EQ(sink.head, 0u);
  EXPECT_EQ(sink.count, 2048u);
  sink.Write(spdlog::level::err, "\r\n");
  EXPECT_EQ(sink.entries[0].text, "");
  EXPECT_EQ(sink.entries[0].level, spdlog::level::err);
  EXPECT_EQ(sink.head, 1u);
  EXPECT_EQ(sink.count, 2048u);
  EXPECT_EQ(sink.total, 2049u);
}

TEST(Logging, ACategoryLevelFromTheFileOverridesTheGeneralOne) {
  const test::TempFolder folder;
  test::WriteFile(folder / "c.toml", "log.levels.gpu = \"debug\"\nlog_level = \"warn\"\n");
  const test::CapturedLog log;
  InitLogging(BuildLogConfig("warn", ParseCategoryLevelsFromConfig(folder / "c.toml")));

  int evaluated = 0;
  // Below the core category's level, so the macro must not even evaluate its arguments.
  QOR_LOG_INFO("core {}", ++evaluated);
  QOR_GPU_LOG_DEBUG("gpu {{}}");
  QOR_LOG_WARN("warning");
  EXPECT_THAT(log.Lines(), testing::ElementsAre("gpu {}", "warning"));
  EXPECT_EQ(evaluated, 0);
}

TEST(Logging, TheCoreCategoryIsRegisteredOnce) {
  EXPECT_EQ(CoreLogCategory(), RegisterLogCategory("core"));
  EXPECT_NE(CoreLogCategory(), GpuLogCategory());
}

}  // namespace
}  // namespace qor
