// A game's application class is built against QorApp's table, so each of QorApp's operations must
// sit in its slot and reach the override behind it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qor/ui/imgui_drawer.h"
#include "qorlith-sdk/src/ui/qor_app.h"
#include "tests/support/member_slot.h"

namespace qor {
namespace {

using test::SlotOf;

// The Itanium C++ ABI, which both targets use, gives the destructor two slots.
constexpr size_t kFirstSlot = 2;

// Global, because the probe's destructor writes here too and the test reads the result after the
// probe is gone. Operations add 1 to 32, the destructor adds 0.
std::vector<int> calls;

// Waking the UI thread does nothing here. The test declares the context before the application, so
// it outlives it.
struct Context final : ui::WindowedAppContext {
  void WakeUIThread() override {}
};

// Names QorApp's own operations, which only a subclass may.
class Caller : public QorApp {
 public:
  // One row of the expected table. The slot is read from the member pointer, while the call goes
  // through a QorApp reference: one shows where the operation sits, the other which override it
  // leads to.
  struct Operation {
    size_t slot;
    std::function<void(QorApp&)> call;
  };

  // Operations 1 to 32 of the table, in slot order.
  static std::vector<Operation> Operations() {
    using OnScale = void (QorApp::*)(float);
    // The cast fixes the signature that takes a float, so the slot and the call below use the same
    // function even if the name is overloaded. It is operation 24, so its slot must be 2 + 23 =
    // 25.
    const auto dpi = static_cast<OnScale>(&Caller::OnDpiChanged);
    // A subclass may not call a protected operation on a plain QorApp reference, but it may use a
    // member pointer named through Caller. As Caller declares none of these operations itself,
    // such a pointer still has the type of a QorApp member and applies to any QorApp. The rows
    // must stay in table order, since the test derives slot and number from the index.
    return {
        {SlotOf(&Caller::Initialize), [](QorApp& app) { (void)app.Initialize(); }},
        {SlotOf(&Caller::Shutdown), [](QorApp& app) { app.Shutdown(); }},
        {SlotOf(&Caller::ConfigureRuntime),
         [](QorApp& app) {
           // The arguments here and below are throwaway objects and null pointers. That works
           // because the probe's overrides ignore their parameters; an override that read them
           // would need real ones.
           RuntimeConfig config;
           (app.*&Caller::ConfigureRuntime)(config);
         }},
        {SlotOf(&Caller::AdjustEntryPath),
         [](QorApp& app) {
           std::string path;
           (app.*&Caller::AdjustEntryPath)(path);
         }},
        {SlotOf(&Caller::OnPostSetup), [](QorApp& app) { (app.*&Caller::OnPostSetup)(); }},
        {SlotOf(&Caller::CreateDialogs),
         [](QorApp& app) { (app.*&Caller::CreateDialogs)(nullptr); }},
        {SlotOf(&Caller::DestroyDialogs), [](QorApp& app) { (app.*&Caller::DestroyDialogs)(); }},
        {SlotOf(&Caller::FillPathDefaults),
         [](QorApp& app) {
           PathConfig paths;
           (app.*&Caller::FillPathDefaults)(paths);
         }},
        {SlotOf(&Caller::ConfigureLogging),
         [](QorApp& app) {
           LogConfig config;
           (app.*&Caller::ConfigureLogging)(config);
         }},
        {SlotOf(&Caller::ResolvePaths),
         [](QorApp& app) { (void)(app.*&Caller::ResolvePaths)(PathConfig{}, nullptr); }},
        {SlotOf(&Caller::LoadFonts), [](QorApp& app) { (app.*&Caller::LoadFonts)(nullptr); }},
        {SlotOf(&Caller::ConfigureStyle),
         [](QorApp& app) {
           ImGuiStyle imgui_style;
           ui::Style style;
           (app.*&Caller::ConfigureStyle)(imgui_style, style);
         }},
        {SlotOf(&Caller::OnLoggingReady), [](QorApp& app) { (app.*&Caller::OnLoggingReady)(); }},
        {SlotOf(&Caller::HandleToolMode),
         [](QorApp& app) { (void)(app.*&Caller::HandleToolMode)(); }},
        {SlotOf(&Caller::OnModuleLoaded), [](QorApp& app) { (app.*&Caller::OnModuleLoaded)(); }},
        {SlotOf(&Caller::OnBeforeLaunch), [](QorApp& app) { (app.*&Caller::OnBeforeLaunch)(); }},
        {SlotOf(&Caller::OnGuestThreadCreated),
         [](QorApp& app) { (app.*&Caller::OnGuestThreadCreated)(nullptr); }},
        {SlotOf(&Caller::OnGuestThreadExit),
         [](QorApp& app) { (app.*&Caller::OnGuestThreadExit)(nullptr); }},
        {SlotOf(&Caller::CreateFallbackDrawer),
         [](QorApp& app) { (void)(app.*&Caller::CreateFallbackDrawer)(); }},
        {SlotOf(&Caller::OnWindowLogicalSize),
         [](QorApp& app) { (app.*&Caller::OnWindowLogicalSize)(1, 2); }},
        {SlotOf(&Caller::OnWindowResized),
         [](QorApp& app) { (app.*&Caller::OnWindowResized)(1, 2); }},
        {SlotOf(&Caller::OnWindowEvent3),
         [](QorApp& app) { (void)(app.*&Caller::OnWindowEvent3)(); }},
        {SlotOf(&Caller::OnFocusChanged),
         [](QorApp& app) { (app.*&Caller::OnFocusChanged)(true); }},
        {SlotOf(dpi), [dpi](QorApp& app) { (app.*dpi)(1.5f); }},
        {SlotOf(&Caller::OnWindowEvent4), [](QorApp& app) { (app.*&Caller::OnWindowEvent4)(); }},
        {SlotOf(&Caller::OnWindowEvent5), [](QorApp& app) { (app.*&Caller::OnWindowEvent5)(); }},
        {SlotOf(&Caller::CreateAchievementsOverlayDialog),
         [](QorApp& app) { (void)(app.*&Caller::CreateAchievementsOverlayDialog)(); }},
        {SlotOf(&Caller::CreateAchievementToastDialog),
         [](QorApp& app) { (void)(app.*&Caller::CreateAchievementToastDialog)(); }},
        {SlotOf(&Caller::SetupEnvironment),
         [](QorApp& app) { (void)(app.*&Caller::SetupEnvironment)(); }},
        {SlotOf(&Caller::ConstructRuntime),
         [](QorApp& app) { (void)(app.*&Caller::ConstructRuntime)(PathConfig{}); }},
        {SlotOf(&Caller::SetupPresentation),
         [](QorApp& app) { (void)(app.*&Caller::SetupPresentation)(); }},
        {SlotOf(&Caller::LaunchModule), [](QorApp& app) { (app.*&Caller::LaunchModule)(); }},
    };
  }

