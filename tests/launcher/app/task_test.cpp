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

// The names that the log's "closing: waiting for ..." lines give, in order.
std::vector<std::string> Waits() {
  const std::string text = LogText();
  static const std::regex kWait("closing: waiting for (.*)");
  std::vector<std::string> names;
  for (std::sregex_iterator wait(text.begin(), text.end(), kWait), end; wait != end; ++wait) {
    names.push_back((*wait)[1]);
  }
  return names;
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
  const std::string log = LogText();
  EXPECT_NE(log.find("closing: the update check done after 0."), std::string::npos) << log;
  EXPECT_EQ(log.find("closing: the Mods folder's reading"), std::string::npos) << log;
}

}  // namespace
}  // namespace launcher
