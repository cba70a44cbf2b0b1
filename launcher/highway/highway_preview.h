#pragma once

// The game's own highway textures for the preview, loaded once. Start reads and decodes the two
// archives on a thread of its own; Upload, called every frame on the UI thread, turns the images
// into textures in the first frame after the loader has ended. Made and destroyed on the UI thread;
// the destructor waits for the loader.

#include <array>
#include <mutex>
#include <span>
#include <thread>

#include "launcher/highway/highway_texture.h"
#include "launcher/highway/preview_images.h"

namespace launcher::highway {

class HighwayPreview {
 public:
  explicit HighwayPreview(TextureMaker& textures) : textures_(textures) {}
  HighwayPreview(const HighwayPreview&) = delete;
  HighwayPreview& operator=(const HighwayPreview&) = delete;
  ~HighwayPreview();

  // Does nothing after the first call. An empty highway archive takes every texture from the
  // zones archive.
  void Start(const platform::Path& zones_archive, const platform::Path& highway_archive);
  void Upload();

  bool started() const { return started_; }
  bool uploaded() const { return uploaded_; }
  // The loader ended without every texture; the preview is not to be drawn.
  bool failed() const { return failed_; }
  const HighwayTexture& slot(size_t index) const { return slots_[index]; }
  std::span<const HighwayTexture> slots() const { return slots_; }

 private:
  void Load(platform::Path zones_archive, platform::Path highway_archive);
  void MakeTextures(const PreviewImages& images);

  TextureMaker& textures_;
  bool started_ = false;
  bool uploaded_ = false;
  bool failed_ = false;
  std::array<HighwayTexture, kPreviewSlotCount> slots_;

  std::mutex lock_;
  bool finished_ = false;  // Guarded by lock_, with images_.
  PreviewImages images_;
  std::thread loader_;
};

// The part of the image whose alpha is 25 or more, as texture coordinates; false when there is
// none.
bool OpaqueBox(const platform::Image& image, HighwayTexture& box);

}  // namespace launcher::highway
