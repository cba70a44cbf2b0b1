/*
 * Draws 2D shapes through guest functions, so that each draw passes a hook on its way to D3D. A
 * Layer2D method stages its vertices in guest memory and calls the guest routine of the same name,
 * which hands its registers to the hook and then calls the D3D function. Curves also travel
 * through fixed guest variables, which must be written before the call. Begin sets the shaders,
 * texture and states that the draws rely on, so it comes first.
 */
#include "standin/title/layer_2d.h"

#include <cstring>
#include <stdexcept>

#include "standin/title/guest_memory.h"
#include "standin/title/hooks.h"
#include "standin/title/shader_sources.h"

namespace sample {
namespace {

using d3d::Primitive;
namespace function = d3d::function;
using shader_sources::k2dPixelSource;
using shader_sources::k2dVertexSource;

constexpr uint32_t kReturnToScene = 0x820E0200;

// The game's variables.
constexpr uint32_t kPitchGuideCount = 0x828233F0;
constexpr uint32_t kVocalWaveCount = 0x828233E8;
constexpr uint32_t kVocalWavePoints = 0x82A1DCE0;
constexpr uint32_t kScratchVertices = 0x82A0E440;
constexpr uint32_t kPitchGuideOnStack = 0x220;

constexpr uint32_t kStride = sizeof(Vertex2D);

// Draws a band along the points at `points`, whose counter lies at `counter`.
void DrawCurve(GuestFrame& frame, uint32_t device, uint32_t points, uint32_t counter,
               uint32_t color) {
  // Each point becomes two vertices, 3 units above and 3 below it, which a triangle strip joins
  // into a band 6 units high. 35 points give 70 vertices.
  constexpr float kHalfThickness = 3;
  const GuestView guest = frame.guest();
  // The counter holds 34 less than the number of points: 1 stands for 35 points, and 256 for 290.
  const uint32_t count = guest.Read<uint32_t>(counter) + Layer2D::kUncountedPoints;
  for (uint32_t i = 0; i < count; ++i) {
    const auto point = d3d::ReadWords<Point2D>(guest, points + i * sizeof(Point2D));
    const Vertex2D edges[] = {{point.x, point.y - kHalfThickness, 0, 0, color},
                              {point.x, point.y + kHalfThickness, 0, 0, color}};
    // Each point takes 40 bytes here. The most points, 290, take 11,600, which end well before
    // kVocalWavePoints.
    CopyWords(guest.Host(kScratchVertices + i * sizeof edges), edges, sizeof edges);
  }
  frame.Call(function::kDrawVerticesUP, 0x821B7200, device, Primitive::kTriangleStrip, count * 2,
             kScratchVertices, kStride);
}

uint32_t CountedPoints(std::span<const Point2D> curve) {
  // With 34 points the counter would be 0, and with fewer the unsigned subtraction would wrap
  // round. The callers run this check before they write or copy anything.
  if (curve.size() <= Layer2D::kUncountedPoints || curve.size() > Layer2D::kMostCurvePoints) {
    throw std::length_error("a curve with too few or too many points");
  }
  return curve.size() - Layer2D::kUncountedPoints;
}

}  // namespace

// These routines take the arguments of a D3D function already, and their hooks see them first.
void DrawSprite(PPCContext& context, uint8_t* base) {
  GuestFrame frame(context, base);
  // Layer2D::Call puts the device in r3, so r4 to r7 hold the primitive, the vertex count, the
  // vertices' address and the stride. The draw is called without arguments, so it takes the
  // registers as the hook leaves them.
  HalvornSpriteHook(context.r6, context.r7);
  frame.Call(function::kDrawVerticesUP, 0x82421D7C);
}

void DrawOverlay(PPCContext& context, uint8_t* base) {
  GuestFrame frame(context, base);
  HalvornOverlayQuadHook(context.r6, context.r7);
  frame.Call(function::kDrawVerticesUP, 0x8246571C);
}

void DrawGlyphs(PPCContext& context, uint8_t* base) {
  GuestFrame frame(context, base);
  // This hook also gets r5, the number of vertices.
  HalvornVertexListHook(context.r5, context.r6, context.r7);
  frame.Call(function::kDrawVerticesUP, 0x821B7B48);
}

void DrawPanels(PPCContext& context, uint8_t* base) {
  GuestFrame frame(context, base);
  HalvornVertexList2Hook(context.r5, context.r6, context.r7);
  frame.Call(function::kDrawVerticesUP, 0x82454A6C);
}

void DrawShape(PPCContext& context, uint8_t* base) {
  GuestFrame frame(context, base);
  HalvornVertexArrayHook(context.r5, context.r6, context.r7);
  frame.Call(function::kDrawVerticesUP, 0x821B5A78);
}

void SetScissor(PPCContext& context, uint8_t* base) {
  GuestFrame frame(context, base);
  HalvornRectSpanHook(context.r4);
  frame.Call(function::kSetScissorRect, 0x82420B88);
}

// r3: the device. r4: the number of vertices. r5: the vertices.
void DrawSongHud(PPCContext& context, uint8_t* base) {
  // Read before the first call, which needs the same registers for its own arguments.
  const uint32_t device = context.r3.u32, count = context.r4.u32, vertices = context.r5.u32;
  GuestFrame frame(context, base);
  const GuestView guest = frame.guest();
  const auto field = [&](uint32_t offset) { return guest.Read<uint32_t>(device + offset); };

  frame.Call(function::kBeginVertices, 0x821B3400, device, Primitive::kQuadList, count, kStride);
  // Copied as raw bytes, since source and target both lie in guest memory. The target's address is
  // read only after kBeginVertices has run.
  std::memcpy(guest.Host(field(d3d::device_field::kInlineVertices)), guest.Host(vertices),
              count * kStride);
  // The call may have changed r3, and the hook expects the device there.
  context.r3.u64 = device;
  HalvornSongHudHook(context.r3);
  guest.Write<uint32_t>(device + d3d::device_field::kWritePointer,
                        field(d3d::device_field::kInlineEnd));
}

// r3: the device. r4: the points. r5: the colour.
void DrawPitchGuide(PPCContext& context, uint8_t* base) {
  // The points start 0x220 (544) bytes in, and the most of them, 290 of 16 bytes, take 4,640. They
  // end at 5,184, within these 6,144 bytes.
  constexpr uint32_t kLocalsSize = 0x1800;
  const uint32_t device = context.r3.u32, source = context.r4.u32, color = context.r5.u32;
  const GuestView guest(base);
  const uint32_t count = guest.Read<uint32_t>(kPitchGuideCount) + Layer2D::kUncountedPoints;

  // The points are a local array, too large for a GuestFrame.
  const uint32_t caller_stack = context.r1.u32;
  context.r1.u64 = caller_stack - kLocalsSize;
  // By PowerPC convention the word at the stack pointer holds the caller's stack pointer.
  guest.Write<uint32_t>(context.r1.u32, caller_stack);
  const uint32_t points = context.r1.u32 + kPitchGuideOnStack;
  std::memcpy(guest.Host(points), guest.Host(source), count * sizeof(Point2D));
  // The hook gets only the stack pointer, so the points must already lie at their offset from it.
  HalvornPointListHook(context.r1);
  {
    // This frame goes below the local array, so its block must end before r1 returns to the
    // caller's stack.
    GuestFrame frame(context, base);
    DrawCurve(frame, device, points, kPitchGuideCount, color);
  }
  context.r1.u64 = caller_stack;
}

// r3: the device. r4: the colour. f1: the marker's x.
void DrawVocalWave(PPCContext& context, uint8_t* base) {
  constexpr float kMarkerHalfWidth = 2, kMarkerHalfHeight = 90;
  const uint32_t device = context.r3.u32, color = context.r4.u32;
  GuestFrame frame(context, base);

  // The hook works on f0, and the marker's x is read back from there. With x 640 and a first point
  // at y 360, the marker covers 638 to 642 by 270 to 450.
  context.f0 = context.f1;
  HalvornScreenXHook(context.f0);
  const auto x = static_cast<float>(context.f0.f64);
  const float y = d3d::ReadWords<Point2D>(frame.guest(), kVocalWavePoints).y;
  const Box marker = {x - kMarkerHalfWidth, y - kMarkerHalfHeight, x + kMarkerHalfWidth,
                      y + kMarkerHalfHeight};
  frame.Call(function::kDrawVerticesUP, 0x821B674C, device, Primitive::kQuadList, 4,
             frame.Push(Quad(marker, color)), kStride);

  // The marker is drawn before the curve, which therefore lies over it.
  context.r30.u64 = kVocalWavePoints;
  HalvornVocalWaveHook(context.r30);
  DrawCurve(frame, device, kVocalWavePoints, kVocalWaveCount, color);
}

Quad2D Quad(const Box& box, uint32_t color) {
  return {{{box.left, box.top, 0, 0, color},
           {box.right, box.top, 1, 0, color},
           {box.right, box.bottom, 1, 1, color},
           {box.left, box.bottom, 0, 1, color}}};
}

// The shaders and white_ are made with device_, so device_ must stay declared before them in the
// class.
Layer2D::Layer2D(Engine& engine)
    : engine_(engine),
      device_(engine.device()),
      vertex_shader_(device_.CreateVertexShader(shader_sources::Assembled(k2dVertexSource))),
      pixel_shader_(device_.CreatePixelShader(shader_sources::Assembled(k2dPixelSource))),
      white_(device_.CreateTexture({}, std::array{0xFFFFFFFFu})) {}

// The device goes in front of the arguments given, so a routine finds the first whole number of
// its own in r4. A float goes to f1 instead, as marker_x does.
template <typename... Args>
void Layer2D::Call(uint32_t function, Args... arguments) {
  GuestFrame frame(engine_.context(), engine_.guest().base());
  frame.Call(function, kReturnToScene, device_.address(), arguments...);
}

void Layer2D::Begin(d3d::Texture texture) {
  device_.SetShaders(vertex_shader_, pixel_shader_);
  device_.SetTexture(0, texture == d3d::Texture() ? white_ : texture);
  // Scale and offset from layer coordinates to clip space, with y turned over: x 0, 640 and 1280
  // become -1, 0 and 1, while y 0 and 720 become 1 and -1.
  device_.SetVertexConstants(1, {2 / kWholeScreen.right, -2 / kWholeScreen.bottom, -1, 1});
  SetOrigin({});
  device_.Set(d3d::kNoDepthTest);
  device_.Set(d3d::kNoCulling);
  device_.Set(d3d::kAlphaBlend);
}

void Layer2D::SetOrigin(Point2D origin) {
  device_.SetVertexConstants(0, {origin.x, origin.y, 0, 1});
}

void Layer2D::DrawSprite(const Quad2D& quad) {
  Call(kDrawSprite, Primitive::kQuadList, quad.size(), device_.Stage(quad), kStride);
}

void Layer2D::DrawOverlay(const Quad2D& quad) {
  // A Quad runs round its edge, but a strip needs its corners in zigzag, so the last two change
  // places.
  const std::array strip = {quad[0], quad[1], quad[3], quad[2]};
  Call(kDrawOverlay, Primitive::kTriangleStrip, strip.size(), device_.Stage(strip), kStride);
}

void Layer2D::DrawGlyphs(d3d::List<Vertex2D> quads) {
  Call(kDrawGlyphs, Primitive::kQuadList, quads.size(), device_.Stage(quads), kStride);
}

void Layer2D::DrawPanels(d3d::List<Vertex2D> quads) {
  Call(kDrawPanels, Primitive::kQuadList, quads.size(), device_.Stage(quads), kStride);
}

void Layer2D::DrawShape(Point2D origin, d3d::List<Vertex2D> strip) {
  SetOrigin(origin);
  Call(kDrawShape, Primitive::kTriangleStrip, strip.size(), device_.Stage(strip), kStride);
  // The origin stays set on the device, so without this the next draw would be shifted too.
  SetOrigin({});
}

void Layer2D::SetScissor(const d3d::Rect& rect) {
  Call(kSetScissor, device_.Stage(std::span(&rect, 1)));
}

void Layer2D::DrawSongHud(d3d::List<Vertex2D> quads) {
  Call(kDrawSongHud, quads.size(), device_.Stage(quads));
}

void Layer2D::DrawPitchGuide(d3d::List<Point2D> curve, uint32_t color) {
  // DrawPitchGuide learns the number of points from this variable alone.
  engine_.guest().Write<uint32_t>(kPitchGuideCount, CountedPoints(curve));
  Call(kDrawPitchGuide, device_.Stage(curve), color);
}

void Layer2D::DrawVocalWave(d3d::List<Point2D> curve, float marker_x, uint32_t color) {
  engine_.guest().Write<uint32_t>(kVocalWaveCount, CountedPoints(curve));
  // CountedPoints has thrown by now if the curve is too long, so at most 4,640 bytes are copied.
  CopyWords(engine_.guest().Host(kVocalWavePoints), curve.data(), curve.size_bytes());
  Call(kDrawVocalWave, color, marker_x);
}

}  // namespace sample
