/*
 * Lists a folder's pictures and has a worker thread decode them, while the UI thread owns the list
 * and the textures. Rescan and PictureTexture queue requests under the lock; Work takes them one
 * by one, and Decode puts results back under the same lock. TakeResults later matches each result
 * by name to a thumbnail or full picture and makes its texture. Names link the two sides because
 * the list may be rebuilt while a decode runs.
 */
#include "launcher/highway/picture_scanner.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "common/strings.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace launcher::highway {
namespace {

constexpr std::string_view kPictureExtensions[] = {".jpeg", ".png", ".jpg", ".bmp", ".tga"};

bool IsPictureName(const platform::Path& name) {
  const std::string extension = common::ToLower(platform::Utf8FromPath(name.extension()));
  return std::ranges::find(kPictureExtensions, extension) != std::end(kPictureExtensions);
}

bool EndsInTga(std::string_view name) {
  // At least one character has to stand before the extension.
  return name.size() >= 5 && common::EqualsIgnoringCase(name.substr(name.size() - 4), ".tga");
}

// Fully opaque, and the mean of Rec. 709 luma.
float MakeOpaqueAndMeasure(platform::Image& image) {
  double sum = 0;
  for (size_t at = 0; at + 3 < image.pixels.size(); at += 4) {
    sum +=
        0.2126 * image.pixels[at] + 0.7152 * image.pixels[at + 1] + 0.0722 * image.pixels[at + 2];
    image.pixels[at + 3] = 255;
  }
  const double count = static_cast<double>(image.width) * image.height;
  return count > 0 ? static_cast<float>(sum / (count * 255)) : 0;
}

}  // namespace

bool PictureNameLess(std::string_view a, std::string_view b) {
  const auto folded = [](char c) {
    // tolower is undefined for negative values other than EOF, and a UTF-8 byte above 127 may be
    // negative as a char.
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
  };
  return std::ranges::lexicographical_compare(a, b, {}, folded, folded);
}

HighwayPictureScanner::HighwayPictureScanner(TextureMaker& textures, PictureDecoder decode)
    : textures_(textures), decode_(std::move(decode)) {
  try {
    // Started in the body, when every member the worker uses has been constructed.
    worker_ = std::thread(&HighwayPictureScanner::Work, this);
  } catch (const std::system_error&) {
    // Without a worker the pictures are listed, but none is decoded.
  }
}