 protected:
  // A default image is enough, because the probe overrides every operation that the test calls.
  explicit Caller(ui::WindowedAppContext& context) : QorApp(context, "probe", PPCImageInfo{}, "") {}
};

// Records the number of each operation that runs, and nothing else.
class Probe final : public Caller {
 public:
  explicit Probe(ui::WindowedAppContext& context) : Caller(context) {}
  // Records 0, which no operation uses, so that deletion can be told from a call.
  ~Probe() override { calls.push_back(0); }

 private:
  // Record returns nothing, so the comma runs it first and then yields the value that the
  // signature asks for. The overrides are private, yet calls through QorApp reach them, because
  // access is checked against the static type.
  bool Initialize() override { return Record(1), true; }
  void Shutdown() override { Record(2); }
  void ConfigureRuntime(RuntimeConfig&) override { Record(3); }
  void AdjustEntryPath(std::string&) override { Record(4); }
  void OnPostSetup() override { Record(5); }
  void CreateDialogs(ui::ImGuiDrawer*) override { Record(6); }
  void DestroyDialogs() override { Record(7); }
  void FillPathDefaults(PathConfig&) override { Record(8); }
  void ConfigureLogging(LogConfig&) override { Record(9); }
  std::optional<PathConfig> ResolvePaths(const PathConfig&, ResumeCallback) override {
    return Record(10), std::nullopt;
  }
  void LoadFonts(ImFontAtlas*) override { Record(11); }
  void ConfigureStyle(ImGuiStyle&, ui::Style&) override { Record(12); }
  void OnLoggingReady() override { Record(13); }
  bool HandleToolMode() override { return Record(14), false; }
  void OnModuleLoaded() override { Record(15); }
  void OnBeforeLaunch() override { Record(16); }
  void OnGuestThreadCreated(system::XThread*) override { Record(17); }
  void OnGuestThreadExit(system::XThread*) override { Record(18); }
  std::unique_ptr<ui::ImmediateDrawer> CreateFallbackDrawer() override {
    return Record(19), nullptr;
  }
  void OnWindowLogicalSize(uint32_t, uint32_t) override { Record(20); }
  void OnWindowResized(uint32_t, uint32_t) override { Record(21); }
  bool OnWindowEvent3() override { return Record(22), true; }
  void OnFocusChanged(bool) override { Record(23); }
  void OnDpiChanged(float) override { Record(24); }
  void OnWindowEvent4() override { Record(25); }
  void OnWindowEvent5() override { Record(26); }
  std::unique_ptr<ui::AchievementsOverlayDialog> CreateAchievementsOverlayDialog() override {
    return Record(27), nullptr;
  }
  std::unique_ptr<ui::AchievementNotificationDialog> CreateAchievementToastDialog() override {
    return Record(28), nullptr;
  }
  bool SetupEnvironment() override { return Record(29), false; }
  bool ConstructRuntime(const PathConfig&) override { return Record(30), false; }
  bool SetupPresentation() override { return Record(31), false; }
  void LaunchModule() override { Record(32); }

  static void Record(int operation) { calls.push_back(operation); }
};

TEST(QorAppSlotsTest, EachOperationSitsInItsSlotAndReachesItsOverride) {
  Context context;
  // Held as a WindowedApp, so the reset at the end deletes the probe through that base and needs
  // its virtual destructor.
  std::unique_ptr<ui::WindowedApp> app = std::make_unique<Probe>(context);
  // The static downcast is valid because the object is a Probe, which derives from QorApp. The
  // reference dangles after the reset below.
  auto& base = static_cast<QorApp&>(*app);

  const std::vector<Caller::Operation> operations = Caller::Operations();
  // An operation left out of the list would shift all those after it, so a wrong count ends the
  // test before the loop.
  ASSERT_EQ(operations.size(), 32u);
  for (size_t i = 0; i < operations.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    EXPECT_EQ(operations[i].slot, kFirstSlot + i) << "operation " << number;
    // Cleared before each call, so the list must then hold this operation's number alone. An
    // override that ran a second one would leave two.
    calls.clear();
    operations[i].call(base);
    EXPECT_EQ(calls, std::vector{number}) << "operation " << number;
  }

  calls.clear();
  // Exactly one 0 must remain, which shows that the deletion reached ~Probe. Virtual calls from
  // the base destructors no longer reach the probe's overrides, so they add nothing.
  app.reset();
  EXPECT_EQ(calls, std::vector{0});
}

}  // namespace
}  // namespace qor
