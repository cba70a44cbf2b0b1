#pragma once

// The highway picture gallery, laid over the highway panel: the game's own picture (Original), a
// random one (Random), and the pictures of the highway folder as the scanner lists them. The
// player picks one, marks favourites (X) and gives a bright picture its own darkening (Y); the
// shoulder buttons change between All, Favorites and Recent. While it is open it lists the folder
// and collects the scanner's pictures in every frame.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>
#include <vector>

#include "launcher/highway/picture_scanner.h"
#include "launcher/options/launcher_options.h"

namespace launcher {

class App;
class HighwayFeature;

enum class GalleryFilter { kAll, kFavorites, kRecent };
inline constexpr int kGalleryFilterCount = 3;

// The tile names of a filter: "" is Original, kRandomPicture is Random, the rest are pictures.
std::vector<std::string> HighwayTileList(const LauncherOptions& options,
                                         const highway::HighwayPictureScanner& scanner,
                                         GalleryFilter filter);

// The darkening that Y gives after `current`: none (like the others), off, auto, 90 ... 40, and
// round again. A value outside that round gives none.
std::string NextDarkening(std::string_view current);

// "off" and "" give `off`, "auto" `automatic`, a percentage itself with " %".
std::string DarkeningText(std::string_view off, std::string_view automatic, std::string_view value);

class HighwayGallery {
 public:
  HighwayGallery(App& app, HighwayFeature& highway) : app_(app), highway_(highway) {}

  void OpenHighwayGallery();
  bool is_open() const { return open_; }
  GalleryFilter filter() const { return filter_; }
  // 1-based, in the tile list, of the tile shown, else of the current picture; 0 when neither.
  int position() const { return position_; }

  // One frame, over the panel `panel`.
  void Draw(const ImRect& panel);

 private:
  struct Frame;

  void Reset();
  void HandleFilterKeys(bool shown_before);
  void DrawHeader(Frame& frame);
  void DrawEmpty(Frame& frame);
  void DrawTiles(Frame& frame);
  void DrawTile(Frame& frame, int index, const ImRect& rect);
  void DrawPreviewPane(const Frame& frame);
  void DrawInfo(const Frame& frame);
  void HandlePictureKeys(const Frame& frame, bool shown_before);
  void Pick(const std::string& tile);
  void SetHints();

  App& app_;
  HighwayFeature& highway_;
  bool open_ = false;
  bool shown_ = false;
  GalleryFilter filter_ = GalleryFilter::kAll;
  std::string selection_;
  bool selection_set_ = false;
  std::string hovered_;
  int position_ = 0;
  bool refocus_ = false;
  ImGuiID return_focus_ = 0;  // Focused when the gallery opened; it gets the focus back.
};

}  // namespace launcher
