/*
 * Lists the scenes' names with the functions that create them, in one fixed table, without
 * creating any scene itself.
 */
#include "standin/title/scene.h"

namespace sample {

CreateScene CreateStageScene;
CreateScene CreateFrontEndScene;
CreateScene CreateVocalsScene;
CreateScene CreateRehearsalScene;
CreateScene CreateTriangleScene;
CreateScene CreateInvertedGammaScene;
CreateScene CreateWithheldSwapScene;
CreateScene CreatePostCheckScene;

std::span<const SceneInfo> AllScenes() {
  // Static, because the returned span only points at the array and must not outlive it.
  static constexpr SceneInfo kScenes[] = {
      {"stage", CreateStageScene},
      {"front_end", CreateFrontEndScene},
      {"vocals", CreateVocalsScene},
      {"rehearsal", CreateRehearsalScene},
      {"triangle", CreateTriangleScene},
      {"inverted_gamma", CreateInvertedGammaScene},
      {"withheld_swap", CreateWithheldSwapScene},
      {"post_check", CreatePostCheckScene},
  };
  return kScenes;
}

}  // namespace sample
