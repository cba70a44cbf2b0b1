// A scene is what the sample title shows. To add one, write a file in scenes/ that defines its
// Create function, and give it a line in scenes.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "qor/input/gamepad.h"
#include "standin/title/engine.h"

namespace sample {

struct Frame {
  uint64_t index = 0;
  double seconds = 0;  // Real time since the first frame, so that speeds ignore the frame rate.
  qor::input::X_INPUT_GAMEPAD gamepad;
  uint16_t pressed = 0;  // The buttons that went down since the frame before.
};

// Created, used and destroyed on the title's main thread.
class Scene {
 public:
  virtual ~Scene() = default;

  // Draws one frame and presents it.
  virtual void Draw(const Frame& frame) = 0;
};

using CreateScene = std::unique_ptr<Scene>(Engine& engine);

struct SceneInfo {
  std::string_view name;
  CreateScene* create;
};

// The default scene comes first.
std::span<const SceneInfo> AllScenes();

}  // namespace sample
