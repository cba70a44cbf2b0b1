// Work that runs off the UI thread and ends in one result. A Task is a member of a Feature:
//
//   Task<DlcLibrary> dlc_library_task_{app_.tasks, TaskSlot::kDlcLibrary};
//   dlc_library_task_.Start([folder] { return ReadDlcLibrary(folder); },
//                           [this](DlcLibrary library) { library_ = std::move(library); });
//
// The App polls it before every frame, stays busy while it is pending, and waits for it when
// closing. The work gets copies of what it needs, and never touches the App.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/app/busy.h"

namespace launcher {

class TaskBase;

// Every task of the launcher, in the order that closing waits for them. Each names its task in
// the log and keeps the App busy, for its own reason, while it is pending.
enum class TaskSlot {
  kAchievements,
  kUpdateCheck,
  kIsoCheck,
  kDlcLibrary,
  kDlcRemoval,
  kInstalledDlc,
  kProfileGames,
  kModsFolder,
  kModPackAddition,
};

// "the achievements' reading", as the log names it.
std::string_view TaskLogName(TaskSlot slot);

class TaskList {
 public:
  explicit TaskList(BusyRule& busy) : busy_(busy) {}

  bool AnyPending() const;
  // Hands over the results that are ready.
  void PollTasks();
  // For closing, in the order of the slots: logs what it has to wait for. The results are dropped.
  void WaitForAll();

 private:
  friend class TaskBase;

  BusyRule& busy_;
  std::vector<TaskBase*> tasks_;
};

class TaskBase {
 public:
  TaskBase(const TaskBase&) = delete;
  TaskBase& operator=(const TaskBase&) = delete;

  // Started, and its result not yet handed over.
  virtual bool IsPending() const = 0;

 protected:
  // The list keeps its address: a task lives as long as the App does.
  TaskBase(TaskList& list, TaskSlot slot);
  ~TaskBase() = default;

 private:
  friend class TaskList;

  virtual bool IsReady() const = 0;
  virtual void Wait() const = 0;
  virtual void HandOver() = 0;

  TaskSlot slot_;
};

template <typename Result>
class Task final : public TaskBase {
 public:
  Task(TaskList& list, TaskSlot slot) : TaskBase(list, slot) {}

  // `done` runs on the UI thread. This never waits: while a run is pending, the latest request is
  // kept, and starts as that run's result is handed over.
  void Start(std::function<Result()> work, std::function<void(Result)> done) {
    next_ = Request{std::move(work), std::move(done)};
    if (!IsPending()) StartNext();
  }

  bool IsPending() const override { return future_.valid(); }

 private:
  struct Request {
    std::function<Result()> work;
    std::function<void(Result)> done;
  };

  void StartNext() {
    future_ = std::async(std::launch::async, std::move(next_->work));
    done_ = std::move(next_->done);
    next_.reset();
  }

  bool IsReady() const override {
    return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  void Wait() const override { future_.wait(); }

  void HandOver() override {
    Result result = future_.get();
    const auto done = std::move(done_);
    if (next_) StartNext();
    done(std::move(result));
  }

  std::future<Result> future_;
  std::function<void(Result)> done_;
  std::optional<Request> next_;
};

// Work whose owner starts it and takes its result, but which closing waits for like a Task's.
template <typename Result>
class OwnedTask final : public TaskBase {
 public:
  OwnedTask(TaskList& list, TaskSlot slot, const std::future<Result>& future)
      : TaskBase(list, slot), future_(future) {}

  bool IsPending() const override { return future_.valid(); }

 private:
  bool IsReady() const override {
    return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  void Wait() const override { future_.wait(); }
  void HandOver() override {}  // The owner takes it.

  const std::future<Result>& future_;
};

}  // namespace launcher
