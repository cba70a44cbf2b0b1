/*
 * Checks the log files, their fallback folder and the dumps of crashes and stalls. Since a crash
 * or a hang would take the test down too, most tests start the log_child program with a temporary
 * folder and an act, then read the log and dumps that it leaves there. Each test has a fresh
 * folder, so the child's run is number 001.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include <regex>

#include "common/strings.h"
#include "launcher/base/folders.h"
#include "launcher/base/log_files.h"
#include "platform/process.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

class LogTest : public testing::Test {
 protected:
  // The child inherits this process's environment, so variables that it needs must be set before
  // this call.
  platform::ChildProcess Start(const std::string& act) {
    // Wine would otherwise keep a crashed child for its debugger.
    platform::SetEnvironment("WINEDLLOVERRIDES", "winedbg.exe=d");
    return *platform::ChildProcess::Start(
        {.program = platform::ExecutableFolder() / platform::ProgramFileName("log_child"),
         .arguments = {platform::Utf8FromPath(folder_.path()), act}});
  }

  // A log that does not exist yet reads as empty, which lets a test poll while the child is still
  // starting.
  std::string Log() const {
    return platform::ReadFileText(folder_ / "logs/launcher_001.log").value_or("");
  }

  // Without the time and the thread, which every line must begin with.
  std::vector<std::string> Messages() const {
    // A line with a malformed prefix is left whole by the replacement, so the comparison with the
    // expected messages fails.
    const std::regex prefix(R"(^\[20\d\d-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[t\d+\] )");
    const std::string log = Log();
    std::vector<std::string> messages;
    for (const std::string_view line : common::SplitLines(log)) {
      messages.push_back(std::regex_replace(std::string(line), prefix, ""));
    }
    return messages;
  }

  // On Windows a dump is a minidump, which starts with "MDMP". Elsewhere it is searched as text
  // for a mention of the child program.
  void ExpectDump(std::string_view kind) const {
    const std::string dump =
        test::ReadFile(folder_ / fmt::format("logs/launcher_001_{}.dmp", kind));
    EXPECT_TRUE(platform::kIsWindows ? dump.starts_with("MDMP")
                                     : dump.find("log_child(") != std::string::npos)
        << kind;
  }

  test::TempFolder folder_;
};

TEST_F(LogTest, KeepsTheLastTwentyRunsAndFilesWithoutANumber) {
  for (int run = 1; run <= 25; ++run) {
    test::WriteFile(folder_ / fmt::format("launcher_{:03}.log", run), "");
  }
  test::WriteFile(folder_ / "launcher_006_stall.dmp", "");
  // The first belongs to run 20, which is kept. The others do not count as runs: they are not
  // deleted, and 42 or 77 does not raise the next number above 26.
  const auto kept = {"launcher_020_crash.dmp", "launcher_0000000042.log", "launcher_.log",
                     "launcher_1", "launcher_77x.log"};
  for (const char* name : kept) test::WriteFile(folder_ / name, "");

  EXPECT_EQ(OpenNextLogFile(folder_.path())->number, 26u);

  // With run 26 opened, 26 - 20 = 6, so runs 1 to 6 go and 7 to 26 stay. The dump of run 6 goes
  // with its log.
  for (int run = 1; run <= 26; ++run) {
    EXPECT_EQ(platform::Exists(folder_ / fmt::format("launcher_{:03}.log", run)), run > 6) << run;
  }
  EXPECT_FALSE(platform::Exists(folder_ / "launcher_006_stall.dmp"));
  for (const char* name : kept) EXPECT_TRUE(platform::Exists(folder_ / name)) << name;
}

TEST_F(LogTest, FallsBackToDocumentsWhenTheFolderCannotBeWritten) {
  test::WriteFile(folder_ / "logs", "a file is in the way");
  platform::SetEnvironment("HOME", platform::Utf8FromPath(folder_.path()));
  // The folder's path doubles as the act. It matches none of the child's acts, so the child only
  // logs it and exits with 0, and finding it in the fallback folder proves that the log came from
  // this run.
  const std::string marker = platform::Utf8FromPath(folder_.path());

  EXPECT_EQ(Start(marker).Wait(), 0u);

  EXPECT_THAT(test::ReadTree(FallbackDataFolder() / "logs"),
              Contains(testing::Pair(testing::_, HasSubstr(marker))));
}

TEST_F(LogTest, ACrashLeavesALineAndADumpAndStillEndsTheProcess) {
  EXPECT_NE(Start("crash").Wait(), 0u);

  // An access violation on Windows, and signal 11, a segmentation fault, elsewhere.
  EXPECT_THAT(Log(), HasSubstr(platform::kIsWindows ? "crashed: exception 0xC0000005 at "
                                                    : "crashed: exception 0x0000000B at "));
  EXPECT_THAT(Log(), testing::EndsWith("; writing launcher_001_crash.dmp\n"));
  ExpectDump("crash");
}

TEST_F(LogTest, TheWatchdogDumpsALoopThatStopsBeating) {
  const platform::ChildProcess child = Start("stall");
  // The child loops for ever in this act, so the test cannot wait for its exit. It polls until the
  // last line says that the dump is complete.
  ASSERT_TRUE(test::Eventually([&] { return Log().ends_with("written\n"); }));

  EXPECT_THAT(
      Messages(),
      ElementsAre("stall", "watchdog: the main loop has not come round for 3 s; writing a dump",
                  "watchdog: launcher_001_stall.dmp written"));
  ExpectDump("stall");
}

TEST_F(LogTest, TheWatchdogReportsEveryEpisodeButDumpsEachKindOnce) {
  ASSERT_EQ(Start("bad day").Wait(), 0u);

  // The child passes made-up times to the checks. The beat at 10 s is followed by one at 16.5 s,
  // hence 6.5 s. The window is first seen hung at 25 s, when 5 s have already passed, and answers
  // at 32 s: 5 + 7 = 12 s. Closing starts at 40 s and is reported at 50 s. The second stall gets a
  // line but no dump, as its kind has had one.
  EXPECT_THAT(
      Messages(),
      ElementsAre(
          "bad day", "quiet so far",
          "watchdog: the main loop has not come round for 3 s; writing a dump",
          "watchdog: launcher_001_stall.dmp written",
          "watchdog: the main loop came round again, after 6.5 s",
          "watchdog: the main loop has not come round for 3 s",
          "watchdog: the window stopped answering Windows (5 s without taking its messages)",
          "watchdog: not answering for 10 s; writing launcher_001_hang.dmp",
          "watchdog: dump written", "watchdog: the window answers again, after about 12.0 s",
          "watchdog: still closing after 10 s; writing launcher_001_closing.dmp",
          "watchdog: dump written"));
  ExpectDump("hang");
  ExpectDump("closing");
}

}  // namespace
}  // namespace launcher
