// The side of a graphics system that faces the window. Everything here is for the UI thread.
#pragma once

#include <memory>

#include "qor/export.h"

namespace qor::ui {

class ImGuiDrawer;
class ImmediateDrawer;
class Window;

// Paints a window with the graphics system's picture and the dialogs over it.
class QOR_API Presenter {
 public:
  virtual ~Presenter() = default;

  // Called by the window that has this presenter, whenever a new picture is due.
  virtual void Paint(Window& window) = 0;
  // Called by ImGuiDrawer::SetPresenter. Null: there are no dialogs to paint.
  virtual void SetUIDrawer(ImGuiDrawer* drawer) = 0;
};

class QOR_API GraphicsProvider {
 public:
  virtual ~GraphicsProvider() = default;

  // A drawer whose triangles end up in the presenter's picture.
  virtual std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() = 0;
};

}  // namespace qor::ui
