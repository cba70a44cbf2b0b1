// The application of the game program: what this game adds to the SDK's generic host.
#pragma once

#include <memory>

#include "qorlith-sdk/src/ui/qor_app.h"

namespace halvorn {

class HalvornApp final : public qor::QorApp {
 public:
  explicit HalvornApp(qor::ui::WindowedAppContext& context);

 private:
  void ConfigureRuntime(qor::RuntimeConfig& config) override;
  void OnPostSetup() override;
  void CreateDialogs(qor::ui::ImGuiDrawer* drawer) override;
  void DestroyDialogs() override;
  void FillPathDefaults(qor::PathConfig& paths) override;
  bool HandleToolMode() override;
  void OnGuestThreadExit(qor::system::XThread* thread) override;
  void OnWindowResized(uint32_t width, uint32_t height) override;
  void OnClosing() override;
  bool SetupEnvironment() override;

  std::unique_ptr<qor::ui::ImGuiDialog> menu_bars_;
};

qor::ui::WindowedApp::Factory GetAppFactory();

}  // namespace halvorn
