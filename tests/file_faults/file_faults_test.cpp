#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/file_faults.h"
#include "platform/process.h"
#include "tests/file_faults/operations.h"
#include "tests/support/files.h"

namespace test {
namespace {

using platform::FileFault;

// Far more than any operation here takes.
constexpr uint64_t kMostSteps = 2000;
constexpr int kStartTries = 5;
constexpr std::chrono::milliseconds kStartRetryPause{200};

bool IsWhole(const std::string& state) {
  return state == kOld || state == kNew;
}

class FileFaultsTest : public testing::TestWithParam<std::string_view> {
 protected:
  const FileOperation& operation_ = FindFileOperation(GetParam());
};

// Fails each step in turn, then restarts as the program would; the operation's files must be old
// or new, and new whenever the operation said it was done.
void FailEachStep(const FileOperation& operation, FileFault fault) {
  for (uint64_t step = 1; step < kMostSteps; ++step) {
    TempFolder folder;
    const std::string argument = operation.prepare(folder.path());
    operation.open(folder.path());
    platform::ArmFileFault(step, fault);
    const bool reported = operation.run(folder.path(), argument);
    const bool reached = platform::CountedFileOperations() >= step;
    platform::ArmFileFault(0, FileFault::kFail);
    operation.restart(folder.path());
    const std::string state = operation.judge(folder.path());

    if (!reached) {
      EXPECT_TRUE(reported) << "it fails with no fault, after " << step - 1 << " steps";
      EXPECT_EQ(state, kNew);
      return;
    }
    if (reported) {
      ASSERT_EQ(state, kNew) << "reported as done with step " << step << " failed";
    } else {
      ASSERT_TRUE(IsWhole(state)) << state << ", after a failure of step " << step;
    }
  }
  FAIL() << "it takes more than " << kMostSteps << " steps";
}

// A failed flush empties what it was to flush, so one that is ignored shows as lost data.
TEST_P(FileFaultsTest, AFailureAtEachStepIsNeverReportedAsSuccessAndLeavesOldOrNew) {
  FailEachStep(operation_, FileFault::kFail);
}

// A writer that takes a failed read for an empty file writes its changes over what it could not
// read.
TEST_P(FileFaultsTest, AFailedReadAtEachStepIsNeverReportedAsSuccessAndLeavesOldOrNew) {
  FailEachStep(operation_, FileFault::kFailRead);
}

// A child process that runs the operation in a folder of its own, and ends before `step`.
struct Crash {
  Crash(const FileOperation& operation, uint64_t step) : step(step) {
    const std::string argument = operation.prepare(folder.path());
    const platform::ProcessOptions child_options = {
        platform::ExecutableFolder() / platform::ProgramFileName("file_faults_child"),
        {std::string(operation.name), platform::Utf8FromPath(folder.path()), std::to_string(step),
         "=" + argument}};
    // Under Wine, starting a process while others start now and then fails with "Internal
    // error"; it succeeds when tried again.
    auto started = platform::ChildProcess::Start(child_options);
    for (int tries = 1; !started && tries < kStartTries; ++tries) {
      std::this_thread::sleep_for(kStartRetryPause);
      started = platform::ChildProcess::Start(child_options);
    }
    if (!started) throw std::runtime_error(platform::ErrorMessage(started.error()));
    child.emplace(std::move(*started));
  }

  uint64_t step;
  TempFolder folder;
  std::optional<platform::ChildProcess> child;
};

// Processes start slowly under Wine: a few run at once.
constexpr uint64_t kCrashesAtOnce = 4;

TEST_P(FileFaultsTest, ACrashAtEachStepLeavesOldOrNew) {
  for (uint64_t first = 1; first < kMostSteps; first += kCrashesAtOnce) {
    std::vector<std::unique_ptr<Crash>> crashes;
    for (uint64_t step = first; step < first + kCrashesAtOnce; ++step) {
      crashes.push_back(std::make_unique<Crash>(operation_, step));
    }
    for (const auto& crash : crashes) {
      const uint32_t code = crash->child->Wait();
      operation_.restart(crash->folder.path());
      const std::string state = operation_.judge(crash->folder.path());

      if (code != platform::kFileFaultExitCode) {
        EXPECT_EQ(code, 0u) << "it fails with no fault, after " << crash->step - 1 << " steps";
        EXPECT_EQ(state, kNew);
        return;
      }
      ASSERT_TRUE(IsWhole(state)) << state << ", after a crash before step " << crash->step;
    }
  }
  FAIL() << "it takes more than " << kMostSteps << " steps";
}

std::vector<std::string_view> OperationNames() {
  std::vector<std::string_view> names;
  for (const FileOperation& operation : FileOperations()) names.push_back(operation.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(, FileFaultsTest, testing::ValuesIn(OperationNames()),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace test
