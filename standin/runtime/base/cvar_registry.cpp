// The flag registry, and the sources of values: command line, environment and files.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/process.h"
#include "qor/cvar.h"
#include "standin/runtime/base/flag_text.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/base/toml_file.h"
#include "standin/support/strings.h"

namespace qor::cvar {
namespace {

// A value replaces one from the same or an earlier source of this list.
enum class Source { kDefault, kFile, kEnvironment, kCommandLine, kCode };

using ChangeCallback = std::function<void(std::string_view name, std::string_view value)>;

// Holds every registered flag with the source of its present value. All sources go through Apply,
// which decides by rank, allowed values and the flag's own setter whether the text is taken.
// Values for names not yet registered wait in unclaimed_ until Register picks them up, so flags
// and their values may arrive in either order.
class Registry {
 public:
  // Never destroyed: registrars in any module come and go with their static objects.
  static Registry& Get() {
    static auto& registry = *new Registry;
    return registry;
  }

  std::optional<uint64_t> Register(FlagEntry entry) {
    const std::lock_guard lock(mutex_);
    // Copied first, because the entry is moved into the map on the next line and the name is still
    // needed after that.
    const std::string name = entry.name;
    // An empty or already registered name is refused, and the first flag stays as it was.
    if (name.empty() || !flags_.emplace(name, Flag{std::move(entry)}).second) return std::nullopt;
    if (const auto waiting = unclaimed_.extract(name)) {
      Apply(name, waiting.mapped().text, waiting.mapped().source);
    }
    // Comes after the waiting value, and the ranks settle the rest: the environment replaces a
    // value from a file but not one from the command line.
    if (environment_applied_) ApplyEnvironmentTo(name);
    return ++last_id_;
  }

  void Unregister(std::string_view name) {
    const std::lock_guard lock(mutex_);
    flags_.erase(std::string(name));
  }

  // Runs `action` on the entry under the lock; its result, or a default one without such a flag.
  template <typename Action>
  auto WithEntry(std::string_view name, Action action) {
    const std::lock_guard lock(mutex_);
    const auto found = flags_.find(name);
    using Result = std::invoke_result_t<Action, FlagEntry&>;
    // Callers rely on the default result: an unknown flag reads as an empty string or false, and a
    // modification of it does nothing.
    return found == flags_.end() ? Result() : action(found->second.entry);
  }

  std::vector<FlagEntry> List() {
    const std::lock_guard lock(mutex_);
    std::vector<FlagEntry> entries;
    // Copies in order of name, usable without the lock; their getters still read the live values.
    for (const auto& [name, flag] : flags_) entries.push_back(flag.entry);
    return entries;
  }

  bool Apply(std::string_view name, std::string_view text, Source source) {
    const std::lock_guard lock(mutex_);
    const auto found = flags_.find(name);
    if (found == flags_.end()) {
      KeepForLater(name, text, source);
      return false;
    }
    Flag& flag = found->second;
    // An equal rank passes, so a later file overrides an earlier one. Once code has set a flag,
    // only code can change it.
    if (source < flag.source) return false;
    // The environment and code may still set such a flag.
    if (source == Source::kFile && flag.entry.lifecycle == standin::kCommandLineOnly) return false;
    // The list is checked first because the setter already changes the value when it succeeds.
    if (!IsAllowed(flag.entry, text) || !flag.entry.setter(text)) {
      QOR_LOG_WARN("{} cannot be '{}'; it stays '{}'", name, text, flag.entry.getter());
      return false;
    }
    flag.source = source;
    // Sent even if the value is the same as before, and with the text as it was given: a flag set
    // with "yes" reports "yes", while its getter says "true".
    NotifyOfChange(name, text);
    return true;
  }

  void ApplyEnvironment() {
    const std::lock_guard lock(mutex_);
    // Makes Register look up the environment for flags that arrive later.
    environment_applied_ = true;
    for (const auto& [name, flag] : flags_) ApplyEnvironmentTo(name);
  }

  void AddCallback(std::string_view name, ChangeCallback callback) {
    const std::lock_guard lock(mutex_);
    callbacks_.emplace_back(std::string(name), std::move(callback));
  }

 private:
  struct Flag {
    FlagEntry entry;
    Source source = Source::kDefault;
  };
  struct Unclaimed {
    std::string text;
    Source source = Source::kDefault;
  };

  static bool IsAllowed(const FlagEntry& entry, std::string_view text) {
    return entry.allowed.empty() || std::ranges::count(entry.allowed, text) > 0;
  }

  // A plug-in's flags are registered after the command line and the first file were read.
  void KeepForLater(std::string_view name, std::string_view text, Source source) {
    // A caller in code learns of the unknown name from the false result, so nothing is stored.
    if (source == Source::kCode) return;
    Unclaimed& kept = unclaimed_[std::string(name)];
    // The same ranks as in Apply: of --x=1 --x=2 the 2 is kept, and a file read afterwards doesn't
    // displace it.
    if (source >= kept.source) kept = {std::string(text), source};
  }

  void ApplyEnvironmentTo(const std::string& name) {
    // The variable for audio_volume is QOR_AUDIO_VOLUME.
    if (const auto text = platform::GetEnvironment("QOR_" + support::ToUpper(name))) {
      Apply(name, *text, Source::kEnvironment);
    }
  }

