/*
 * Describes the machine's processors and memory. The two list queries ask Windows for the needed
 * size first, then fill a byte buffer that ForEachRecord walks. Failure shows as an empty list,
 * zero or an empty optional, depending on the function.
 */
#include "platform/machine.h"

#include <bit>

#include "platform/library.h"
#include "platform/windows/win32.h"

namespace platform {
namespace {

// The beginning of a record of GetSystemCpuSetInformation, which MinGW's headers lack.
struct CpuSetRecord {
  static constexpr DWORD kTypeCpuSet = 0;
  static constexpr BYTE kParked = 1;

  DWORD Size;
  DWORD type;
  DWORD id;
  WORD group;
  BYTE logical_processor;
  BYTE core;
  BYTE last_level_cache;
  BYTE numa_node;
  BYTE efficiency_class;
  BYTE flags;
};

// Calls `visit` for each record of a list in which every record holds its own size.
template <typename Record, typename Visit>
void ForEachRecord(const std::vector<uint8_t>& bytes, Visit visit) {
  for (size_t offset = 0; offset < bytes.size();) {
    const auto& record = *reinterpret_cast<const Record*>(bytes.data() + offset);
    visit(record);
    // Steps by the size the record states, so a type may describe just its beginning.
    offset += record.Size;
  }
}

}  // namespace

std::vector<ProcessorCore> ListProcessorCores() {
  using Record = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX;
  DWORD size = 0;
  // Fails on purpose, with the needed size left in size.
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  if (!GetLogicalProcessorInformationEx(RelationProcessorCore,
                                        reinterpret_cast<Record*>(bytes.data()), &size)) {
    return {};
  }
  std::vector<ProcessorCore> cores;
  ForEachRecord<Record>(bytes, [&](const Record& record) {
    // The class follows the flags; MinGW's header still calls that byte reserved.
    ProcessorCore core = {.efficiency_class = record.Processor.Reserved[0]};
    for (const auto& group : std::span(record.Processor.GroupMask, record.Processor.GroupCount)) {
      // One bit per logical processor: a mask of 0b11 adds 2.
      core.logical_processors += std::popcount(group.Mask);
    }
    cores.push_back(core);
  });
  return cores;
}

uint64_t ProcessAffinityMask() {
  DWORD_PTR process = 0, system = 0;
  return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ? process : 0;
}

std::optional<uint32_t> ParkedProcessors(uint64_t mask) {
  const Library kernel = Library::LoadFromSystem("kernel32.dll");
  const auto list =
      kernel.Find<BOOL(void*, ULONG, ULONG*, HANDLE, ULONG)>("GetSystemCpuSetInformation");
  ULONG size = 0;
  if (list) list(nullptr, 0, &size, GetCurrentProcess(), 0);
  std::vector<uint8_t> bytes(size);
  // Where the function is missing, size stays 0 and the null pointer is never called.
  if (size == 0 || !list(bytes.data(), size, &size, GetCurrentProcess(), 0)) return std::nullopt;

  uint32_t parked = 0;
  ForEachRecord<CpuSetRecord>(bytes, [&](const CpuSetRecord& set) {
    // Counts parked processors that are in mask: with mask 0b0110 and processors 1 and 3 parked,
    // the result is 1. The test for 64 must come before the shift, which is undefined beyond 63.
    parked += set.type == CpuSetRecord::kTypeCpuSet && set.group == 0 &&
              set.logical_processor < 64 && (mask >> set.logical_processor & 1) &&
              (set.flags & CpuSetRecord::kParked);
  });
  return parked;
}

uint64_t PhysicalMemoryBytes() {
  // The call fails unless the length is set beforehand.
  MEMORYSTATUSEX status = {.dwLength = sizeof status};
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace platform
