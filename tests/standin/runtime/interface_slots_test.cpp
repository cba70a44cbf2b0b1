// The runtime calls the program's listeners, dialogs and drawers through their bases' tables, so
// each operation must sit in its slot and reach the override behind it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "qor/ui/dialogs.h"
#include "qor/ui/imgui_drawer.h"
#include "qor/ui/immediate_drawer.h"
#include "qor/ui/window_listener.h"
#include "tests/support/member_slot.h"

namespace qor::ui {
namespace {

using test::SlotOf;

// The Itanium C++ ABI, which both targets use, gives the destructor two slots.
constexpr size_t kFirstSlot = 2;

// Shared by the tests below. Each override adds its own number, so this records which overrides
// ran and in what order; a test must clear it before its calls.
std::vector<int> calls;

// Numbered in the order that the events must have in the base, so calling them in that order
// records 1 to 10.
struct Listener final : WindowListener {
  void OnOpened() override { calls.push_back(1); }
  void OnClosing() override { calls.push_back(2); }
  // The comma operator records the call and then yields false, which the test expects back from
  // the base.
  bool OnCloseRequested() override { return calls.push_back(3), false; }
  void OnMinimized() override { calls.push_back(4); }
  void OnRestored() override { calls.push_back(5); }
  void OnDpiChanged() override { calls.push_back(6); }
  void OnResizeEvent() override { calls.push_back(7); }
  void OnGotFocus() override { calls.push_back(8); }
  void OnLostFocus() override { calls.push_back(9); }
  void OnDisplayChanged() override { calls.push_back(10); }
};

// Looks at the table in two ways. The slot numbers catch an event that has moved in the header;
// the calls alone could not, since caller and override are both compiled from that header here.
// The calls then show that each event reaches its own override.
TEST(InterfaceSlotsTest, WindowListenerHasTenEventsInOrder) {
  const std::vector<size_t> slots = {
      SlotOf(&WindowListener::OnOpened),         SlotOf(&WindowListener::OnClosing),
      SlotOf(&WindowListener::OnCloseRequested), SlotOf(&WindowListener::OnMinimized),
      SlotOf(&WindowListener::OnRestored),       SlotOf(&WindowListener::OnDpiChanged),
      SlotOf(&WindowListener::OnResizeEvent),    SlotOf(&WindowListener::OnGotFocus),
      SlotOf(&WindowListener::OnLostFocus),      SlotOf(&WindowListener::OnDisplayChanged),
  };
  // The index in the list is the distance from the first slot: OnRestored has index 4 and must sit
  // in slot 6.
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], kFirstSlot + i) << i;

