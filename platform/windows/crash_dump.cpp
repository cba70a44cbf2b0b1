/*
 * Writes minidumps, either of this process when an exception goes unhandled or on request while it
 * runs on. Installing the handler finds the dump writer, fills the shared CrashHandler and only
 * then sets the filter, which reads that record without checking it. On a crash the filter tells
 * the observer first, then writes the dump, then hands on to the filter that was there before.
 */
#include "platform/crash_dump.h"

// The other Windows headers need this one first.
#include "platform/windows/win32.h"

#include <dbghelp.h>

#include <atomic>

#include "platform/files.h"
#include "platform/library.h"

namespace platform {
namespace {

using MiniDumpWriter = decltype(MiniDumpWriteDump);

constexpr auto kDumpContents = static_cast<MINIDUMP_TYPE>(
    MiniDumpWithHandleData | MiniDumpWithUnloadedModules | MiniDumpWithIndirectlyReferencedMemory |
    MiniDumpWithProcessThreadData | MiniDumpWithThreadInfo);

// Everything that the filter needs, prepared while the process is still sound.
struct CrashHandler {
  Path dump_file;
  CrashObserver observer = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  std::atomic<bool> crashed = false;
};

// Never destroyed: a crash may come while the process exits.
CrashHandler* handler = nullptr;

MiniDumpWriter* FindDumpWriter() {
  // The search runs once and its outcome is kept, a failure too, so later calls load nothing.
  // KeepLoaded lets the pointer outlive the Library object.
  static MiniDumpWriter* const writer = []() -> MiniDumpWriter* {
    Library library = Library::LoadFromSystem("dbghelp.dll");
    if (!library) return nullptr;
    auto* found = library.Find<MiniDumpWriter>("MiniDumpWriteDump");
    library.KeepLoaded();
    return found;
  }();
  return writer;
}

bool WriteDump(HANDLE file, MINIDUMP_EXCEPTION_INFORMATION* exception) {
  // Callers must have checked that FindDumpWriter gives a writer. A null `exception` makes a dump
  // without crash details.
  return FindDumpWriter()(GetCurrentProcess(), GetCurrentProcessId(), file, kDumpContents,
                          exception, nullptr, nullptr) != FALSE;
}

void WriteCrashDump(EXCEPTION_POINTERS* pointers) {
  if (FindDumpWriter() == nullptr) return;
  // Not File::Open, which allocates.
  const HANDLE file = CreateFileW(handler->dump_file.c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  MINIDUMP_EXCEPTION_INFORMATION exception = {GetCurrentThreadId(), pointers, FALSE};
  WriteDump(file, &exception);
  CloseHandle(file);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  // Only the first crash is reported: a second thread that crashes, or a crash inside the observer
  // or the dump writer, goes straight to the previous filter.
  if (!handler->crashed.exchange(true)) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    // Called without a null check, so InstallCrashHandler needs a real observer.
    handler->observer({static_cast<uint32_t>(record.ExceptionCode), record.ExceptionAddress});
    WriteCrashDump(pointers);
  }
  return handler->previous_filter ? handler->previous_filter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallCrashHandler(const Path& dump_file, CrashObserver observer) {
  FindDumpWriter();  // A crashed process cannot be trusted to load a library.
  handler = new CrashHandler{dump_file, observer};
  handler->previous_filter = SetUnhandledExceptionFilter(CrashFilter);
}

bool WriteProcessDump(const Path& dump_file) {
  if (FindDumpWriter() == nullptr) return false;
  auto file = File::Open(dump_file, File::Mode::kCreate);
  return file && WriteDump(reinterpret_cast<HANDLE>(file->native_handle()), nullptr) &&
         !file->Close();
}

bool IsWindowHung(void* native_window) {
  return IsHungAppWindow(static_cast<HWND>(native_window)) != FALSE;
}

}  // namespace platform
