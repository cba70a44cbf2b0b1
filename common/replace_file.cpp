#include "common/replace_file.h"

#include "common/byte_order.h"

#include <chrono>
#include <thread>

namespace common {

using platform::File;
using platform::Path;

std::error_code ReplaceFile(const Path& path, std::span<const uint8_t> bytes) {
  auto replacement = FileReplacement::Begin(path);
  if (!replacement) return replacement.error();
  if (const auto error = replacement->Write(bytes)) return error;
  return replacement->Commit();
}

std::error_code ReplaceFile(const Path& path, std::string_view text) {
  return ReplaceFile(path, AsBytes(text));
}

std::error_code ReplaceReadFile(const Path& path, std::string_view text) {
  constexpr int kAttempts = 20;
  constexpr auto kRetryDelay = std::chrono::milliseconds(10);
  std::error_code error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kRetryDelay);
    error = ReplaceFile(path, text);
    if (!error) break;
  }
  return error;
}

platform::Result<FileReplacement> FileReplacement::Begin(const Path& target,
                                                         std::string_view suffix) {
  Path temporary = target;
  temporary += platform::PathFromUtf8(suffix);
  auto file = File::Open(temporary, File::Mode::kCreate);
  if (!file) return file.error();
  return FileReplacement(target, std::move(temporary), std::move(*file));
}

FileReplacement::FileReplacement(Path target, Path temporary, File file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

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
  if (!write_error_) write_error_ = file_.Write(bytes);
  return write_error_;
}

std::error_code FileReplacement::Commit() {
  if (write_error_) return write_error_;
  if (const auto error = file_.Sync()) return error;
  if (const auto error = file_.Close()) return error;
  if (const auto error = platform::Rename(temporary_, target_)) return error;
  temporary_.clear();
  // The new contents are in place and whole; an error from here on would tell the caller otherwise.
  (void)platform::SyncFolder(target_.parent_path());
  return {};
}

}  // namespace common
