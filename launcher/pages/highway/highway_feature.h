#pragma once

// The Mods: Highway page's panel beside its rows: an animated preview of the note highway drawn
// with the game's own textures, and a summary of the shape options under it. It owns the page's
// two background objects, made on the panel's first frame: the preview's loader and the picture
// scanner, which serves the picture gallery. No row of the page opens the gallery or the folder
// menu; OpenHighwayGallery and OpenFolderMenu are their only ways in.

#include <memory>
#include <string>

#include "launcher/app/feature.h"
#include "launcher/highway/highway_preview.h"
#include "launcher/highway/picture_scanner.h"
#include "launcher/pages/highway/highway_drawing.h"
#include "launcher/pages/highway/highway_folder_menu.h"
#include "launcher/pages/highway/highway_gallery.h"
#include "launcher/pages/highway/highway_textures.h"

namespace launcher {

class SettingsPage;

class HighwayFeature : public Feature {
 public:
  HighwayFeature(App& app, SettingsPage& settings);
  // The scanner goes before the preview; both join their threads.
  ~HighwayFeature() override;

  // Draws the panel for one frame, in place of the preview the gallery while it is open.
  void HighwayCategory(const ImRect& rect);

  void OpenHighwayGallery() { gallery_.OpenHighwayGallery(); }
  void OpenFolderMenu(const ImRect& anchor) { folder_menu_.Open(anchor); }
  void DrawOverlay() override { folder_menu_.Draw(); }

  // "Highway scale 100 % · Highway length 100 % · Highway perspective 100 %".
  std::string Summary() const;
  // The last frame drew the highway, not the gallery or the note that the game's files are missing.
  bool preview_shown() const { return preview_shown_; }

  // Null before the panel's first frame.
  highway::HighwayPreview* preview() { return preview_.get(); }
  highway::HighwayPictureScanner* scanner() { return scanner_.get(); }
  bool gallery_open() const { return gallery_.is_open(); }
  HighwayGallery& gallery() { return gallery_; }
  HighwayFolderMenu& folder_menu() { return folder_menu_; }
  HighwayPreviewDrawing& drawing() { return drawing_; }

 private:
  void CreateObjects();
  void DrawPreviewPanel(const ImRect& panel);

  HighwayTextures textures_;  // First: the objects below give their textures back to it.
  std::unique_ptr<highway::HighwayPreview> preview_;
  std::unique_ptr<highway::HighwayPictureScanner> scanner_;
  HighwayPreviewDrawing drawing_;
  HighwayGallery gallery_;
  HighwayFolderMenu folder_menu_;
  bool preview_shown_ = false;
};

}  // namespace launcher
