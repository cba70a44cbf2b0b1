// The stand-in's own flags, registered through the runtime's flag registry.
#include "standin/runtime/base/own_flags.h"

#include <fmt/format.h>

#include <utility>

#include "standin/runtime/base/flag_text.h"

namespace qor::standin {

using flag_text::FromText;
using flag_text::kTypeOf;
using flag_text::WriteFlag;

std::mutex& FlagTextMutex() {
  static auto& mutex = *new std::mutex;  // Never destroyed: flags are read until the end.
  return mutex;
}

bool ParseFlagBool(std::string_view text) {
  return text == "1" || text == "yes" || text == "true";
}

// The setter and getter keep a reference to the variable, so it must outlive the registered entry.
// The flag macros ensure this with a function's static variable.
template <typename T>
cvar::FlagEntry DescribeFlag(const char* name, T& variable, const char* category,
                             const char* help) {
  cvar::FlagEntry entry;
  entry.name = name;
  entry.type = kTypeOf<T>;
  entry.category = category;
  entry.description = help;
  entry.setter = [&variable](std::string_view text) {
    std::optional<T> parsed = FromText<T>(text);
    // Text that does not parse leaves the variable as it was, and the setter returns false.
    if (parsed) WriteFlag(variable, std::move(*parsed));
    return parsed.has_value();
  };
  entry.getter = [&variable] {
    // Fixed notation with six decimals: 0.5 reads as 0.500000.
    if constexpr (std::is_same_v<T, double>) return fmt::format("{:f}", ReadFlag(variable));
    return fmt::format("{}", ReadFlag(variable));
  };
  // Does nothing, but can be called; an empty std::function would throw.
  entry.text_callback = [](std::string_view) {};
  // Takes the variable's present value as the default, so the flag must be described before
  // anything changes it.
  entry.default_text = entry.getter();
  return entry;
}

// The template's body is visible in this file only, so a flag of another type needs its own line
// here.
template cvar::FlagEntry DescribeFlag(const char*, bool&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, int32_t&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, uint32_t&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, double&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, std::string&, const char*, const char*);

OwnFlag::OwnFlag(cvar::FlagEntry entry) {
  std::string name = entry.name;
  // The name is kept only if the registry took the entry. Otherwise the destructor would
  // unregister the flag that already had this name.
  if (cvar::RegisterFlag(std::move(entry))) name_ = std::move(name);
}

// The source is left without a name, so that only the new object unregisters the flag.
OwnFlag::OwnFlag(OwnFlag&& other) noexcept : name_(std::exchange(other.name_, {})) {}

OwnFlag::~OwnFlag() {
  if (!name_.empty()) cvar::UnregisterFlag(name_);
}

}  // namespace qor::standin
