/*
 * Keeps the list of tasks that the App polls and, when closing, waits for. A task enters the list
 * in its constructor, which also ties its pending state to a busy reason from kSlots.
 */
#include "launcher/app/task.h"

#include <algorithm>
#include <iterator>

#include "launcher/base/log.h"

namespace launcher {
namespace {

struct SlotInfo {
  std::string_view log_name;
  BusyReason reason;
};

constexpr SlotInfo kSlots[] = {
    {"the achievements' reading", BusyReason::kAchievements},
    {"the update check", BusyReason::kUpdateCheck},
    {"the ISO check", BusyReason::kInstall},
    {"the DLC folder's reading", BusyReason::kDlc},
    {"the DLC copies' removal", BusyReason::kDlc},
    {"the installed DLC's listing", BusyReason::kDlc},
    {"the profile's games", BusyReason::kProfileGames},
    {"the Mods folder's reading", BusyReason::kModPacks},
    {"a mod pack's addition", BusyReason::kModPacks},
};
// Catches a missing row, but not rows in the wrong order. A slot added after kModPackAddition must
// take its place here.
static_assert(std::size(kSlots) == static_cast<size_t>(TaskSlot::kModPackAddition) + 1);

const SlotInfo& InfoOf(TaskSlot slot) {
  return kSlots[static_cast<size_t>(slot)];
}

}  // namespace

std::string_view TaskLogName(TaskSlot slot) {
  return InfoOf(slot).log_name;
}

TaskBase::TaskBase(TaskList& list, TaskSlot slot) : slot_(slot) {
  list.tasks_.push_back(this);
  // IsPending is pure virtual at this point, so the condition may run only once the derived task
  // is constructed.
  list.busy_.While(InfoOf(slot).reason, [this] { return IsPending(); });
}

bool TaskList::AnyPending() const {
  return std::ranges::any_of(tasks_, &TaskBase::IsPending);
}

void TaskList::PollTasks() {
  for (TaskBase* task : tasks_) {
    // IsPending goes first because a future without a state must not be waited on.
    if (task->IsPending() && task->IsReady()) task->HandOver();
  }
}

void TaskList::WaitForAll() {
  // Tasks register in order of construction, so a copy is sorted.
  std::vector<const TaskBase*> in_order(tasks_.begin(), tasks_.end());
  std::ranges::stable_sort(in_order, {}, &TaskBase::slot_);
  for (const TaskBase* task : in_order) {
    if (!task->IsPending() || task->IsReady()) continue;
    const std::string_view name = TaskLogName(task->slot_);
    LogLine("closing: waiting for {}", name);
    const auto start = std::chrono::steady_clock::now();
    task->Wait();
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    LogLine("closing: {} done after {:.1f} s", name, waited.count());
  }
}

}  // namespace launcher
