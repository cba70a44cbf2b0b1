// The quit prompt's offer and the players' controllers.
#include "qor/ui/prompts.h"
#include "src/hooks/quit_prompt.h"
#include "src/hooks/widescreen.h"
#include "tests/src/hooks/hook_test.h"
#include "tests/support/wait.h"

namespace halvorn {
namespace {

// The guest address of a pointer to four words, of which the third and fourth are the addresses of
// the two element tables.
constexpr uint32_t kManager = 0x82AAFAF8;
constexpr uint32_t kTitle = 0xA9869543, kMainMenu = 0xA7988D2C, kPopup = 0x5F4DC94F;

// An input system that reports no input. It claims a change of device for user 2 on each request
// and never clears it, which the controller test relies on.
struct RecordingInput : qor::input::InputSystem {
  void AttachWindow(qor::ui::Window*) override {}
  void SetActiveCallback(std::function<bool()>) override {}
  void SetHostInputFilter(
      std::function<bool(uint32_t, const qor::input::X_INPUT_GAMEPAD&)>) override {}
  void AddUIInputBlocker() override {}
  void RemoveUIInputBlocker() override {}
  uint32_t GetState(uint32_t, qor::input::X_INPUT_STATE*) override { return 0; }
  uint32_t GetStateForUI(uint32_t, qor::input::X_INPUT_STATE*) override { return 0; }
  void SetPrimaryPressWindow(bool open) override { press_window += open ? "open " : "closed "; }
  bool TakeDeviceKindChange(uint32_t user) override { return user == 2; }

  std::string press_window;
};

class FrontEndTest : public HookTest {
 protected:
  FrontEndTest()
      : HookTest({.input_factory = [](bool) { return std::make_unique<RecordingInput>(); }}) {}

  // A table of one bucket.
  uint32_t Table(std::initializer_list<uint32_t> keys, uint32_t element = 1) {
    uint32_t chain = 0;
    // Each entry is a key, an element and the address of the next entry, with 0 as the end. New
    // entries go in front: {kTitle, 7} gives 7 first, then kTitle.
    for (const uint32_t key : keys) chain = Array({key, element, chain});
    return Array({0u, chain});
  }
  void SetTables(uint32_t first, uint32_t second) {
    guest.Write<uint32_t>(kManager, Array({0u, 0u, first, second}));
  }

  // Whether frames with these screens come to offer quitting, or cease to.
  bool OffersBecome(bool offered, std::initializer_list<uint32_t> screens) {
    SetTables(0, Table(screens));
    // The hook runs again on each try until the offer matches. The comma drops its own result, so
    // only the offer decides.
    return test::Eventually(
        [&] { return Run("HalvornQuitPromptHook"), qor::ui::IsQuitPromptOffered() == offered; });
  }
};

TEST_F(FrontEndTest, QuittingIsOfferedInTheMenusUnlessAPopupIsOpen) {
  EXPECT_TRUE(OffersBecome(true, {kTitle, 7}));
  Run("HalvornQuitPromptHook");
  EXPECT_EQ(log.Count("[quit_prompt] title true main menu false popup false"), 1);
  EXPECT_TRUE(OffersBecome(false, {kTitle, kPopup}));
  EXPECT_TRUE(OffersBecome(true, {kMainMenu}));
  EXPECT_TRUE(OffersBecome(false, {}));
  const test::ScopedFlag first_connected("halvorn_profile_follows_press", "false");
  EXPECT_TRUE(OffersBecome(true, {kTitle}));
  // The record spans the whole test: one opening and one closing, though many frames ran. With the
  // flag off the window ends closed even though the title is up.
  EXPECT_EQ(static_cast<RecordingInput*>(machine.runtime().input_system())->press_window,
            "open closed ");
}

TEST_F(FrontEndTest, ElementsAreFoundInEitherTableAndBadTablesHoldNone) {
  EXPECT_EQ(FindScreenElement(guest, kTitle), 0u);
  // An element of 0 counts as absent, so the search goes on to the second table and finds 5.
  SetTables(Table({kTitle}, 0), Table({kTitle}, 5));
  EXPECT_EQ(FindScreenElement(guest, kTitle), 5u);

  const uint32_t two_buckets = Array({0u, 0u, 0u, kTitle, 6u, 0u});
  guest.Write<uint32_t>(two_buckets + 8, two_buckets);  // The first bucket's chain never ends.
  // kTitle is odd and kMainMenu even, so a lookup by the low bit finds 6 in the second bucket for
  // one and enters the endless chain for the other, where it must give up and return 0. The first
  // table, with 25 in place of 1, must count as empty.
  SetTables(Array({25u, two_buckets}), Array({1u, two_buckets}));
  EXPECT_EQ(FindScreenElement(guest, kTitle), 6u);
  EXPECT_EQ(FindScreenElement(guest, kMainMenu), 0u);
}

TEST_F(FrontEndTest, ASlotIsAskedAgainOnlyAfterAChangeAndOutsideASong) {
  const auto state_after = [&](uint32_t user, uint32_t state) {
    c.r3.u64 = machine.memory().Allocate(256);
    guest.Write<uint32_t>(c.r3.u32 + 12, user);
    guest.Write<uint32_t>(c.r3.u32 + 228, state);
    Run("HalvornControllerPortHook");
    return guest.Read<uint32_t>(c.r3.u32 + 228);
  };
  // The HUD hook marks a song as in progress, during which state 2 stays even for user 2. Once the
  // song has lapsed, 2 becomes 1 for that user; user 1 has no change to report, and state 3 is
  // left as it is.
  EXPECT_TRUE(test::Eventually([&] { return Run("HalvornSongHudHook"), state_after(2, 2) == 2; }));
  ASSERT_TRUE(test::Eventually([] { return !InSong(); }));
  EXPECT_EQ(state_after(2, 2), 1u);
  EXPECT_EQ(state_after(1, 2), 2u);
  EXPECT_EQ(state_after(2, 3), 3u);
}

TEST(Hooks, AllDoNothingBeforeTheRuntimeExists) {
  PPCContext context;
  for (const HookBinding& binding : HookBindings())
    EXPECT_FALSE(binding.call(context)) << binding.hook;
}

}  // namespace
}  // namespace halvorn
