/*
 * Implements files and folders over the Win32 calls, with failures returned as error codes. Many
 * operations first ask FileOperationFault, and an error from it is returned in place of doing the
 * work. A File remembers in `unsynced_` whether it was changed since its last good Sync; when such
 * a fault strikes Sync or Close, the file is emptied, as if its data had never reached the disk.
 * Paths go through LongPath on their way to most system calls. SyncTree builds on ListFolder and
 * on File itself, so the faults of those apply inside it too.
 */
#include "platform/files.h"

#include <algorithm>

#include "platform/file_faults.h"
#include "platform/windows/win32.h"

namespace platform {
namespace {

// Lets others read, write, rename and delete a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile count in 32 bits, so longer transfers are done in pieces of at most 1
// GiB.
constexpr size_t kLargestTransfer = size_t{1} << 30;

struct OpenRule {
  DWORD access;
  DWORD disposition;
};

OpenRule RuleFor(File::Mode mode) {
  switch (mode) {
    case File::Mode::kRead:
      return {GENERIC_READ, OPEN_EXISTING};
    case File::Mode::kUpdate:
      return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING};
    case File::Mode::kCreate:
      return {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS};
    case File::Mode::kCreateNew:
      return {GENERIC_READ | GENERIC_WRITE, CREATE_NEW};
    case File::Mode::kAppend:
      // Without FILE_WRITE_DATA the right to append remains, and with that alone the system puts
      // each write at the file's current end, whatever the file pointer says.
      return {FILE_GENERIC_WRITE & ~FILE_WRITE_DATA, OPEN_ALWAYS};
  }
  return {};
}

HANDLE AsHandle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Opens a file or a folder for its attributes alone.
Result<UniqueHandle> OpenAttributes(const Path& path, DWORD access) {
  // The backup flag is what allows a folder to be opened. As FILE_FLAG_OPEN_REPARSE_POINT is not
  // given, a link is followed to its target.
  const HANDLE handle = CreateFileW(LongPath(path).c_str(), access, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return UniqueHandle(handle);
}

FileKind FileOrFolder(DWORD attributes) {
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::kFolder : FileKind::kFile;
}

// Not every reparse point is a link: files kept in the cloud have one too.
FileKind KindOf(const WIN32_FIND_DATAW& entry) {
  // For a reparse point, dwReserved0 holds the tag. Name surrogates, such as symbolic links and
  // junctions, stand for another path. A tag of 0 tells nothing, and is taken for a link.
  const bool is_link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT &&
                       (IsReparseTagNameSurrogate(entry.dwReserved0) || entry.dwReserved0 == 0);
  return is_link ? FileKind::kLink : FileOrFolder(entry.dwFileAttributes);
}

bool IsLink(const Path& path) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(LongPath(path).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return true;  // The answer that keeps a walk out of it.
  FindClose(search);
  return KindOf(entry) == FileKind::kLink;
}

// Serves both the structure from a path and the one from an open handle, which name these fields
// alike.
template <typename Attributes>
FileInfo InfoFrom(const Attributes& found) {
  // The size comes in two halves: a high part of 1 and a low part of 5 make 4294967301 bytes.
  return {FileOrFolder(found.dwFileAttributes),
          uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow,
          ToFileTime(found.ftLastWriteTime)};
}

// Reads until the buffer is full or the file ends, so a count below the buffer's size means the
// end. Without an offset it reads on from the file pointer.
Result<size_t> Fill(HANDLE file, std::span<uint8_t> buffer, std::optional<uint64_t> offset) {
  size_t filled = 0;
  while (filled < buffer.size()) {
    OVERLAPPED position{};
    // The offset is split into 32-bit halves: 4 GiB + 10 gives an Offset of 10 and an OffsetHigh
    // of 1. It moves on with `filled` at each turn.
    position.Offset = static_cast<DWORD>(offset.value_or(0) + filled);
    position.OffsetHigh = static_cast<DWORD>((offset.value_or(0) + filled) >> 32);
    DWORD count = 0;
    // With a position given, a read at or past the end fails with ERROR_HANDLE_EOF; without one it
    // succeeds with a count of 0. Both leave `count` at 0 and end the loop below.
    if (!ReadFile(file, buffer.data() + filled, std::min(buffer.size() - filled, kLargestTransfer),
                  &count, offset ? &position : nullptr) &&
        GetLastError() != ERROR_HANDLE_EOF) {
      return LastError();
    }
    if (count == 0) break;
    filled += count;
  }
  return filled;
}

// Only a writer may flush a file, and the copy of a read-only file is read-only too.
std::error_code SyncFile(const Path& path) {
  const std::wstring name = LongPath(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  const bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
  // The attribute would make the opening for update fail, so it is taken off for the flush and put
  // back afterwards, whether the flush worked or not.
  if (read_only) SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  auto file = File::Open(path, File::Mode::kUpdate);
  const std::error_code error = file ? file->Sync() : file.error();
  if (read_only) SetFileAttributesW(name.c_str(), attributes);
  return error;
}

}  // namespace

bool IsMissing(std::error_code error) {
  // ERROR_PATH_NOT_FOUND means that a parent is missing, on which CreateFolders relies. The
  // portable code is compared too, for errors that do not come from Win32.
  return error == Win32Error(ERROR_FILE_NOT_FOUND) || error == Win32Error(ERROR_PATH_NOT_FOUND) ||
         error == Win32Error(ERROR_DIRECTORY) ||
         error == std::make_error_code(std::errc::no_such_file_or_directory);
}

bool IsInUse(std::error_code error) {
  // Windows also answers "access denied" for a file in use, such as a running program, so a plain
  // lack of rights gives true here as well.
  return error == Win32Error(ERROR_ACCESS_DENIED) || error == Win32Error(ERROR_SHARING_VIOLATION);
}

std::string ErrorMessage(std::error_code error) {
  if (error.category() != std::system_category()) return error.message();
  const auto code = static_cast<DWORD>(error.value());
  wchar_t text[1024];
  // Inserts are ignored because there are no arguments to fill a message's placeholders with.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, std::size(text), nullptr);
  if (length == 0) return "Error " + std::to_string(code);
  const std::wstring_view message(text, length);
  // Cuts line ends and full stops from the end: "Access is denied.\r\n" becomes "Access is
  // denied". If nothing else is there, find_last_not_of gives npos, which plus 1 is 0, and the
  // text is empty.
  return Utf8FromWide(message.substr(0, message.find_last_not_of(L"\r\n.") + 1));
}

Result<File> File::Open(const Path& path, Mode mode) {
  // Every mode but kRead counts as a change, even kUpdate, which alters nothing by itself.
  const FileStep step = mode == Mode::kRead ? FileStep::kOpenToRead : FileStep::kChange;
  if (const std::error_code fault = FileOperationFault(step)) return fault;
  const OpenRule rule = RuleFor(mode);
  const HANDLE handle = CreateFileW(LongPath(path).c_str(), rule.access, kShareAll, nullptr,
                                    rule.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return File(reinterpret_cast<intptr_t>(handle));
}

Result<size_t> File::Read(std::span<uint8_t> buffer) {
  if (const std::error_code fault = FileOperationFault(FileStep::kRead)) return fault;
  return Fill(AsHandle(handle_), buffer, std::nullopt);
}

Result<size_t> File::ReadAt(uint64_t offset, std::span<uint8_t> buffer) const {
  if (const std::error_code fault = FileOperationFault(FileStep::kRead)) return fault;
  return Fill(AsHandle(handle_), buffer, offset);
}

std::error_code File::Write(std::span<const uint8_t> bytes) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // Set before the first write, since a write that fails halfway may have changed the file
  // already.
  unsynced_ = true;
  while (!bytes.empty()) {
    DWORD count = 0;
    if (!WriteFile(AsHandle(handle_), bytes.data(), std::min(bytes.size(), kLargestTransfer),
                   &count, nullptr)) {
      return LastError();
    }
    // A write may take fewer bytes than it was offered; the loop goes on with the rest.
    bytes = bytes.subspan(count);
  }
  return {};
}

Result<uint64_t> File::Size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(AsHandle(handle_), &size)) return LastError();
  return static_cast<uint64_t>(size.QuadPart);
}

