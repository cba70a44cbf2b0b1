// The highway, with the notes that come down it and the frets that they meet.
#pragma once

#include "standin/title/stage/highway_layout.h"
#include "standin/title/stage/painter.h"
#include "standin/title/stage/textures.h"

namespace sample::stage {

class Highway {
 public:
  Highway(d3d::Device& device, const Textures& textures, const HighwayLayout& layout);

  void Draw(Painter& painter, double seconds) const;

 private:
  HighwayLayout layout_;
  d3d::Texture surface_;
  d3d::Texture glow_;
  Mesh note_;
  Mesh note_cap_;
  Mesh fret_;
};

}  // namespace sample::stage