  calls.clear();
  Listener listener;
  // The calls go through the base, as the runtime's do, and not through the derived type.
  WindowListener& base = listener;
  base.OnOpened();
  base.OnClosing();
  EXPECT_FALSE(base.OnCloseRequested());
  base.OnMinimized();
  base.OnRestored();
  base.OnDpiChanged();
  base.OnResizeEvent();
  base.OnGotFocus();
  base.OnLostFocus();
  base.OnDisplayChanged();
  EXPECT_EQ(calls, (std::vector{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Each override returns true, so the test can also see that the answer comes back through the
// base.
struct InputListener final : WindowInputListener {
  bool OnKeyEvent(const KeyEvent&) override { return calls.push_back(1), true; }
  bool OnTextInput(const char*) override { return calls.push_back(2), true; }
  bool OnMouseDown(const MouseEvent&) override { return calls.push_back(3), true; }
  bool OnMouseMove(const MouseEvent&) override { return calls.push_back(4), true; }
  bool OnMouseUp(const MouseEvent&) override { return calls.push_back(5), true; }
  bool OnMouseWheel(const MouseEvent&) override { return calls.push_back(6), true; }
  bool OnTextEditing(const char*) override { return calls.push_back(7), true; }
  bool OnFileDrop(const char*) override { return calls.push_back(8), true; }
};

// OnTextEditing and OnFileDrop come after the mouse events, not beside OnTextInput. The eight
// events must fill slots 2 to 9 without a gap.
TEST(InterfaceSlotsTest, WindowInputListenerHasEightEventsInOrder) {
  const std::vector<size_t> slots = {
      SlotOf(&WindowInputListener::OnKeyEvent),    SlotOf(&WindowInputListener::OnTextInput),
      SlotOf(&WindowInputListener::OnMouseDown),   SlotOf(&WindowInputListener::OnMouseMove),
      SlotOf(&WindowInputListener::OnMouseUp),     SlotOf(&WindowInputListener::OnMouseWheel),
      SlotOf(&WindowInputListener::OnTextEditing), SlotOf(&WindowInputListener::OnFileDrop),
  };
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], kFirstSlot + i) << i;

  calls.clear();
  InputListener listener;
  WindowInputListener& base = listener;
  const MouseEvent mouse;
  EXPECT_TRUE(base.OnKeyEvent({}));
  EXPECT_TRUE(base.OnTextInput(""));
  EXPECT_TRUE(base.OnMouseDown(mouse));
  EXPECT_TRUE(base.OnMouseMove(mouse));
  EXPECT_TRUE(base.OnMouseUp(mouse));
  EXPECT_TRUE(base.OnMouseWheel(mouse));
  EXPECT_TRUE(base.OnTextEditing(""));
  EXPECT_TRUE(base.OnFileDrop(""));
  EXPECT_EQ(calls, (std::vector{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Overrides the four operations of ImGuiDialog and the one that the notification dialog adds, so a
// single object covers both parts of the table.
struct Notifier final : AchievementNotificationDialog {
  using AchievementNotificationDialog::AchievementNotificationDialog;
  // Can record although it is const, because calls is a global and not a member.
  bool TakesInput() const override { return calls.push_back(1), false; }
  void OnShow() override { calls.push_back(2); }
  void OnDisplayResized() override { calls.push_back(3); }
  void OnDraw(ImGuiIO&) override { calls.push_back(4); }
  void OnAchievementEvent(const system::AchievementEvent&) override { calls.push_back(5); }
};

TEST(InterfaceSlotsTest, DialogsHaveAQueryTwoNotificationsAndTheDrawInOrder) {
  EXPECT_EQ(SlotOf(&ImGuiDialog::TakesInput), kFirstSlot);
  EXPECT_EQ(SlotOf(&ImGuiDialog::OnShow), kFirstSlot + 1);
  EXPECT_EQ(SlotOf(&ImGuiDialog::OnDisplayResized), kFirstSlot + 2);
  EXPECT_EQ(SlotOf(&ImGuiDialog::OnDraw), kFirstSlot + 3);
  // The notification dialog's own operation follows those of its base.
  EXPECT_EQ(SlotOf(&AchievementNotificationDialog::OnAchievementEvent), kFirstSlot + 4);

  calls.clear();
  ImGuiDrawer drawer(nullptr, 0);
  // The overrides touch nothing that the null arguments would have supplied.
  Notifier notifier(&drawer, nullptr, nullptr);
  // Must be the notification dialog and not ImGuiDialog, since it is the former that adds
  // OnAchievementEvent.
  AchievementNotificationDialog& base = notifier;
  EXPECT_FALSE(base.TakesInput());
  base.OnShow();
  base.OnDisplayResized();
  base.OnDraw(drawer.io());
  base.OnAchievementEvent({});
  EXPECT_EQ(calls, (std::vector{1, 2, 3, 4, 5}));
}

// Leaving the presenter is declared before entering it and so has the lower number, 7, although a
// drawer enters first.
struct Drawer final : ImmediateDrawer {
  std::unique_ptr<ImmediateTexture> MakeTexture(uint32_t, uint32_t, ImmediateTextureFilter, bool,
                                                const uint8_t*) override {
    // The test only needs to see an empty pointer come back, so no texture is made.
    return calls.push_back(1), nullptr;
  }
  void Begin(UIDrawContext&, float, float) override { calls.push_back(2); }
  void AddBatch(const ImmediateDrawBatch&) override { calls.push_back(3); }
  void AddDraw(const ImmediateDraw&) override { calls.push_back(4); }
  void CloseBatch() override { calls.push_back(5); }
  void End() override { calls.push_back(6); }
  void OnLeavePresenter() override { calls.push_back(7); }
  void OnEnterPresenter() override { calls.push_back(8); }
};

// The presenter notifications must sit in slots 8 and 9, after the drawing operations. The test
// calls the first six operations itself and reaches the last two through SetPresenter.
TEST(InterfaceSlotsTest, ImmediateDrawerEndsWithTwoPresenterNotifications) {
  const std::vector<size_t> slots = {
      SlotOf(&ImmediateDrawer::MakeTexture),      SlotOf(&ImmediateDrawer::Begin),
      SlotOf(&ImmediateDrawer::AddBatch),         SlotOf(&ImmediateDrawer::AddDraw),
      SlotOf(&ImmediateDrawer::CloseBatch),       SlotOf(&ImmediateDrawer::End),
      SlotOf(&ImmediateDrawer::OnLeavePresenter), SlotOf(&ImmediateDrawer::OnEnterPresenter),
  };
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], kFirstSlot + i) << i;

  calls.clear();
  Drawer drawer;
  ImmediateDrawer& base = drawer;
  UIDrawContext context;
  EXPECT_EQ(base.MakeTexture(1, 1, ImmediateTextureFilter::kLinear, false, nullptr), nullptr);
  base.Begin(context, 0, 0);
  base.AddBatch({});
  base.AddDraw({});
  base.CloseBatch();
  base.End();
  // A presenter is only ever compared with null here.
  auto* const presenter = std::bit_cast<Presenter*>(uintptr_t{1});
  // Going from no presenter to one calls OnEnterPresenter, which records 8.
  base.SetPresenter(presenter);
  // Going back to null calls OnLeavePresenter, which records 7. It also takes the made-up address
  // out of the drawer before the drawer is destroyed.
  base.SetPresenter(nullptr);
  EXPECT_EQ(calls, (std::vector{1, 2, 3, 4, 5, 6, 8, 7}));
}

}  // namespace
}  // namespace qor::ui
