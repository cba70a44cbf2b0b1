// The flag registry: named, typed settings that the command line, the environment, the
// configuration files and the settings window change. A flag's variable and the record that
// describes it belong to the module that declares the flag; the registry keeps a copy of the
// record and changes the value through the record's setter.
//
// Every function may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qor/export.h"

namespace qor::cvar {

enum class FlagType : uint32_t { Bool = 0, Int32 = 1, Uint32 = 3, Double = 5, String = 6 };

enum class Lifecycle : uint32_t {
  kStartup = 0,  // Read once at start-up; the settings window only shows it.
  kLive = 1,     // May change at any time.
};

struct FlagEntry {
  std::string name;
  FlagType type = FlagType::Bool;
  std::string category;
  std::string description;
  std::function<bool(std::string_view)> setter;  // False: the text is refused, the value stays.
  std::function<std::string()> getter;
  std::function<void(std::string_view)> text_callback;
  Lifecycle lifecycle = Lifecycle::kLive;
  std::optional<uint64_t> first_optional;
  std::optional<uint64_t> second_optional;
  std::vector<std::string> allowed;  // Empty allows every text.
  std::function<void()> extra_callback;
  std::string default_text;
  bool trailing_flag = false;
  uint32_t trailing_count = 0;
};

// Modules built apart hand this record to each other, so its layout is fixed field by field.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(std::is_same_v<std::underlying_type_t<FlagType>, uint32_t>);
static_assert(std::is_same_v<std::underlying_type_t<Lifecycle>, uint32_t>);
static_assert(offsetof(FlagEntry, name) == 0);
static_assert(offsetof(FlagEntry, name) < offsetof(FlagEntry, type));
static_assert(offsetof(FlagEntry, type) < offsetof(FlagEntry, category));
static_assert(offsetof(FlagEntry, category) < offsetof(FlagEntry, description));
static_assert(offsetof(FlagEntry, description) < offsetof(FlagEntry, setter));
static_assert(offsetof(FlagEntry, setter) < offsetof(FlagEntry, getter));
static_assert(offsetof(FlagEntry, getter) < offsetof(FlagEntry, text_callback));
static_assert(offsetof(FlagEntry, text_callback) < offsetof(FlagEntry, lifecycle));
static_assert(offsetof(FlagEntry, lifecycle) < offsetof(FlagEntry, first_optional));
static_assert(offsetof(FlagEntry, first_optional) < offsetof(FlagEntry, second_optional));
static_assert(offsetof(FlagEntry, second_optional) < offsetof(FlagEntry, allowed));
static_assert(offsetof(FlagEntry, allowed) < offsetof(FlagEntry, extra_callback));
static_assert(offsetof(FlagEntry, extra_callback) < offsetof(FlagEntry, default_text));
static_assert(offsetof(FlagEntry, default_text) < offsetof(FlagEntry, trailing_flag));
static_assert(offsetof(FlagEntry, trailing_flag) < offsetof(FlagEntry, trailing_count));
#pragma GCC diagnostic pop
static_assert(std::is_same_v<decltype(FlagEntry::name), std::string>);
static_assert(std::is_same_v<decltype(FlagEntry::type), FlagType>);
static_assert(std::is_same_v<decltype(FlagEntry::category), std::string>);
static_assert(std::is_same_v<decltype(FlagEntry::description), std::string>);
static_assert(std::is_same_v<decltype(FlagEntry::setter), std::function<bool(std::string_view)>>);
static_assert(std::is_same_v<decltype(FlagEntry::getter), std::function<std::string()>>);
static_assert(
    std::is_same_v<decltype(FlagEntry::text_callback), std::function<void(std::string_view)>>);
static_assert(std::is_same_v<decltype(FlagEntry::lifecycle), Lifecycle>);
static_assert(std::is_same_v<decltype(FlagEntry::first_optional), std::optional<uint64_t>>);
static_assert(std::is_same_v<decltype(FlagEntry::second_optional), std::optional<uint64_t>>);
static_assert(std::is_same_v<decltype(FlagEntry::allowed), std::vector<std::string>>);
static_assert(std::is_same_v<decltype(FlagEntry::default_text), std::string>);
static_assert(std::is_same_v<decltype(FlagEntry::trailing_flag), bool>);
static_assert(std::is_same_v<decltype(FlagEntry::trailing_count), uint32_t>);

// Keeps a flag registered for as long as it lives. The module that declares the flag builds it;
// only apply_ is the registry's.
class QOR_API FlagRegistrar {
 public:
  explicit FlagRegistrar(FlagEntry entry);
  FlagRegistrar(FlagRegistrar&& other) noexcept;
  FlagRegistrar(const FlagRegistrar&) = delete;
  ~FlagRegistrar();

  FlagRegistrar&& allowed(std::initializer_list<std::string> values) &&;
  FlagRegistrar&& lifecycle(Lifecycle value) &&;

 private:
  // Runs `modification` on the registered entry; nothing for a refused one.
  void apply_(std::function<void(FlagEntry&)> modification);

  std::string name;  // Empty when the registry refused the entry.
};

// Refuses a name that is taken. A value given for the name before the flag existed (a plug-in's
// flag on the command line) is applied now.
QOR_API std::optional<uint64_t> RegisterFlag(FlagEntry entry);
QOR_API void UnregisterFlag(std::string_view name);

// Applies "--name=value", "--name value" and, for a switch, "--name". Returns the other arguments,
// without the program's path.
QOR_API std::vector<std::string> Init(int argc, char** argv);
// Applies the variables named QOR_ plus a flag's name in capitals. The command line wins.
QOR_API void ApplyEnvironment();
// Applies the top-level keys of a TOML file. The command line and the environment win, and so does
// a later file over an earlier one. A broken file is logged and changes nothing.
QOR_API void LoadConfig(const std::filesystem::path& path);

// The value of a flag, converted from its text; T{} when there is no such flag.
// T is bool, int, unsigned int, double or std::string.
template <typename T>
QOR_API T Query(std::string_view name);
// Empty when there is no such flag.
QOR_API std::string GetFlagByName(std::string_view name);
// Wins over every other source. False when there is no such flag or it refuses the text.
QOR_API bool SetFlagByName(std::string_view name, std::string_view value);
QOR_API bool HasNonDefaultValue(std::string_view name);

// Runs after each change made through the registry, on the thread that made it, for the rest of
// the process.
QOR_API void RegisterChangeCallback(std::string_view name,
                            std::function<void(std::string_view, std::string_view)> callback);

}  // namespace qor::cvar
