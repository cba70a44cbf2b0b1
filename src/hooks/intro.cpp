/*
 * Shortens the game's start when halvorn_skip_intro is on, by two independent routes: IntroWaitMs
 * turns the legal notice's wait into 0 ms, and HalvornPlayMovieHook clears the game's decision to
 * play a boot video. With the flag off both leave the game's values as they are.
 */
#include "src/hooks/intro.h"

#include "common/strings.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "src/hooks/script_data.h"
#include "src/hooks/shared_state.h"

namespace {

QOR_DEFINE_BOOL(halvorn_skip_intro, false, "Halvorn",
                "Skip the videos at the game's start (Brannock, Velmire, Duskwell, the intro) and "
                "the legal notice's wait: the game starts at its title screen; false = as on the "
                "console");

constexpr uint32_t kLegalNoticeScript = 0x87F1EF1B;
// Byte offset in the hooked function's stack frame of the pointer to the movie's name.
constexpr uint32_t kFrameMovieName = 84;
constexpr size_t kLongestMovieName = 64;

// Each is refused only once: a menu can ask for it again.
struct BootVideo {
  std::string_view name;
  halvorn::Once request = {};
};
BootVideo boot_videos[] = {{"brnk"}, {"vm_logo"}, {"dk_logo"}, {"hvo_movie_intro"}};

bool SkipsIntro() {
  static const bool skips = QOR_FLAG(halvorn_skip_intro);
  return skips;
}

}  // namespace

uint32_t halvorn::IntroWaitMs(uint32_t script, uint32_t ms) {
  if (!SkipsIntro() || script != kLegalNoticeScript) return ms;
  if (static Once logged; logged.First()) {
    QOR_LOG_INFO("[intro] the legal notice's wait ({} ms) skipped", ms);
  }
  return 0;
}

void HalvornPlayMovieHook(PPCRegister& stack, PPCRegister& play) {
  namespace script = halvorn::script;
  if (!SkipsIntro() || static_cast<uint8_t>(play.u32) == 0) return;
  // Lower-cased because the names in boot_videos are lower case and compared exactly.
  const std::string name = common::ToLower(
      script::ReadGuestText(script::ReadGuest(stack.u32 + kFrameMovieName), kLongestMovieName));
  for (BootVideo& video : boot_videos) {
    // The name is tested first, so that another movie does not use up this video's single refusal.
    if (video.name != name || !video.request.First()) continue;
    QOR_LOG_INFO("[intro] boot video '{}' skipped", name);
    play.u64 = 0;
  }
}
