// Declaring the program's flags. Each has a variable, holding its default from the start of the
// process, and an accessor FLAGS_<name>_storage_() that returns it; a static registrar hands the
// flag's record to the runtime's registry.
//
//   QOR_DEFINE_BOOL(halvorn_ultrawide, false, "Halvorn", "Widen the cameras to the window");
//   QOR_DEFINE_STRING(gpu_backend, "any", "GPU", "...").allowed({"any", "vulkan"});
//   QOR_DECLARE_BOOL(halvorn_ultrawide);  // In a header, in the namespace of the definition.
//
//   if (QOR_FLAG(halvorn_ultrawide)) ...              // A flag this code can name.
//   qor::cvar::Query<int>("anisotropic_override");    // Anyone's flag, through the registry.
//
// The registry runs the setters on whichever thread changes a flag, while hooks and the renderer
// read flags on theirs; so read through QOR_FLAG, which reads a bool or a number whole and copies a
// string under the lock that the setters hold.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "qor/cvar.h"

namespace qor::cvar {

// Reads "-12", "0x1F" and "1Fh"; 0 for a text without digits or beyond 32 bits.
int32_t ParseFlagInt(std::string_view text, bool hexadecimal);

// The record of a flag stored in `variable`, whose present content is taken as the default.
// T is bool, int32_t, double or std::string.
template <typename T>
FlagEntry DescribeFlag(const char* name, T& variable, const char* category, const char* help);

// Guards the program's string flags.
std::mutex& FlagTextMutex();

template <typename T>
T ReadFlagValue(const T& variable) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::lock_guard lock(FlagTextMutex());
    return variable;
  } else {
    // The variable itself is never const; only this reader is.
    return std::atomic_ref<T>(const_cast<T&>(variable)).load(std::memory_order_relaxed);
  }
}

}  // namespace qor::cvar

// A copy of the flag's value.
#define QOR_FLAG(name) (::qor::cvar::ReadFlagValue(FLAGS_##name##_storage_()))

#define QOR_DECLARE_FLAG(Type, name) Type& FLAGS_##name##_storage_()

#define QOR_REGISTER_FLAG(name, category, help)                                                   \
  static const ::qor::cvar::FlagRegistrar FLAGS_##name##_registrar_ = ::qor::cvar::FlagRegistrar( \
      ::qor::cvar::DescribeFlag(#name, FLAGS_##name##_storage_(), category, help))

// Aligned for the atomic reads and writes of QOR_FLAG and the setter.
#define QOR_DEFINE_FLAG(Type, name, initial, category, help)                                  \
  QOR_DECLARE_FLAG(Type, name) {                                                              \
    alignas(std::atomic_ref<Type>::required_alignment) static constinit Type value = initial; \
    return value;                                                                             \
  }                                                                                           \
  QOR_REGISTER_FLAG(name, category, help)

#define QOR_DECLARE_BOOL(name) QOR_DECLARE_FLAG(bool, name)
#define QOR_DECLARE_INT32(name) QOR_DECLARE_FLAG(int32_t, name)
#define QOR_DECLARE_DOUBLE(name) QOR_DECLARE_FLAG(double, name)
#define QOR_DECLARE_STRING(name) QOR_DECLARE_FLAG(std::string, name)

// Arguments: name, default, category, help text.
#define QOR_DEFINE_BOOL(...) QOR_DEFINE_FLAG(bool, __VA_ARGS__)
#define QOR_DEFINE_INT32(...) QOR_DEFINE_FLAG(int32_t, __VA_ARGS__)
#define QOR_DEFINE_DOUBLE(...) QOR_DEFINE_FLAG(double, __VA_ARGS__)
#define QOR_DEFINE_STRING(name, initial, category, help) \
  QOR_DECLARE_STRING(name) {                            \
    static std::string value(initial);                  \
    return value;                                       \
  }                                                     \
  QOR_REGISTER_FLAG(name, category, help)
