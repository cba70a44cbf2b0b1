/*
 * Runs the title from start to end. Main sets up timing, sound and the engine, creates the chosen
 * scene, then draws a frame for each vertical blank until the runtime ends the title or the frame
 * limit is reached. The scene sees the outside world through one Frame, which carries the time,
 * the gamepad and the frame's index from one pass to the next.
 */
#include "standin/title/main_loop.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "qor/runtime.h"
#include "qor/system/kernel_state.h"
#include "standin/title/flags.h"
#include "standin/title/log.h"
#include "standin/title/scene.h"
#include "standin/title/sound.h"
#include "standin/title/timing.h"

namespace sample {
namespace {

constexpr char kVersionFile[] = "game:\\about\\version.txt";

const TextFlag sample_scene("sample_scene", "stage", "The scene that the sample title shows",
                            qor::cvar::Lifecycle::kStartup);
const NumberFlag sample_frames("sample_frames", 0,
                               "The title ends after this many frames; 0 = never");
const NumberFlag sample_still_ms("sample_still_ms", -1,
                                 "Every frame shows the scene this many milliseconds in, so that "
                                 "the picture stands still; -1 = as time passes");

// Nothing when the file cannot be read.
std::optional<std::string> ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // An empty file that opens gives an empty text, not nothing.
  if (file.bad() || !file.is_open()) return std::nullopt;
  return text;
}

// What the title's data say of their version: the disc's, or a mod pack's in its place.
void LogDataVersion() {
  const auto file = qor::system::kernel_state()->runtime()->ResolveGameFile(kVersionFile);
  const auto text = file ? ReadText(*file) : std::nullopt;
  if (file && text) {
    Log(LogLevel::kInfo, "[sample] data version: {}", Trim(*text));
  } else {
    Log(LogLevel::kWarn, "[sample] {} cannot be read", kVersionFile);
  }
}

const SceneInfo& ChosenScene() {
  const std::string name = sample_scene.value();
  const auto scenes = AllScenes();
  const auto chosen = std::ranges::find(scenes, name, &SceneInfo::name);
  if (chosen != scenes.end()) return *chosen;

  std::string names;
  for (const SceneInfo& scene : scenes) names.append(" ").append(scene.name);
  Log(LogLevel::kError, "[sample] there is no scene '{}', only:{}", name, names);
  // A wrong name is no reason to stop: the first scene is shown instead.
  return scenes.front();
}

bool IsOver(const Frame& frame) {
  const int limit = sample_frames.value();
  // The index is that of the frame about to be drawn, so a limit of 2 draws frames 0 and 1.
  return qor::system::kernel_state()->title_terminating() ||
         (limit > 0 && std::cmp_greater_equal(frame.index, limit));
}

}  // namespace

void Main(PPCContext& context, uint8_t* base) {
  using Clock = std::chrono::steady_clock;
  // Locals are destroyed in reverse order, so the scene goes before the engine, and the engine
  // before the sound and the timing.
  Timing timing(context);
  const Sound sound;
  const SceneInfo& info = ChosenScene();
  Engine engine(context, base);
  const std::unique_ptr<Scene> scene = info.create(engine);
  Log(LogLevel::kInfo, "[sample] scene {}", info.name);
  LogDataVersion();

  Frame frame;
  for (const Clock::time_point start = Clock::now(); !IsOver(frame); ++frame.index) {
    // Taken before the drawing, so that the time spent on the frame counts towards the wait.
    const uint64_t next_vblank = timing.vblanks() + 1;
    const uint16_t held_before = frame.gamepad.buttons;
    // Read anew for each frame. 1500 gives 1.5 seconds, and 0 holds the scene at its start.
    const int still_ms = sample_still_ms.value();
    frame.seconds = still_ms >= 0 ? still_ms / 1000.0
                                  : std::chrono::duration<double>(Clock::now() - start).count();
    frame.gamepad = engine.BeginFrame();
    // Only buttons that were up in the last frame count: with 0x1 held before and 0x3 now, 0x2 is
    // pressed.
    frame.pressed = frame.gamepad.buttons & ~held_before;
    scene->Draw(frame);
    timing.WaitForVblank(next_vblank);
  }
  engine.device().Finish();
  Log(LogLevel::kInfo, "[sample] {} frames drawn", frame.index);
}

}  // namespace sample
