#pragma once

#include <string>
#include <utility>

#include "platform/paths.h"

namespace platform {

// A dynamic library, unloaded when this is destroyed. LibraryFileName gives the file's name.
class Library {
 public:
  // Loads exactly this file, never one found on a search path. Test the result; on failure
  // `error`, if given, says why: on Windows the system's error code in decimal, elsewhere the
  // loader's text.
  static Library Load(const Path& file, std::string* error = nullptr);
  // Loads a library that the system provides, by file name, from the system's folders alone.
  static Library LoadFromSystem(const std::string& file_name, std::string* error = nullptr);

  Library() = default;
  Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Library& operator=(Library&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Library();

  explicit operator bool() const { return handle_ != nullptr; }

  // Null if there is no such export. `Function` is a function type: Find<int(float)>("name").
  template <typename Function>
  Function* Find(const char* name) const {
    return reinterpret_cast<Function*>(FindSymbol(name));
  }
  void* FindSymbol(const char* name) const;

  // Leaves the library loaded until the process ends.
  void KeepLoaded() { handle_ = nullptr; }

 private:
  explicit Library(void* handle) : handle_(handle) {}

  void* handle_ = nullptr;
};

// SDL unloads XInput whenever its gamepads stop, and Wine's XInput can still be running its update
// thread in the unloaded code then. Called before SDL's gamepads start, this keeps XInput loaded
// until the process ends. Where there is no XInput, it does nothing.
void KeepXInputLoaded();

}  // namespace platform

// Marks a function that a library offers to Library::Find.
#ifdef _WIN32
#define PLATFORM_EXPORT extern "C" __declspec(dllexport)
#else
#define PLATFORM_EXPORT extern "C" __attribute__((visibility("default")))
#endif
