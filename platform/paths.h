#pragma once

// Paths, and the names that programs and libraries have on this target. All text in the project is
// UTF-8; it becomes a path, and a path becomes text, only through the two functions here.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

using Path = std::filesystem::path;

#ifdef _WIN32
inline constexpr bool kIsWindows = true;
#else
inline constexpr bool kIsWindows = false;
#endif

// Neither throws. On Windows what cannot be converted becomes U+FFFD; on POSIX bytes pass
// unchanged, so Utf8FromPath of a foreign name may be invalid UTF-8.
Path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const Path& path);

// The running program and its folder, absolute; empty if the system will not tell.
Path ExecutablePath();
Path ExecutableFolder();

// "name.exe" or "name".
std::string ProgramFileName(std::string_view name);
// "name.dll" or "libname.so".
std::string LibraryFileName(std::string_view name);

}  // namespace platform
