/*
 * Reports the machine's cores, memory and the processors this process may run on, as Linux tells
 * them. Nothing is cached, so each call asks again.
 */
#include "platform/machine.h"

#include <sched.h>
#include <unistd.h>

#include <map>

#include "platform/files.h"

namespace platform {

std::vector<ProcessorCore> ListProcessorCores() {
  // The logical processors of one core have the same list of siblings.
  std::map<std::string, ProcessorCore> by_siblings;
  for (long i = 0; i < sysconf(_SC_NPROCESSORS_ONLN); ++i) {
    const std::string folder = "/sys/devices/system/cpu/cpu" + std::to_string(i);
    // If processors 0 and 4 both read "0,4", they count towards one entry. Without the file the
    // folder's own name is the key, which makes the processor a core by itself.
    ++by_siblings[ReadFileText(folder + "/topology/thread_siblings_list").value_or(folder)]
          .logical_processors;
  }
  std::vector<ProcessorCore> cores;
  for (const auto& [siblings, core] : by_siblings) cores.push_back(core);
  return cores;
}

// Bit i stands for processor i, and processors from 64 on are left out. Zero means that the kernel
// did not answer.
uint64_t ProcessAffinityMask() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= uint64_t{CPU_ISSET(i, &allowed) != 0} << i;
  return mask;
}

std::optional<uint32_t> ParkedProcessors(uint64_t) {
  return std::nullopt;
}

uint64_t PhysicalMemoryBytes() {
  return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

}  // namespace platform
