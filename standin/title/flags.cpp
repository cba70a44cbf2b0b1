/*
 * Builds flags whose setter and getter are lambdas over the flag object itself, which the
 * registrar member hands to the registry. The registry thus reaches the same value that value()
 * returns, through an atomic for numbers and under a mutex for text.
 */
#include "standin/title/flags.h"

#include <charconv>
#include <utility>

namespace sample {
namespace {

using qor::cvar::FlagEntry;

FlagEntry Describe(const char* name, qor::cvar::FlagType type, const char* help,
                   qor::cvar::Lifecycle lifecycle, std::function<bool(std::string_view)> setter,
                   std::function<std::string()> getter) {
  FlagEntry entry;
  entry.name = name;
  entry.type = type;
  entry.category = "Sample title";
  entry.description = help;
  entry.setter = std::move(setter);
  entry.getter = std::move(getter);
  entry.text_callback = [](std::string_view) {};
  entry.lifecycle = lifecycle;
  // Runs the getter while the flag is still being constructed, so value_ and mutex_ must be
  // declared before registrar_.
  entry.default_text = entry.getter();
  return entry;
}

}  // namespace

NumberFlag::NumberFlag(const char* name, int32_t initial, const char* help)
    : value_(initial),
      registrar_(Describe(
          name, qor::cvar::FlagType::Int32, help, qor::cvar::Lifecycle::kLive,
          // A number at the start of the text; what follows it is ignored.
          [this](std::string_view text) {
            int32_t parsed = 0;
            const bool read =
                std::from_chars(text.data(), text.data() + text.size(), parsed).ec == std::errc();
            // "12abc" stores 12, while "abc" or a number too big for int32_t returns false and
            // keeps the old value.
            if (read) value_.store(parsed, std::memory_order_relaxed);
            return read;
          },
          [this] { return std::to_string(value()); })) {}

TextFlag::TextFlag(const char* name, std::string initial, const char* help,
                   qor::cvar::Lifecycle lifecycle)
    : value_(std::move(initial)),
      registrar_(Describe(
          name, qor::cvar::FlagType::String, help, lifecycle,
          [this](std::string_view text) {
            const std::lock_guard lock(mutex_);
            value_ = text;
            return true;
          },
          [this] { return value(); })) {}

std::string TextFlag::value() const {
  const std::lock_guard lock(mutex_);
  // The copy is made before the lock is released.
  return value_;
}

}  // namespace sample
