// The menus: a title screen, from which Start leads to the main menu. Y opens and closes a pop-up.
#include "standin/title/layer_2d.h"
#include "standin/title/scene.h"

namespace sample {
namespace {

constexpr uint32_t kBackdrop = 0xFF402418;
constexpr uint32_t kAccent = 0xFF3CB4F5;
constexpr uint32_t kPanel = 0xE0201410;
constexpr uint32_t kText = 0xFFE8E8E8;

constexpr Box kLogo = {440, 160, 840, 400};
constexpr Box kPressStart = {540, 520, 740, 540};
constexpr d3d::Rect kMenuArea = {440, 220, 840, 500};
constexpr Box kPopup = {390, 260, 890, 460};

class FrontEndScene final : public Scene {
 public:
  explicit FrontEndScene(Engine& engine)
      : device_(engine.device()), screens_(engine.screens()), layer_(engine) {
    screens_.Show(Screen::kTitle);
  }

  void Draw(const Frame& frame) override {
    // Input is handled before drawing, so a press shows in this same frame.
    Navigate(frame.pressed);
    device_.Clear({0, 0, 0, 1});
    layer_.Begin();
    layer_.DrawOverlay(Quad(kWholeScreen, kBackdrop));
    if (screens_.IsShown(Screen::kTitle)) {
      layer_.DrawSprite(Quad(kLogo, kAccent));
      layer_.DrawGlyphs(Quad(kPressStart, kText));
    } else {
      DrawMainMenu();
    }
    // Drawn last, to lie over either screen.
    if (screens_.IsShown(Screen::kPopup)) layer_.DrawPanels(Quad(kPopup, kPanel));
    device_.EndFrame();
  }

 private:
  void Navigate(uint16_t pressed) {
    // Read before Y toggles it, so Start obeys the state the frame began with: Y and Start
    // together close an open pop-up without leaving the title, but with none open they open it and
    // go on to the main menu.
    const bool popup = screens_.IsShown(Screen::kPopup);
    if (pressed & qor::input::kButtonY) screens_.Show(Screen::kPopup, !popup);
    if ((pressed & qor::input::kButtonStart) && !popup) {
      screens_.Show(Screen::kTitle, false);
      screens_.Show(Screen::kMainMenu);
    }
  }

  // The last row is cut off by the menu's edge.
  void DrawMainMenu() {
    constexpr float kRowHeight = 64, kTextHeight = 40, kIndent = 50;
    layer_.SetScissor(kMenuArea);
    // The tops are 220, 284, 348, 412 and 476; the fifth row's text would reach 516 and is clipped
    // at 500.
    for (float top = kMenuArea.top; top < kMenuArea.bottom; top += kRowHeight) {
      layer_.DrawGlyphs(
          Quad({kMenuArea.left + kIndent, top, kMenuArea.right, top + kTextHeight}, kText));
    }
    // Marks the first row. It is 40 wide and ends at x = 480, short of the text at 490.
    layer_.DrawShape({kMenuArea.left, kMenuArea.top},
                     {{0, 0, 0, 0, kAccent},
                      {kTextHeight, kTextHeight / 2, 0, 0, kAccent},
                      {0, kTextHeight, 0, 0, kAccent}});
    // Undoes the menu's clipping, which would otherwise cut the pop-up, 390 to 890 across, down to
    // 440 to 840.
    device_.SetScissor({0, 0, 1280, 720});
  }

  d3d::Device& device_;
  Screens& screens_;
  Layer2D layer_;
};

}  // namespace

std::unique_ptr<Scene> CreateFrontEndScene(Engine& engine) {
  return std::make_unique<FrontEndScene>(engine);
}

}  // namespace sample
