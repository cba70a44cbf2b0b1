// Flag values as text, and the registrar.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <type_traits>
#include <utility>

#include "qor/cvar.h"

namespace qor::cvar {
namespace {

// One mutex for all string flags, never destroyed, so flags can still be read while static objects
// are being torn down.
std::mutex& StringMutex() {
  static auto& mutex = *new std::mutex;
  return mutex;
}

// Reads a number from the start of the text and ignores what follows it.
template <typename T, typename... Base>
std::optional<T> ParseLeadingNumber(std::string_view text, Base... base) {
  T value{};
  // "8 frames" gives 8, but " 8" and "+8" fail, and so does a number too large for T.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base...);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

// White space may come before the number, and nothing after it.
std::optional<double> ParseDouble(const std::string& text) {
  char* end;
  const double value = std::strtod(text.c_str(), &end);
  // Refuses text without a number, text with a remainder such as "1.5x", and infinities, which
  // covers an overflow such as "1e999".
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> FromText(std::string_view text) {
  if constexpr (std::is_same_v<T, bool>) {
    // Always yields a value, so a bool flag takes any text, and an unknown word turns it off.
    return ParseFlagBool(text);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::string(text);
  } else if constexpr (std::is_same_v<T, double>) {
    // The copy supplies the terminating zero that strtod needs and a string_view may lack.
    return ParseDouble(std::string(text));
  } else {
    return ParseLeadingNumber<T>(text);
  }
}

template <typename T>
constexpr FlagType kTypeOf = FlagType::String;
template <>
constexpr FlagType kTypeOf<bool> = FlagType::Bool;
template <>
constexpr FlagType kTypeOf<int32_t> = FlagType::Int32;
template <>
constexpr FlagType kTypeOf<uint32_t> = FlagType::Uint32;
template <>
constexpr FlagType kTypeOf<double> = FlagType::Double;

}  // namespace

std::string Value<std::string>::Get() const {
  // The result is copied under the lock, so a later Set can't change the string that a caller
  // holds.
  const std::lock_guard lock(StringMutex());
  return assigned_ ? *assigned_ : initial_;
}

void Value<std::string>::Set(std::string value) {
  const std::lock_guard lock(StringMutex());
  // Allocated at the first Set and reused afterwards; until then Get returns initial_.
  if (!assigned_) assigned_ = new std::string;
  *assigned_ = std::move(value);
}

template <typename T>
FlagEntry DescribeFlag(const char* name, Value<T>& value, const char* category, const char* help) {
  FlagEntry entry;
  entry.name = name;
  entry.type = kTypeOf<T>;
  entry.category = category;
  entry.description = help;
  // The setter and the getter keep a reference to the value, so it must outlive the entry. Text
  // that doesn't parse leaves the value alone.
  entry.setter = [&value](std::string_view text) {
    std::optional<T> parsed = FromText<T>(text);
    if (parsed) value.Set(std::move(*parsed));
    return parsed.has_value();
  };
  entry.getter = [&value] {
    // Six fixed decimals: 0.5 reads as "0.500000", in default_text as well.
    if constexpr (std::is_same_v<T, double>) return fmt::format("{:f}", value.Get());
    return fmt::format("{}", value.Get());
  };
  // Takes the value as it is now for the default, so this must run before anything sets the flag.
  entry.default_text = entry.getter();
  return entry;
}

template <typename T>
T Query(std::string_view name) {
  return FromText<T>(GetFlagByName(name)).value_or(T{});
}

#define INSTANTIATE(T)                                                               \
  template FlagEntry DescribeFlag(const char*, Value<T>&, const char*, const char*); \
  template T Query(std::string_view)
INSTANTIATE(bool);
INSTANTIATE(int32_t);
INSTANTIATE(uint32_t);
INSTANTIATE(double);
INSTANTIATE(std::string);
#undef INSTANTIATE

bool ParseFlagBool(std::string_view text) {
  // Exact and case-sensitive: "True" and "on" count as false.
  return text == "1" || text == "yes" || text == "true";
}

// "-0x10" loses its sign, then its prefix, and gives -16; "1Fh" gives 31. Text without a number
// gives 0.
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
  const int64_t value = ParseLeadingNumber<int32_t>(text, hexadecimal ? 16 : 10).value_or(0);
  return static_cast<int32_t>(negative ? -value : value);
}

FlagRegistrar::FlagRegistrar(FlagEntry entry) {
  std::string name = entry.name;
  // name_ stays empty when the registration is refused, so the destructor can't remove another
  // registrar's flag of the same name.
  if (RegisterFlag(std::move(entry))) name_ = std::move(name);
}

// A moved-from string needn't be empty, so the exchange clears it; otherwise both objects would
// unregister the flag.
FlagRegistrar::FlagRegistrar(FlagRegistrar&& other) noexcept
    : name_(std::exchange(other.name_, {})) {}

FlagRegistrar::~FlagRegistrar() {
  if (!name_.empty()) UnregisterFlag(name_);
}

FlagRegistrar&& FlagRegistrar::allowed(std::initializer_list<std::string> values) && {
  apply_([values](FlagEntry& entry) { entry.allowed = values; });
  return std::move(*this);
}

FlagRegistrar&& FlagRegistrar::lifecycle(Lifecycle value) && {
  apply_([value](FlagEntry& entry) { entry.lifecycle = value; });
  return std::move(*this);
}

}  // namespace qor::cvar