std::error_code File::Seek(uint64_t offset) {
  const LARGE_INTEGER position = {.QuadPart = static_cast<LONGLONG>(offset)};
  return Check(SetFilePointerEx(AsHandle(handle_), position, nullptr, FILE_BEGIN));
}

std::error_code File::Resize(uint64_t size) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  unsynced_ = true;
  // Sets the end of the file directly, without moving the file pointer.
  FILE_END_OF_FILE_INFO end = {{.QuadPart = static_cast<LONGLONG>(size)}};
  return Check(SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &end, sizeof end));
}

void File::LoseUnsynced() {
  // Empties the whole file, not just its latest changes. The exchange clears the mark, so a second
  // call does nothing until the file is changed again.
  if (std::exchange(unsynced_, false)) {
    FILE_END_OF_FILE_INFO empty = {};
    SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &empty, sizeof empty);
  }
}

std::error_code File::Sync() {
  if (const std::error_code fault = FileOperationFault()) {
    LoseUnsynced();
    return fault;
  }
  const std::error_code error = Check(FlushFileBuffers(AsHandle(handle_)));
  // After a failed flush the mark stays, so the changes still count as unsynced.
  if (!error) unsynced_ = false;
  return error;
}

std::error_code File::Close() {
  // Closing again is no error.
  if (!is_open()) return {};
  // A failed close still closes, as the system's does.
  const std::error_code fault = FileOperationFault();
  // Must come before CloseHandle, as the emptying needs the open handle.
  if (fault) LoseUnsynced();
  unsynced_ = false;
  // The member becomes kClosed before the result is known, so the handle is never closed twice.
  const std::error_code error = Check(CloseHandle(AsHandle(std::exchange(handle_, kClosed))));
  return fault ? fault : error;
}