  void NotifyOfChange(std::string_view name, std::string_view text) {
    const auto callbacks = callbacks_;  // A callback may add or remove others.
    for (const auto& [watched, callback] : callbacks) {
      if (watched == name) callback(name, text);
    }
  }

  // Recursive also because Register and ApplyEnvironment call Apply while they hold it.
  std::recursive_mutex mutex_;  // Change callbacks run under it, and may use the registry.
  std::map<std::string, Flag, std::less<>> flags_;
  std::map<std::string, Unclaimed> unclaimed_;
  std::vector<std::pair<std::string, ChangeCallback>> callbacks_;
  uint64_t last_id_ = 0;
  bool environment_applied_ = false;
};

// Nothing for tables, arrays and dates.
std::optional<std::string> TextOf(const toml::node& node) {
  if (node.is_string()) return node.as_string()->get();
  if (node.is_boolean()) return fmt::format("{}", node.as_boolean()->get());
  if (node.is_integer()) return fmt::format("{}", node.as_integer()->get());
  if (node.is_floating_point()) return fmt::format("{}", node.as_floating_point()->get());
  return std::nullopt;
}

// False for an unknown name too, so a flag that is registered later gets its value from the
// command line only in the form --name=value.
bool TakesSeparateValue(std::string_view name) {
  return Registry::Get().WithEntry(
      name, [](const FlagEntry& entry) { return entry.type != FlagType::Bool; });
}

}  // namespace

void FlagRegistrar::apply_(std::function<void(FlagEntry&)> modification) {
  Registry::Get().WithEntry(name, modification);
}

std::optional<uint64_t> RegisterFlag(FlagEntry entry) {
  return Registry::Get().Register(std::move(entry));
}

void UnregisterFlag(std::string_view name) {
  Registry::Get().Unregister(name);
}

// Returns the arguments that are neither options nor their values. With audio_volume a number and
// input_background a bool, "--audio_volume 50 --input_background game" sets 50 and true and
// returns "game".
std::vector<std::string> Init(int argc, char** argv) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (!option.starts_with("--")) {
      positional.emplace_back(option);
      continue;
    }
    option.remove_prefix(2);
    const size_t equals = option.find('=');
    const std::string_view name = option.substr(0, equals);
    std::string_view text = "true";
    if (equals != std::string_view::npos) {
      text = option.substr(equals + 1);
    } else if (TakesSeparateValue(name)) {
      // The next argument is taken whatever it looks like, even with leading dashes; at the end of
      // the line the text is empty.
      text = i + 1 < argc ? argv[++i] : "";
    }
    Registry::Get().Apply(name, text, Source::kCommandLine);
  }
  return positional;
}

void ApplyEnvironment() {
  Registry::Get().ApplyEnvironment();
}

void LoadConfig(const std::filesystem::path& path) {
  const auto table = ReadTomlFile(path);
  if (!table) return;
  for (const auto& [key, node] : *table) {
    // Only top-level keys with a plain value count; a table gives no text and is skipped.
    if (const auto text = TextOf(node)) Registry::Get().Apply(key.str(), *text, Source::kFile);
  }
}

std::string GetFlagByName(std::string_view name) {
  return Registry::Get().WithEntry(name, [](const FlagEntry& entry) { return entry.getter(); });
}

bool SetFlagByName(std::string_view name, std::string_view value) {
  return Registry::Get().Apply(name, value, Source::kCode);
}

bool HasNonDefaultValue(std::string_view name) {
  // Compares texts, which works because default_text was written by the same getter.
  return Registry::Get().WithEntry(
      name, [](const FlagEntry& entry) { return entry.getter() != entry.default_text; });
}

void RegisterChangeCallback(std::string_view name, ChangeCallback callback) {
  Registry::Get().AddCallback(name, std::move(callback));
}

template <typename T>
T Query(std::string_view name) {
  // An unknown flag, or text that doesn't parse as T, gives zero, false or an empty string instead
  // of an error.
  return standin::flag_text::FromText<T>(GetFlagByName(name)).value_or(T{});
}

// The template's body is in this source file, so other files can link only to the types listed
// here.
template bool Query(std::string_view);
template int32_t Query(std::string_view);
template uint32_t Query(std::string_view);
template double Query(std::string_view);
template std::string Query(std::string_view);

}  // namespace qor::cvar

namespace qor::standin {

std::vector<cvar::FlagEntry> ListFlags() {
  return cvar::Registry::Get().List();
}

void ModifyFlag(std::string_view name, const std::function<void(cvar::FlagEntry&)>& modification) {
  cvar::Registry::Get().WithEntry(name, modification);
}

OwnFlag&& OwnFlag::allowed(std::initializer_list<std::string> values) && {
  // The copied initializer_list doesn't own its strings; that is enough because the lambda runs
  // before ModifyFlag returns. The list applies to later values, and the present one isn't
  // checked.
  ModifyFlag(name_, [values](cvar::FlagEntry& entry) { entry.allowed = values; });
  return std::move(*this);
}

OwnFlag&& OwnFlag::lifecycle(cvar::Lifecycle value) && {
  ModifyFlag(name_, [value](cvar::FlagEntry& entry) { entry.lifecycle = value; });
  return std::move(*this);
}

}  // namespace qor::standin
