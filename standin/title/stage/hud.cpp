/*
 * Draws two flat panels, a progress bar and text made of dots, for a song that starts again every
 * 60 seconds. Quads are gathered in vectors and handed to the layer from back to front: panels,
 * track, progress, then text. Nothing is kept between calls; the picture follows from the time
 * alone.
 */
#include "standin/title/stage/hud.h"

#include <algorithm>
#include <vector>

#include "standin/title/stage/shapes.h"
#include "standin/title/text.h"

namespace sample::stage {
namespace {

// The clock's text has a fixed 0 for the minutes, so it holds just as long as this is at most 60.
constexpr double kSongSeconds = 60;

constexpr uint32_t kPanelColor = Rgba(0x0C0D14, 0xD0);
constexpr uint32_t kTrackColor = Rgba(0x3A3D4C, 0xFF);
constexpr uint32_t kAccentColor = Rgba(0xC5DC3A, 0xFF);
constexpr uint32_t kTextColor = Rgba(0xF2F4F8, 0xFF);

constexpr Box kNamePanel = {40, 604, 244, 680};
// As wide as the seven letters above it: 7 * 24, less a last gap of 4, is 164, from 60 to 224.
constexpr Box kProgressBar = {60, 658, 224, 664};
constexpr Box kClockPanel = {1108, 620, 1240, 680};
constexpr float kMargin = 18;

constexpr int kGlyphColumns = 5;
constexpr float kDot = 4;

struct Glyph {
  char character;
  uint8_t rows[7];  // From the top; the highest of the five bits is the leftmost dot.
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x19, 0x15, 0x13, 0x13, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
};

void Add(std::vector<Vertex2D>& quads, const Box& box, uint32_t color) {
  const Quad2D quad = Quad(box, color);
  quads.insert(quads.end(), quad.begin(), quad.end());
}

// In the panel's top left corner. Every character must have a glyph.
void AddText(std::vector<Vertex2D>& quads, const Box& panel, std::string_view text) {
  // Half a dot inside the margin across, and half a dot outside it downwards: in the name panel
  // the text starts at (60, 620).
  float left = panel.left + kMargin + kDot / 2;
  for (const char character : text) {
    float y = panel.top + kMargin - kDot / 2;
    for (const uint8_t row : std::ranges::find(kGlyphs, character, &Glyph::character)->rows) {
      for (int column = 0; column < kGlyphColumns; ++column) {
        const float x = left + static_cast<float>(column) * kDot;
        // Column 0 reads bit 4 and column 4 reads bit 0, so a row of 0x10 lights the leftmost dot
        // alone.
        const bool lit = row >> (kGlyphColumns - 1 - column) & 1;
        if (lit) Add(quads, {x, y, x + kDot, y + kDot}, kTextColor);
      }
      y += kDot;
    }
    // Five columns and an empty one make 24 units from one character to the next.
    left += (kGlyphColumns + 1) * kDot;
  }
}

}  // namespace

void DrawHud(Layer2D& layer, double seconds) {
  const double played = std::fmod(seconds, kSongSeconds);
  layer.Begin();

  std::vector<Vertex2D> panels;
  Add(panels, kNamePanel, kPanelColor);
  Add(panels, kClockPanel, kPanelColor);
  layer.DrawPanels(panels);
  layer.DrawSprite(Quad(kProgressBar, kTrackColor));

  Box progress = kProgressBar;
  // After 15 of the 60 seconds the bar ends at 60 + 0.25 * 164 = 101.
  progress.right =
      std::lerp(progress.left, progress.right, static_cast<float>(played / kSongSeconds));
  layer.DrawSongHud(Quad(progress, kAccentColor));

  std::vector<Vertex2D> text;
  AddText(text, kNamePanel, "HALVORN");
  AddText(text, kClockPanel, Format("0:{:02}", static_cast<int>(played)));
  layer.DrawGlyphs(text);
}

}  // namespace sample::stage