Result<FileInfo> Stat(const Path& path, Links links) {
  WIN32_FILE_ATTRIBUTE_DATA own;
  if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &own)) {
    return LastError();
  }
  FileInfo info = InfoFrom(own);
  // IsLink takes a search of its own, so it is asked only about reparse points. For others, and
  // for reparse points that are no links, the first answer stands.
  if (!(own.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsLink(path)) return info;
  if (links == Links::kDoNotFollow) {
    info.kind = FileKind::kLink;
    return info;
  }

  // Opening follows the link, so the kind, size and time below are the target's. A link whose
  // target is gone gives an error here, while kDoNotFollow still describes the link itself.
  const auto target = OpenAttributes(path, FILE_READ_ATTRIBUTES);
  if (!target) return target.error();
  BY_HANDLE_FILE_INFORMATION followed;
  if (!GetFileInformationByHandle(target->get(), &followed)) return LastError();
  return InfoFrom(followed);
}

Result<std::vector<FolderEntry>> ListFolder(const Path& folder) {
  if (const std::error_code fault = FileOperationFault(FileStep::kOpenToRead)) return fault;
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW entry{};
  // The basic level leaves out the short 8.3 names, which are not used here.
  const HANDLE search = FindFirstFileExW(LongPath(folder / L"*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of an empty volume has not even "." to find.
    const std::error_code error = LastError();
    if (error == Win32Error(ERROR_FILE_NOT_FOUND) && IsFolder(folder)) return entries;
    return error;
  }
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, KindOf(entry)});
  } while (FindNextFileW(search, &entry));
  // Read before FindClose, which could replace the thread's last error.
  const DWORD ending = GetLastError();
  FindClose(search);
  // When the listing breaks off early, the error is returned rather than a partial list.
  if (ending != ERROR_NO_MORE_FILES) return Win32Error(ending);

  // Orders by the names' UTF-16 units, so the result does not depend on the file system's own
  // order. Capitals come before small letters: "B" before "a".
  std::ranges::sort(
      entries, {}, [](const FolderEntry& e) -> auto& { return e.name.native(); });
  return entries;
}

std::error_code CreateFolders(const Path& folder) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  const auto create = [&] { return Check(CreateDirectoryW(LongPath(folder).c_str(), nullptr)); };
  std::error_code error = create();
  const Path parent = folder.parent_path();
  // Tries the deepest folder first and climbs only while a parent is missing. For a/b/c where only
  // a exists, c fails, the call for a/b creates b, and c is tried again. The comparison with
  // `folder` stops the climb at a root, which can be its own parent.
  if (IsMissing(error) && !parent.empty() && parent != folder) {
    error = CreateFolders(parent);
    if (!error) error = create();
  }
  // A folder that was there already, or that another program made meanwhile, counts as success. A
  // file of that name does not.
  return error && IsFolder(folder) ? std::error_code() : error;
}

