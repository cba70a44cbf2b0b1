#include "launcher/disc/iso_extraction.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <optional>
#include <ranges>
#include <thread>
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
// Copied files that wait for a flush; with those being flushed, this bounds the files open at once.
constexpr size_t kMostWaitingFiles = 8;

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

struct CommitFailure {
  Path subject;
  std::error_code error;
};

// Flushes and names the copied files on threads of their own, so that the disk takes in earlier
// files while the next is being copied. Flushing a few at once lets the file system join their
// journal commits, which matters for many small files.
class Committer {
 public:
  Committer() {
    for (std::thread& thread : threads_) thread = std::thread([this] { Work(); });
  }
  ~Committer() { (void)Abandon(); }

  // False once a commit has failed, leaving the file unnamed.
  bool Add(common::FileReplacement file, const Path& path, bool is_new) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.size() < kMostWaitingFiles || failure_; });
    if (failure_) return false;
    waiting_.push_back({std::move(file), path, is_new});
    changed_.notify_all();
    return true;
  }

  // Waits until every file added so far has its name; false once a commit has failed.
  bool Settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return (waiting_.empty() && committing_ == 0) || failure_; });
    return !failure_;
  }

  // Both wait for the threads. Finish commits every file added; Abandon drops those still waiting.
  std::optional<CommitFailure> Finish() { return Stop(false); }
  std::optional<CommitFailure> Abandon() { return Stop(true); }

  // Files that were not there before, in the order they took their names. Read after Finish or
  // Abandon.
  const std::vector<Path>& added() const { return added_; }

 private:
  static constexpr int kThreads = 4;

  struct Waiting {
    common::FileReplacement file;
    Path path;
    bool is_new;
  };

  std::optional<CommitFailure> Stop(bool drop) {
    std::deque<Waiting> dropped;  // Their temporaries go outside the lock.
    {
      const std::lock_guard lock(mutex_);
      if (drop) std::swap(dropped, waiting_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
    return failure_;
  }

  void Work() {
    while (auto next = Next()) {
      const std::error_code error = next->file.Commit();
      std::deque<Waiting> dropped;
      const std::lock_guard lock(mutex_);
      --committing_;
      if (error && !failure_) {
        failure_ = CommitFailure{next->path, error};
        std::swap(dropped, waiting_);
      } else if (!error && next->is_new) {
        added_.push_back(next->path);
      }
      changed_.notify_all();
    }
  }

  // None once stopped with nothing left.
  std::optional<Waiting> Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) return std::nullopt;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    ++committing_;
    changed_.notify_all();
    return next;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Waiting> waiting_;
  int committing_ = 0;
  bool stopping_ = false;
  std::optional<CommitFailure> failure_;
  std::vector<Path> added_;
  std::array<std::thread, kThreads> threads_;
};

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
    const bool copied = std::ranges::all_of(listing.files, [&](const auto& f) { return Copy(f); });
    const auto failure = copied ? committer_.Finish() : committer_.Abandon();
    if (failure && status_.state == State::kRunning) {
      Fail(failure->subject, ErrorMessage(failure->error));
    }
    if (status_.state != State::kRunning) {
      RollBack();
      return status_;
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
      if (IsAbsent(path) && !platform::CreateFolders(path)) added_folders_.push_back(path);
    }
  }

  // Copies the file under its temporary name and hands it to the committer.
  bool Copy(const XdvdfsFile& file) {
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
    // The executable, whose presence marks the game as installed, takes its name after every
    // other file.
    if (IsGameExecutable(file) && !committer_.Settle()) return false;
    return committer_.Add(std::move(*output), path, is_new);
  }

  bool ReadPiece(uint64_t offset, std::span<uint8_t> piece) {
    const auto count = image_.ReadAt(offset, piece);
    if (!count) return Fail(image_path_, ErrorMessage(count.error()));
    return *count == piece.size() || Fail(image_path_, "Reached the end of the file");
  }

  // A file that was replaced is whole, and stays: without it, an installation that worked before
  // would still count as installed but no longer run.
  void RollBack() {
    for (const Path& path : std::views::reverse(committer_.added())) (void)platform::Remove(path);
    for (const Path& path : std::views::reverse(added_folders_)) (void)platform::Remove(path);
  }

  bool Fail(const Path& subject, std::string message) {
    status_.state = State::kFailed;
    status_.error_subject = platform::Utf8FromPath(subject);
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
  std::vector<Path> added_folders_;  // Those that were not there before, oldest first.
  IsoExtractionStatus status_;
  Committer committer_;
};

}  // namespace

IsoExtractionStatus ExtractIsoWorker(
    const Path& image, XdvdfsListing listing, const Path& target, std::stop_token stop,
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
    publish(ExtractIsoWorker(image, listing, target, std::move(stop), publish));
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
