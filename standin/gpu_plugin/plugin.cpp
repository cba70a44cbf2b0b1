// The plug-in's entry: the command processor, with a presenter that shows only the dialogs.
#include "platform/library.h"
#include "standin/gpu_plugin/headless_graphics_system.h"
#include "standin/gpu_plugin/software_presenter.h"
#include "standin/runtime/base/status.h"
#include "standin/runtime/system/plugin_entry.h"

namespace qor::gpu {
namespace {

class GraphicsSystem final : public HeadlessGraphicsSystem {
 public:
  uint32_t SetupPresentation(ui::WindowedAppContext& /*context*/) override {
    return kStatusSuccess;
  }
  ui::Presenter* presenter() override { return &presenter_; }
  ui::GraphicsProvider* provider() override { return &presenter_; }

 private:
  SoftwarePresenter presenter_;
};

}  // namespace
}  // namespace qor::gpu

// It draws with no graphics interface, so every back end is the same to it.
PLATFORM_EXPORT qor::system::IGraphicsSystem* QorCreateGraphicsSystem(const char* /*backend*/) {
  return new qor::gpu::GraphicsSystem;
}
