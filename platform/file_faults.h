#pragma once

// A seam for tests of what a failing disk or a crash leaves of a player's files. Every call of
// this layer that opens, lists, writes, flushes, closes, moves, copies or deletes counts as one
// file operation; Stat and reads of an open file do not. A test arms a fault at the Nth operation
// from now and runs the code under test. Unarmed, each operation costs one relaxed atomic load.

#include <cstdint>
#include <system_error>

#include "platform/paths.h"

namespace platform {

enum class FileFault {
  // That one operation fails with an I/O error, without doing anything. A flush that fails (a
  // Sync, a SyncTree, or the Close of a file written since its last Sync) leaves the data it was
  // to flush empty, as a power cut after it may: so a failed flush that goes unreported shows.
  kFail,
  kExit,  // The process ends before it, as a crash would, with kFileFaultExitCode.
};

inline constexpr int kFileFaultExitCode = 86;

// Counting starts afresh at 1 with each call; `operation` 0 disarms.
void ArmFileFault(uint64_t operation, FileFault fault);
// How many file operations there were since ArmFileFault, the faulty one included.
uint64_t CountedFileOperations();

// Called by this layer before each file operation: an error means "do not do it".
[[nodiscard]] std::error_code FileOperationFault();
// For a SyncTree that FileOperationFault failed: empties every file below the folder.
void LoseFilesBelow(const Path& folder);

}  // namespace platform
