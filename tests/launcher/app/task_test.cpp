// Closing waits for the tasks that still run, in one order, and says so in the log.
#include "launcher/app/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <future>
#include <regex>
#include <thread>

#include "launcher/base/log.h"
#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace launcher {
namespace {

using enum TaskSlot;

std::string LogText() {
  std::string text;
  for (const auto& entry : platform::ListFolder(LogFolder()).value_or({})) {
    if (entry.name.extension() == ".log") text += test::ReadFile(LogFolder() / entry.name);
  }
  return text;
}

// The names that the log's lines of one kind give, in order.
std::vector<std::string> Named(const std::regex& line) {
  const std::string text = LogText();
  std::vector<std::string> names;
  for (std::sregex_iterator found(text.begin(), text.end(), line), end; found != end; ++found) {
    names.push_back((*found)[1]);
  }
  return names;
}

std::vector<std::string> Waits() {
  static const std::regex kWait("closing: waiting for (.*)");
  return Named(kWait);
}

TEST(TaskList, ClosingWaitsForThePendingTasksInTheirOrder) {
  const test::TempFolder folder;
  OpenLog(folder.path());
  BusyRule busy;
  TaskList list(busy);
  // Made in the order that the features make theirs, which is not the order of the wait.
  constexpr std::array kMade = {kIsoCheck,     kAchievements,    kProfileGames,
                                kModsFolder,   kModPackAddition, kDlcLibrary,
                                kInstalledDlc, kDlcRemoval,      kUpdateCheck};
  std::deque<Task<int>> tasks;
  std::array<std::promise<void>, kMade.size()> ends;
  bool mods_read = false;
  for (size_t i = 0; i < kMade.size(); ++i) {
    Task<int>& task = tasks.emplace_back(list, kMade[i]);
    task.Start(
        [end = ends[i].get_future().share()] {
          end.wait();
          return 0;
        },
        [&, slot = kMade[i]](int) { mods_read = slot == kModsFolder; });
  }
  // One whose result was taken before closing is not waited for.
  ends[std::ranges::find(kMade, kModsFolder) - kMade.begin()].set_value();
  ASSERT_TRUE(test::Eventually([&] {
    list.PollTasks();
    return mods_read;
  }));

  std::thread closing([&] { list.WaitForAll(); });
  // Each task ends once closing waits for it.
  for (size_t waits = 1; waits < kMade.size(); ++waits) {
    ASSERT_TRUE(test::Eventually([&] { return Waits().size() >= waits; })) << waits;
    const std::string waited_for = Waits().back();
    const auto slot = std::ranges::find(kMade, waited_for, TaskLogName);
    ASSERT_NE(slot, kMade.end()) << waited_for;
    ends[slot - kMade.begin()].set_value();
  }
  closing.join();

  EXPECT_EQ(Waits(),
            (std::vector<std::string>{"the achievements' reading", "the update check",
                                      "the ISO check", "the DLC folder's reading",
                                      "the DLC copies' removal", "the installed DLC's listing",
                                      "the profile's games", "a mod pack's addition"}));
  // Each wait ends with a line of its own, its seconds to a tenth.
  static const std::regex kDone("closing: (.*) done after [0-9]+\\.[0-9] s\r?\n");
  EXPECT_EQ(Named(kDone), Waits()) << LogText();
  EXPECT_EQ(LogText().find("closing: the Mods folder's reading"), std::string::npos);
}

}  // namespace
}  // namespace launcher
