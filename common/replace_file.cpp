/*
 * Replaces a file by writing the new contents to a temporary file beside it and renaming that over
 * the target. Begin opens the temporary file, Write fills it and Commit puts it in place; an
 * object destroyed without a successful Commit removes it.
 */
#include "common/replace_file.h"

#include "common/byte_order.h"

#include <chrono>
#include <thread>

namespace common {

using platform::File;
using platform::Path;

namespace {

// The launcher's readings on other threads, and other programs, keep a file open for moments.
std::error_code RenameOnceClosed(const Path& from, const Path& to) {
  constexpr int kAttempts = 40;
  constexpr auto kPause = std::chrono::milliseconds(5);
  std::error_code error = platform::Rename(from, to);
  // Only a file in use is worth another try; other errors return at once. 40 attempts have 39
  // pauses between them, about 195 ms in all.
  for (int attempt = 1; attempt < kAttempts && platform::IsInUse(error); ++attempt) {
    std::this_thread::sleep_for(kPause);
    error = platform::Rename(from, to);
  }
  return error;
}

}  // namespace

std::error_code ReplaceFile(const Path& path, std::span<const uint8_t> bytes) {
  auto replacement = FileReplacement::Begin(path);
  if (!replacement) return replacement.error();
  if (const auto error = replacement->Write(bytes)) return error;
  return replacement->Commit();
}

std::error_code ReplaceFile(const Path& path, std::string_view text) {
  return ReplaceFile(path, AsBytes(text));
}

platform::Result<FileReplacement> FileReplacement::Begin(const Path& target,
                                                         std::string_view suffix) {
  // The suffix is added to the whole file name, so the temporary file stays in the target's folder
  // and the rename need not cross file systems.
  Path temporary = target;
  temporary += platform::PathFromUtf8(suffix);
  auto file = File::Open(temporary, File::Mode::kCreate);
  if (!file) return file.error();
  return FileReplacement(target, std::move(temporary), std::move(*file));
}

FileReplacement::FileReplacement(Path target, Path temporary, File file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

// The exchange leaves the source's temporary path empty for certain, so its destructor does not
// remove the file that now belongs to this object.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)),
      write_error_(other.write_error_) {}

FileReplacement::~FileReplacement() {
  if (temporary_.empty()) return;
  (void)file_.Close();
  (void)platform::Remove(temporary_);
}

std::error_code FileReplacement::Write(std::span<const uint8_t> bytes) {
  // The first error sticks: later writes are skipped and Commit returns it, so a partly written
  // file never replaces the target.
  if (!write_error_) write_error_ = file_.Write(bytes);
  return write_error_;
}

std::error_code FileReplacement::Commit() {
  if (write_error_) return write_error_;
  // The contents are synced before the rename; otherwise a crash could leave the target's name on
  // incomplete data.
  if (const auto error = file_.Sync()) return error;
  if (const auto error = file_.Close()) return error;
  if (const auto error = RenameOnceClosed(temporary_, target_)) return error;
  // An empty path tells the destructor that nothing is left to remove.
  temporary_.clear();
  // The new contents are in place and whole; an error from here on would tell the caller otherwise.
  (void)platform::SyncFolder(target_.parent_path());
  return {};
}

}  // namespace common
