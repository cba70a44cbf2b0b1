/*
 * Checks how texts become flag values, what a flag's record holds and how long a registration
 * lasts. Flags are set and read by name through SetFlagByName and GetFlagByName, and the tests
 * compare that with the storage the program reads directly. Flags defined at namespace scope keep
 * their values from one test to the next, while a FlagRegistrar gives up its name when it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "qorlith-sdk/src/base/flags.h"
#include "tests/support/runtime/local_flag.h"

namespace qor::cvar {
namespace {

using test::LocalFlag;

QOR_DEFINE_STRING(test_choice, "auto", "Test", "").allowed({"auto", "on"});
QOR_DEFINE_STRING(test_default, "any", "Test", "").lifecycle(Lifecycle::kStartup);
QOR_DEFINE_INT32(test_count, 3, "Test", "");

TEST(Flags, TextsBecomeValues) {
  LocalFlag<bool> on("on", false);
  LocalFlag<int32_t> count("count", 7);
  LocalFlag<double> rate("rate", 60.0);
  // The steps run in order on the same flags, so a refused text must leave the value of the step
  // before: 2147483648 is one too many for an int32_t, and count still reads 2147483647. Integers
  // stop at the first character that is no digit, so "0x10" is 0. Bools refuse none of these
  // texts, but "Yes" and "on" mean false.
  const struct {
    const char *flag, *text;
    bool accepted;
    const char* value;
  } kSteps[] = {
      {"on", "yes", true, "true"},
      {"on", "Yes", true, "false"},
      {"on", "1", true, "true"},
      {"on", "on", true, "false"},
      {"on", "true", true, "true"},
      {"on", "", true, "false"},
      {"count", "2147483647", true, "2147483647"},
      {"count", "2147483648", false, "2147483647"},
      {"count", "+1", false, "2147483647"},
      {"count", " 1", false, "2147483647"},
      {"count", "-", false, "2147483647"},
      {"count", "", false, "2147483647"},
      {"count", "60abc", true, "60"},
      {"count", "0x10", true, "0"},
      {"count", "-2147483648", true, "-2147483648"},
      {"rate", "nan", false, "60.000000"},
      {"rate", "143.640000", true, "143.640000"},
      {"test_choice", "off", false, "auto"},
      {"test_choice", "on", true, "on"},
  };
  for (const auto& step : kSteps) {
    EXPECT_EQ(SetFlagByName(step.flag, step.text), step.accepted) << step.flag << "=" << step.text;
    EXPECT_EQ(GetFlagByName(step.flag), step.value) << step.flag << "=" << step.text;
  }
  EXPECT_EQ(count.value, -2147483648);
  EXPECT_EQ(QOR_FLAG(test_choice), "on");
}

TEST(Flags, TheRecordCarriesTheDefaultAndDoNothingCallback) {
  // The flag was defined with kStartup, yet this record says kLive: describing the storage takes
  // its type and value, not the settings chained to the definition.
  const FlagEntry entry = DescribeFlag("test_record", FLAGS_test_default_storage_(), "UI", "Help");
  EXPECT_EQ(entry.type, FlagType::String);
  EXPECT_EQ(entry.default_text, "any");
  EXPECT_EQ(entry.lifecycle, Lifecycle::kLive);
  EXPECT_TRUE(entry.text_callback);
  EXPECT_FALSE(entry.first_optional || entry.second_optional || entry.extra_callback);
  EXPECT_TRUE(entry.allowed.empty());
  EXPECT_FALSE(entry.trailing_flag);
  EXPECT_EQ(entry.trailing_count, 0u);
  EXPECT_EQ(entry.getter(), "any");
}

// A 0x prefix or a final h selects base 16 by itself, so "1Ah" is 26; the argument matters for
// bare digits, where "10" becomes 16. An overflowing number gives 0 and is not clamped.
TEST(Flags, ParseFlagIntReadsBothBases) {
  const struct {
    const char* text;
    bool hexadecimal;
    int32_t value;
  } kCases[] = {
      {"-0x10", false, -16}, {"1Ah", false, 26},         {"abc", false, 0},  {"10", true, 16},
      {"99999999999", false, 0}, {"0x1f", false, 31},    {"12zz", false, 12}, {"--3", false, 3},
  };
  for (const auto& c : kCases) EXPECT_EQ(ParseFlagInt(c.text, c.hexadecimal), c.value) << c.text;
}

TEST(Flags, ARefusedRegistrationKeepsItsDefaultAndUnregistersNothing) {
  LocalFlag<int32_t> first("twice", 1);
  {
    // Its destructor runs while the first flag still holds the name, and must not take that name
    // away.
    LocalFlag<int32_t> second("twice", 2);
    EXPECT_EQ(second.value, 2);
  }
  EXPECT_EQ(GetFlagByName("twice"), "1");
  EXPECT_TRUE(SetFlagByName("twice", "5"));
  EXPECT_EQ(first.value, 5);
}

TEST(Flags, AMovedRegistrarKeepsTheRegistration) {
  std::optional<FlagRegistrar> moved;
  int32_t value = 4;
  {
    FlagRegistrar original(DescribeFlag("moved", value, "Test", ""));
    // The emptied original is destroyed at the end of this block, which must leave the name
    // registered.
    moved.emplace(std::move(original));
  }
  EXPECT_EQ(GetFlagByName("moved"), "4");
  moved.reset();
  EXPECT_EQ(GetFlagByName("moved"), "");
}

// Under ThreadSanitizer: readers on other threads while the registry sets the flags.
TEST(Flags, FlagsAreReadWholeWhileTheyChange) {
  // Both expectations also hold before the first write, since test_count starts at 3 and
  // test_choice admits just these two texts. The reader is joined before stop, which it captures
  // by reference, goes out of scope.
  std::atomic<bool> stop = false;
  std::thread reader([&] {
    while (!stop) {
      const int32_t count = QOR_FLAG(test_count);
      const std::string text = QOR_FLAG(test_choice);
      EXPECT_TRUE(count == 3 || count == 4);
      EXPECT_TRUE(text == "auto" || text == "on");
    }
  });
  for (int i = 0; i < 1000; ++i) {
    SetFlagByName("test_count", i % 2 ? "4" : "3");
    SetFlagByName("test_choice", i % 2 ? "on" : "auto");
  }
  stop = true;
  reader.join();
}

}  // namespace
}  // namespace qor::cvar
