#include "standin/title/scene.h"

namespace sample {

CreateScene CreateStageScene;
CreateScene CreateFrontEndScene;
CreateScene CreateVocalsScene;

std::span<const SceneInfo> AllScenes() {
  static constexpr SceneInfo kScenes[] = {
      {"stage", CreateStageScene},
      {"front_end", CreateFrontEndScene},
      {"vocals", CreateVocalsScene},
  };
  return kScenes;
}

}  // namespace sample
