// How the stand-in reads and writes a flag's value as text: for the registry's queries and for the
// stand-in's own flags.
#pragma once

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "qor/cvar.h"
#include "standin/runtime/base/own_flags.h"

namespace qor::standin::flag_text {

// Reads a number from the start of the text and ignores what follows it.
template <typename T>
std::optional<T> ParseLeadingNumber(std::string_view text) {
  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc()) return std::nullopt;
  return value;
}

// White space may come before the number, and nothing after it.
inline std::optional<double> ParseDouble(const std::string& text) {
  char* end;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> FromText(std::string_view text) {
  if constexpr (std::is_same_v<T, bool>) {
    return ParseFlagBool(text);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::string(text);
  } else if constexpr (std::is_same_v<T, double>) {
    return ParseDouble(std::string(text));
  } else {
    return ParseLeadingNumber<T>(text);
  }
}

template <typename T>
inline constexpr cvar::FlagType kTypeOf = cvar::FlagType::String;
template <>
inline constexpr cvar::FlagType kTypeOf<bool> = cvar::FlagType::Bool;
template <>
inline constexpr cvar::FlagType kTypeOf<int32_t> = cvar::FlagType::Int32;
template <>
inline constexpr cvar::FlagType kTypeOf<uint32_t> = cvar::FlagType::Uint32;
template <>
inline constexpr cvar::FlagType kTypeOf<double> = cvar::FlagType::Double;

template <typename T>
void WriteFlag(T& variable, T value) {
  if constexpr (std::is_same_v<T, std::string>) {
    const std::lock_guard lock(FlagTextMutex());
    variable = std::move(value);
  } else {
    std::atomic_ref<T>(variable).store(value, std::memory_order_relaxed);
  }
}

}  // namespace qor::standin::flag_text
