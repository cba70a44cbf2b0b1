// The stand-in's own flags: those of the runtime, the GPU plug-in and the sample title. Each has a
// variable and an accessor FLAGS_<name>_storage_() that returns it, as the runtime's public
// headers declare for the flags that the program reads.
//
//   QOR_DEFINE_BOOL(input_background, false, "Input", "...");
//   if (QOR_FLAG(input_background)) ...
//
// Registry changes may come from any thread, so the variables are read through QOR_FLAG: a bool or
// a number whole, a string as a copy taken under the lock that its setter holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qor/cvar.h"
#include "qor/export.h"

namespace qor::standin {

// A lifecycle of the runtime's own flags: like kStartup, and configuration files cannot set it.
inline constexpr cvar::Lifecycle kCommandLineOnly = static_cast<cvar::Lifecycle>(2);

// True for exactly "1", "yes" and "true".
bool ParseFlagBool(std::string_view text);
// Copies of the registered entries, ordered by name. The one export that no installed header
// declares: a test of the launcher lists what the program and the plug-in register, and nothing
// that the headers declare can list the registry (tests/standin/runtime_exports.txt).
QOR_API std::vector<cvar::FlagEntry> ListFlags();
// Runs `modification` on a registered entry under the registry's lock.
void ModifyFlag(std::string_view name, const std::function<void(cvar::FlagEntry&)>& modification);

// Guards the stand-in's string flags.
std::mutex& FlagTextMutex();

template <typename T>
T ReadFlag(const T& variable) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::lock_guard lock(FlagTextMutex());
    return variable;
  } else {
    // The variable itself is never const; only this reader is.
    return std::atomic_ref<T>(const_cast<T&>(variable)).load(std::memory_order_relaxed);
  }
}

// T is bool, int32_t, uint32_t, double or std::string.
template <typename T>
cvar::FlagEntry DescribeFlag(const char* name, T& variable, const char* category,
                             const char* help);

// Keeps one of the stand-in's flags registered for as long as it lives.
class OwnFlag {
 public:
  explicit OwnFlag(cvar::FlagEntry entry);
  OwnFlag(OwnFlag&& other) noexcept;
  ~OwnFlag();

  // Only the runtime's own flags: changing a registered entry is the registry's.
  OwnFlag&& allowed(std::initializer_list<std::string> values) &&;
  OwnFlag&& lifecycle(cvar::Lifecycle value) &&;

 private:
  std::string name_;
};

}  // namespace qor::standin

#define QOR_FLAG(name) (::qor::standin::ReadFlag(FLAGS_##name##_storage_()))

#define QOR_DECLARE_FLAG(Type, name) Type& FLAGS_##name##_storage_()

#define QOR_REGISTER_OWN_FLAG(name, category, help)                                       \
  static const ::qor::standin::OwnFlag FLAGS_##name##_registrar_ = ::qor::standin::OwnFlag( \
      ::qor::standin::DescribeFlag(#name, FLAGS_##name##_storage_(), category, help))

#define QOR_DEFINE_FLAG(Type, name, initial, category, help)                              \
  QOR_DECLARE_FLAG(Type, name) {                                                          \
    alignas(std::atomic_ref<Type>::required_alignment) static constinit Type value = initial; \
    return value;                                                                         \
  }                                                                                       \
  QOR_REGISTER_OWN_FLAG(name, category, help)

#define QOR_DECLARE_BOOL(name) QOR_DECLARE_FLAG(bool, name)
#define QOR_DECLARE_INT32(name) QOR_DECLARE_FLAG(int32_t, name)
#define QOR_DECLARE_UINT32(name) QOR_DECLARE_FLAG(uint32_t, name)
#define QOR_DECLARE_DOUBLE(name) QOR_DECLARE_FLAG(double, name)
#define QOR_DECLARE_STRING(name) QOR_DECLARE_FLAG(std::string, name)

// Arguments: name, default, category, help text.
#define QOR_DEFINE_BOOL(...) QOR_DEFINE_FLAG(bool, __VA_ARGS__)
#define QOR_DEFINE_INT32(...) QOR_DEFINE_FLAG(int32_t, __VA_ARGS__)
#define QOR_DEFINE_UINT32(...) QOR_DEFINE_FLAG(uint32_t, __VA_ARGS__)
#define QOR_DEFINE_DOUBLE(...) QOR_DEFINE_FLAG(double, __VA_ARGS__)
#define QOR_DEFINE_STRING(name, initial, category, help) \
  QOR_DECLARE_STRING(name) {                            \
    static std::string value(initial);                  \
    return value;                                       \
  }                                                     \
  QOR_REGISTER_OWN_FLAG(name, category, help)
