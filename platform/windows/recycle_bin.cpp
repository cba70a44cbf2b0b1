#include "platform/recycle_bin.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/file_faults.h"

namespace platform {
namespace {

std::error_code LastError() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

std::error_code MoveFolder(const Path& from, const Path& to) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  return MoveFileExW(from.c_str(), to.c_str(), 0) ? std::error_code() : LastError();
}

std::error_code Recycle(const Path& absolute, NativeWindow owner) {
  const std::wstring list = absolute.native() + L'\0';
  SHFILEOPSTRUCTW operation{};
  // Without an owner the question can open behind a full-screen window, which then waits for it.
  operation.hwnd = static_cast<HWND>(owner);
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  // Where the drive has no recycle bin, the shell would delete for good without a word, and the
  // user was told that it goes to the Recycle Bin: the warning makes it ask first.
  operation.fFlags =
      FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
  // The shell's result is not one of the system's error codes.
  if (SHFileOperationW(&operation) != 0) return std::make_error_code(std::errc::io_error);
  if (operation.fAnyOperationsAborted) return std::make_error_code(std::errc::operation_canceled);
  return {};
}

}  // namespace

std::error_code MoveToRecycleBin(const Path& path, NativeWindow owner) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // Given a relative path, the shell ignores FOF_ALLOWUNDO and deletes for good.
  std::error_code error;
  Path absolute = std::filesystem::absolute(path, error);
  if (error) return error;
  absolute.make_preferred();
  if (!std::filesystem::is_directory(absolute, error)) return Recycle(absolute, owner);

  // What the recycle bin cannot take the shell deletes for good, a folder one file at a time: one
  // file in use would cost a folder all its others. A folder that cannot be renamed cannot be
  // recycled either, so it is tried first and then left whole.
  Path trial = absolute;
  trial += kRecyclingTrialSuffix;
  if (const std::error_code refused = MoveFolder(absolute, trial)) return refused;
  if (!MoveFolder(trial, absolute)) return Recycle(absolute, owner);
  // It can be moved, but not back: it goes as it is, rather than stay where nothing points at it.
  // Left there after all, it is put back at the next start.
  const std::error_code recycled = Recycle(trial, owner);
  if (recycled) (void)MoveFolder(trial, absolute);
  return recycled;
}

}  // namespace platform
