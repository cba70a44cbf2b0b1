// Ends a test program that is still running kWatchdogKeptSeconds before CTest's limit, naming the
// test under way, so that a test hung in a wait without a limit (a join, a child's end, a future)
// fails by itself and says where, instead of being ended by CTest's timeout with nothing said.
// Without HALVORN_TEST_SECONDS, as when a test program is run by hand, there is no watchdog.
//
// A program that a test program starts and that has a watchdog too, as a death test's child that
// runs the program again, ends when its parent's watchdog ends the parent (HALVORN_TEST_END): not
// its own limit later, when CTest, still waiting on the output that the child holds, would have
// ended the test by its timeout. Both wake at that moment, and the child then waits for its parent
// to end first (HALVORN_TEST_PARENT), so that it is the parent that names the death test: a child
// that ended first would end the death test itself, as a plain failure. A child that a test forks
// without running a program again has none, as no thread outlives a fork; while it sleeps, the
// watchdog's thread holds no lock that such a child could need. GoogleTest warns of that thread in
// a death test of the "fast" style; those here are "threadsafe".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "gtest/gtest.h"
#include "tests/support/wait.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// The test under way, as the watchdog's thread reads it; never destroyed, so that the thread can
// read it whenever it wakes.
struct Current {
  std::mutex mutex;
  bool begun = false;  // GoogleTest tells nothing in a death test's child
  std::string test;    // "Suite.Name", or empty between tests
  Clock::time_point since = Clock::now();
};

class Listener : public testing::EmptyTestEventListener {
 public:
  explicit Listener(Current& current) : current_(current) {}

  void OnTestProgramStart(const testing::UnitTest&) override {
    const std::lock_guard lock(current_.mutex);
    current_.begun = true;
  }

  void OnTestStart(const testing::TestInfo& test) override {
    const std::lock_guard lock(current_.mutex);
    current_.test = std::string(test.test_suite_name()) + "." + test.name();
    current_.since = Clock::now();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    const std::lock_guard lock(current_.mutex);
    current_.test.clear();
    current_.since = Clock::now();
  }

 private:
  Current& current_;
};

// The program that told this one its end, and started it: at that end, its watchdog ends it.
class Parent {
 public:
  // None, for a program that set its own end (`id` null). On Linux none either where the named
  // program is not this one's parent, which is the one whose end the wait below can see; on
  // Windows it is waited for all the same, being a program with the same end.
  explicit Parent(const char* id) {
    if (!id) return;
#ifdef _WIN32
    const auto process = static_cast<DWORD>(std::strtoul(id, nullptr, 10));
    if (process != GetCurrentProcessId()) process_ = OpenProcess(SYNCHRONIZE, FALSE, process);
#else
    if (const pid_t parent = getppid(); std::strtol(id, nullptr, 10) == parent) process_ = parent;
#endif
  }

  // Until it has ended, but no longer than `limit`: a parent that has not ended by then is not
  // being ended by its watchdog, and the child's own ending is then the one that comes in time.
  void WaitForEnd(Clock::duration limit) const {
#ifdef _WIN32
    if (process_) {
      WaitForSingleObject(process_,
                          static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(limit)
                                                 .count()));
    }
#else
    // A child is given to another process as its parent ends.
    const Clock::time_point given_up = Clock::now() + limit;
    while (process_ && getppid() == process_ && Clock::now() < given_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
#endif
  }

 private:
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t process_ = 0;
#endif
};

// How long past the end a child waits for its parent to end: however slow a busy machine is to run
// the parent's watchdog, the child's ending still leaves CTest most of the kept time.
constexpr auto kParentFirst = std::chrono::seconds(kWatchdogKeptSeconds / 3);

[[noreturn]] void EndAt(Clock::time_point end, const Parent& parent, Current& current) {
  std::this_thread::sleep_until(end);
  parent.WaitForEnd(kParentFirst);
  char line[512];
  {
    const std::lock_guard lock(current.mutex);
    const double seconds = std::chrono::duration<double>(Clock::now() - current.since).count();
    if (!current.begun) {
      std::snprintf(line, sizeof line,
                    "watchdog: no test had begun after %.0f s (a death test's child is told of "
                    "none): ended here\n",
                    seconds);
    } else if (current.test.empty()) {
      std::snprintf(line, sizeof line, "watchdog: no test was under way for %.0f s: ended here\n",
                    seconds);
    } else {
      std::snprintf(line, sizeof line, "watchdog: %s had not ended after %.0f s: ended here\n",
                    current.test.c_str(), seconds);
    }
  }
  // On the output where GoogleTest writes too, which its death tests leave alone: they take
  // stderr for the child's while it runs.
  std::fputs(line, stdout);
  std::fflush(stdout);
  // At once: no destructors, which could wait on the very thing that hangs, and no leak check
  // of a test that never ended.
  std::_Exit(EXIT_FAILURE);
}

// The moment at which the watchdog of this program and of every one that it starts ends it, as a
// count of the steady clock, which every process of the machine shares; and the process id of the
// program that starts them, which they wait for.
constexpr const char* kEndVariable = "HALVORN_TEST_END";
constexpr const char* kParentVariable = "HALVORN_TEST_PARENT";

void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

Clock::time_point End() {
  if (const char* inherited = std::getenv(kEndVariable)) {
    return Clock::time_point(Clock::duration(std::strtoll(inherited, nullptr, 10)));
  }
  const Clock::time_point end = TestTimeLeft(kWatchdogKeptSeconds);
  if (end == Clock::time_point::max()) return end;
  SetVariable(kEndVariable, std::to_string(end.time_since_epoch().count()));
  return end;
}

[[maybe_unused]] const bool kStarted = [] {
  const bool inherited = std::getenv(kEndVariable) != nullptr;
  const Clock::time_point end = End();
  if (end == Clock::time_point::max()) return false;
  // Read before this program names itself the parent of those that it starts.
  auto* parent = new Parent(inherited ? std::getenv(kParentVariable) : nullptr);
#ifdef _WIN32
  SetVariable(kParentVariable, std::to_string(GetCurrentProcessId()));
#else
  SetVariable(kParentVariable, std::to_string(getpid()));
#endif
  auto* current = new Current;
  testing::UnitTest::GetInstance()->listeners().Append(new Listener(*current));
  std::thread([end, parent, current] { EndAt(end, *parent, *current); }).detach();
  return true;
}();

}  // namespace
}  // namespace test
