/*
 * Keeps, for the whole process, which image was chosen for each texture hash, and decodes the
 * images on one worker thread. Choosing or preparing puts an image in a queue; the worker decodes
 * it with the mutex released, stores it in a small cache and moves the generation. A snapshot
 * joins choices and cache, and is built only when the generation differs from the caller's.
 */
#include "kestrane/src/resources/textures/replacement_choices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ranges>
#include <thread>
#include <unordered_map>

#include "qorlith-sdk/src/base/log.h"
#include "qor/thread.h"

namespace kestrane {
namespace {

// Enough to step back and forth through a list of images without decoding them again.
constexpr int kUnusedImagesKept = 2;

class Choices {
 public:
  static Choices& Get() {
    static Choices choices;
    return choices;
  }

  // Stopping under the mutex keeps the worker from missing the notification between its test and
  // its sleep. The worker is joined after this body, once the lock is released, so an image being
  // decoded is finished first.
  ~Choices() {
    const std::lock_guard lock(mutex_);
    worker_.request_stop();
    work_ready_.notify_one();
  }

  void Choose(uint64_t hash, const ImageChoice& choice) {
    const std::lock_guard lock(mutex_);
    // A choice taken back stays in the map with an empty image, so that the next snapshot reports
    // it.
    by_hash_[hash] = choice;
    Enqueue(choice);
    ++generation_;
  }

  void Prepare(const ImageChoice& choice) {
    const std::lock_guard lock(mutex_);
    // The generation stays as it is until the worker has decoded the image.
    Enqueue(choice);
  }

  std::vector<ChosenReplacement> SnapshotIfChanged(uint64_t& generation) {
    // A change that lands just after this read is picked up by the next call.
    if (generation == generation_) return {};
    const std::lock_guard lock(mutex_);
    // Read again under the mutex, so that the number matches the snapshot and any later change
    // differs from it.
    generation = generation_;
    std::vector<ChosenReplacement> snapshot;
    for (const auto& [hash, choice] : by_hash_) snapshot.push_back({hash, choice, Cached(choice)});
    return snapshot;
  }

 private:
  struct CacheEntry {
    ImageChoice choice;
    std::shared_ptr<const DecodedImage> decoded;
  };

  std::shared_ptr<const DecodedImage> Cached(const ImageChoice& choice) const {
    const auto entry = std::ranges::find(cache_, choice, &CacheEntry::choice);
    return entry != cache_.end() ? entry->decoded : nullptr;
  }

  void Enqueue(const ImageChoice& choice) {
    // An image that failed to decode is in neither the cache nor the queue, so asking for it again
    // makes another attempt.
    if (choice.image.empty() || Cached(choice) || std::ranges::count(pending_, choice) != 0) return;
    pending_.push_back(choice);
    // The thread starts with the first image that needs decoding.
    if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
    work_ready_.notify_one();
  }

  void Work(std::stop_token stop) {
    qor::thread::set_current_thread_name("Kestrane texture choices");
    std::unique_lock lock(mutex_);
    while (true) {
      work_ready_.wait(lock, [&] { return stop.stop_requested() || !pending_.empty(); });
      if (stop.stop_requested()) return;
      // It stays in the queue while it is decoded, so that choosing it meanwhile queues nothing.
      const ImageChoice choice = pending_.front();
      lock.unlock();
      const auto start = std::chrono::steady_clock::now();
      std::optional<DecodedImage> image = DecodeImage(choice.image, choice.brightness);
      const auto taken = std::chrono::steady_clock::now() - start;
      lock.lock();
      // The front is still the image just decoded, since other threads only add at the back.
      pending_.pop_front();
      if (!image) continue;

      QOR_LOG_INFO("[kestrane] texture image {} decoded in {} ms ({}x{}, brightness {:.2f})",
                   image->name, taken / std::chrono::milliseconds(1), image->width, image->height,
                   image->brightness);
      cache_.push_back({choice, std::make_shared<const DecodedImage>(std::move(*image))});
      PruneCache();
      ++generation_;
    }
  }

  void PruneCache() {
    const auto chosen = std::views::values(by_hash_);
    int unused = 0;
    // Going from the newest back keeps the latest unused images, and an erase does not shift the
    // entries still to be visited. With A, B, C, D cached and only B chosen, D and C stay as the
    // two unused ones and A goes. Snapshots that share an erased image keep it alive.
    for (size_t index = cache_.size(); index-- > 0;) {
      if (std::ranges::count(chosen, cache_[index].choice) == 0 && ++unused > kUnusedImagesKept) {
        cache_.erase(cache_.begin() + index);
      }
    }
  }

  std::mutex mutex_;  // Guards the rest; the generation is also read without it.
  std::condition_variable work_ready_;
  std::deque<ImageChoice> pending_;
  std::vector<CacheEntry> cache_;  // Oldest first.
  std::unordered_map<uint64_t, ImageChoice> by_hash_;
  std::atomic<uint64_t> generation_ = 0;
  std::jthread worker_;  // Last, so that it ends first.
};

}  // namespace

void ChooseReplacement(uint64_t hash, const platform::Path& image, float brightness) {
  Choices::Get().Choose(hash, {image, brightness});
}

void PrepareReplacement(const platform::Path& image, float brightness) {
  Choices::Get().Prepare({image, brightness});
}

std::vector<ChosenReplacement> ChoicesIfChanged(uint64_t& generation) {
  return Choices::Get().SnapshotIfChanged(generation);
}

}  // namespace kestrane
