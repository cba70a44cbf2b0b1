// Vector pictures: the launcher's icons, SVG supplied by pages, and the backdrop's artwork. Each is
// rasterised once at exactly the size that it is drawn at, and kept until ClearIconCaches.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <string_view>

namespace launcher {

// Line drawings on a 24 x 24 grid. Each is a file in launcher/assets/icons, listed in this order
// by launcher/assets/CMakeLists.txt.
enum class IconId {
  kNone = 0,
  kPlay = 1,
  kTrophy = 2,
  kGamepad = 3,
  kSliders = 4,
  kRefresh = 5,
  kReset = 6,
  kHeart = 7,
  kPick = 8,
  kCheck = 9,
  kArrowRight = 10,
  kArrowLeft = 11,
  kArrowUp = 12,
  kArrowDown = 13,
  kChevronDown = 14,
  kLock = 15,
  kExit = 16,
  kDisc = 17,
  kFolder = 18,
  kDrive = 19,
  kUpload = 20,
  kAlert = 21,
  kMouse = 22,
  kKeyboard = 23,
  kPadCross = 24,
  kPadCircle = 25,
  kPadSquare = 26,
  kPadTriangle = 27,
  kPackage = 28,
  kTrash = 29,
  kGuitar = 30,
  kDrum = 31,
  kCamera = 32,
  kClose = 33,
  kChevronUp = 34,
  kPencil = 35,
  kPin = 36,
  kInfo = 37,
  kPlus = 38,
  kClock = 39,
  kFlame = 40,
  kChevronRight = 41,
  kChevronLeft = 42,
  kMicrophone = 43,
};

// `pos` is the top left; `stroke` is in units of the 24 x 24 grid.
void DrawIcon(IconId icon, ImVec2 pos, float size, ImU32 color, float stroke = 2,
              bool filled = false);
void DrawCenteredIcon(IconId icon, ImVec2 center, float size, ImU32 color, float stroke = 2,
                      bool filled = false);

// The same for a page's own SVG elements on that grid. `key` names them in the cache.
void DrawSvgIcon(std::string_view key, std::string_view path_data, ImVec2 pos, float size,
                 ImU32 color, float stroke = 2);

// A coloured picture: SVG elements in a square view box of `view_box` units, drawn as a square (or
// a circle) of the rectangle's shorter side at its top left.
void DrawSvgImage(std::string_view key, std::string_view elements, float view_box,
                  const ImRect& rect, bool circle = false);

// Covers `rect` with the artwork. `align` says which part stays when the shapes differ: 0 keeps the
// left or top edge, 1 the right or bottom.
void DrawArtwork(const ImRect& rect, ImVec2 align, float alpha = 1, float rounding = 0,
                 ImDrawFlags corners = 0);

// For when the UI scale changes.
void ClearIconCaches();

}  // namespace launcher
