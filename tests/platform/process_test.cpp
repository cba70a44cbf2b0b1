#include "platform/process.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
      std::this_thread::sleep_for(500ms);
      return Beats() == before;
    });
  }

  test::TempFolder folder_;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedAndTheExitCodeComesBack) {
  std::vector<std::string> arguments = {"echo"};
  std::string expected;
  for (const char* argument :
       {"a b", "", R"(say "hi")", R"(C:\a folder\)", R"(\\"x)", "Größe 音", "$HOME;%PATH%*"}) {
    arguments.push_back(argument);
    expected += std::string(argument) + "\n";
  }
  auto child = StartChild(arguments);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 7u);
  EXPECT_EQ(test::ReadFile(folder_ / "echo.txt"), expected);
}

// Windows splits the text in the child; elsewhere it must be split the same way before it starts.
TEST_F(ProcessTest, TypedArgumentsArriveAsAWindowsProgramReadsThemBeforeTheOthers) {
  auto child =
      ChildProcess::Start({.program = ExecutableFolder() / ProgramFileName("platform_test_child"),
                           .arguments = {"last"},
                           .working_folder = folder_.path(),
                           .typed_arguments = R"( echo "a b"  x"y z" C:\a\ \"q\")"});
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 7u);
  EXPECT_EQ(test::ReadFile(folder_ / "echo.txt"), "a b\nxy z\nC:\\a\\\n\"q\"\nlast\n");
}

// The line that the launcher filters: its program's name in quotes, which end it there, and every
// argument quoted where it must be, as Windows holds the line of a program that we start.
TEST_F(ProcessTest, AProgramsTypedLineIsTheOneThatWindowsHolds) {
  // Windows names hold no double quote; elsewhere one must not end the name early.
  const Path folder = folder_ / (kIsWindows ? "a b" : "a\"b c");
  const Path program = folder / ProgramFileName("platform_test_child");
  ASSERT_FALSE(CreateFolders(folder));
  ASSERT_FALSE(CopyOneFile(ExecutableFolder() / ProgramFileName("platform_test_child"), program));
  auto child = ChildProcess::Start(
      {.program = program, .arguments = {"typed", "a b", "--x"}, .working_folder = folder_.path()});
  ASSERT_TRUE(child);
  ASSERT_EQ(child->Wait(), 7u);

  const std::string line = test::ReadFile(folder_ / "typed.txt");
  constexpr std::string_view kArguments = R"( typed "a b" --x)";
  ASSERT_TRUE(line.starts_with('"') && line.ends_with(kArguments)) << line;
  EXPECT_EQ(line.find('"', 1), line.size() - kArguments.size() - 1) << line;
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

#ifndef _WIN32
// A process that another one traces stays unreaped after its kill until its tracer lets it go:
// the one way to make a killed child's end come late. Windows has none that a test can make.
TEST_F(ProcessTest, AKillWaitsNoLongerThanItsBound) {
  auto child = StartChild({"beat"});
  ASSERT_TRUE(child);
  ASSERT_TRUE(BeatingGoesOn());
  int seized[2];
  ASSERT_EQ(pipe(seized), 0);
  const pid_t tracer = fork();
  if (tracer == 0) {
    const char done = ptrace(PTRACE_SEIZE, child->id(), nullptr, nullptr) == 0 ? 'y' : 'n';
    [[maybe_unused]] const ssize_t written = write(seized[1], &done, 1);
    for (;;) pause();
  }
  ASSERT_GT(tracer, 0);
  char done = 0;
  ASSERT_EQ(read(seized[0], &done, 1), 1);
  close(seized[0]);
  close(seized[1]);
  ASSERT_EQ(done, 'y');

  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(child->Kill(300ms), std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 5s);

  kill(tracer, SIGKILL);
  waitpid(tracer, nullptr, 0);
  EXPECT_EQ(child->WaitFor(60s), 128u + SIGKILL);
}
#endif

#ifdef _WIN32
[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[512] = {};
  frame[0] = static_cast<char>(depth);
  return depth ? Recurse(depth + 1) + frame[1] : 0;
}

// Under Wine, whose search for a handler overflows the stack once more, the thread alone would end:
// this program would wait for its watchdog, and one that has no other thread would end with a
// code that its parent sees as 0.
TEST(StackOverflowTest, EndsTheProgramAtOnceWithTheExceptionsCodeAndIsTold) {
  constexpr uint32_t kStackOverflow = 0xC00000FD;
  EXPECT_EXIT(Recurse(1), testing::ExitedWithCode(static_cast<int>(kStackOverflow)),
              "a stack overflow ended platform_test.exe");
}
#endif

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