HighwayPictureScanner::~HighwayPictureScanner() {
  {
    // Set under the lock, so the worker can't check it, miss the change and then sleep through the
    // notification.
    const std::scoped_lock hold(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  ReleaseTextures();
}

int HighwayPictureScanner::Find(std::string_view name) const {
  for (size_t i = 0; i < pictures_.size(); ++i) {
    if (common::EqualsIgnoringCase(pictures_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

void HighwayPictureScanner::ReleaseTextures() {
  for (HighwayPicture& picture : pictures_) ReleaseHighwayTexture(textures_, picture.thumbnail);
  for (auto& [name, full] : full_pictures_) ReleaseHighwayTexture(textures_, full.texture);
  full_pictures_.clear();
  use_order_.clear();
}

void HighwayPictureScanner::SetFolder(std::string_view folder, double now) {
  if (folder == folder_ && now - last_listing_ < kRelistSeconds) return;
  last_listing_ = now;
  if (folder != folder_) {
    folder_ = folder;
    folder_path_ = platform::PathFromUtf8(folder);
    ReleaseTextures();
    pictures_.clear();
    // Held to the end of this block and released before Rescan, which takes the same lock.
    // Generation, folder and queues change together, so the worker can't pair an old name with the
    // new folder.
    const std::scoped_lock hold(lock_);
    worker_generation_ = ++generation_;
    worker_folder_ = folder_path_;
    requests_.clear();
    results_.clear();
  }
  Rescan();
}

void HighwayPictureScanner::Rescan() {
  std::vector<HighwayPicture> listed;
  const auto status = platform::Stat(folder_path_);
  folder_exists_ = status && status->kind == platform::FileKind::kFolder;
  std::vector<platform::FolderEntry> entries;
  if (folder_exists_) entries = platform::ListFolder(folder_path_).value_or({});
  for (const platform::FolderEntry& entry : entries) {
    if (!IsPictureName(entry.name)) continue;
    const auto file = platform::Stat(folder_path_ / entry.name);
    if (!file || file->kind != platform::FileKind::kFile) continue;
    listed.push_back({.name = platform::Utf8FromPath(entry.name),
                      .modified = static_cast<int64_t>(file->modified)});
  }
  std::ranges::stable_sort(listed, PictureNameLess, &HighwayPicture::name);

  std::vector<HighwayPictureRequest> queued;
  for (HighwayPicture& picture : listed) {
    const auto old = std::ranges::find_if(pictures_, [&](const HighwayPicture& p) {
      return common::EqualsIgnoringCase(p.name, picture.name);
    });
    // An unchanged file keeps its record, thumbnail included, under the name's present spelling.
    // The exchange empties the old record, so the release loop below doesn't drop the texture just
    // carried over.
    if (old != pictures_.end() && old->modified == picture.modified) {
      const std::string name = std::move(picture.name);
      picture = std::exchange(*old, {});
      picture.name = name;
      continue;
    }
    // The file has changed, so its full picture goes too, and the next PictureTexture call asks
    // for it anew.
    if (old != pictures_.end()) ForgetFullPicture(old->name);
    queued.push_back({generation_, picture.name, Kind::kThumbnail});
  }
  // What still holds a texture here belongs to files that vanished or changed. A missing folder
  // lists nothing, so all thumbnails go.
  for (HighwayPicture& gone : pictures_) ReleaseHighwayTexture(textures_, gone.thumbnail);
  pictures_ = std::move(listed);

  {
    const std::scoped_lock hold(lock_);
    for (HighwayPictureRequest& request : queued) requests_.push_back(std::move(request));
  }
  wake_.notify_all();
}

// `name` must not refer to the key inside full_pictures_, since it is read again after that entry
// is erased.
void HighwayPictureScanner::ForgetFullPicture(const std::string& name) {
  const auto full = full_pictures_.find(name);
  if (full == full_pictures_.end()) return;
  ReleaseHighwayTexture(textures_, full->second.texture);
  full_pictures_.erase(full);
  use_order_.remove(name);
}

const FullPicture* HighwayPictureScanner::PictureTexture(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string key(name);
  use_order_.remove(key);
  use_order_.push_front(key);
  FullPicture& full = full_pictures_[key];
  // Stays set after a failed decode, so an unreadable picture isn't asked for again every frame.
  // The result is null both while waiting and after a failure.
  if (!full.requested) {
    full.requested = true;
    {
      const std::scoped_lock hold(lock_);
      requests_.push_front({generation_, key, Kind::kFull});
    }
    wake_.notify_all();
  }
  while (use_order_.size() > kFullPicturesKept) {
    // A copy, because the list node that holds the name is removed while the name is still in use.
    const std::string oldest = use_order_.back();
    ForgetFullPicture(oldest);
    use_order_.remove(oldest);
  }
  // Found without a check: the key was just moved to the front, and eviction takes from the back
  // while more than six remain.
  const auto kept = full_pictures_.find(key);
  return kept->second.texture ? &kept->second : nullptr;
}

void HighwayPictureScanner::Work() {
  platform::SetThreadName("highway pictures");
  std::unique_lock hold(lock_);
  while (true) {
    wake_.wait(hold, [&] { return stop_ || !requests_.empty(); });
    if (stop_) return;
    const HighwayPictureRequest request = std::move(requests_.front());
    requests_.pop_front();
    if (request.generation != worker_generation_) continue;
    // Copied while locked, since SetFolder may replace the folder during the decode, which runs
    // unlocked so that the UI thread needn't wait for it.
    const platform::Path folder = worker_folder_;
    hold.unlock();
    Decode(request, folder);
    hold.lock();
  }
}

// The lock is not held.
void HighwayPictureScanner::Decode(const HighwayPictureRequest& request,
                                   const platform::Path& folder) {
  const platform::Size size = request.kind == Kind::kFull ? kFullPictureSize : kThumbnailSize;
  HighwayPictureResult result{request.generation, request.name, request.kind, std::nullopt, {}, 0};
  result.image = decode_(folder / platform::PathFromUtf8(request.name), size, &result.source_size);
  // A failed decode still yields a result, without an image, so that the UI thread learns the
  // picture is unreadable.
  if (result.image && !result.image->IsWhole()) result.image.reset();
  if (result.image) result.brightness = MakeOpaqueAndMeasure(*result.image);
  const std::scoped_lock hold(lock_);
  results_.push_back(std::move(result));
}

void HighwayPictureScanner::TakeResults() {
  std::vector<HighwayPictureResult> taken;
  {
    const std::scoped_lock hold(lock_);
    taken.swap(results_);
  }
  for (HighwayPictureResult& result : taken) {
    // A decode under way during a change of folder delivers its result after the queues were
    // cleared, so the generation is checked here as well.
    if (result.generation != generation_) continue;
    result.kind == Kind::kFull ? TakeFullPicture(result) : TakeThumbnail(result);
  }
}

void HighwayPictureScanner::TakeFullPicture(HighwayPictureResult& result) {
  const auto full = full_pictures_.find(result.name);
  // Evicted or forgotten while it was being decoded.
  if (full == full_pictures_.end()) return;
  ReleaseHighwayTexture(textures_, full->second.texture);
  full->second.unreadable = !result.image;
  if (result.image) MakeHighwayTexture(textures_, *result.image, full->second.texture);
}

void HighwayPictureScanner::TakeThumbnail(HighwayPictureResult& result) {
  const int index = Find(result.name);
  if (index < 0) return;
  HighwayPicture& picture = pictures_[index];
  ReleaseHighwayTexture(textures_, picture.thumbnail);
  // Set on failure too: it says that an answer came, not that there is a thumbnail.
  picture.thumbnail_done = true;
  picture.unreadable = !result.image;
  if (!result.image && EndsInTga(result.name)) {
    picture.unreadable = false;
    picture.tga = true;
  }
  if (!result.image) return;
  picture.source_size = result.source_size;
  picture.brightness = result.brightness;
  MakeHighwayTexture(textures_, *result.image, picture.thumbnail);
}

}  // namespace launcher::highway
