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
  const std::wstring list = absolute.make_preferred().native() + L'\0';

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
