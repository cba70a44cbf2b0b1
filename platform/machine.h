#pragma once

// The computer's processors and memory, for the log.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The processor's own name for itself; empty if it has none.
std::string ProcessorName();

struct ProcessorCore {
  uint32_t logical_processors = 0;
  uint32_t efficiency_class = 0;  // Higher is faster. Always 0 on POSIX.
};
std::vector<ProcessorCore> ListProcessorCores();

// Those of the first 64 logical processors that this process may run on; 0 if that is not known.
uint64_t ProcessAffinityMask();
// How many of them the system has switched off for now. Only Windows tells.
std::optional<uint32_t> ParkedProcessors(uint64_t mask);

uint64_t PhysicalMemoryBytes();

}  // namespace platform
