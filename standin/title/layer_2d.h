// The game's 2D layer: its routines for menus and the HUD, each with the hook that keeps it at 16:9
// on a wider output. Coordinates run from (0, 0) to (1280, 720).
//
//   layer.Begin();
//   layer.DrawSprite(Quad({40, 40, 240, 80}, 0xFF3CB4F5));
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "standin/title/engine.h"

namespace sample {

struct Vertex2D {
  float x, y;
  float u, v;
  uint32_t color;  // Red in the lowest byte, alpha in the highest.
};

struct Point2D {
  float x, y;
  float z = 0, w = 1;
};

struct Box {
  float left, top, right, bottom;
};
inline constexpr Box kWholeScreen = {0, 0, 1280, 720};

// Clockwise from the top left corner, showing the whole texture.
using Quad2D = std::array<Vertex2D, 4>;
Quad2D Quad(const Box& box, uint32_t color);

class Layer2D {
 public:
  // A curve has from 35 to 290 points.
  static constexpr uint32_t kUncountedPoints = 34;
  static constexpr uint32_t kMostCurvePoints = 256 + kUncountedPoints;

  explicit Layer2D(Engine& engine);

  // Sets the shaders and blending for the calls below, and the texture that tints them.
  void Begin(d3d::Texture texture = {});

  void DrawSprite(const Quad2D& quad);
  // What videos and loading screens are made of.
  void DrawOverlay(const Quad2D& quad);
  // Four vertices to a quad. The game has a routine for text and one for panels.
  void DrawGlyphs(d3d::List<Vertex2D> quads);
  void DrawPanels(d3d::List<Vertex2D> quads);
  // A triangle strip whose vertices are relative to `origin`.
  void DrawShape(Point2D origin, d3d::List<Vertex2D> strip);
  void SetScissor(const d3d::Rect& rect);

  // Drawing this is what tells the game program that a song is being played.
  void DrawSongHud(d3d::List<Vertex2D> quads);
  // The vocal highway's lines: the pitch to sing, and the singer's with a marker at `marker_x`.
  void DrawPitchGuide(d3d::List<Point2D> curve, uint32_t color);
  void DrawVocalWave(d3d::List<Point2D> curve, float marker_x, uint32_t color);

 private:
  template <typename... Args>
  void Call(uint32_t function, Args... arguments);
  void SetOrigin(Point2D origin);

  Engine& engine_;
  d3d::Device& device_;
  d3d::VertexShader vertex_shader_;
  d3d::PixelShader pixel_shader_;
  d3d::Texture white_;
};

// Guest functions, and their rows of the guest function table (image.cpp).
inline constexpr uint32_t kDrawSprite = 0x82421B60;
inline constexpr uint32_t kDrawOverlay = 0x82465228;
inline constexpr uint32_t kDrawGlyphs = 0x821B79F8;
inline constexpr uint32_t kDrawPanels = 0x82454990;
inline constexpr uint32_t kDrawShape = 0x821B4FB0;
inline constexpr uint32_t kSetScissor = 0x82420A20;
inline constexpr uint32_t kDrawSongHud = 0x821B2ED8;
inline constexpr uint32_t kDrawPitchGuide = 0x821B69B0;
inline constexpr uint32_t kDrawVocalWave = 0x821B5EC8;
PPCFunc DrawSprite, DrawOverlay, DrawGlyphs, DrawPanels, DrawShape, SetScissor, DrawSongHud,
    DrawPitchGuide, DrawVocalWave;
inline constexpr qor::GuestFunctionEntry kLayer2DRows[] = {
    {kDrawSprite, DrawSprite},      {kDrawOverlay, DrawOverlay},
    {kDrawGlyphs, DrawGlyphs},      {kDrawPanels, DrawPanels},
    {kDrawShape, DrawShape},        {kSetScissor, SetScissor},
    {kDrawSongHud, DrawSongHud},    {kDrawPitchGuide, DrawPitchGuide},
    {kDrawVocalWave, DrawVocalWave}};

}  // namespace sample
