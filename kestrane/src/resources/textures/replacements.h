// The images that are drawn in place of the game's textures, by texture hash: those of the folder
// that kestrane_texture_replacements names, and those chosen while the game runs. Images are
// decoded on other threads; until one is ready, the game's own texture is drawn.
//
// Renderer thread only.

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kestrane/src/gpu/device.h"
#include "kestrane/src/resources/textures/replacement_choices.h"
#include "kestrane/src/resources/textures/replacement_folder.h"
#include "kestrane/src/resources/textures/replacement_image.h"

namespace kestrane {

class TextureReplacements {
 public:
  // The destructor waits until the whole folder has been decoded.
  explicit TextureReplacements(gpu::Device& device) : device_(device) {}

  // Looks through the folder, once. True when it has images, which are now being decoded.
  bool Initialize();
  // Makes textures of the images that have been decoded or chosen since the last call.
  void BeginFrame();
  // A 2D array of one layer; null when the hash has no replacement.
  gpu::TextureView* Find(uint64_t hash);

 private:
  struct Replacement {
    std::string name;
    gpu::Ref<gpu::TextureView> view;  // Keeps its texture alive.
    bool logged = false;              // Of a folder image.
    ImageChoice choice{};             // Of a chosen one.
  };
  struct Retired {
    uint64_t frame;
    gpu::Ref<gpu::TextureView> view;
  };

  void DecodeFolder(const std::vector<ReplacementFile>& files);
  void MakeReadyImages();
  void Apply(const ChosenReplacement& chosen);
  // False when the hash had no chosen replacement.
  bool RetireChosen(uint64_t hash);
  // Null, with a warning, on failure.
  gpu::Ref<gpu::TextureView> Make(uint64_t hash, const DecodedImage& image);

  gpu::Device& device_;
  std::unordered_map<uint64_t, Replacement> from_folder_;
  std::unordered_map<uint64_t, Replacement> chosen_;
  uint64_t applied_generation_ = 0;
  std::vector<Retired> retired_;
  uint64_t frame_ = 0;

  // Shared with the decoding thread.
  std::mutex ready_mutex_;
  std::vector<std::pair<uint64_t, DecodedImage>> ready_;
  std::atomic<bool> any_ready_ = false;
  std::jthread decoder_;  // Last, so that it ends first.
};

}  // namespace kestrane
