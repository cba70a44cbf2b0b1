#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process.h"
#include "qor/cvar.h"
#include "qor/path_flags.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace qor::cvar {
namespace {

// A flag that is registered only for one test.
template <typename T>
struct LocalFlag {
  template <typename Initial>
  LocalFlag(const char* name, Initial initial)
      : value(initial), registrar(DescribeFlag(name, value, "Test", "")) {}

  Value<T> value;
  FlagRegistrar registrar;
};

QOR_DEFINE_STRING(test_choice, "auto", "Test", "").allowed({"auto", "on"});
QOR_DEFINE_STRING(test_text, "", "Test", "");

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

TEST(Flags, TextsBecomeValues) {
  LocalFlag<bool> on("on", false);
  LocalFlag<int32_t> count("count", 7);
  LocalFlag<double> rate("rate", 60.0);
  const struct {
    const char *flag, *text;
    bool accepted;
    const char* value;
  } kSteps[] = {
      {"on", "yes", true, "true"},
      {"on", "True", true, "false"},
      {"on", "1", true, "true"},
      {"on", "", true, "false"},
      {"count", "2147483648", false, "7"},
      {"count", "+1", false, "7"},
      {"count", "-", false, "7"},
      {"count", "60abc", true, "60"},
      {"count", "0x10", true, "0"},
      {"count", "-2147483648", true, "-2147483648"},
      {"rate", "nan", false, "60.000000"},
      {"rate", "143.640000", true, "143.640000"},
      {"test_choice", "off", false, "auto"},
      {"test_choice", "on", true, "on"},
      {"no_such_flag", "1", false, ""},
  };
  for (const auto& step : kSteps) {
    EXPECT_EQ(SetFlagByName(step.flag, step.text), step.accepted) << step.flag << "=" << step.text;
    EXPECT_EQ(GetFlagByName(step.flag), step.value) << step.flag << "=" << step.text;
  }
  EXPECT_EQ(Query<double>("rate"), 143.64);
  EXPECT_TRUE(HasNonDefaultValue("rate"));
  EXPECT_FALSE(HasNonDefaultValue("on"));
}

TEST(Flags, ParseFlagIntReadsBothBases) {
  EXPECT_EQ(ParseFlagInt("-0x10", false), -16);
  EXPECT_EQ(ParseFlagInt("1Ah", false), 26);
  EXPECT_EQ(ParseFlagInt("abc", false), 0);
  EXPECT_EQ(ParseFlagInt("10", true), 16);
  EXPECT_EQ(ParseFlagInt("99999999999", false), 0);
}

TEST(Flags, CommandLineBeatsEnvironmentBeatsFilesEvenForFlagsRegisteredLater) {
  LocalFlag<int32_t> early("early", 0);
  LocalFlag<bool> bare("bare", false);
  platform::SetEnvironment("QOR_EARLY", "2");
  platform::SetEnvironment("QOR_LATE_ENV", "2");
  EXPECT_THAT(InitWith({"--early=1", "--bare", "song", "--test_text", "a b", "", "--late_cli=1"}),
              testing::ElementsAre("song", ""));
  ApplyEnvironment();
  LoadText("early = 3\nlate_cli = 3\nlate_env = 3\nlate_file = 3\ncache_root = 'x'\n");
  LoadText("late_file = 4.5\nbare = false\n");

  EXPECT_EQ(early.value.Get(), 1);
  EXPECT_TRUE(bare.value.Get());
  EXPECT_EQ(QOR_FLAG(test_text), "a b");
  EXPECT_EQ(QOR_FLAG(cache_root), "");
  EXPECT_EQ(LocalFlag<int32_t>("late_cli", 0).value.Get(), 1);
  EXPECT_EQ(LocalFlag<int32_t>("late_env", 0).value.Get(), 2);
  EXPECT_EQ(LocalFlag<double>("late_file", 0.0).value.Get(), 4.5);
}

TEST(Flags, ABrokenFileChangesNothingAndSaysWhere) {
  const test::CapturedLog log;
  LocalFlag<int32_t> kept("kept", 1);
  LoadText("kept = 2\nkept = = 3\n");
  EXPECT_EQ(kept.value.Get(), 1);
  EXPECT_TRUE(log.Contains("flags.toml is ignored: line 2")) << log.Text();
}

TEST(Flags, ARefusedRegistrationLeavesTheFirstFlagInPlace) {
  LocalFlag<int32_t> first("twice", 1);
  { LocalFlag<int32_t> second("twice", 2); }
  EXPECT_EQ(GetFlagByName("twice"), "1");
}

TEST(Flags, ChangeCallbacksRunUntilUnregistered) {
  LocalFlag<int32_t> watched("watched", 0);
  std::string seen;
  const uint64_t id = RegisterChangeCallback("watched", [&](auto, auto value) { seen += value; });
  SetFlagByName("watched", "1");
  SetFlagByName("watched", "refused");
  UnregisterChangeCallback(id);
  SetFlagByName("watched", "2");
  EXPECT_EQ(seen, "1");
}

}  // namespace
}  // namespace qor::cvar
