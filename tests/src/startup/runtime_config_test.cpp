#include "src/startup/runtime_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "platform/file_faults.h"
#include "tests/support/files.h"

namespace halvorn {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Also checks what must hold of every result: it parses, is complete, and is left alone next time.
std::string Completed(std::string_view text) {
  const test::TempFolder folder;
  const auto file = folder / "halvorn.toml";
  test::WriteFile(file, text);
  EXPECT_FALSE(EnsureRuntimeConfig(file));
  const std::string result = test::ReadFile(file);
  EXPECT_EQ(toml::parse(result).size(), 82u);
  EXPECT_FALSE(EnsureRuntimeConfig(file));
  EXPECT_EQ(test::ReadFile(file), result);
  return result;
}

TEST(RuntimeConfig, AnEmptyFileGetsTheDefaultText) {
  EXPECT_EQ(Completed(""), DefaultRuntimeConfig());
}

TEST(RuntimeConfig, ThePlayersLinesStayAndTheFormerDefaultGoes) {
  const std::string text = Completed(
      "log_level = \"debug\"\r\n# old words\r\n audio_callback_min_interval_us =  3000 \r\n"
      "# dxbc_switch = true\r\naudio_maxqframes = 6");
  EXPECT_THAT(text, StartsWith("log_level = \"debug\"\r\n# 0 (the SDK default)"));
  EXPECT_THAT(text, HasSubstr("\naudio_callback_min_interval_us = 0\n# dxbc_switch = true\r\n"
                              "audio_maxqframes = 6\n# Do not wait"));
  EXPECT_THAT(text, HasSubstr("SDK default.\ndxbc_switch = false\n"));
  EXPECT_THAT(text, Not(HasSubstr("HalvornRecomp.exe")));
}

TEST(RuntimeConfig, OtherValuesAreThePlayersChoice) {
  for (const std::string start :
       {"audio_callback_min_interval_us = 1000\n", "audio_callback_min_interval_us = 3000 # mine\n",
        "\xEF\xBB\xBFlog_level = \"warn\"\n"}) {
    EXPECT_THAT(Completed(start), StartsWith(start));
  }
}

// TOML reads each of these as the bare key: a second line of it would make the whole file invalid.
TEST(RuntimeConfig, AQuotedKeyIsPresentToo) {
  for (const std::string line :
       {"\"anisotropic_override\" = 2\n", "'anisotropic_override' = 2\n",
        " \t\"anisotropic_override\"\t = 2\n", "\"anisotropic\\u005Foverride\" = 2\n",
        "\"\\U00000061nisotropic_override\"=2\n"}) {
    SCOPED_TRACE(line);
    const std::string text = Completed(line);
    EXPECT_THAT(text, StartsWith(line));
    EXPECT_EQ(toml::parse(text)["anisotropic_override"].value_or(0), 2);
  }
}

TEST(RuntimeConfig, TheSecondKeyOfAGroupComesWithoutItsComment) {
  const std::string line = "audio_wasapi_exclusive_queue = 2\n";
  std::string text(DefaultRuntimeConfig());
  text.erase(text.find(line), line.size());
  EXPECT_EQ(Completed(text), text + line);
}

// Below a table header they would be read as that table's, and never reach the root again.
TEST(RuntimeConfig, MissingSettingsGoAboveThePlayersTable) {
  const std::string table = "# mine\n[my_tools]\nlog_level = \"x\"\n";
  const test::TempFolder folder;
  const auto file = folder / "halvorn.toml";
  test::WriteFile(file, "log_level = \"debug\"\n" + table);
  EXPECT_FALSE(EnsureRuntimeConfig(file));
  const std::string text = test::ReadFile(file);
  const toml::table parsed = toml::parse(text);
  EXPECT_EQ(parsed.size(), 83u);  // With the table.
  EXPECT_EQ(parsed["log_level"].value_or(std::string()), "debug");
  EXPECT_THAT(text, testing::EndsWith("\n" + table));
  EXPECT_FALSE(EnsureRuntimeConfig(file));
  EXPECT_EQ(test::ReadFile(file), text);
}

TEST(RuntimeConfig, AFileThatCannotBeReplacedStaysWhole) {
  const test::TempFolder folder;
  test::WriteFile(folder / "halvorn.toml", "audio_callback_min_interval_us = 3000\n");
  test::WriteFile(folder / "halvorn.toml.tmp/in the way", "");
  EXPECT_FALSE(EnsureRuntimeConfig(folder / "halvorn.toml"));
  EXPECT_EQ(test::ReadFile(folder / "halvorn.toml"), "audio_callback_min_interval_us = 3000\n");
}

// Failed at its open or at its read, it is told, so that the game can say so, and nothing is
// written over it.
TEST(RuntimeConfig, AFileThatCannotBeReadIsToldAndLeftAsItIs) {
  constexpr std::string_view kPlayers = "log_level = \"debug\"\n";
  for (const uint64_t step : {1, 2}) {
    const test::TempFolder folder;
    const auto file = folder / "halvorn.toml";
    test::WriteFile(file, kPlayers);
    platform::ArmFileFault(step, platform::FileFault::kFailRead);
    const std::error_code error = EnsureRuntimeConfig(file);
    platform::ArmFileFault(0, platform::FileFault::kFail);
    EXPECT_TRUE(error) << "step " << step;
    EXPECT_EQ(test::ReadFile(file), kPlayers) << "step " << step;
  }
}

}  // namespace
}  // namespace halvorn
