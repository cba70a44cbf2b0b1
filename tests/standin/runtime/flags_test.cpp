/*
 * Feeds values to the flags from a command line, the environment, TOML files and SetFlagByName,
 * and checks which source wins and which values are refused. The flags are shared by the whole
 * process, so a value or a callback can outlast the test that set it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process.h"
#include "qor/path_flags.h"
#include "qorlith-sdk/src/base/flags.h"
#include "tests/support/runtime/local_flag.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace qor::cvar {
namespace {

using test::LocalFlag;

QOR_DEFINE_STRING(test_text, "", "Test", "");

// Lays the arguments out like argv, with a null in the program name's place. They are taken by
// value because Init gets pointers to changeable text; it returns the words that belong to no
// flag.
std::vector<std::string> InitWith(std::vector<std::string> arguments) {
  std::vector<char*> pointers = {nullptr};
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  return Init(static_cast<int>(pointers.size()), pointers.data());
}

void LoadText(std::string_view toml) {
  const test::TempFolder folder;
  test::WriteFile(folder / "flags.toml", toml);
  LoadConfig(folder / "flags.toml");
}

TEST(Flags, CommandLineBeatsEnvironmentBeatsFilesEvenForFlagsRegisteredLater) {
  LocalFlag<int32_t> early("early", 0);
  LocalFlag<bool> bare("bare", false);
  platform::SetEnvironment("QOR_EARLY", "2");
  platform::SetEnvironment("QOR_LATE_ENV", "2");
  // A bool flag does not take the next word, so song is left over, while test_text takes "a b" as
  // its value.
  EXPECT_THAT(InitWith({"--early=1", "--bare", "song", "--test_text", "a b", "", "--late_cli=1"}),
              testing::ElementsAre("song", ""));
  ApplyEnvironment();
  LoadText("early = 3\nlate_cli = 3\nlate_env = 3\nlate_file = 3\ncache_root = 'x'\n");
  // A later file beats an earlier one, 4.5 over 3, but its false does not beat --bare.
  LoadText("late_file = 4.5\nbare = false\n");

  EXPECT_EQ(early.value, 1);
  EXPECT_TRUE(bare.value);
  EXPECT_EQ(QOR_FLAG(test_text), "a b");
  EXPECT_EQ(FLAGS_cache_root_storage_(), "");
  // These three flags are registered only now, so their values must have been kept since they were
  // read.
  EXPECT_EQ(LocalFlag<int32_t>("late_cli", 0).value, 1);
  EXPECT_EQ(LocalFlag<int32_t>("late_env", 0).value, 2);
  EXPECT_EQ(LocalFlag<double>("late_file", 0.0).value, 4.5);
}

TEST(Flags, ABrokenFileChangesNothingAndSaysWhere) {
  const test::CapturedLog log;
  LocalFlag<int32_t> kept("kept", 1);
  // The first line is valid by itself, yet it must not take effect.
  LoadText("kept = 2\nkept = = 3\n");
  EXPECT_EQ(kept.value, 1);
  EXPECT_TRUE(log.Contains("flags.toml is ignored: line 2")) << log.Text();
}

TEST(Flags, ChangeCallbacksSeeEveryAcceptedChange) {
  LocalFlag<int32_t> watched("watched", 0);
  static std::string seen;  // The callback stays registered after this test.
  RegisterChangeCallback("watched", [](auto, auto value) { seen += value; });
  SetFlagByName("watched", "1");
  // Not an integer, so it is refused and the callback does not run.
  SetFlagByName("watched", "refused");
  SetFlagByName("watched", "2");
  EXPECT_EQ(seen, "12");
}

// A player's file must not answer the boxes that report errors.
TEST(Flags, TheUnattendedAnswerIsTheRuntimesAndNeverComesFromAFile) {
  LoadText("message_box_answer = 'yes'\n");
  EXPECT_EQ(GetFlagByName("message_box_answer"), "");
  EXPECT_FALSE(SetFlagByName("message_box_answer", "maybe"));
  EXPECT_TRUE(SetFlagByName("message_box_answer", "no"));
  EXPECT_EQ(GetFlagByName("message_box_answer"), "no");
  // Takes the answer back out, because the flag outlives this test.
  SetFlagByName("message_box_answer", "");
}

}  // namespace
}  // namespace qor::cvar
