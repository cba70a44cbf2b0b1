// The stand-in's own flag values as text, and the registry's conversion of any flag's text.
#include "standin/runtime/base/own_flags.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace qor {
namespace {

// Reads a number from the start of the text and ignores what follows it.
template <typename T>
std::optional<T> ParseLeadingNumber(std::string_view text) {
  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

// White space may come before the number, and nothing after it.
std::optional<double> ParseDouble(const std::string& text) {
  char* end;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> FromText(std::string_view text) {
  if constexpr (std::is_same_v<T, bool>) {
    return standin::ParseFlagBool(text);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::string(text);
  } else if constexpr (std::is_same_v<T, double>) {
    return ParseDouble(std::string(text));
  } else {
    return ParseLeadingNumber<T>(text);
  }
}

template <typename T>
constexpr cvar::FlagType kTypeOf = cvar::FlagType::String;
template <>
constexpr cvar::FlagType kTypeOf<bool> = cvar::FlagType::Bool;
template <>
constexpr cvar::FlagType kTypeOf<int32_t> = cvar::FlagType::Int32;
template <>
constexpr cvar::FlagType kTypeOf<uint32_t> = cvar::FlagType::Uint32;
template <>
constexpr cvar::FlagType kTypeOf<double> = cvar::FlagType::Double;

template <typename T>
void WriteFlag(T& variable, T value) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::lock_guard lock(standin::FlagTextMutex());
    variable = std::move(value);
  } else {
    std::atomic_ref<T>(variable).store(value, std::memory_order_relaxed);
  }
}

}  // namespace

namespace cvar {

template <typename T>
T Query(std::string_view name) {
  return FromText<T>(GetFlagByName(name)).value_or(T{});
}

template bool Query(std::string_view);
template int32_t Query(std::string_view);
template uint32_t Query(std::string_view);
template double Query(std::string_view);
template std::string Query(std::string_view);

}  // namespace cvar

namespace standin {

std::mutex& FlagTextMutex() {
  static auto& mutex = *new std::mutex;  // Never destroyed: flags are read until the end.
  return mutex;
}

bool ParseFlagBool(std::string_view text) {
  return text == "1" || text == "yes" || text == "true";
}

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
    if (parsed) WriteFlag(variable, std::move(*parsed));
    return parsed.has_value();
  };
  entry.getter = [&variable] {
    if constexpr (std::is_same_v<T, double>) return fmt::format("{:f}", ReadFlag(variable));
    return fmt::format("{}", ReadFlag(variable));
  };
  entry.text_callback = [](std::string_view) {};
  entry.default_text = entry.getter();
  return entry;
}

template cvar::FlagEntry DescribeFlag(const char*, bool&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, int32_t&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, uint32_t&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, double&, const char*, const char*);
template cvar::FlagEntry DescribeFlag(const char*, std::string&, const char*, const char*);

OwnFlag::OwnFlag(cvar::FlagEntry entry) {
  std::string name = entry.name;
  if (cvar::RegisterFlag(std::move(entry))) name_ = std::move(name);
}

OwnFlag::OwnFlag(OwnFlag&& other) noexcept : name_(std::exchange(other.name_, {})) {}

OwnFlag::~OwnFlag() {
  if (!name_.empty()) cvar::UnregisterFlag(name_);
}

OwnFlag&& OwnFlag::allowed(std::initializer_list<std::string> values) && {
  ModifyFlag(name_, [values](cvar::FlagEntry& entry) { entry.allowed = values; });
  return std::move(*this);
}

OwnFlag&& OwnFlag::lifecycle(cvar::Lifecycle value) && {
  ModifyFlag(name_, [value](cvar::FlagEntry& entry) { entry.lifecycle = value; });
  return std::move(*this);
}

}  // namespace standin
}  // namespace qor
