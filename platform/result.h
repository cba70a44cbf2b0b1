#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace platform {

// A value, or the system's reason why there is none. An operation without a value returns a bare
// std::error_code, which tests true on *failure*; a Result tests true on *success*.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(std::error_code error) : error_(error) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  T value_or(T fallback) const& { return value_.value_or(std::move(fallback)); }
  T value_or(T fallback) && { return std::move(value_).value_or(std::move(fallback)); }
  std::error_code error() const { return error_; }

 private:
  std::optional<T> value_;
  std::error_code error_;
};

// Whether the error says that the file, or a folder on the way to it, does not exist. Every other
// error means that something may be there, and must not be overwritten on the strength of it.
bool IsMissing(std::error_code error);

// The system's text for the error, for showing to a player: UTF-8, without a closing full stop.
// error.message() is not UTF-8 on a Windows in another language.
std::string ErrorMessage(std::error_code error);

}  // namespace platform
