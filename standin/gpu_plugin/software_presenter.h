// The plug-in's presenter. The plug-in draws nothing of the game, so the window shows a cleared
// picture, a line that says why, and the dialogs.
#pragma once

#include <memory>

#include "qor/ui/imgui_drawer.h"
#include "qor/ui/presenter.h"
#include "standin/gpu_plugin/software_drawer.h"

namespace qor::gpu {

class SoftwarePresenter final : public ui::Presenter, public ui::GraphicsProvider {
 public:
  void Paint(ui::Window& window) override;
  void SetUIDrawer(ui::ImGuiDrawer* drawer) override;
  std::unique_ptr<ui::ImmediateDrawer> CreateImmediateDrawer() override;

 private:
  Canvas canvas_;
  ui::ImGuiDrawer* drawer_ = nullptr;
  std::unique_ptr<ui::ImGuiDialog> notice_;
};

}  // namespace qor::gpu
