#pragma once

// Files and folders. Nothing here throws, and paths of any length and alphabet work. Use
// IsMissing(error) to tell "not there" from "cannot be read". To write a file that holds a player's
// data, use common::ReplaceFile.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"

namespace platform {

// 100 ns units since 1601, on both targets.
using FileTime = uint64_t;
inline constexpr FileTime kFileTimeUnitsPerSecond = 10'000'000;
inline constexpr FileTime kFileTimeOfUnixEpoch = 116'444'736'000'000'000;

// An open, unbuffered file. Others may read, write, rename and delete it meanwhile.
class File {
 public:
  enum class Mode {
    kRead,       // Must exist.
    kUpdate,     // Must exist; for reading and writing, from its start.
    kCreate,     // Made or emptied.
    kCreateNew,  // Made; fails if it exists.
    kAppend,     // Made if missing; every write goes to its end.
  };

  static Result<File> Open(const Path& path, Mode mode = Mode::kRead);

  File() = default;
  File(File&& other) noexcept
      : handle_(std::exchange(other.handle_, kClosed)),
        unsynced_(std::exchange(other.unsynced_, false)) {}
  File& operator=(File&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(unsynced_, other.unsynced_);
    return *this;
  }
  ~File() { (void)Close(); }

  bool is_open() const { return handle_ != kClosed; }
  // The descriptor or HANDLE, for the rest of the platform layer.
  intptr_t native_handle() const { return handle_; }

  // Both fill the whole buffer unless the file ends first, and give the number of bytes read.
  // Do not mix them on one file: ReadAt moves the position on Windows only.
  Result<size_t> Read(std::span<uint8_t> buffer);
  Result<size_t> ReadAt(uint64_t offset, std::span<uint8_t> buffer) const;

  [[nodiscard]] std::error_code Write(std::span<const uint8_t> bytes);
  [[nodiscard]] std::error_code Write(std::string_view text) {
    return Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }

  Result<uint64_t> Size() const;
  [[nodiscard]] std::error_code Seek(uint64_t offset);
  [[nodiscard]] std::error_code Resize(uint64_t size);
  // Returns once what was written has reached the disk.
  [[nodiscard]] std::error_code Sync();
  // A writer must check this: some file systems report a failed write only now.
  [[nodiscard]] std::error_code Close();

 private:
  static constexpr intptr_t kClosed = -1;
  explicit File(intptr_t handle) : handle_(handle) {}
  // What a flush that the file fault seam failed leaves: none of the data written since the last
  // Sync, and here none at all.
  void LoseUnsynced();

  intptr_t handle_ = kClosed;
  bool unsynced_ = false;  // Written to since the last Sync.
};

Result<std::string> ReadFileText(const Path& path);
Result<std::vector<uint8_t>> ReadFileBytes(const Path& path);

// Writes in place and does not wait for the disk: for dumps and other files that can be made again.
[[nodiscard]] std::error_code WriteWholeFile(const Path& path, std::span<const uint8_t> bytes);
[[nodiscard]] std::error_code WriteWholeFile(const Path& path, std::string_view text);

// A C stdio stream, as std::fopen gives one for `mode`, or null. The caller closes it.
std::FILE* OpenStream(const Path& path, const char* mode);

enum class FileKind { kFile, kFolder, kLink, kOther };
enum class Links { kFollow, kDoNotFollow };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  uint64_t size = 0;
  FileTime modified = 0;
};

Result<FileInfo> Stat(const Path& path, Links links = Links::kFollow);

// False also when the answer cannot be had; use Stat where that matters.
bool Exists(const Path& path);
bool IsFile(const Path& path);
bool IsFolder(const Path& path);

struct FolderEntry {
  Path name;      // Without the folder.
  FileKind kind;  // Links and junctions are kLink, whatever they point to.
};

// The whole listing, sorted by name, or an error: never a part of it.
Result<std::vector<FolderEntry>> ListFolder(const Path& folder);

// Makes the folder and its missing parents; an existing folder is a success.
[[nodiscard]] std::error_code CreateFolders(const Path& folder);
// Makes the one folder, in a parent that must be there; an existing folder is a success.
[[nodiscard]] std::error_code CreateFolder(const Path& folder);

// Moves a file or folder within its volume in one step, replacing a file at `to`.
[[nodiscard]] std::error_code Rename(const Path& from, const Path& to);
// Whether a Rename failed only because someone had `to` open, which on Windows refuses it for as
// long as the file stays open, whatever that handle shares. Never so on POSIX.
bool IsInUse(std::error_code error);
// Returns once the renames made in this folder have reached the disk.
[[nodiscard]] std::error_code SyncFolder(const Path& folder);
// Returns once all that was written below this folder has reached the disk. For many files this is
// much faster than a Sync after each.
[[nodiscard]] std::error_code SyncTree(const Path& folder);

// Removes a file (read-only or not), a link or an empty folder. Nothing there is a success.
[[nodiscard]] std::error_code Remove(const Path& path);
// Removes all it can below and including `path`, links but never their targets; gives the first
// error.
[[nodiscard]] std::error_code RemoveTree(const Path& path);

// Whether the file may be renamed or replaced now, as far as other programs tell: on Windows one
// that holds it open can forbid that. Always so on POSIX.
[[nodiscard]] std::error_code CheckMovable(const Path& path);
// Whether no other file may take this one's name while this process runs: on Windows, when it is
// this program or a library that it loaded, which can only be renamed. Never so on POSIX.
bool IsPinnedByThisProcess(const Path& file);
// Gives the file a second name on its volume: a hard link. Fails where the volume has none.
[[nodiscard]] std::error_code HardLink(const Path& existing, const Path& link);
// Keeps the file's contents under a second name that outlives a replacement of `existing`: a hard
// link, or where the volume has none a copy that has reached the disk. Nothing may be at `link`.
[[nodiscard]] std::error_code LinkOrCopy(const Path& existing, const Path& link);

// Copies in place over `to`, keeping the modification time.
[[nodiscard]] std::error_code CopyOneFile(const Path& from, const Path& to);

[[nodiscard]] std::error_code SetModifiedTime(const Path& path, FileTime time);
// Bytes that this user may still write to the volume that holds `folder`.
Result<uint64_t> FreeDiskSpace(const Path& folder);

}  // namespace platform
