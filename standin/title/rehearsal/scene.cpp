// A dark screen, behind which the drills run. Each outcome is logged the first time it is seen.
#include "standin/title/scene.h"

#include <set>

#include "qor/system/kernel_state.h"
#include "standin/title/log.h"
#include "standin/title/rehearsal/rehearsal.h"

namespace sample {
namespace rehearsal {
namespace {

// More than one: some hooks go by the clock, and a busy machine can stall any single round.
constexpr uint64_t kRounds = 8;
constexpr d3d::Color kDarkness = {0, 0, 0, 1};

constexpr std::string (*kDrills[])(Engine&) = {
    DrillFrontEnd,   DrillSustain,       DrillDrumKit,     DrillSkippedPress,
    DrillSounds,     DrillScreenEffects, DrillNoteEffects, DrillFrameCounts,
    DrillFrameSteps, DrillDifferences,   DrillPolling,     DrillOnline};

class RehearsalScene final : public Scene {
 public:
  explicit RehearsalScene(Engine& engine) : engine_(engine) {}

  void Draw(const Frame& frame) override {
    if (frame.index < kRounds) RunDrills();
    engine_.device().Clear(kDarkness);
    engine_.device().EndFrame();
  }

 private:
  void RunDrills() {
    for (const auto drill : kDrills) {
      const auto [outcome, is_new] = outcomes_.insert(drill(engine_));
      if (is_new) Log(LogLevel::kInfo, "[sample] {}", *outcome);
    }
  }

  Engine& engine_;
  std::set<std::string> outcomes_;
};

}  // namespace

uint32_t NewRecord(uint32_t size) {
  return qor::system::kernel_state()->memory()->Allocate(size);
}

}  // namespace rehearsal

std::unique_ptr<Scene> CreateRehearsalScene(Engine& engine) {
  return std::make_unique<rehearsal::RehearsalScene>(engine);
}

}  // namespace sample
