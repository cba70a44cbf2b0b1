/*
 * Carries out file and folder operations with POSIX calls and std::filesystem, and reports
 * failures as error codes. Many operations first ask FileOperationFault whether they should fail,
 * and return its answer instead of doing their work. A File keeps a descriptor and a flag that is
 * set by Write and Resize and cleared by a successful Sync. When a fault meets Sync or Close, that
 * flag decides whether the file is emptied, as if its data had never reached the disk.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/file_faults.h"
#include "platform/posix/errors.h"
#include "platform/posix/file_time.h"

namespace platform {
namespace {

// The process's umask takes bits away from this: with 022 a new file gets 0644.
constexpr mode_t kNewFilePermissions = 0666;

int OpenFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::kRead:
      return O_RDONLY;
    case File::Mode::kUpdate:
      return O_RDWR;
    case File::Mode::kCreate:
      return O_RDWR | O_CREAT | O_TRUNC;
    case File::Mode::kCreateNew:
      // O_EXCL makes the check and the creation one step, so of two processes creating the same
      // name only one succeeds.
      return O_RDWR | O_CREAT | O_EXCL;
    case File::Mode::kAppend:
      // O_APPEND moves to the current end before each write, whatever Seek has set.
      return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kFile;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  return S_ISLNK(mode) ? FileKind::kLink : FileKind::kOther;
}

// `read_some` gets the unfilled rest of the buffer and the number of bytes read so far.
template <typename ReadSome>
Result<size_t> Fill(std::span<uint8_t> buffer, ReadSome read_some) {
  // One read may give less than was asked, so this repeats until the buffer is full or a read
  // gives 0. A short result therefore means the end of the file: with 10 bytes left and room for
  // 16, the reads give 10 and 0, and the result is 10.
  size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t count = Uninterrupted([&] { return read_some(buffer.subspan(filled), filled); });
    if (count < 0) return LastError();
    if (count == 0) break;
    filled += count;
  }
  return filled;
}

std::error_code SyncThroughFolder(const Path& folder, int (*sync)(int)) {
  const int descriptor =
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return LastError();
  // The error is taken before close, which could overwrite errno.
  const std::error_code error = Check(Uninterrupted([&] { return sync(descriptor); }));
  close(descriptor);
  return error;
}

}  // namespace

bool IsMissing(std::error_code error) {
  // The second error arises when a parent in the path is a plain file: nothing can exist at "a/b"
  // if "a" is a file.
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

bool IsInUse(std::error_code) {
  return false;
}

std::string ErrorMessage(std::error_code error) {
  return error.message();
}

Result<File> File::Open(const Path& path, Mode mode) {
  // kUpdate counts as a change although it can also read, since it opens the file for writing.
  const FileStep step = mode == Mode::kRead ? FileStep::kOpenToRead : FileStep::kChange;
  if (const std::error_code fault = FileOperationFault(step)) return fault;
  // O_CLOEXEC keeps the descriptor from programs that this process starts. The permissions matter
  // only when the call creates the file.
  const int descriptor = Uninterrupted(
      [&] { return open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, kNewFilePermissions); });
  if (descriptor < 0) return LastError();
  File file(descriptor);

  // Windows does not open a folder as a file, and callers should not have to know the difference.
  struct stat status;
  if (fstat(descriptor, &status) != 0) return LastError();
  // open accepts a folder when asked only to read, so without this check kRead would succeed and
  // the first Read would fail.
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  return file;
}

Result<size_t> File::Read(std::span<uint8_t> buffer) {
  if (const std::error_code fault = FileOperationFault(FileStep::kRead)) return fault;
  return Fill(buffer, [&](std::span<uint8_t> rest, size_t) {
    return read(handle_, rest.data(), rest.size());
  });
}

Result<size_t> File::ReadAt(uint64_t offset, std::span<uint8_t> buffer) const {
  if (const std::error_code fault = FileOperationFault(FileStep::kRead)) return fault;
  return Fill(buffer, [&](std::span<uint8_t> rest, size_t filled) {
    // pread leaves the file position alone, so ReadAt does not disturb Read or Write. With offset
    // 100 and 40 bytes filled, the next part comes from 140.
    return pread(handle_, rest.data(), rest.size(), offset + filled);
  });
}

std::error_code File::Write(std::span<const uint8_t> bytes) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // Set before any byte goes out, so that a write failing half-way still counts as unsynced.
  unsynced_ = true;
  while (!bytes.empty()) {
    const ssize_t count = Uninterrupted([&] { return write(handle_, bytes.data(), bytes.size()); });
    if (count < 0) return LastError();
    // write may take only some of the bytes; the loop goes on with the rest.
    bytes = bytes.subspan(count);
  }
  return {};
}

Result<uint64_t> File::Size() const {
  struct stat status;
  if (fstat(handle_, &status) != 0) return LastError();
  return static_cast<uint64_t>(status.st_size);
}

std::error_code File::Seek(uint64_t offset) {
  // lseek returns the new position, so Check, which takes any result but 0 for a failure, does not
  // fit here.
  return lseek(handle_, offset, SEEK_SET) < 0 ? LastError() : std::error_code();
}

std::error_code File::Resize(uint64_t size) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  unsynced_ = true;
  return Check(Uninterrupted([&] { return ftruncate(handle_, size); }));
}

void File::LoseUnsynced() {
  // The whole file is emptied, including what an earlier Sync had stored. The exchange clears the
  // flag, so a second call does nothing.
  if (std::exchange(unsynced_, false)) {
    (void)ftruncate(handle_, 0);
  }
}

std::error_code File::Sync() {
  if (const std::error_code fault = FileOperationFault()) {
    LoseUnsynced();
    return fault;
  }
  const std::error_code error = Check(Uninterrupted([&] { return fsync(handle_); }));
  // After a failed fsync the flag stays set, so a fault in Close can still empty the file.
  if (!error) unsynced_ = false;
  return error;
}

std::error_code File::Close() {
  if (!is_open()) return {};
  // A failed close still closes, as the system's does.
  const std::error_code fault = FileOperationFault();
  // This truncates through the handle, so it has to come before the close.
  if (fault) LoseUnsynced();
  unsynced_ = false;
  // The handle is given up before the result is known, so a second Close returns at once. An
  // interrupted close is not repeated: on Linux the descriptor is already free, and its number may
  // belong to another file.
  const std::error_code error = Check(close(std::exchange(handle_, kClosed)));
  return fault ? fault : error;
}

Result<FileInfo> Stat(const Path& path, Links links) {
  struct stat status;
  const int flags = links == Links::kFollow ? 0 : AT_SYMLINK_NOFOLLOW;
  // Without following, a link is described itself, and its size is the length of the path it
  // holds.
  if (fstatat(AT_FDCWD, path.c_str(), &status, flags) != 0) return LastError();
  return FileInfo{KindOf(status.st_mode), static_cast<uint64_t>(status.st_size),
                  ToFileTime(status.st_mtim)};
}

Result<std::vector<FolderEntry>> ListFolder(const Path& folder) {
  if (const std::error_code fault = FileOperationFault(FileStep::kOpenToRead)) return fault;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
  if (!listing) return LastError();

  std::vector<FolderEntry> entries;
  while (true) {
    // readdir returns null both at the end and on failure, and only errno tells which. It is
    // cleared each time round because the calls below may set it.
    errno = 0;
    const dirent* entry = readdir(listing.get());
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;

    FileKind kind = KindOf(DTTOIF(entry->d_type));
    // Some filesystems do not give the type in the listing, so the entry is asked about by itself.
    if (entry->d_type == DT_UNKNOWN) {
      const auto info = Stat(folder / name, Links::kDoNotFollow);
      if (!info) return info.error();
      kind = info->kind;
    }
    entries.push_back({name, kind});
  }
  if (errno != 0) return LastError();
  // readdir promises no order. Comparing names byte by byte gives a fixed one, with "B" before
  // "a".
  std::ranges::sort(
      entries, {}, [](const FolderEntry& e) -> auto& { return e.name.native(); });
  return entries;
}

std::error_code CreateFolders(const Path& folder) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error;
}

std::error_code CreateFolder(const Path& folder) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  std::error_code error;
  // A folder that already exists is no error, but a missing parent is, unlike in CreateFolders.
  std::filesystem::create_directory(folder, error);
  return error;
}

std::error_code Rename(const Path& from, const Path& to) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // An existing file at `to` is replaced in one step. Both paths must be on the same filesystem.
  return Check(std::rename(from.c_str(), to.c_str()));
}

std::error_code SyncFolder(const Path& folder) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // Syncing a file does not ensure that its name is stored; syncing its folder does, after a
  // creation or a rename.
  return SyncThroughFolder(folder, fsync);
}

std::error_code SyncTree(const Path& folder) {
  if (const std::error_code fault = FileOperationFault()) {
    LoseFilesBelow(folder);
    return fault;
  }
  // syncfs writes out the whole filesystem that holds the folder, which covers the tree without a
  // visit to each file.
  return SyncThroughFolder(folder, syncfs);
}

std::error_code Remove(const Path& path) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  const std::error_code error = Check(std::remove(path.c_str()));
  // A path that is already gone counts as removed, so a removal can be repeated.
  return IsMissing(error) ? std::error_code() : error;
}

std::error_code CheckMovable(const Path&) {
  return FileOperationFault();
}

bool IsPinnedByThisProcess(const Path&) {
  return false;
}

std::error_code HardLink(const Path& existing, const Path& link) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // The :: is needed because the parameter `link` hides the function of that name.
  return Check(::link(existing.c_str(), link.c_str()));
}

std::error_code CopyOneFile(const Path& from, const Path& to) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  const auto source = Stat(from);
  if (!source) return source.error();
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  // copy_file does not carry over the modified time, so it is set from the source afterwards.
  return error ? error : SetModifiedTime(to, source->modified);
}

std::error_code SetModifiedTime(const Path& path, FileTime time) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // utimensat expects the access time first; UTIME_OMIT leaves it unchanged.
  const timespec accessed_and_modified[] = {{.tv_nsec = UTIME_OMIT}, ToTimespec(time)};
  return Check(utimensat(AT_FDCWD, path.c_str(), accessed_and_modified, 0));
}

std::FILE* OpenStream(const Path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

Result<uint64_t> FreeDiskSpace(const Path& folder) {
  struct statvfs volume;
  if (statvfs(folder.c_str(), &volume) != 0) return LastError();
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize. It is widened first
  // so that the product is computed in 64 bits: 1,000 blocks of 4,096 give 4,096,000 bytes.
  return uint64_t{volume.f_bavail} * volume.f_frsize;
}

}  // namespace platform
