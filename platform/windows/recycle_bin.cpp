#include "platform/recycle_bin.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/file_faults.h"

namespace platform {

std::error_code MoveToRecycleBin(const Path& path) {
  if (const std::error_code fault = FileOperationFault()) return fault;
  // Given a relative path, the shell ignores FOF_ALLOWUNDO and deletes for good.
  std::error_code error;
  Path absolute = std::filesystem::absolute(path, error);
  if (error) return error;
  absolute.make_preferred();
  // What the recycle bin cannot take the shell deletes for good, a folder one file at a time: one
  // file in use would cost a folder all its others. A folder that cannot be renamed cannot be
  // recycled either, so it is tried first and then left whole.
  if (std::filesystem::is_directory(absolute, error)) {
    Path trial = absolute;
    trial += L".recycling";
    if (!MoveFileExW(absolute.c_str(), trial.c_str(), 0) ||
        !MoveFileExW(trial.c_str(), absolute.c_str(), 0)) {
      return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
  }
  const std::wstring list = absolute.native() + L'\0';

  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  // The shell's result is not one of the system's error codes.
  if (SHFileOperationW(&operation) != 0) return std::make_error_code(std::errc::io_error);
  if (operation.fAnyOperationsAborted) return std::make_error_code(std::errc::operation_canceled);
  return {};
}

}  // namespace platform
