/*
 * Loads the preview's images on a worker thread and turns them into textures on the UI thread.
 * Load hands images_ and finished_ over under lock_, and Upload polls for them, acts on them once
 * and then settles on uploaded_ or failed_. MakeTextures also narrows certain slots to the visible
 * part of their image, found by OpaqueBox.
 */
#include "launcher/highway/highway_preview.h"

#include <algorithm>
#include <system_error>

#include "platform/threads.h"

namespace launcher::highway {
namespace {

constexpr uint8_t kOpaqueAlpha = 25;

// The gem's three layers are drawn over one another, so they share one box.
constexpr size_t kGemSlots[] = {kGemFaceSlot, kGemBaseSlot, kGemHighlightSlot};

void SetBox(HighwayTexture& slot, const HighwayTexture& box) {
  slot.left = box.left;
  slot.top = box.top;
  slot.right = box.right;
  slot.bottom = box.bottom;
}

}  // namespace

bool OpaqueBox(const platform::Image& image, HighwayTexture& box) {
  if (!image.IsWhole()) return false;
  int left = image.width, top = image.height, right = -1, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.row_bytes();
    for (int x = 0; x < image.width; ++x) {
      if (row[4 * x + 3] < kOpaqueAlpha) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // With no pixel found, right is still -1. The box is then left untouched.
  if (right < left) return false;
  const auto fraction = [](int value, int size) {
    return std::clamp(static_cast<float>(value) / static_cast<float>(size), 0.0f, 1.0f);
  };
  box.left = fraction(left, image.width);
  box.top = fraction(top, image.height);
  // The far edges lie one past the last pixel: columns 16 to 47 of 64 give 0.25 to 0.75.
  box.right = fraction(right + 1, image.width);
  box.bottom = fraction(bottom + 1, image.height);
  return box.right > box.left;
}

// The loader writes to members of this object, so it must have ended before they go.
HighwayPreview::~HighwayPreview() {
  if (loader_.joinable()) loader_.join();
  for (HighwayTexture& slot : slots_) ReleaseHighwayTexture(textures_, slot);
}

void HighwayPreview::Start(const platform::Path& zones_archive,
                           const platform::Path& highway_archive) {
  if (started_) return;
  started_ = true;
  try {
    loader_ = std::thread(&HighwayPreview::Load, this, zones_archive, highway_archive);
  } catch (const std::system_error&) {
    finished_ = true;  // Without images: the preview fails as if the archives were missing.
  }
}

void HighwayPreview::Load(platform::Path zones_archive, platform::Path highway_archive) {
  platform::SetThreadName("highway preview");
  PreviewImages images = LoadHighwayPreviewImages(zones_archive, highway_archive);
  // Taken only after the slow decoding, so Upload never waits for that.
  const std::scoped_lock hold(lock_);
  images_ = std::move(images);
  finished_ = true;
}

void HighwayPreview::Upload() {
  // These three flags belong to the UI thread and need no lock.
  if (!started_ || uploaded_ || failed_) return;
  const std::scoped_lock hold(lock_);
  if (!finished_) return;
  if (!images_.found) {
    failed_ = true;
  } else {
    MakeTextures(images_);
    uploaded_ = true;
  }
  // Frees the decoded pixels, which are not needed again.
  images_ = {};
}

void HighwayPreview::MakeTextures(const PreviewImages& images) {
  for (size_t i = 0; i < kPreviewSlotCount; ++i) {
    if (images.images[i].IsWhole()) MakeHighwayTexture(textures_, images.images[i], slots_[i]);
  }
  HighwayTexture box;
  if (OpaqueBox(images.images[kFretButtonsSlot], box)) SetBox(slots_[kFretButtonsSlot], box);
  for (size_t i = kSustainTrailSlot + 1; i < kPreviewSlotCount; ++i) {
    if (OpaqueBox(images.images[i], box)) SetBox(slots_[i], box);
  }

  // Starts inside out, so the first box replaces it whole and no box at all leaves it invalid.
  // Boxes from 0.2 to 0.6 and 0.1 to 0.5 join to 0.1 to 0.6.
  HighwayTexture gems{.left = 1, .top = 1, .right = 0, .bottom = 0};
  for (const size_t gem : kGemSlots) {
    if (!OpaqueBox(images.images[gem], box)) continue;
    gems.left = std::min(gems.left, box.left);
    gems.top = std::min(gems.top, box.top);
    gems.right = std::max(gems.right, box.right);
    gems.bottom = std::max(gems.bottom, box.bottom);
  }
  if (gems.right > gems.left) {
    for (const size_t gem : kGemSlots) SetBox(slots_[gem], gems);
  }
}

}  // namespace launcher::highway
