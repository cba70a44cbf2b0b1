// A log sink that keeps the most recent lines in memory. The program makes it and adds it to the
// runtime's sinks; the console dialog reads the ring under ring_mutex.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

namespace qor {

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;

  struct Entry {
    spdlog::level::level_enum level = spdlog::level::info;
    std::string logger;
    std::string text;  // Formatted, without its line ends.
  };

  std::array<Entry, kCapacity> entries;
  // Apart from the base's mutex, so that a reader does not wait while a message is formatted.
  std::mutex ring_mutex;
  uint64_t head = 0;   // The entry that the next message overwrites.
  uint64_t count = 0;  // Entries in use: the `count` ones ending just before `head`, oldest first.
  uint64_t total = 0;  // Messages captured, including those overwritten since.

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}
};

// The console dialog reads these members where they lie, so they keep their order and types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(LogCaptureSink, entries) < offsetof(LogCaptureSink, ring_mutex));
static_assert(offsetof(LogCaptureSink, ring_mutex) < offsetof(LogCaptureSink, head));
static_assert(offsetof(LogCaptureSink, head) < offsetof(LogCaptureSink, count));
static_assert(offsetof(LogCaptureSink, count) < offsetof(LogCaptureSink, total));
static_assert(offsetof(LogCaptureSink::Entry, level) == 0);
static_assert(offsetof(LogCaptureSink::Entry, level) < offsetof(LogCaptureSink::Entry, logger));
static_assert(offsetof(LogCaptureSink::Entry, logger) < offsetof(LogCaptureSink::Entry, text));
#pragma GCC diagnostic pop
static_assert(sizeof(spdlog::level::level_enum) == 4);
static_assert(std::is_same_v<decltype(LogCaptureSink::Entry::level), spdlog::level::level_enum>);
static_assert(std::is_same_v<decltype(LogCaptureSink::Entry::logger), std::string>);
static_assert(std::is_same_v<decltype(LogCaptureSink::Entry::text), std::string>);
static_assert(std::is_same_v<decltype(LogCaptureSink::entries),
                             std::array<LogCaptureSink::Entry, LogCaptureSink::kCapacity>>);
static_assert(std::is_same_v<decltype(LogCaptureSink::ring_mutex), std::mutex>);
static_assert(std::is_same_v<decltype(LogCaptureSink::head), uint64_t>);
static_assert(std::is_same_v<decltype(LogCaptureSink::count), uint64_t>);
static_assert(std::is_same_v<decltype(LogCaptureSink::total), uint64_t>);

}  // namespace qor
