// The runtime's thin services over the host: folders, threads and the clock.
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "qor/chrono.h"
#include "qor/filesystem.h"
#include "qor/thread.h"

namespace qor {

std::filesystem::path to_path(std::string_view utf8) {
  return platform::PathFromUtf8(utf8);
}
std::string path_to_utf8(const std::filesystem::path& path) {
  return platform::Utf8FromPath(path);
}

// The path functions here pass straight to the platform layer, so callers outside it need none of
// its headers.
std::filesystem::path filesystem::GetExecutablePath() {
  return platform::ExecutablePath();
}
std::filesystem::path filesystem::GetExecutableFolder() {
  return platform::ExecutableFolder();
}
std::filesystem::path filesystem::GetUserFolder() {
  return platform::UserFolder(platform::KnownFolder::kDocuments);
}
std::FILE* filesystem::OpenFile(const std::filesystem::path& path, const char* mode) {
  return platform::OpenStream(path, mode);
}

// Hands every caller the same mutex. It is recursive, so a thread that already holds it may lock
// it again, and must unlock it as many times.
std::recursive_mutex& thread::global_critical_region::mutex() {
  // The mutex is created on the first call and never deleted, so code that runs during static
  // destruction can still lock it.
  static auto& mutex = *new std::recursive_mutex;
  return mutex;
}

void thread::set_current_thread_name(std::string_view name) {
  platform::SetThreadName(std::string(name));
}

void thread::PreciseSleep(std::chrono::microseconds duration) {
  platform::PreciseSleep(duration);
}

uint64_t chrono::Clock::QueryHostUptimeMillis() {
  // The steady clock's starting point is unspecified, so only differences between two results mean
  // anything. The cast below drops fractions: 1999 microseconds become 1 millisecond.
  const auto uptime = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(uptime).count();
}

}  // namespace qor
