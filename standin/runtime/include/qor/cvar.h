// Flags: named, typed settings that the command line, the environment, the configuration files and
// the settings window change, and that code reads like a variable.
//
//   QOR_DEFINE_BOOL(halvorn_ultrawide, false, "Halvorn", "Widen the cameras to the window");
//   QOR_DEFINE_STRING(gpu_backend, "any", "GPU", "...").allowed({"any", "vulkan"});
//   QOR_DECLARE_BOOL(halvorn_ultrawide);  // In a header, in the namespace of the definition.
//
//   if (QOR_FLAG(halvorn_ultrawide)) ...              // A flag this code can name.
//   qor::cvar::Query<int>("anisotropic_override");    // Anyone's flag, through the registry.
//
// Every function may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::cvar {

enum class FlagType : uint32_t { Bool = 0, Int32 = 1, Uint32 = 3, Double = 5, String = 6 };

enum class Lifecycle : uint32_t {
  kStartup = 0,          // Read once at start-up; the settings window only shows it.
  kLive = 1,             // May change at any time.
  kCommandLineOnly = 2,  // Like kStartup, and configuration files cannot set it.
};

// The variable behind a flag. It holds its default before any constructor has run and is never
// destroyed, so it can be read at any point of the process's life.
template <typename T>
class Value {
 public:
  explicit constexpr Value(T initial) : value_(initial) {}
  T Get() const { return value_.load(std::memory_order_relaxed); }
  void Set(T value) { value_.store(value, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

// Strings are copied in and out under a lock.
template <>
class Value<std::string> {
 public:
  explicit constexpr Value(const char* initial) : initial_(initial) {}
  std::string Get() const;
  void Set(std::string value);

 private:
  const char* initial_;
  std::string* assigned_ = nullptr;
};

struct FlagEntry {
  std::string name;
  FlagType type = FlagType::Bool;
  std::string category;
  std::string description;
  std::function<bool(std::string_view)> setter;  // False: the text is refused, the value stays.
  std::function<std::string()> getter;
  Lifecycle lifecycle = Lifecycle::kLive;
  std::vector<std::string> allowed;  // Empty allows every text.
  std::string default_text;
};

// The entry of a flag stored in `value`, whose present content is taken as the default.
// T is bool, int32_t, uint32_t, double or std::string, here and in Query.
template <typename T>
FlagEntry DescribeFlag(const char* name, Value<T>& value, const char* category, const char* help);

// Keeps a flag registered for as long as it lives.
class FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry entry);
  FlagRegistrar(FlagRegistrar&& other) noexcept;
  ~FlagRegistrar();

  FlagRegistrar&& allowed(std::initializer_list<std::string> values) &&;
  FlagRegistrar&& lifecycle(Lifecycle value) &&;

 private:
  void apply_(const std::function<void(FlagEntry&)>& modification);

  std::string name_;  // Empty when the registry refused the entry.
};

// Refuses a name that is taken. A value given for the name before the flag existed (a plug-in's
// flag on the command line) is applied now.
std::optional<uint64_t> RegisterFlag(FlagEntry entry);
void UnregisterFlag(std::string_view name);

// Applies "--name=value", "--name value" and, for a switch, "--name". Returns the other arguments,
// without the program's path.
std::vector<std::string> Init(int argc, char** argv);
// Applies the variables named QOR_ plus a flag's name in capitals. The command line wins.
void ApplyEnvironment();
// Applies the top-level keys of a TOML file. The command line and the environment win, and so does
// a later file over an earlier one. A broken file is logged and changes nothing.
void LoadConfig(const std::filesystem::path& path);

// The value of a flag, converted from its text; T{} when there is no such flag.
template <typename T>
T Query(std::string_view name);
// Empty when there is no such flag.
std::string GetFlagByName(std::string_view name);
// Wins over every other source. False when there is no such flag or it refuses the text.
bool SetFlagByName(std::string_view name, std::string_view value);
bool HasNonDefaultValue(std::string_view name);
// Copies of the registered entries, ordered by name.
std::vector<FlagEntry> ListFlags();

// Runs after each change made through the registry, on the thread that made it.
using ChangeCallback = std::function<void(std::string_view name, std::string_view value)>;
uint64_t RegisterChangeCallback(std::string_view name, ChangeCallback callback);
// Once this returns the callback is neither running on another thread nor called again.
void UnregisterChangeCallback(uint64_t id);

// True for exactly "1", "yes" and "true".
bool ParseFlagBool(std::string_view text);
// Reads "-12", "0x1F" and "1Fh"; 0 for a text without digits or beyond 32 bits.
int32_t ParseFlagInt(std::string_view text, bool hexadecimal);

}  // namespace qor::cvar

// A copy of the flag's value. To write it without the registry: FLAGS_<name>_storage_().Set(value).
#define QOR_FLAG(name) (FLAGS_##name##_storage_().Get())

#define QOR_DECLARE_FLAG(Type, name) ::qor::cvar::Value<Type>& FLAGS_##name##_storage_()

#define QOR_DEFINE_FLAG(Type, name, initial, category, help)                                      \
  QOR_DECLARE_FLAG(Type, name) {                                                                  \
    static constinit ::qor::cvar::Value<Type> value(initial);                                     \
    return value;                                                                                 \
  }                                                                                               \
  static const ::qor::cvar::FlagRegistrar FLAGS_##name##_registrar_ = ::qor::cvar::FlagRegistrar( \
      ::qor::cvar::DescribeFlag(#name, FLAGS_##name##_storage_(), category, help))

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
#define QOR_DEFINE_STRING(...) QOR_DEFINE_FLAG(std::string, __VA_ARGS__)
