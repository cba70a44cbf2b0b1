#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Arguments = std::vector<std::string>;

// Expected values as Windows' C library splits these lines.
TEST(CommandLineTest, SplitsAsWindowsProgramsDo) {
  const struct {
    std::string_view text;
    Arguments arguments;
  } kCases[] = {
      {"", {}},
      {" \t ", {}},
      {R"( a  b	c )", {"a", "b", "c"}},
      {R"( "a b" "" c)", {"a b", "", "c"}},
      {R"( a"b c"d)", {"ab cd"}},
      {R"( C:\a\b\ x)", {R"(C:\a\b\)", "x"}},
      {R"( "C:\a b\\" x)", {R"(C:\a b\)", "x"}},
      {R"( \"x\" a\\\"b)", {R"("x")", R"(a\"b)"}},
      {R"( "say ""hi""")", {R"(say "hi")"}},
      {R"( "never closed)", {"never closed"}},
  };
  for (const auto& [text, arguments] : kCases) EXPECT_EQ(SplitArguments(text), arguments) << text;
}

TEST(CommandLineTest, JoinedArgumentsSplitBackUnchanged) {
  const Arguments arguments = {"a b",      "",   R"(say "hi")", R"(C:\a folder\)", R"(\\"x)",
                               "Größe 音", "\t", R"(a\b)",      "--launcher_x"};
  EXPECT_EQ(SplitArguments(JoinArguments(arguments)), arguments);
  EXPECT_EQ(JoinArguments(Arguments{"plain", "two words"}), R"( plain "two words")");
}

}  // namespace
}  // namespace platform
