/*
 * Shows the picture gallery as a popup over the highway panel: filter tabs, a scrolling grid of
 * tiles, a live preview pane and an info line. Draw runs once per frame and passes a Frame through
 * its helpers; the grid decides which tile is shown, and the pane, the info line and the picture
 * keys work on that one. A tile is just a name: empty for the game's own surface, kRandomPicture
 * for a random one, otherwise a picture. HighwayFeature must have made the scanner and the preview
 * before Draw. A pick is saved to the options and closes the gallery.
 */
#include "launcher/pages/highway/highway_gallery.h"

#include <SDL3/SDL_gamepad.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "common/strings.h"
#include "launcher/app/app.h"
#include "launcher/highway/preview_look.h"
#include "launcher/pages/highway/highway_feature.h"
#include "launcher/pages/highway/highway_textures.h"
#include "launcher/ui/kit.h"

namespace launcher {
namespace {

using highway::HighwayPicture;

constexpr const char* kPopupId = "##highway_gallery";
// The round that NextDarkening steps through. The empty entry means that the picture has no
// darkening of its own and follows highway_default_darkening.
constexpr std::string_view kDarkeningRound[] = {"",   "off", "auto", "90", "80",
                                                "70", "60",  "50",   "40"};

constexpr TextStyle kTitleStyle{Font::kTitleMedium, 26, 0.015f};
constexpr TextStyle kCounterStyle{Font::kRegular, 13};
constexpr TextStyle kTabStyle{Font::kSemiBold, 13};
constexpr TextStyle kEmptyTitleStyle{Font::kTitleMedium, 22};
constexpr TextStyle kEmptyBodyStyle{Font::kRegular, 15};
constexpr TextStyle kTgaStyle{Font::kSemiBold, 12};
constexpr TextStyle kInfoTitleStyle{Font::kSemiBold, 14};
constexpr TextStyle kInfoStyle{Font::kRegular, 14};
constexpr ButtonStyle kSeeAllStyle{.kind = ButtonKind::kSecondary,
                                   .text = {Font::kSemiBold, 14},
                                   .height = 40,
                                   .padding = 18,
                                   .rounding = 10};

constexpr float kInset = 20;
constexpr float kTileGap = 12;
constexpr float kTileMinWidth = 52;
constexpr float kTileAspect = 1.9f;
constexpr float kTileRounding = 8;
constexpr float kMarkRoom = 6;
constexpr float kScrollbarRoom = 14;
// How long the preview pane stays on one picture while the Random tile is shown.
constexpr float kRandomSeconds = 3;

constexpr ImU32 kStarColor = 0xff42c5f5;
constexpr ImU32 kDashColor = 0xff423a3a;
constexpr ImU32 kPaneColor = 0xff0b0a0c;

bool IsPictureTile(std::string_view tile) {
  return !tile.empty() && tile != kRandomPicture;
}

// Counts over the scanner's list, so a favourite whose picture is not in the current folder is
// left out.
int FavouriteCount(const LauncherOptions& options, const highway::HighwayPictureScanner& scanner) {
  return static_cast<int>(std::ranges::count_if(scanner.pictures(), [&](const HighwayPicture& p) {
    return options.IsFavoritePicture(p.name);
  }));
}

// Returns -1 for a name that is not in the list. The empty name is a real tile and can be found
// like any other.
int IndexOf(const std::vector<std::string>& tiles, std::string_view name) {
  const auto found = std::ranges::find(tiles, name);
  return found == tiles.end() ? -1 : static_cast<int>(found - tiles.begin());
}

// Ten points, 36 degrees apart, alternate between the outer radius and 0.45 of it: 7 and 3.15 for
// a star of size 7. The first angle is -90 degrees, which points up because y grows downwards. The
// outline is concave, so it needs the concave fill.
void FillStar(ImVec2 center, float outer, ImU32 color) {
  ImVec2 points[10];
  for (int i = 0; i < 10; ++i) {
    const float radius = i % 2 == 0 ? outer : outer * 0.45f;
    const float angle = -std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / 5;
    points[i] = center + ImVec2(std::cos(angle), std::sin(angle)) * radius;
  }
  ImGui::GetWindowDrawList()->AddConcavePolyFilled(points, 10, color);
}

// A disc with a half-filled circle: the picture has a darkening of its own.
void DrawDarkeningMark(ImVec2 center) {
  ImDrawList& list = *ImGui::GetWindowDrawList();
  list.AddCircleFilled(center, Scaled(6.5f), 0xc8000000);
  list.AddCircle(center, Scaled(5), 0xe6ffffff, 0, Scaled(1.2f));
  // From -90 to 90 degrees the arc covers the right half; the convex fill closes it along the
  // vertical diameter.
  list.PathArcTo(center, Scaled(5), -std::numbers::pi_v<float> / 2, std::numbers::pi_v<float> / 2);
  list.PathFillConvex(0xe6ffffff);
}

// A grey tile until the texture is there.
void DrawTileImage(const highway::HighwayTexture& texture, const ImRect& rect) {
  if (!texture) return FillRect(rect, color::kRaised, kTileRounding);
  ImGui::GetWindowDrawList()->AddImageRounded(ToImTexture(texture.texture), rect.Min, rect.Max,
                                              {0, 0}, {1, 1}, IM_COL32_WHITE,
                                              Scaled(kTileRounding));
}

bool NavigationCursorWanted(const App& app) {
  return app.input.pad_input() || SDL_HasGamepad();
}

}  // namespace

// What one Draw works out and its helpers share. The order of the helpers matters: DrawHeader sets
// tab_y and may replace tiles, and DrawTiles then fills picked and shown.
struct HighwayGallery::Frame {
  ImRect panel;
  float left = 0;   // L0.
  float right = 0;  // R0.
  // True in the popup's first frame, when a tile or the empty page's button is given the focus.
  bool first = false;
  std::vector<std::string> tiles;
  int favourites = 0;
  float tab_y = 0;
  ImRect pane;
  ImRect tile_area;
  // Optional, because an empty name is a valid pick: the game's own surface.
  std::optional<std::string> picked;
  std::optional<std::string> shown;  // The tile the preview and the info line are about.
};

// Makes the tile names of one filter in display order. The All list has at least its two special
// tiles, while the other two can be empty, which sends Draw to DrawEmpty.
std::vector<std::string> HighwayTileList(const LauncherOptions& options,
                                         const highway::HighwayPictureScanner& scanner,
                                         GalleryFilter filter) {
  std::vector<std::string> tiles;
  switch (filter) {
    case GalleryFilter::kAll:
      tiles = {"", std::string(kRandomPicture)};
      for (const HighwayPicture& p : scanner.pictures()) tiles.push_back(p.name);
      break;
    case GalleryFilter::kFavorites:
      for (const HighwayPicture& p : scanner.pictures()) {
        if (options.IsFavoritePicture(p.name)) tiles.push_back(p.name);
      }
      // Random is offered only when there is a favourite to choose from.
      if (!tiles.empty()) tiles.insert(tiles.begin(), std::string(kRandomPicture));
      break;
    case GalleryFilter::kRecent:
      for (const std::string& name : options.highway_recent) {
        // A recent name that the scanner does not list is skipped, so this tab can show fewer
        // tiles than highway_recent has entries.
        const int listed = scanner.Find(name);
        if (listed >= 0) tiles.push_back(scanner.pictures()[listed].name);
      }
      break;
  }
  return tiles;
}

// One step along the round: "" gives "off", "auto" gives "90", and "40" wraps to "". A value
// outside the round, such as "85", also gives "", so the next step starts from the beginning.
std::string NextDarkening(std::string_view current) {
  const auto found = std::ranges::find(kDarkeningRound, current);
  if (found == std::end(kDarkeningRound) || found + 1 == std::end(kDarkeningRound)) return "";
  return std::string(*(found + 1));
}

// An empty value reads as off, "auto" gives the automatic text, and a number gets its unit: "70"
// becomes "70 %".
std::string DarkeningText(std::string_view off, std::string_view automatic,
                          std::string_view value) {
  if (value.empty() || value == "off") return std::string(off);
  if (value == "auto") return std::string(automatic);
  return std::string(value) + " %";
}

// Leaves return_focus_ alone, since Draw resets first and restores the focus afterwards.
void HighwayGallery::Reset() {
  open_ = false;
  shown_ = false;
  filter_ = GalleryFilter::kAll;
  selection_.clear();
  selection_set_ = false;
  hovered_.clear();
  position_ = 0;
  refocus_ = false;
}

void HighwayGallery::OpenHighwayGallery() {
  Reset();
  open_ = true;
  return_focus_ = ImGui::GetFocusID();
  const LauncherOptions& options = app_.options;
  // The current picture starts as the selection, so its tile gets the focus in the first frame if
  // the filter lists it.
  selection_ = options.highway_picture;
  selection_set_ = true;
  const auto* scanner = highway_.scanner();
  // The gallery opens on the favourites when the current choice is Random among them and at least
  // one is listed. The scanner is null before the panel's first frame, and then the All filter is
  // used.
  const bool favourites = options.highway_picture == kRandomPicture &&
                          options.highway_random_favourites && scanner &&
                          !HighwayTileList(options, *scanner, GalleryFilter::kFavorites).empty();
  filter_ = favourites ? GalleryFilter::kFavorites : GalleryFilter::kAll;
}

void HighwayGallery::Draw(const ImRect& panel) {
  highway::HighwayPictureScanner& scanner = *highway_.scanner();
  // Both calls come before anything reads the pictures, so this frame's counts and tiles include
  // the results just taken.
  scanner.SetFolder(app_.options.highway_folder, ImGui::GetTime());
  scanner.TakeResults();

  if (!shown_) ImGui::OpenPopup(kPopupId);
  const bool open = BeginBarePopup(kPopupId, panel);
  if (!open) {
    // ImGui closed a popup that had been up. One that was not shown yet keeps its state and is
    // opened again in the next Draw.
    if (shown_) Reset();
    return;
  }
  const bool shown_before = shown_;
  shown_ = true;

  Frame frame{.panel = panel,
              .left = panel.Min.x + Scaled(kInset),
              .right = panel.Max.x - Scaled(kInset),
              .first = !shown_before};
  frame.favourites = FavouriteCount(app_.options, scanner);
  // Handled before the list is built, so a new filter shows its tiles in this same frame.
  HandleFilterKeys(shown_before);
  frame.tiles = HighwayTileList(app_.options, scanner, filter_);
  // A click on a tab replaces frame.tiles in here, so the check for an empty list must come after
  // it.
  DrawHeader(frame);

  // Leaves room at the bottom for the info line, which DrawInfo places from the panel's lower
  // edge.
  const float bottom = panel.Max.y - (TextLineHeight(kInfoStyle) + Scaled(16)) - Scaled(8);
  const float top = frame.tab_y + Scaled(30 + 16);
  // The pane takes 32 % of the inner width, up to 150. At scale 1, an inner width of 400 gives
  // 128, and 600 gives 150 instead of 192.
  const float pane_right = frame.left + std::min(0.32f * (frame.right - frame.left), Scaled(150));
  frame.pane = {{frame.left, top}, {pane_right, bottom}};
  frame.tile_area = {{pane_right + Scaled(kInset), top}, {frame.right, bottom}};

  if (frame.tiles.empty()) {
    DrawEmpty(frame);
  } else {
    DrawTiles(frame);
  }
  // Comes after the tiles, which decide what frame.shown is. On an empty page it stays unset, and
  // the pane shows the game's surface.
  DrawPreviewPane(frame);
  if (frame.shown) DrawInfo(frame);
  HandlePictureKeys(frame, shown_before);
  SetHints();

  const bool leave = shown_before && (ActionPressed(GlyphAction::kBack));
  // Must come before Reset: Pick reads filter_ to tell a random favourite from any random picture.
  if (frame.picked) Pick(*frame.picked);
  if (leave || frame.picked) {
    Reset();
    ImGui::CloseCurrentPopup();
    if (return_focus_ != 0) RequestFocus(return_focus_, NavigationCursorWanted(app_));
  }
  ImGui::EndPopup();
}

void HighwayGallery::HandleFilterKeys(bool shown_before) {
  // A shoulder press in the frame that opens the gallery does not change the filter.
  if (!shown_before) return;
  int step = 0;
  if (ActionPressed(GlyphAction::kLeftShoulder)) step = -1;
  if (ActionPressed(GlyphAction::kRightShoulder)) step = 1;
  if (step == 0) return;
  // Adding the count keeps the remainder from going negative: with three filters, one step left
  // from 0 is (0 - 1 + 3) % 3 = 2.
  const int next = (static_cast<int>(filter_) + step + kGalleryFilterCount) % kGalleryFilterCount;
  filter_ = static_cast<GalleryFilter>(next);
  refocus_ = true;
}

void HighwayGallery::DrawHeader(Frame& frame) {
  const Texts& texts = app_.texts;
  const ImVec2 title_pos(frame.left, frame.panel.Min.y + Scaled(18));
  DrawText(kTitleStyle, title_pos, color::kText, ToUpperUtf8(texts[Text::kGalleryTitle]));

  std::string counter;
  if (filter_ == GalleryFilter::kFavorites) {
    counter = texts.Format(Text::kGalleryFavoritesFormat, frame.favourites);
  } else if (!frame.tiles.empty()) {
    // DrawTiles sets position_ later in the frame, so this number is the one from the frame
    // before, and 0 right after opening.
    counter = texts.Format(Text::kGalleryPositionFormat, position_, frame.tiles.size());
  }
  DrawText(kCounterStyle,
           {frame.right - TextWidth(kCounterStyle, counter), title_pos.y + Scaled(8)},
           color::kTextTertiary, counter);

  frame.tab_y = title_pos.y + TextLineHeight(kTitleStyle) + Scaled(8);
  const int pictures = static_cast<int>(highway_.scanner()->pictures().size());
  const std::string labels[] = {texts.Format(Text::kGalleryAllFormat, pictures),
                                texts.Format(Text::kGalleryFavoritesFormat, frame.favourites),
                                texts[Text::kGalleryRecent]};
  float x = frame.left;
  for (int i = 0; i < kGalleryFilterCount; ++i) {
    const ImRect tab({x, frame.tab_y},
                     {x + TextWidth(kTabStyle, labels[i]) + Scaled(32), frame.tab_y + Scaled(30)});
    ImGui::PushID(i);
    // Keeps the tabs out of directional navigation; they are reached with the mouse or the
    // shoulder buttons.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    const ItemState item = ItemBehavior("##filter", tab);
    ImGui::PopItemFlag();
    ImGui::PopID();
    const bool selected = static_cast<int>(filter_) == i;
    if (selected) {
      FillRect(tab, color::kRaised, 15);
      StrokeRect(tab, color::kAccent, 15, 1.5f);
    } else {
      if (item.hovered) FillRect(tab, WithAlpha(color::kWhite, 0.06f), 15);
      StrokeRect(tab, color::kHairline, 15, 1);
    }
    DrawText(kTabStyle, {x + Scaled(16), tab.Min.y}, selected ? color::kText : color::kTextTertiary,
             labels[i], tab.GetHeight());
    if (item.pressed && !selected) {
      filter_ = static_cast<GalleryFilter>(i);
      refocus_ = true;
      // The list is rebuilt at once, so Draw does not show the old filter's tiles under the new
      // tab.
      frame.tiles = HighwayTileList(app_.options, *highway_.scanner(), filter_);
    }
    x = tab.Max.x + Scaled(8);
  }
  const char* by_name = texts[Text::kGalleryByName];
  DrawText(kCounterStyle, {frame.right - TextWidth(kCounterStyle, by_name), frame.tab_y},
           color::kTextTertiary, by_name, Scaled(30));
}

// Handles just two cases, no favourites and no recent pictures, because the All list is not empty.
// Its button is the one item to focus here.
void HighwayGallery::DrawEmpty(Frame& frame) {
  const Texts& texts = app_.texts;
  const bool favourites = filter_ == GalleryFilter::kFavorites;
  const ImVec2 pos(frame.tile_area.Min.x + Scaled(8), frame.tile_area.Min.y + Scaled(40));
  const float width = frame.tile_area.GetWidth() - Scaled(16);
  const float title_height =
      DrawWrappedText(kEmptyTitleStyle, pos, width, 1.2f, color::kText,
                      texts[favourites ? Text::kNoFavoritesTitle : Text::kNoRecentTitle]);
  const float body_height = DrawWrappedText(
      kEmptyBodyStyle, pos + ImVec2(0, title_height + Scaled(8)), width, 1.5f, color::kTextTertiary,
      texts[favourites ? Text::kNoFavoritesBody : Text::kNoRecentBody]);
  const ImVec2 button_pos = pos + ImVec2(0, title_height + Scaled(8) + body_height + Scaled(20));
  if (frame.first || refocus_) {
    // The ID must be the one that the button below uses, or the focus goes nowhere.
    RequestFocus(ImGui::GetID("##gallery_empty"), NavigationCursorWanted(app_));
    refocus_ = false;
  }
  if (Button("##gallery_empty", button_pos, kSeeAllStyle, texts[Text::kSeeAll])) {
    // This frame's list is already made, so the tiles appear in the next one, where refocus_ puts
    // the focus on a tile.
    filter_ = GalleryFilter::kAll;
    refocus_ = true;
  }
  position_ = 0;
}

void HighwayGallery::DrawTiles(Frame& frame) {
  const ImRect& area = frame.tile_area;
  BeginScrollArea("##gallery_tiles", area);
  const float width = area.GetWidth() - Scaled(kScrollbarRoom);
  const float gap = Scaled(kTileGap);
  // As many columns as fit at the minimum width; n columns need only n - 1 gaps, hence the added
  // gap. At scale 1 a width of 400 gives 412 / 64, so 6 columns, and each tile grows to floor((400
  // - 60) / 6) = 56. A very narrow area still gets one column.
  const int columns = std::max(1, static_cast<int>((width + gap) / (Scaled(kTileMinWidth) + gap)));
  const float w = std::floor((width - (columns - 1) * gap) / columns);
  const float h = kTileAspect * w;
  const float row_step = h + gap + Scaled(kMarkRoom);

  const std::vector<std::string>& tiles = frame.tiles;
  std::string target;
  // Picks the tile to focus. After a change of filter the old selection is passed over for the
  // current picture, or else for the first tile. Draw calls this with a list that is not empty, so
  // front() exists.
  if (selection_set_ && !refocus_ && IndexOf(tiles, selection_) >= 0) {
    target = selection_;
  } else if (IndexOf(tiles, app_.options.highway_picture) >= 0) {
    target = app_.options.highway_picture;
  } else {
    target = tiles.front();
  }
  const bool focus_target = frame.first || refocus_;
  refocus_ = false;

  // DrawTile sets this again if the mouse is over a tile in this frame.
  hovered_.clear();
  for (int i = 0; i < std::ssize(tiles); ++i) {
    const ImVec2 pos(area.Min.x + (i % columns) * (w + gap), area.Min.y + (i / columns) * row_step);
    // Tiles are placed in screen coordinates, so the scroll offset has to be taken off by hand.
    const ImVec2 scrolled = pos - ImVec2(0, ImGui::GetScrollY());
    ImGui::PushID(i);
    // The call aims at the next item, so it stands right before the tile.
    if (focus_target && tiles[i] == target) ImGui::SetKeyboardFocusHere();
    DrawTile(frame, i, {scrolled, scrolled + ImVec2(w, h)});
    ImGui::PopID();
  }
  // Rounds up, so a part-filled row counts: 13 tiles in 6 columns make 18 / 6 = 3 rows.
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  // One dummy item spans the whole grid from its scrolled top, which tells ImGui how far the
  // content reaches.
  ImGui::SetCursorScreenPos(area.Min - ImVec2(0, ImGui::GetScrollY()));
  ImGui::Dummy({width, rows * row_step});
  EndScrollArea();

  // A tile under the mouse wins only while the navigation cursor is hidden, so a resting mouse
  // does not override a gamepad or the keyboard.
  const bool cursor_hidden = !ImGui::GetIO().NavVisible;
  if (!hovered_.empty() && cursor_hidden) {
    frame.shown = hovered_;
  } else if (selection_set_) {
    frame.shown = selection_;
  }
  const int shown_index = frame.shown ? IndexOf(tiles, *frame.shown) : -1;
  // Counted from 1. When the shown tile is not listed, the current picture's place is used; when
  // that is not listed either, -1 + 1 gives 0.
  position_ = (shown_index >= 0 ? shown_index : IndexOf(tiles, app_.options.highway_picture)) + 1;
  // The selection may come from another filter. Dropping it keeps the info line and the picture
  // keys from acting on a tile that is not in the grid.
  if (frame.shown && IndexOf(tiles, *frame.shown) < 0) frame.shown.reset();
}

void HighwayGallery::DrawTile(Frame& frame, int index, const ImRect& rect) {
  const std::string& tile = frame.tiles[index];
  const highway::HighwayPictureScanner& scanner = *highway_.scanner();
  const int listed = IsPictureTile(tile) ? scanner.Find(tile) : -1;
  const HighwayPicture* picture = listed >= 0 ? &scanner.pictures()[listed] : nullptr;
  const LauncherOptions& options = app_.options;

  const ItemState item = ItemBehavior("##tile", rect);
  if (tile.empty()) {
    // The game's own surface comes from the preview's slot, so this tile stays grey until the
    // preview has it.
    const highway::HighwayTexture& surface = highway_.preview()->slot(highway::kSurfaceSlot);
    DrawTileImage(surface, rect);
  } else if (tile == kRandomPicture) {
    FillRect(rect, WithAlpha(color::kWhite, 0.03f), kTileRounding);
    DrawDashedRect(rect, kDashColor, kTileRounding, 4, 3);
    DrawCenteredIcon(IconId::kRefresh, rect.GetCenter(), 18, color::kTextTertiary, 1.8f);
  } else if (picture) {
    DrawTileImage(picture->thumbnail, rect);
    if (picture->tga && !picture->thumbnail) {
      DrawCenteredText(kTgaStyle, rect, color::kTextTertiary, "TGA");
    }
    if (picture->unreadable) {
      StrokeRect(rect, color::kRed, kTileRounding, 2);
      DrawCenteredIcon(IconId::kAlert, rect.GetCenter(), 18, color::kRed, 1.8f);
    }
    if (options.IsFavoritePicture(tile)) {
      FillStar({rect.Max.x - Scaled(11), rect.Min.y + Scaled(11)}, Scaled(7), kStarColor);
    }
    if (!options.HighwayPictureDarkening(tile).empty()) {
      DrawDarkeningMark({rect.Min.x + Scaled(11), rect.Min.y + Scaled(11)});
    }
  }

  // Random can be listed under two filters, and only the one matching the stored choice is marked:
  // Favourites for a random favourite, All for any picture.
  const bool current = tile == kRandomPicture ? options.highway_picture == kRandomPicture &&
                                                    options.highway_random_favourites ==
                                                        (filter_ == GalleryFilter::kFavorites)
                                              : tile == options.highway_picture;
  if (current) {
    // At scale 1, a tile 52 wide gets a bar of 23.4, and wider ones reach the limit of 24. The bar
    // lies 5 to 8 below the tile, inside the 18 that the row step leaves free.
    const float bar = std::min(Scaled(24), 0.45f * rect.GetWidth());
    const float cx = rect.GetCenter().x;
    FillRect({{cx - bar / 2, rect.Max.y + Scaled(5)}, {cx + bar / 2, rect.Max.y + Scaled(8)}},
             color::kAccent, 1.5f);
  }
  if (item.focused) {
    ImGui::GetWindowDrawList()->AddRect(rect.Min - Scaled(3, 3), rect.Max + Scaled(3, 3),
                                        color::kWhite, Scaled(10), 0, Scaled(2));
  }
  // The selection stays on the last focused tile even when the focus moves elsewhere, whereas
  // hovered_ lasts one frame.
  if (ImGui::GetFocusID() == ImGui::GetItemID()) {
    selection_ = tile;
    selection_set_ = true;
  }
  if (item.hovered) {
    StrokeRect(rect, WithAlpha(color::kWhite, 0.5f), kTileRounding, 1);
    hovered_ = tile;
  }
  // An unreadable picture can be focused and looked at, but not picked. The pick is only noted
  // here; Draw acts on it after everything is drawn.
  if (item.pressed && !(picture && picture->unreadable)) frame.picked = tile;
}

void HighwayGallery::DrawPreviewPane(const Frame& frame) {
  FillRect(frame.pane, kPaneColor, 10);
  highway::HighwayPictureScanner& scanner = *highway_.scanner();
  std::string name;
  if (frame.shown && *frame.shown == kRandomPicture) {
    std::vector<std::string> candidates;
    for (const HighwayPicture& p : scanner.pictures()) {
      // Random previews pass over pictures that are unreadable or TGA, and under the favourites
      // filter those that are not favourites.
      if (p.unreadable || p.tga) continue;
      if (filter_ == GalleryFilter::kFavorites && !app_.options.IsFavoritePicture(p.name)) continue;
      candidates.push_back(p.name);
    }
    if (!candidates.empty()) {
      // The clock alone picks the picture, with no stored state: at 10 seconds the turn is 3, so
      // of four candidates the last is shown, and at 12 seconds the first again.
      const auto turn = static_cast<size_t>(ImGui::GetTime() / kRandomSeconds);
      name = candidates[turn % candidates.size()];
    }
  } else if (frame.shown) {
    name = *frame.shown;
  }
  const highway::FullPicture* full = name.empty() ? nullptr : scanner.PictureTexture(name);
  const highway::HighwayPreview& preview = *highway_.preview();
  if (preview.uploaded()) {
    ImGui::PushClipRect(frame.pane.Min, frame.pane.Max, true);
    // Without a picture texture the handle is 0, which keeps the game's own surface. The name is
    // passed to the look only together with a texture, so the look is for the picture really
    // drawn.
    const highway::TextureHandle texture = full ? full->texture.texture : 0;
    highway_.drawing().DrawHighwayPreview(
        frame.pane, preview, texture,
        highway::CurrentPreviewLook(app_.options, &scanner, texture ? std::string_view(name) : ""),
        ImGui::GetTime());
    ImGui::PopClipRect();
  }
  StrokeRect(frame.pane, color::kHairline, 10, 1);
}

void HighwayGallery::DrawInfo(const Frame& frame) {
  const Texts& texts = app_.texts;
  const std::string& tile = *frame.shown;
  const float line = TextLineHeight(kInfoStyle) + Scaled(16);
  const ImVec2 pos(frame.left, frame.panel.Max.y - line - Scaled(4));
  const std::string title = tile.empty()             ? texts[Text::kPictureOriginal]
                            : tile == kRandomPicture ? texts[Text::kPictureRandom]
                                                     : tile;
  // The title gets at most half of the line; the details take what is left after its actual width.
  const std::string shown_title = ElideText(kInfoTitleStyle, title, (frame.right - frame.left) / 2);
  DrawText(kInfoTitleStyle, pos, color::kText, shown_title, line);

  ImU32 colour = color::kTextTertiary;
  std::string details;
  const highway::HighwayPictureScanner& scanner = *highway_.scanner();
  const int listed = IsPictureTile(tile) ? scanner.Find(tile) : -1;
  if (tile == kRandomPicture) {
    details = std::string(" · ") +
              texts[filter_ == GalleryFilter::kFavorites ? Text::kRandomFavoriteCaption
                                                         : Text::kRandomPictureCaption];
  } else if (tile.empty()) {
    details = std::string(" · ") + texts[Text::kOriginalPictureCaption];
  } else if (listed >= 0) {
    const HighwayPicture& picture = scanner.pictures()[listed];
    if (picture.unreadable) {
      details = std::string(" · ") + texts[Text::kPictureUnreadable];
      colour = color::kRed;
    } else if (picture.tga) {
      details = std::string(" · ") + texts[Text::kNoTgaPreview];
    } else {
      // The size is left out while the width is still 0.
      if (picture.source_size.width > 0) {
        details += fmt::format(" · {} × {}", picture.source_size.width, picture.source_size.height);
      }
      if (app_.options.IsFavoritePicture(tile)) {
        details += std::string(" · ") + texts[Text::kGalleryFavoriteTag];
      }
      // A picture with its own darkening of "70" shows "70 %". One without shows the default's
      // text, followed in brackets by the note that it is darkened like the others.
      const std::string own = app_.options.HighwayPictureDarkening(tile);
      const std::string value =
          DarkeningText(texts[Text::kOff], texts[Text::kDimAutomatic],
                        own.empty() ? app_.options.highway_default_darkening : own);
      details +=
          " · " +
          texts.Format(Text::kDarkenedFormat,
                       own.empty() ? value + " (" + texts[Text::kDarkenedLikeOthers] + ")" : value);
    }
  }
  const float x = pos.x + TextWidth(kInfoTitleStyle, shown_title);
  DrawText(kInfoStyle, {x, pos.y}, colour, ElideText(kInfoStyle, details, frame.right - x), line);
}

void HighwayGallery::HandlePictureKeys(const Frame& frame, bool shown_before) {
  // The game's surface and Random have no favourite mark or darkening, so the keys do nothing on
  // them.
  if (!shown_before || !frame.shown || !IsPictureTile(*frame.shown)) return;
  const highway::HighwayPictureScanner& scanner = *highway_.scanner();
  if (scanner.Find(*frame.shown) < 0) return;
  LauncherOptions& options = app_.options;
  if (ActionPressed(GlyphAction::kX)) {
    // The tiles of this frame are already drawn. Under the favourites filter, a picture that loses
    // its mark leaves the grid in the next frame.
    options.ToggleFavoritePicture(*frame.shown);
    app_.SaveOptions();
  }
  if (ActionPressed(GlyphAction::kY)) {
    options.SetHighwayPictureDarkening(
        *frame.shown, NextDarkening(options.HighwayPictureDarkening(*frame.shown)));
    app_.SaveOptions();
  }
}

void HighwayGallery::Pick(const std::string& tile) {
  LauncherOptions& options = app_.options;
  if (tile == kRandomPicture) {
    // Which tab the Random tile was picked on decides what it draws from, so filter_ must not have
    // been reset yet.
    options.highway_random_favourites = filter_ == GalleryFilter::kFavorites;
  } else if (!tile.empty()) {
    // Only real pictures enter the recent list.
    options.NoteRecentPicture(tile);
  }
  options.highway_picture = tile;
  app_.SaveOptions();
}

void HighwayGallery::SetHints() {
  const Texts& texts = app_.texts;
  // Set again in each frame that the gallery draws.
  app_.footer.SetDialogHints({{GlyphAction::kConfirm, texts[Text::kHintUse]},
                              {GlyphAction::kX, texts[Text::kHintFavorite]},
                              {GlyphAction::kY, texts[Text::kHintDarken]},
                              {GlyphPair::kShoulders, texts[Text::kHintFilter]},
                              {GlyphAction::kBack, texts[Text::kCancel]}});
}

}  // namespace launcher
