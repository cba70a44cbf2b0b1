#include "platform/paths.h"

namespace platform {

Path PathFromUtf8(std::string_view text) {
  return Path(text);
}

std::string Utf8FromPath(const Path& path) {
  return path.native();
}

Path ExecutablePath() {
  // Asked once: the link follows the file when an update moves it aside.
  static const Path kPath = [] {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
  }();
  return kPath;
}

std::string ProgramFileName(std::string_view name) {
  return std::string(name);
}

std::string LibraryFileName(std::string_view name) {
  return "lib" + std::string(name) + ".so";
}

}  // namespace platform
