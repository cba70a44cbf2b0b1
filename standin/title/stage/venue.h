// The hall behind the highway: a stage with its gear, a wall of lights, a mirror ball and a crowd.
#pragma once

#include <vector>

#include "standin/title/stage/painter.h"
#include "standin/title/stage/textures.h"

namespace sample::stage {

inline constexpr double kSecondsPerBeat = 0.5;

class Venue {
 public:
  Venue(d3d::Device& device, const Textures& textures);

  void MoveTo(double seconds);

  std::span<const Instance> shadow_casters() const { return casters_; }
  std::array<Lamp, 2> Lamps() const;
  void Draw(Painter& painter) const;

 private:
  std::vector<Vertex> Beams() const;

  d3d::Texture glow_;
  Mesh floor_, wall_, speakers_, gear_, light_bar_, mirror_ball_, fans_;

  double seconds_ = 0;
  std::vector<Instance> casters_;
  std::vector<Instance> others_;
};

}  // namespace sample::stage
