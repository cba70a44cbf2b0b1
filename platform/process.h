#pragma once

// Child processes, and what this process knows about itself. All text is UTF-8.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"

namespace platform {

struct ProcessOptions {
  Path program;                        // Never searched for, and never given to a shell.
  std::vector<std::string> arguments;  // Without the program's own name.
  Path working_folder;                 // Empty: ours.
  // The child ends when its ChildProcess is destroyed or this program ends, however that happens.
  bool dies_with_parent = true;
  bool hidden = false;  // Windows: no console, and the first window stays hidden.
  // Arguments that come before `arguments`, as one text in the form of a Windows command line,
  // each after a blank. Windows hands it on unchanged; POSIX splits it with SplitArguments, as a
  // Windows program would.
  std::string typed_arguments;
};

// A child process, used by one thread at a time. Any thread may start one, and may then end.
class ChildProcess {
 public:
  static Result<ChildProcess> Start(const ProcessOptions& options);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();

  uint32_t id() const;

  // The exit code, or nothing while it still runs. Death by a signal is 128 plus the signal.
  std::optional<uint32_t> WaitFor(std::chrono::milliseconds timeout);
  uint32_t Wait();
  // Ends it at once and waits until it is gone.
  void Kill();
  // The same, but waits at most that long, since a process stuck inside the system can outlive
  // its kill. The exit code, or nothing when it had not gone by then.
  std::optional<uint32_t> Kill(std::chrono::milliseconds longest_wait);

 private:
  struct State;
  explicit ChildProcess(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

// For a process that is no child of ours: a function that says whether it still runs. It is never
// fooled by a later process with the same id. The error IsMissing when there is no such process.
Result<std::function<bool()>> WatchProcess(uint32_t id);

uint32_t CurrentProcessId();

// The whole command line of this process; the first element is the program.
std::vector<std::string> CommandLineArguments();

// The same as one text, as Windows keeps it: there the system's own, elsewhere the arguments
// joined again with JoinArguments after the program's name in double quotes.
std::string TypedCommandLine();

// Children inherit the changes. Passing nothing removes the variable.
std::optional<std::string> GetEnvironment(const std::string& name);
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

// Ends the process without running destructors or exit handlers.
[[noreturn]] void ExitImmediately(int code);

}  // namespace platform
