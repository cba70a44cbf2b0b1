// The title's own flags, registered with the runtime's flag registry for as long as they live:
//
//   const NumberFlag frames("sample_frames", 0, "The title ends after ...");
//   if (frames.value() > 0) ...
//
// The registry may set a value from any thread, and value() may be read from any.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "qor/cvar.h"

namespace sample {

class NumberFlag {
 public:
  NumberFlag(const char* name, int32_t initial, const char* help);

  int32_t value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> value_;
  qor::cvar::FlagRegistrar registrar_;
};

class TextFlag {
 public:
  TextFlag(const char* name, std::string initial, const char* help,
           qor::cvar::Lifecycle lifecycle = qor::cvar::Lifecycle::kLive);

  std::string value() const;

 private:
  mutable std::mutex mutex_;  // Guards value_.
  std::string value_;
  qor::cvar::FlagRegistrar registrar_;
};

}  // namespace sample