std::error_code CreateFolder(const Path& folder) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // Unlike CreateFolders, this makes one level only, and fails when the parent is missing.
  const std::error_code error = Check(CreateDirectoryW(LongPath(folder).c_str(), nullptr));
  return error && IsFolder(folder) ? std::error_code() : error;
}

std::error_code Rename(const Path& from, const Path& to) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // An existing file at `to` is replaced. Copying is not allowed for, so a move to another volume
  // fails instead of turning into a slow copy.
  return Check(MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

std::error_code SyncFolder(const Path&) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  return {};  // Rename writes through.
}

// Flushing a whole volume takes an administrator, so this goes file by file.
std::error_code SyncTree(const Path& folder) {
  if (const std::error_code fault = FileOperationFault()) {
    LoseFilesBelow(folder);
    return fault;
  }
  const auto entries = ListFolder(folder);
  if (!entries) return entries.error();
  for (const FolderEntry& entry : *entries) {
    // Stays empty for links, which are neither followed nor flushed, so the walk does not leave
    // the tree. The first error ends it.
    std::error_code error;
    if (entry.kind == FileKind::kFolder) error = SyncTree(folder / entry.name);
    if (entry.kind == FileKind::kFile) error = SyncFile(folder / entry.name);
    if (error) return error;
  }
  return {};
}

std::error_code Remove(const Path& path) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  const std::wstring name = LongPath(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const std::error_code error = LastError();
    // What is already gone counts as removed.
    return IsMissing(error) ? std::error_code() : error;
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // Windows refuses to delete a read-only file, so the attribute goes first.
    SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  // A folder must be empty. For a link to a folder, RemoveDirectoryW takes away the link and
  // leaves the target.
  return Check(attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(name.c_str())
                                                     : DeleteFileW(name.c_str()));
}

// A rename needs the access to delete, which any program that has the file open must share.
std::error_code CheckMovable(const Path& path) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // The handle is closed again at once, so the answer holds for this moment only.
  return OpenAttributes(path, DELETE).error();
}

bool IsPinnedByThisProcess(const Path& file) {
  std::error_code error;
  // Modules are looked up by full path here, because a bare file name would match a module of that
  // name from any folder.
  const Path absolute = std::filesystem::absolute(file, error).lexically_normal();
  HMODULE module = nullptr;
  // The count of the module's users is left as it is, so there is nothing to release. A file that
  // is merely open, not loaded as a module, gives false.
  return !error && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      absolute.c_str(), &module);
}

std::error_code HardLink(const Path& existing, const Path& link) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  return Check(CreateHardLinkW(LongPath(link).c_str(), LongPath(existing).c_str(), nullptr));
}

std::error_code CopyOneFile(const Path& from, const Path& to) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // Replaces an existing file, and copies attributes along with the contents, read-only included.
  return Check(CopyFileW(LongPath(from).c_str(), LongPath(to).c_str(), /*fail_if_exists=*/FALSE));
}

std::error_code SetModifiedTime(const Path& path, FileTime time) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  const auto file = OpenAttributes(path, FILE_WRITE_ATTRIBUTES);
  if (!file) return file.error();
  // The 64-bit time is split into halves: 0x100000002 gives a low part of 2 and a high part of 1.
  // The null arguments below leave the times of creation and last access alone.
  const FILETIME modified = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  return Check(SetFileTime(file->get(), nullptr, nullptr, &modified));
}

std::FILE* OpenStream(const Path& path, const char* mode) {
  return _wfopen(LongPath(path).c_str(), WideFromUtf8(mode).c_str());
}

Result<uint64_t> FreeDiskSpace(const Path& folder) {
  ULARGE_INTEGER available;
  // Joining an empty name adds a final separator, which the system requires for network shares.
  // The first figure is what the calling user may still take, which a quota can make less than the
  // disk's free space.
  if (!GetDiskFreeSpaceExW(LongPath(folder / L"").c_str(), &available, nullptr, nullptr)) {
    return LastError();
  }
  return uint64_t{available.QuadPart};
}

}  // namespace platform
