/*
 * Keeps the textures that stand in for others and serves them by hash. Initialize starts a thread
 * on which DecodeFolder queues images in ready_; BeginFrame drains that queue into from_folder_
 * and applies changed choices to chosen_; Find looks in chosen_ first, then in from_folder_. The
 * decoding thread touches no map and makes no texture: it hands over through ready_, under
 * ready_mutex_, and any_ready_ spares BeginFrame the lock when nothing is waiting. A view taken
 * out of chosen_ rests in retired_ for some frames before its reference is dropped.
 */
#include "kestrane/src/resources/textures/replacements.h"

#include <algorithm>
#include <chrono>

#include "kestrane/src/device/options.h"
#include "platform/files.h"
#include "qor/filesystem.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/thread.h"

namespace kestrane {
namespace {

// Draws that were recorded with a view may still be waiting for the record thread.
constexpr uint64_t kRetiredFrames = 8;

}  // namespace

bool TextureReplacements::Initialize() {
  const std::string option = cvars::kestrane_texture_replacements();
  if (option.empty()) return false;
  platform::Path folder = platform::PathFromUtf8(option);
  // A relative option is resolved against the executable's folder, so the working directory does
  // not matter.
  if (!folder.is_absolute()) folder = qor::filesystem::GetExecutableFolder() / folder;
  const std::string folder_text = platform::Utf8FromPath(folder);
  if (!platform::IsFolder(folder)) {
    QOR_LOG_INFO("[kestrane] texture replacements: no folder {}", folder_text);
    return false;
  }

  std::vector<ReplacementFile> files = FindReplacementFiles(folder);
  if (files.empty()) {
    QOR_LOG_INFO("[kestrane] texture replacements: no image named by a texture's hash in {}",
                 folder_text);
    return false;
  }
  QOR_LOG_INFO("[kestrane] texture replacements: {} images in {}, decoding", files.size(),
               folder_text);
  // The lambda owns the list, so the reference that DecodeFolder takes stays valid while the
  // thread runs. It also captures `this`, so the object must stay where it is until decoder_ has
  // been joined.
  decoder_ = std::jthread([this, files = std::move(files)] { DecodeFolder(files); });
  return true;
}

void TextureReplacements::DecodeFolder(const std::vector<ReplacementFile>& files) {
  qor::thread::set_current_thread_name("Kestrane texture replacements");
  const auto start = std::chrono::steady_clock::now();
  for (const ReplacementFile& file : files) {
    std::optional<DecodedImage> image = DecodeImage(file.path, /*brightness=*/1);
    if (!image) continue;
    // Taken only after the decoding, so the renderer thread waits for an append at most, not for
    // an image.
    const std::lock_guard lock(ready_mutex_);
    ready_.emplace_back(file.hash, std::move(*image));
    any_ready_ = true;
  }
  QOR_LOG_INFO("[kestrane] texture replacements: decoded in {} ms",
               (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(1));
}

void TextureReplacements::BeginFrame() {
  ++frame_;
  // A view retired in frame 10 is kept through frame 18 and dropped when frame 19 begins, as 9 >
  // 8.
  std::erase_if(retired_,
                [this](const Retired& old) { return frame_ - old.frame > kRetiredFrames; });
  if (any_ready_) MakeReadyImages();
  for (const ChosenReplacement& chosen : ChoicesIfChanged(applied_generation_)) Apply(chosen);
}

void TextureReplacements::MakeReadyImages() {
  std::unique_lock lock(ready_mutex_);
  const auto images = std::exchange(ready_, {});
  // Cleared under the same lock that covers setting it. An image queued after the exchange sets
  // the flag again and is taken at the next BeginFrame; cleared outside the lock, that signal
  // could be lost.
  any_ready_ = false;
  // The uploads below need only the local list, so the decoder can go on queueing meanwhile.
  lock.unlock();

  for (const auto& [hash, image] : images) {
    const gpu::Ref<gpu::TextureView> view = Make(hash, image);
    if (!view) continue;
    QOR_LOG_INFO("[kestrane] texture {:016X}: {} ready ({}x{}, {} levels)", hash, image.name,
                 image.width, image.height, image.levels.size());
    from_folder_[hash] = {.name = image.name, .view = view};
  }
}

void TextureReplacements::Apply(const ChosenReplacement& chosen) {
  const auto& [hash, choice, image] = chosen;
  if (choice.image.empty()) {
    if (RetireChosen(hash)) QOR_LOG_INFO("[kestrane] texture {:016X}: its own again", hash);
    return;
  }
  const auto shows_choice = [&](const auto& entry) { return entry.second.choice == chosen.choice; };
  const auto current = chosen_.find(hash);
  // Without a decoded image the entry stays as it is, and so does the picture on screen. A choice
  // that is already shown is skipped, which spares an upload and a retirement.
  if (!image || (current != chosen_.end() && shows_choice(*current))) return;

  // Another hash with an equal choice lends its view, so an image chosen for several textures is
  // uploaded once.
  const auto shared = std::ranges::find_if(chosen_, shows_choice);
  const gpu::Ref<gpu::TextureView> view =
      shared != chosen_.end() ? shared->second.view : Make(hash, *image);
  if (!view) return;
  QOR_LOG_INFO("[kestrane] texture {:016X}: now {} ({}x{}, brightness {:.2f})", hash, image->name,
               image->width, image->height, image->brightness);
  // Retired only now that the new view exists, so a failed Make leaves the old replacement in
  // place. Assigning over the entry without this would drop its view while recorded draws may
  // still need it.
  RetireChosen(hash);
  chosen_[hash] = {.name = image->name, .view = view, .choice = choice};
}

bool TextureReplacements::RetireChosen(uint64_t hash) {
  const auto entry = chosen_.extract(hash);
  if (entry) retired_.push_back({frame_, entry.mapped().view});
  return !entry.empty();
}

gpu::Ref<gpu::TextureView> TextureReplacements::Make(uint64_t hash, const DecodedImage& image) {
  std::vector<gpu::TextureData> contents;
  // The contents only point into image.levels, so the image must outlive the creation call. Their
  // count is the mip count: 256 x 128 has 9 levels.
  for (const std::vector<uint8_t>& level : image.levels) contents.push_back({level.data()});
  const gpu::Ref<gpu::Texture> texture =
      device_.CreateTexture({.name = fmt::format("Kestrane replacement {:016X}", hash),
                             .type = gpu::TextureType::k2DArray,
                             .format = gpu::Format::kRgba8Unorm,
                             .width = image.width,
                             .height = image.height,
                             .mip_levels = static_cast<uint32_t>(contents.size())},
                            contents);
  if (texture) return texture->SampledView();
  QOR_LOG_WARN("[kestrane] texture replacements: {} ({}x{}) could not be made a texture",
               image.name, image.width, image.height);
  return nullptr;
}

gpu::TextureView* TextureReplacements::Find(uint64_t hash) {
  // A choice hides the folder's image for the same hash but does not remove it, so that image
  // returns once the choice is withdrawn.
  if (const auto chosen = chosen_.find(hash); chosen != chosen_.end()) {
    return chosen->second.view.get();
  }
  const auto found = from_folder_.find(hash);
  if (found == from_folder_.end()) return nullptr;
  Replacement& replacement = found->second;
  if (!std::exchange(replacement.logged, true)) {
    QOR_LOG_INFO("[kestrane] texture {:016X}: drawn with {}", hash, replacement.name);
  }
  return replacement.view.get();
}

}  // namespace kestrane
