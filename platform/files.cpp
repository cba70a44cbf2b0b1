/*
 * Reads, writes, classifies, removes and links files by path, built on the File class and the
 * per-path calls of the header. It also keeps the file fault seam: ArmFileFault chooses one
 * operation by its number, and FileOperationFault counts steps until that one comes up and then
 * fails it or ends the process. Both work on the three process-wide atomics below.
 */
#include "platform/files.h"

#include <atomic>
#include <filesystem>

#include "platform/file_faults.h"
#include "platform/process.h"

namespace platform {
namespace {

// Zero while unarmed, so that the usual path reads a single word.
std::atomic<uint64_t> fault_at{0};
std::atomic<uint64_t> operations_counted{0};
std::atomic<FileFault> fault_kind{FileFault::kFail};

template <typename Container>
Result<Container> ReadWhole(const Path& path) {
  auto file = File::Open(path);
  if (!file) return file.error();
  const auto size = file->Size();
  if (!size) return size.error();

  // The size is only a hint: the file may be growing, or be one that reports none.
  Container contents(*size + 1, 0);
  size_t filled = 0;
  while (true) {
    const auto count = file->Read(
        {reinterpret_cast<uint8_t*>(contents.data()) + filled, contents.size() - filled});
    if (!count) return count.error();
    filled += *count;
    // Read fills the buffer unless the file ends, so room left over proves the end: a 10-byte file
    // gets 11 bytes and needs one read. A full buffer proves nothing, so it doubles and reads on.
    if (filled < contents.size()) break;
    contents.resize(contents.size() * 2);
  }
  contents.resize(filled);
  return contents;
}

bool IsKind(const Path& path, FileKind kind) {
  const auto info = Stat(path);
  return info && info->kind == kind;
}

}  // namespace

void ArmFileFault(uint64_t operation, FileFault fault) {
  // Disarmed first and armed last, so that a call starting in between sees zero and counts
  // nothing. Arming operation 0 only disarms and resets the count.
  fault_at.store(0);
  operations_counted.store(0);
  fault_kind.store(fault);
  fault_at.store(operation);
}

uint64_t CountedFileOperations() {
  return operations_counted.load();
}

std::error_code FileOperationFault(FileStep step) {
  if (fault_at.load(std::memory_order_relaxed) == 0) return {};
  const bool reading = fault_kind.load() == FileFault::kFailRead;
  // kFailRead passes over kChange steps uncounted; the other kinds pass over kRead steps.
  if (step == (reading ? FileStep::kChange : FileStep::kRead)) return {};
  // Counts from 1 and carries on after the match: armed with 3, two steps pass, the third fails
  // and the fourth passes again.
  const uint64_t operation = operations_counted.fetch_add(1) + 1;
  if (operation != fault_at.load()) return {};
  if (fault_kind.load() == FileFault::kExit) ExitImmediately(kFileFaultExitCode);
  return std::make_error_code(std::errc::io_error);
}

void LoseFilesBelow(const Path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) std::filesystem::resize_file(entry.path(), 0, error);
  }
}

Result<std::string> ReadFileText(const Path& path) {
  return ReadWhole<std::string>(path);
}

Result<std::vector<uint8_t>> ReadFileBytes(const Path& path) {
  return ReadWhole<std::vector<uint8_t>>(path);
}

std::error_code WriteWholeFile(const Path& path, std::span<const uint8_t> bytes) {
  auto file = File::Open(path, File::Mode::kCreate);
  if (!file) return file.error();
  if (const auto error = file->Write(bytes)) return error;
  return file->Close();
}

std::error_code WriteWholeFile(const Path& path, std::string_view text) {
  return WriteWholeFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool Exists(const Path& path) {
  return static_cast<bool>(Stat(path));
}

bool IsFile(const Path& path) {
  return IsKind(path, FileKind::kFile);
}

bool IsFolder(const Path& path) {
  return IsKind(path, FileKind::kFolder);
}

std::error_code RemoveTree(const Path& path) {
  // A link to a folder must count as a link here, or the recursion would empty its target.
  const auto info = Stat(path, Links::kDoNotFollow);
  if (!info) return IsMissing(info.error()) ? std::error_code() : info.error();

  std::error_code first_error;
  if (info->kind == FileKind::kFolder) {
    const auto entries = ListFolder(path);
    if (!entries) return entries.error();
    for (const FolderEntry& entry : *entries) {
      const auto error = RemoveTree(path / entry.name);
      if (!first_error) first_error = error;
    }
  }
  // After a failure below, the folder is not empty and is left alone; the first error is returned.
  return first_error ? first_error : Remove(path);
}

std::error_code LinkOrCopy(const Path& existing, const Path& link) {
  // An error code tests true on failure, so this returns when the link was made.
  if (!HardLink(existing, link)) return {};
  if (const std::error_code error = CopyOneFile(existing, link)) return error;
  // Reopened only to be synced; kUpdate keeps the copied contents, which kCreate would empty.
  auto copy = File::Open(link, File::Mode::kUpdate);
  if (!copy) return copy.error();
  if (const std::error_code error = copy->Sync()) return error;
  return copy->Close();
}

Path ExecutableFolder() {
  return ExecutablePath().parent_path();
}

}  // namespace platform
