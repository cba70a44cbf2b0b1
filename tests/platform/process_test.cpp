#include "platform/process.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/library.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class ProcessTest : public testing::Test {
 protected:
  Result<ChildProcess> StartChild(std::vector<std::string> arguments) {
    return ChildProcess::Start({ExecutableFolder() / ProgramFileName("platform_test_child"),
                                std::move(arguments), folder_.path()});
  }

  uint64_t Beats() { return Stat(folder_ / "beats.txt").value_or({}).size; }

  bool BeatingGoesOn() {
    const uint64_t before = Beats();
    return test::Eventually([&] { return Beats() > before + 5; });
  }

  bool BeatingStops() {
    return test::Eventually([&] {
      const uint64_t before = Beats();
      return !test::Eventually([&] { return Beats() != before; }, 500ms);
    });
  }

  test::TempFolder folder_;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedAndTheExitCodeComesBack) {
  std::vector<std::string> arguments = {"echo"};
  std::string expected;
  for (const char* argument : {"a b", "", R"(say "hi")", R"(C:\a folder\)", R"(\\"x)", "Größe 音",
                               "$HOME;%PATH%*"}) {
    arguments.push_back(argument);
    expected += std::string(argument) + "\n";
  }
  auto child = StartChild(arguments);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 7u);
  EXPECT_EQ(test::ReadFile(folder_ / "echo.txt"), expected);
}

TEST_F(ProcessTest, AMissingProgramIsAnError) {
  EXPECT_TRUE(IsMissing(ChildProcess::Start({folder_ / ProgramFileName("nothing")}).error()));
}

TEST_F(ProcessTest, AChildDiesWithItsKilledParent) {
  auto parent = StartChild({"parent"});
  ASSERT_TRUE(parent);
  ASSERT_TRUE(BeatingGoesOn());
  parent->Kill();
  EXPECT_TRUE(BeatingStops());
}

TEST_F(ProcessTest, AChildOutlivesTheThreadThatStartedItButNotItsOwner) {
  {
    auto child = std::async(std::launch::async, [&] { return StartChild({"beat"}); }).get();
    ASSERT_TRUE(child);
    EXPECT_TRUE(BeatingGoesOn());
    EXPECT_EQ(child->WaitFor(10ms), std::nullopt);
  }
  EXPECT_TRUE(BeatingStops());
}

TEST(EnvironmentTest, KeepsLongAndForeignValues) {
  const std::string value = std::string(1000, 'x') + "ü";
  SetEnvironment("HALVORN_TEST_VALUE", value);
  EXPECT_EQ(GetEnvironment("HALVORN_TEST_VALUE"), value);
  SetEnvironment("HALVORN_TEST_VALUE", std::nullopt);
  EXPECT_EQ(GetEnvironment("HALVORN_TEST_VALUE"), std::nullopt);
}

TEST(LibraryTest, FindsExportsAndNeverSearchesForAFile) {
  const std::string name = LibraryFileName("platform_test_library");
  const Library library = Library::Load(ExecutableFolder() / name);
  ASSERT_TRUE(library);
  EXPECT_EQ(library.Find<int(int)>("Twice")(21), 42);
  EXPECT_EQ(library.FindSymbol("Thrice"), nullptr);

  const test::TempFolder empty;
  std::string error;
  EXPECT_FALSE(Library::Load(empty / LibraryFileName("absent"), &error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace platform
