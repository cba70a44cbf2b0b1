/*
 * Swaps a record's texture for a new one, releasing the old first, so a refused or incomplete
 * image leaves the record empty instead of stale.
 */
#include "launcher/highway/highway_texture.h"

namespace launcher::highway {

void MakeHighwayTexture(TextureMaker& maker, const platform::Image& image, HighwayTexture& into) {
  ReleaseHighwayTexture(maker, into);
  into.texture = image.IsWhole() ? maker.Make(image) : 0;
  if (into.texture == 0) return;
  into.width = image.width;
  into.height = image.height;
}

void ReleaseHighwayTexture(TextureMaker& maker, HighwayTexture& texture) {
  maker.Release(texture.texture);
  texture = {};
}

}  // namespace launcher::highway
