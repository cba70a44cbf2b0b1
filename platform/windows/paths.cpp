/*
 * Converts between UTF-8 and the UTF-16 that Windows takes, and builds paths and file names in its
 * form. The conversions size their buffer for the worst case, then shrink it to the count the
 * system reports, so empty input gives an empty string.
 */
#include "platform/paths.h"

#include "platform/windows/win32.h"

namespace platform {

std::wstring WideFromUtf8(std::string_view utf8) {
  // No byte becomes more than one UTF-16 unit.
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), utf8.size(), wide.data(), wide.size()));
  return wide;
}

std::string Utf8FromWide(std::wstring_view utf16) {
  // A unit up to U+FFFF takes at most 3 bytes, and a surrogate pair takes 4 for its 2 units.
  constexpr size_t kMostBytesPerUnit = 3;
  std::string narrow(utf16.size() * kMostBytesPerUnit, '\0');
  narrow.resize(WideCharToMultiByte(CP_UTF8, 0, utf16.data(), utf16.size(), narrow.data(),
                                    narrow.size(), nullptr, nullptr));
  return narrow;
}

std::wstring LongPath(const Path& path) {
  // Folders must leave room for an 8.3 name.
  constexpr size_t kLongestPlainPath = MAX_PATH - 13;
  constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
  if (path.native().starts_with(kLongPrefix)) return path.native();

  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  // The first call counts the terminating null and this one does not: for C:\a they return 5 and
  // 4.
  full.resize(GetFullPathNameW(path.c_str(), full.size(), full.data(), nullptr));
  if (full.size() <= kLongestPlainPath) return full;
  // One of the two leading backslashes is dropped: \\server\share becomes \\?\UNC\server\share.
  if (full.starts_with(LR"(\\)")) return std::wstring(kLongPrefix) + L"UNC" + full.substr(1);
  return std::wstring(kLongPrefix) + full;
}

Path PathFromUtf8(std::string_view text) {
  return Path(WideFromUtf8(text));
}

std::string Utf8FromPath(const Path& path) {
  return Utf8FromWide(path.native());
}

Path ExecutablePath() {
  for (std::wstring name(MAX_PATH, L'\0');; name.resize(name.size() * 2)) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), name.size());
    // A length equal to the buffer's means that the name was cut, so the next round tries double:
    // 260, then 520.
    if (length < name.size()) return name.substr(0, length);
  }
}

std::string ProgramFileName(std::string_view name) {
  return std::string(name) + ".exe";
}

std::string LibraryFileName(std::string_view name) {
  return std::string(name) + ".dll";
}

}  // namespace platform
