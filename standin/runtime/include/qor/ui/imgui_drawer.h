// Draws dialogs over a window with Dear ImGui, which the runtime exports, and feeds them the
// window's input. Everything here is for the UI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qor/export.h"
#include "qor/ui/immediate_drawer.h"
#include "qor/ui/window_listener.h"

struct ImDrawData;
struct ImFontAtlas;
struct ImGuiContext;
struct ImGuiIO;
struct ImGuiStyle;
struct ImTextureData;

namespace qor::ui {

class ImGuiDrawer;
class Window;

// What the dialogs' look needs beyond ImGuiStyle. Colours are RGBA8, red in the lowest byte.
struct Style {
  uint32_t accent_color = 0xFF3CB4F5;
  uint32_t warning_color = 0xFF50D2FF;
  uint32_t error_color = 0xFF6464FF;
};

// Drawn in every frame for as long as it exists. Delete it before its drawer. The drawer calls
// these through the base, in the order of its table: keep the order.
class QOR_API ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  ImGuiDialog(const ImGuiDialog&) = delete;
  virtual ~ImGuiDialog();

  // False for a dialog that only shows something: the mouse and the keys pass it by.
  virtual bool TakesInput() const { return true; }
  // In the frame that first draws the dialog, before its OnDraw.
  virtual void OnShow() {}
  // Before OnDraw, in a frame whose display size differs from the last one's.
  virtual void OnDisplayResized() {}
  virtual void OnDraw(ImGuiIO& io) = 0;

 protected:
  ImGuiDrawer& drawer() const { return *drawer_; }

 private:
  friend class ImGuiDrawer;

  ImGuiDrawer* drawer_;
  bool shown_ = false;
};

class QOR_API ImGuiDrawer final : private WindowInputListener {
 public:
  using FontCallback = std::function<void(ImFontAtlas*)>;
  using StyleCallback = std::function<void(ImGuiStyle&, Style&)>;

  // Listens to the window's input at `z_order`. The window may be null, and the callbacks empty.
  ImGuiDrawer(Window* window, int z_order, const FontCallback& load_fonts = {},
              const StyleCallback& configure_style = {});
  ~ImGuiDrawer() override;

  // The presenter calls Draw when it paints. With none, that is up to the application.
  void SetPresenter(Presenter* presenter);
  // The drawer that Draw uses; the textures made with the previous one are released.
  void SetImmediateDrawer(ImmediateDrawer* immediate_drawer);

  bool HasDialogs() const { return !dialogs_.empty(); }
  // Draws every dialog between one Begin and one End of the immediate drawer.
  void Draw(UIDrawContext& context);

  // The ImGui context's IO record, as of the last Draw.
  ImGuiIO& io() const { return *io_; }

  // For dialogs, in OnDraw.

  const Style& style() const { return style_; }
  // The ImTextureID of an RGBA picture, which is uploaded the first time its name is seen.
  uint64_t GetPicture(const std::string& name, uint32_t width, uint32_t height,
                      const uint8_t* rgba);

 private:
  friend class ImGuiDialog;

  bool OnKeyEvent(const KeyEvent& event) override;
  bool OnTextInput(const char* utf8) override;
  bool OnMouseDown(const MouseEvent& event) override { return OnMouse(event); }
  bool OnMouseMove(const MouseEvent& event) override { return OnMouse(event); }
  bool OnMouseUp(const MouseEvent& event) override { return OnMouse(event); }
  bool OnMouseWheel(const MouseEvent& event) override { return OnMouse(event); }
  bool OnMouse(const MouseEvent& event);
  // Null while no dialog takes input.
  ImGuiIO* InputTarget() const;
  void BuildFrame(const UIDrawContext& context);
  void UpdateFontTextures(const ImDrawData& data);

  Window* window_;
  ImGuiContext* context_;
  ImGuiIO* io_;
  Style style_;
  Presenter* presenter_ = nullptr;
  ImmediateDrawer* immediate_drawer_ = nullptr;
  std::vector<ImGuiDialog*> dialogs_;
  std::map<ImTextureData*, std::unique_ptr<ImmediateTexture>> font_textures_;
  std::map<std::string, std::unique_ptr<ImmediateTexture>> pictures_;
  std::chrono::steady_clock::time_point last_frame_ = std::chrono::steady_clock::now();
  float last_width_ = 0;
  float last_height_ = 0;
};

}  // namespace qor::ui
