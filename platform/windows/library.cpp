#include "platform/library.h"

#include <string>

#include "platform/windows/win32.h"

namespace platform {
namespace {

void* Open(const std::wstring& name, DWORD search, std::string* error) {
  // A damaged library is the caller's to report, not a reason for a box from the system.
  DWORD earlier_mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS, &earlier_mode);
  const HMODULE module = LoadLibraryExW(name.c_str(), nullptr, search);
  // The code, not the system's text: that is in the system's language and code page.
  if (!module && error) *error = std::to_string(GetLastError());
  SetThreadErrorMode(earlier_mode, nullptr);
  return module;
}

}  // namespace

Library Library::Load(const Path& file, std::string* error) {
  constexpr DWORD kWhereItsImportsMayLie =
      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  return Library(Open(LongPath(file), kWhereItsImportsMayLie, error));
}

Library Library::LoadFromSystem(const std::string& file_name, std::string* error) {
  return Library(Open(WideFromUtf8(file_name), LOAD_LIBRARY_SEARCH_SYSTEM32, error));
}

Library::~Library() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* Library::FindSymbol(const char* name) const {
  if (!handle_) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void KeepXInputLoaded() {
  static const bool kept = [] {
    Library::LoadFromSystem("xinput1_4.dll").KeepLoaded();
    return true;
  }();
  (void)kept;
}

}  // namespace platform
