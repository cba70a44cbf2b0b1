#pragma once

// A seam for tests of what a failing disk or a crash leaves of a player's files. Every call of
// this layer that opens, lists, writes, flushes, closes, moves, copies or deletes counts as one
// file operation; Stat and reads of an open file do not. A test arms a fault at the Nth operation
// from now and runs the code under test. Unarmed, each operation costs one relaxed atomic load.
//
// A read fault counts only the steps of reading instead: opening a file to read it, listing a
// folder, and each read of an open file. So a test of a reader fails each of its steps in turn,
// and a writer's steps are counted as before whatever it reads.

#include <cstdint>
#include <system_error>

#include "platform/paths.h"

namespace platform {

enum class FileFault {
  // That one operation fails with an I/O error, without doing anything. A flush that fails (a
  // Sync, a SyncTree, or the Close of a file written since its last Sync) leaves the data it was
  // to flush empty, as a power cut after it may: so a failed flush that goes unreported shows.
  kFail,
  kExit,      // The process ends before it, as a crash would, with kFileFaultExitCode.
  kFailRead,  // The Nth step of reading fails with an I/O error, without doing anything.
};

// What a call of this layer does, for counting it.
enum class FileStep {
  kChange,      // Counted by kFail and kExit.
  kOpenToRead,  // An open for reading, or a listing: counted by every fault.
  kRead,        // A read of an open file: counted by kFailRead alone.
};

inline constexpr int kFileFaultExitCode = 86;

// Counting starts afresh at 1 with each call; `operation` 0 disarms.
void ArmFileFault(uint64_t operation, FileFault fault);
// How many operations the armed fault counted since ArmFileFault, the faulty one included.
uint64_t CountedFileOperations();

// Called by this layer before each file operation: an error means "do not do it".
[[nodiscard]] std::error_code FileOperationFault(FileStep step = FileStep::kChange);
// For a SyncTree that FileOperationFault failed: empties every file below the folder.
void LoseFilesBelow(const Path& folder);

}  // namespace platform
