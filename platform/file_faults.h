#pragma once

// A seam for tests of what a failing disk or a crash leaves of a player's files. Every call of
// this layer that opens, lists, writes, flushes, closes, moves, copies or deletes counts as one
// file operation; Stat and reads of an open file do not. A test arms a fault at the Nth operation
// from now and runs the code under test. Unarmed, each operation costs one relaxed atomic load.

#include <cstdint>
#include <system_error>

namespace platform {

enum class FileFault {
  kFail,  // That one operation fails with an I/O error, without doing anything.
  kExit,  // The process ends before it, as a crash would, with kFileFaultExitCode.
};

inline constexpr int kFileFaultExitCode = 86;

// Counting starts afresh at 1 with each call; `operation` 0 disarms.
void ArmFileFault(uint64_t operation, FileFault fault);
// How many file operations there were since ArmFileFault, the faulty one included.
uint64_t CountedFileOperations();

// Called by this layer before each file operation: an error means "do not do it".
[[nodiscard]] std::error_code FileOperationFault();

}  // namespace platform
