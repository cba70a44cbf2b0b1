#include "launcher/disc/iso_extraction.h"

#include <algorithm>
#include <ranges>
#include <tuple>
#include <vector>

#include "common/replace_file.h"
#include "platform/files.h"

namespace launcher {
namespace {

using platform::ErrorMessage;
using platform::Path;
using State = IsoExtractionStatus::State;

constexpr uint64_t kPieceBytes = 8 << 20;

IsoExtractionStatus StartingStatus(const XdvdfsListing& listing) {
  IsoExtractionStatus status;
  status.state = State::kRunning;
  status.bytes_total = listing.total_bytes;
  return status;
}

bool IsAbsent(const Path& path) {
  const auto info = platform::Stat(path, platform::Links::kDoNotFollow);
  return !info && platform::IsMissing(info.error());
}

// One run. Its steps return whether to go on, and leave the reason not to in the status.
class Extractor {
 public:
  Extractor(const Path& image_path, const Path& target, std::stop_token stop,
            const std::function<void(const IsoExtractionStatus&)>& on_progress)
      : image_path_(image_path),
        target_(target),
        stop_(std::move(stop)),
        on_progress_(on_progress) {}

  IsoExtractionStatus Run(const XdvdfsListing& listing) {
    status_ = StartingStatus(listing);
    if (!OpenImage()) return status_;
    CreateDirectories(listing.directories);
    for (const XdvdfsFile& file : listing.files) {
      if (!ExtractFile(file)) {
        RollBack();
        return status_;
      }
    }
    status_.current_file.clear();
    status_.state = State::kDone;
    return status_;
  }

 private:
  bool OpenImage() {
    auto image = platform::File::Open(image_path_);
    if (!image) return Fail(image_path_, ErrorMessage(image.error()));
    image_ = std::move(*image);
    return true;
  }

  // A folder that cannot be made shows when the first file in it cannot be written.
  void CreateDirectories(const std::vector<std::string>& directories) {
    (void)platform::CreateFolders(target_);
    for (const std::string& directory : directories) {
      const Path path = TargetPath(directory);
      if (IsAbsent(path) && !platform::CreateFolders(path)) added_.push_back(path);
    }
  }

  bool ExtractFile(const XdvdfsFile& file) {
    status_.current_file = file.path;
    on_progress_(status_);

    const Path path = TargetPath(file.path);
    const bool is_new = IsAbsent(path);
    auto output = common::FileReplacement::Begin(path, ".part");
    if (!output) return Fail(path, ErrorMessage(output.error()));
    for (uint64_t done = 0; done < file.size; done += kPieceBytes) {
      if (stop_.stop_requested()) {
        status_.state = State::kCancelled;
        return false;
      }
      const auto piece = std::span(buffer_).first(std::min(file.size - done, kPieceBytes));
      if (!ReadPiece(file.offset + done, piece)) return false;
      if (const auto error = output->Write(piece)) return Fail(path, ErrorMessage(error));
      status_.bytes_done += piece.size();
      on_progress_(status_);
    }
    if (const auto error = output->Commit()) return Fail(path, ErrorMessage(error));
    if (is_new) added_.push_back(path);
    return true;
  }

  bool ReadPiece(uint64_t offset, std::span<uint8_t> piece) {
    const auto count = image_.ReadAt(offset, piece);
    if (!count) return Fail(image_path_, ErrorMessage(count.error()));
    return *count == piece.size() || Fail(image_path_, "Reached the end of the file");
  }

  // A file that was replaced is whole, and stays: without it, an installation that worked before
  // would still count as installed but no longer run.
  void RollBack() {
    for (const Path& path : std::views::reverse(added_)) (void)platform::Remove(path);
  }

  bool Fail(const Path& subject, std::string message) {
    status_.state = State::kFailed;
    status_.error_subject = platform::ToUtf8(subject);
    status_.error_message = std::move(message);
    return false;
  }

  Path TargetPath(const std::string& listed) const {
    return target_ / platform::PathFromUtf8(listed).make_preferred();
  }

  const Path& image_path_;
  const Path& target_;
  const std::stop_token stop_;
  const std::function<void(const IsoExtractionStatus&)>& on_progress_;

  platform::File image_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kPieceBytes);
  std::vector<Path> added_;  // Folders and files that were not there before, oldest first.
  IsoExtractionStatus status_;
};

}  // namespace

IsoExtractionStatus ExtractIso(const Path& image, XdvdfsListing listing, const Path& target,
                               std::stop_token stop,
                               const std::function<void(const IsoExtractionStatus&)>& on_progress) {
  // But for the executable, the image is read front to back.
  std::ranges::stable_sort(listing.files, {}, [](const XdvdfsFile& file) {
    return std::tuple(IsGameExecutable(file), file.offset);
  });
  return Extractor(image, target, std::move(stop), on_progress).Run(listing);
}

void IsoExtraction::Start(const Path& image, const XdvdfsListing& listing, const Path& target) {
  Cancel();
  Publish(StartingStatus(listing));
  worker_ = std::jthread([this, image, listing, target](std::stop_token stop) {
    const auto publish = [this](const IsoExtractionStatus& status) { Publish(status); };
    publish(ExtractIso(image, listing, target, std::move(stop), publish));
  });
}

void IsoExtraction::Cancel() {
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

IsoExtractionStatus IsoExtraction::Status() const {
  const std::lock_guard lock(mutex_);
  return status_;
}

void IsoExtraction::Publish(const IsoExtractionStatus& status) {
  const std::lock_guard lock(mutex_);
  status_ = status;
}

}  // namespace launcher
