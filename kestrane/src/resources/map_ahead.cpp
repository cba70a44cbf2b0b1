/*
 * Touches a span of memory from start to end on a low-priority thread, and throws the bytes away.
 * ReadAll goes in steps and looks for a stop request before each, so destroying the thread waits
 * for one step at most.
 */
#include "kestrane/src/resources/map_ahead.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/threads.h"
#include "platform/virtual_memory.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

constexpr size_t kStepBytes = 64 << 10;

// Returns the number of pages without access.
uint32_t ReadAll(std::span<const uint8_t> memory, const std::stop_token& stop) {
  std::vector<uint8_t> buffer(kStepBytes);
  uint32_t unreadable_pages = 0;
  for (size_t offset = 0; offset < memory.size() && !stop.stop_requested(); offset += kStepBytes) {
    const auto step = memory.subspan(offset, std::min(kStepBytes, memory.size() - offset));
    // A step that fails as a whole is tried again page by page, to count the pages that cannot be
    // read and still touch the others. One byte is enough to touch a page.
    if (platform::TryReadMemory(step, buffer.data())) continue;
    for (size_t page = 0; page < step.size(); page += platform::kPageSize) {
      if (!platform::TryReadMemory(step.subspan(page, 1), buffer.data())) ++unreadable_pages;
    }
  }
  return unreadable_pages;
}

}  // namespace

std::jthread MapAhead(std::span<const uint8_t> memory) {
  // The lambda holds the span, not the memory, which must outlive the thread.
  return std::jthread([memory](const std::stop_token& stop) {
    platform::SetThreadName("Kestrane guest memory mapping");
    platform::LowerThreadPriority();
    const auto start = std::chrono::steady_clock::now();
    const uint32_t unreadable_pages = ReadAll(memory, stop);
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    QOR_LOG_INFO(
        "[kestrane] guest memory mapped ahead in {:.0f} ms ({} pages without access) (D108)",
        elapsed.count(), unreadable_pages);
  });
}

}  // namespace kestrane
