#include "standin/title/main_loop.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "common/strings.h"
#include "platform/files.h"
#include "standin/runtime/base/own_flags.h"
#include "qor/runtime.h"
#include "standin/runtime/base/own_log.h"
#include "qor/system/kernel_state.h"
#include "standin/title/scene.h"
#include "standin/title/sound.h"
#include "standin/title/timing.h"

namespace sample {
namespace {

constexpr uint32_t kEntryPoint = 0x820E0010;
constexpr char kVersionFile[] = "game:\\about\\version.txt";

QOR_DEFINE_STRING(sample_scene, "stage", "Sample title", "The scene that the sample title shows")
    .lifecycle(qor::cvar::Lifecycle::kStartup);
QOR_DEFINE_INT32(sample_frames, 0, "Sample title",
                 "The title ends after this many frames; 0 = never");
QOR_DEFINE_INT32(sample_still_ms, -1, "Sample title",
                 "Every frame shows the scene this many milliseconds in, so that the picture "
                 "stands still; -1 = as time passes");

// What the title's data say of their version: the disc's, or a mod pack's in its place.
void LogDataVersion() {
  const auto file = qor::system::kernel_state()->runtime()->ResolveGameFile(kVersionFile);
  const auto text = platform::ReadFileText(file.value_or(platform::Path()));
  if (file && text) {
    QOR_LOG_INFO("[sample] data version: {}", common::Trim(*text));
  } else {
    QOR_LOG_WARN("[sample] {} cannot be read", kVersionFile);
  }
}

const SceneInfo& ChosenScene() {
  const std::string name = QOR_FLAG(sample_scene);
  const auto scenes = AllScenes();
  const auto chosen = std::ranges::find(scenes, name, &SceneInfo::name);
  if (chosen != scenes.end()) return *chosen;

  std::string names;
  for (const SceneInfo& scene : scenes) names.append(" ").append(scene.name);
  QOR_LOG_ERROR("[sample] there is no scene '{}', only:{}", name, names);
  return scenes.front();
}

bool IsOver(const Frame& frame) {
  const int limit = QOR_FLAG(sample_frames);
  return qor::system::kernel_state()->title_terminating() ||
         (limit > 0 && std::cmp_greater_equal(frame.index, limit));
}

void Main(PPCContext& context, uint8_t* base) {
  using Clock = std::chrono::steady_clock;
  Timing timing(context);
  const Sound sound;
  const SceneInfo& info = ChosenScene();
  Engine engine(context, base);
  const std::unique_ptr<Scene> scene = info.create(engine);
  QOR_LOG_INFO("[sample] scene {}", info.name);
  LogDataVersion();

  Frame frame;
  for (const Clock::time_point start = Clock::now(); !IsOver(frame); ++frame.index) {
    const uint64_t next_vblank = timing.vblanks() + 1;
    const uint16_t held_before = frame.gamepad.buttons;
    const int still_ms = QOR_FLAG(sample_still_ms);
    frame.seconds = still_ms >= 0 ? still_ms / 1000.0
                                  : std::chrono::duration<double>(Clock::now() - start).count();
    frame.gamepad = engine.BeginFrame();
    frame.pressed = frame.gamepad.buttons & ~held_before;
    scene->Draw(frame);
    timing.WaitForVblank(next_vblank);
  }
  engine.device().Finish();
  QOR_LOG_INFO("[sample] {} frames drawn", frame.index);
}

}  // namespace

std::span<const qor::GuestFunctionEntry> MainLoopFunctions() {
  static constexpr qor::GuestFunctionEntry kRows[] = {{kEntryPoint, Main}};
  return kRows;
}

}  // namespace sample
