#include "launcher/app/task.h"

#include <algorithm>

#include "launcher/base/log.h"

namespace launcher {

TaskBase::TaskBase(TaskList& list, std::string_view log_name, BusyReason reason)
    : log_name_(log_name) {
  list.tasks_.push_back(this);
  list.busy_.While(reason, [this] { return IsPending(); });
}

bool TaskList::AnyPending() const {
  return std::ranges::any_of(tasks_, &TaskBase::IsPending);
}

void TaskList::PollTasks() {
  for (TaskBase* task : tasks_) {
    if (task->IsPending() && task->IsReady()) task->HandOver();
  }
}

void TaskList::WaitForAll() {
  for (const TaskBase* task : tasks_) {
    if (!task->IsPending() || task->IsReady()) continue;
    LogLine("closing: waiting for {}", task->log_name_);
    const auto start = std::chrono::steady_clock::now();
    task->Wait();
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    LogLine("closing: {} done after {:.1f} s", task->log_name_, waited.count());
  }
}

}  // namespace launcher
