/*
 * Runs guest events, guest threads, the audio worker and the achievement store against real
 * runtime objects. The event tests need no machine, while the thread and audio tests start a
 * GuestMachine whose function table holds one lambda, which plays the part of guest code. Those
 * lambdas capture nothing and reach the runtime through kernel_state(), so a machine must exist
 * before they run. The achievement test works on a file in a temporary folder and compares its
 * text.
 */
#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include "platform/wait_objects.h"
#include "qor/system/achievement_manager.h"
#include "qor/system/vblank_ticker.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "standin/runtime/system/memory_layout.h"
#include "tests/support/files.h"
#include "tests/support/runtime/guest_machine.h"
#include "tests/support/wait.h"

namespace qor::system {
namespace {

using namespace std::chrono_literals;

// The guest address that the function tables below give to their lambda. Nothing is registered 4
// bytes further on, which the thread test uses for a creation that must fail.
constexpr uint32_t kFunction = 0x82100000;

// A wait that gives up at once.
bool Poll(XObject& object) {
  uint64_t no_time = 0;
  return object.Wait(0, 0, 0, &no_time);
}

// Timeouts count units of 100 ns, so 1000 is 100 us. The first poll takes the automatic event's
// signal, which is why the timed wait after it must run out.
TEST(Events, AnAutomaticEventReleasesOneWaitAndAManualOneAll) {
  XEvent automatic(false), manual(true);
  automatic.Set();
  EXPECT_TRUE(Poll(automatic));
  uint64_t brief = 1000;  // 100 us.
  EXPECT_FALSE(automatic.Wait(0, 0, 0, &brief));
  manual.Set();
  EXPECT_TRUE(Poll(manual) && Poll(manual));
  manual.Pulse();
  EXPECT_FALSE(Poll(manual));

  // The null timeout waits without limit, so it does not matter whether the setter runs before or
  // after the wait begins. The poll that follows shows that one Set released one wait only.
  const std::jthread setter([&] { automatic.Set(); });
  EXPECT_TRUE(automatic.Wait(0, 0, 0, nullptr));
  EXPECT_FALSE(Poll(automatic));
}

TEST(Events, TheHostHandleFollowsTheEventAndTakesNoSignal) {
  XEvent automatic(false);
  const auto timer = platform::WaitTimer::Create();
  ASSERT_TRUE(automatic.native_handle() && timer);
  // WaitForAny answers with an index into this array: 0 is the event, 1 the timer.
  const platform::WaitHandle handles[] = {automatic.native_handle(), timer->handle()};
  automatic.Set();
  EXPECT_EQ(platform::WaitForAny(handles), 0u);
  EXPECT_EQ(platform::WaitForAny(handles), 0u);
  EXPECT_TRUE(Poll(automatic)) << "the host waits left the signal to the guest";

  ASSERT_TRUE(timer->Arm(1ms));
  EXPECT_EQ(platform::WaitForAny(handles), 1u) << "taking the signal reset the host event";
  const std::jthread setter([&] { automatic.Set(); });
  // The span leaves out the timer, so only the setter's signal can end this wait.
  EXPECT_EQ(platform::WaitForAny(std::span(handles, 1)), 0u);
}

TEST(Threads, AGuestThreadStartsSuspendedAndEndsWithTheTitle) {
  const GuestFunctionEntry functions[] = {{kFunction, [](PPCContext& context, uint8_t* base) {
                                             VblankTicker& vblank = kernel_state()->vblank();
                                             // Waits for one tick after another until WaitForCount
                                             // fails, which the end of the title brings about.
                                             // Only then does the thread store its stack pointer,
                                             // r1, at the address it was given in r3.
                                             while (vblank.WaitForCount(vblank.count() + 1)) {
                                             }
                                             GuestView(base).Write<uint32_t>(context.r3.u32,
                                                                             context.r1.u32);
                                           }}};
  test::GuestMachine machine(functions);
  EXPECT_FALSE(kernel_state()->CreateThread("nowhere", kFunction + 4));
  const uint32_t result = machine.memory().Allocate(4);
  const auto thread = kernel_state()->CreateThread("worker", kFunction, result);
  uint64_t a_while = 10'000;  // 1 ms.
  // The thread has not been resumed yet, so this wait must time out.
  EXPECT_FALSE(thread->Wait(0, 0, 0, &a_while));
  EXPECT_FALSE(thread->native_handle());

  kernel_state()->vblank().Start();
  uint32_t suspend_count = 0;
  thread->Resume(&suspend_count);
  // Resume hands back the count from before the call: 1 for a thread that was created suspended.
  EXPECT_EQ(suspend_count, 1u);
  EXPECT_TRUE(kernel_state()->vblank().WaitForCount(2));
  kernel_state()->TerminateTitle();
  EXPECT_TRUE(thread->Wait(0, 0, 0, nullptr));
  // Read after the thread has ended, so the worker's store is complete. The address it left must
  // lie in accessible guest memory.
  EXPECT_TRUE(memory::IsAccessible(machine.guest().Read<uint32_t>(result), 4));
}

TEST(Audio, TheWorkerKeepsCallingWithAndWithoutADevice) {
  // Static so that lambdas without captures can reach it, and atomic because the audio worker adds
  // to it while the test reads it.
  static std::atomic<uint32_t> total;
  const GuestFunctionEntry functions[] = {{kFunction, [](PPCContext& context, uint8_t*) {
                                             const float silence[audio::Frame::extent] = {};
                                             kernel_state()->runtime()->audio_system()->SubmitFrame(
                                                 silence);
                                             total += context.r3.u32;
                                           }}};
  for (const char* driver : {"dummy", "none at all"}) {
    // Has to be set before the machine creates its audio system. The second name matches no
    // driver, so that pass runs without a device.
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, driver, SDL_HINT_OVERRIDE);
    total = 0;
    test::GuestMachine machine(functions, {.audio_factory = audio::sdl::SDLAudioSystem::Create});
    ASSERT_TRUE(machine.runtime().audio_system()->RegisterClient(kFunction, 1));
    // More than fit into the queue.
    EXPECT_TRUE(test::Eventually([] { return total > 20; })) << driver;
  }
}

TEST(Achievements, AnUnlockIsSavedOnceAndNeverOverABrokenFile) {
  const test::TempFolder folder;
  const auto file = folder / "achievements/48560001.toml";
  const std::vector<AchievementInfo> all = {{.id = 1}, {.id = 2}, {.id = 3}};
  // Entry 2 has no time and entry 77 is not among the known achievements; both must survive
  // loading.
  test::WriteFile(file, "[unlocked.2]\n[unlocked.77]\nfiletime = 5\n");
  AchievementManager manager;
  manager.Load(all, file);
  int events = 0;
  manager.RegisterNotificationCallback([&](const AchievementEvent&) { ++events; });
  EXPECT_TRUE(manager.Unlock(1));
  // 1 was unlocked just now, 2 by the file, and 9 is not in the list, so none of them raises an
  // event.
  EXPECT_FALSE(manager.Unlock(1) || manager.Unlock(2) || manager.Unlock(9));
  EXPECT_EQ(events, 1);

  manager.Load(all, file);
  EXPECT_GT(manager.ListAchievements()[0].unlock_time, platform::kFileTimeOfUnixEpoch);
  const std::string text = test::ReadFile(file);
  EXPECT_TRUE(text.starts_with("# Achievement unlock state - managed by Qorlith runtime\n\n"));
  EXPECT_TRUE(text.ends_with("\n[unlocked.77]\nfiletime = 5\n")) << text;

  // A table header without its closing bracket cannot be parsed. The unlock still succeeds, but
  // the file must keep its text.
  test::WriteFile(file, "[unlocked");
  EXPECT_TRUE(manager.Unlock(3));
  EXPECT_EQ(test::ReadFile(file), "[unlocked");
}

}  // namespace
}  // namespace qor::system
