// The program's side of flag registration: the registrar, and each type's text conversions.
#include "qorlith-sdk/src/base/flags.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace qor::cvar {
namespace {

// Reads a number from the start of the text, an optional '-' and then digits, and ignores what
// follows it. Nothing when there is no digit or the value does not fit.
template <typename T>
std::optional<T> ReadLeadingNumber(std::string_view text, int base = 10) {
  T value{};
  // from_chars skips no white space and takes no '+' or "0x": "12abc" gives 12, while " 12" and
  // "+12" give nothing. ParseFlagInt therefore strips the base marks itself.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

// White space may come before the number, and nothing after it.
std::optional<double> ReadDouble(const std::string& text) {
  char* end;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also accepts "inf" and "nan" and turns "1e999" into infinity; the finite check refuses
  // all three.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> ValueOfText(std::string_view text) {
  if constexpr (std::is_same_v<T, bool>) {
    // Any other text is false rather than an error, so the setter of a bool flag always reports
    // success.
    return text == "1" || text == "yes" || text == "true";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::string(text);
  } else if constexpr (std::is_same_v<T, double>) {
    return ReadDouble(std::string(text));
  } else {
    return ReadLeadingNumber<T>(text);
  }
}

// The general case stands for std::string; a further flag type needs its own specialization or it
// would be recorded as a string.
template <typename T>
constexpr FlagType kTypeOf = FlagType::String;
template <>
constexpr FlagType kTypeOf<bool> = FlagType::Bool;
template <>
constexpr FlagType kTypeOf<int32_t> = FlagType::Int32;
template <>
constexpr FlagType kTypeOf<double> = FlagType::Double;

// The writing half of ReadFlagValue, and the two must use the same means for each type: the mutex
// for strings, atomic access for the rest. Relaxed order keeps a value whole but says nothing
// about other memory written around it.
template <typename T>
void StoreFlagValue(T& variable, T value) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::lock_guard lock(FlagTextMutex());
    variable = std::move(value);
  } else {
    std::atomic_ref<T>(variable).store(value, std::memory_order_relaxed);
  }
}

}  // namespace

// Created on first use, so that a string flag registered during static initialization finds it
// ready, whatever the order of the source files.
std::mutex& FlagTextMutex() {
  static auto& mutex = *new std::mutex;  // Never destroyed: flags are read until the end.
  return mutex;
}

// The setter and getter hold a reference to the variable, which must outlive the record and its
// copies; the flag macros use function statics for this. Text that cannot be read leaves the
// variable as it was and makes the setter return false.
template <typename T>
FlagEntry DescribeFlag(const char* name, T& variable, const char* category, const char* help) {
  FlagEntry entry;
  entry.name = name;
  entry.type = kTypeOf<T>;
  entry.category = category;
  entry.description = help;
  entry.setter = [&variable](std::string_view text) {
    std::optional<T> value = ValueOfText<T>(text);
    if (value) StoreFlagValue(variable, std::move(*value));
    return value.has_value();
  };
  entry.getter = [&variable] {
    // Fixed notation with six decimals: 0.5 becomes "0.500000".
    if constexpr (std::is_same_v<T, double>) return fmt::format("{:f}", ReadFlagValue(variable));
    return fmt::format("{}", ReadFlagValue(variable));
  };
  entry.text_callback = [](std::string_view) {};
  entry.lifecycle = Lifecycle::kLive;
  // Taken through the getter, so the default has the same form as later values. The variable must
  // still hold its initial value here.
  entry.default_text = entry.getter();
  return entry;
}

// The template's body is visible only in this file, so a flag of any other type would not link.
template FlagEntry DescribeFlag(const char*, bool&, const char*, const char*);
template FlagEntry DescribeFlag(const char*, int32_t&, const char*, const char*);
template FlagEntry DescribeFlag(const char*, double&, const char*, const char*);
template FlagEntry DescribeFlag(const char*, std::string&, const char*, const char*);

// Either mark overrides the argument: "-0x1F" loses its sign and prefix, reads 1F as 31 and gives
// -31. Without a mark the argument decides, so "12" is 18 when hexadecimal is true and 12
// otherwise.
int32_t ParseFlagInt(std::string_view text, bool hexadecimal) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.starts_with("0x")) {
    text.remove_prefix(2);
    hexadecimal = true;
  }
  if (text.ends_with('h')) {
    text.remove_suffix(1);
    hexadecimal = true;
  }
  const int64_t value = ReadLeadingNumber<int32_t>(text, hexadecimal ? 16 : 10).value_or(0);
  return static_cast<int32_t>(negative ? -value : value);
}

FlagRegistrar::FlagRegistrar(FlagEntry entry) {
  // Copied first, because the entry is moved into the registry. The name is kept only if
  // registration succeeded, so a refused registrar has nothing to unregister.
  std::string registered_name = entry.name;
  FlagEntry handed_over = std::move(entry);
  if (RegisterFlag(std::move(handed_over))) name = std::move(registered_name);
}

FlagRegistrar::FlagRegistrar(FlagRegistrar&& other) noexcept
    : name(std::exchange(other.name, {})) {}

// An exception out of the registry ends the process here, destructors being noexcept.
FlagRegistrar::~FlagRegistrar() {
  if (!name.empty()) UnregisterFlag(name);
}

// Changes the flag after the constructor has registered it. The values are copied into a vector
// because the initializer list's array does not outlive the full expression. The returned
// reference is to the temporary of the defining macro, from which the static registrar is then
// moved.
FlagRegistrar&& FlagRegistrar::allowed(std::initializer_list<std::string> values) && {
  apply_([list = std::vector<std::string>(values)](FlagEntry& entry) { entry.allowed = list; });
  return std::move(*this);
}

FlagRegistrar&& FlagRegistrar::lifecycle(Lifecycle value) && {
  // Replaces the kLive that DescribeFlag set.
  apply_([value](FlagEntry& entry) { entry.lifecycle = value; });
  return std::move(*this);
}

}  // namespace qor::cvar
