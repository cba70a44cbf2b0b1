#include "kestrane/src/renderer/main_view.h"

#include <algorithm>

namespace kestrane::renderer {

void MainView::AfterSceneCopy(const Command& command, ResolvedTexture& copied) {
  if (!command.scene_resolve || command.dest_slice != 0 || !copied.texture ||
      !core_.settings.IsOutputSize(copied.guest.width, copied.guest.height)) {
    return;
  }
  if (core_.scene_antialiasing.mode() != Antialiasing::kOff) Antialias(command, copied);
}

void MainView::Antialias(const Command& command, ResolvedTexture& copied) {
  const auto& mid_scene = core_.profile.mid_scene_callers;
  if (command.caller_site != 0 && std::ranges::count(mid_scene, command.caller_site) != 0) {
    ++statistics_.left_mid_scene;
    return;
  }
  if (core_.profile.first_copy_only && scene_aa_done_) {
    ++statistics_.left_after_first;
    return;
  }
  const PassTimer::Scope pass(core_.pass_timer, {.kind = PassKind::kAntialiasing});
  core_.queue().Run([this, texture = copied.texture,
                     target = gpu::Ref(copied.LevelView(0))](gpu::Context& context) {
    core_.scene_antialiasing.Apply(context, texture.get(), target.get());
  });
  core_.ForgetBoundState();
  scene_aa_done_ = true;
  ++statistics_.antialiased;
}

void MainView::FrameBoundary() {
  scene_aa_done_ = false;
}

}  // namespace kestrane::renderer
