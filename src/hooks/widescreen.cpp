/*
 * Makes up for a picture that is stretched sideways, by rewriting coordinates in guest memory and
 * registers just before the game uses them. SetOutputSize stores one aspect factor that the hooks
 * share. The frustum hook multiplies by it, while the 2D hooks ask Layer::Current() for the layer
 * and divide by it, and do nothing when they get none. Changes are made in place, so a coordinate
 * may pass through only once, or it is narrowed twice. Two hooks also touch the stamps behind
 * InSong and OverlayShowing.
 */
#include "src/hooks/widescreen.h"

#include <algorithm>
#include <cmath>

#include "kestrane/src/kestrane.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/shared_state.h"

namespace halvorn {
namespace {

QOR_DEFINE_BOOL(halvorn_ultrawide, false, "Halvorn",
                "Ultrawide on the Xenos path: the game's 3D views see as much more at the sides as "
                "the window is wider than 16:9 (anamorphic, the presenter stretches the 1280x720 "
                "image; needs present_letterbox = false). With Kestrane, kestrane_fill_screen does "
                "this instead");
QOR_DEFINE_BOOL(halvorn_ultrawide_hud, true, "Halvorn",
                "With halvorn_ultrawide: keep the HUD, the menus and the videos at 16:9 in the "
                "center (false = stretched)");
QOR_DEFINE_BOOL(halvorn_ultrawide_overlays, true, "Halvorn",
                "With ultrawide, in a song: a 2D overlay over the whole screen (the red border "
                "while the band is failing) covers the whole width; false = kept at 16:9 in the "
                "center with the HUD");

// The game's 2D coordinates.
constexpr uint32_t kScreenWidth = 1280;
constexpr uint32_t kScreenHeight = 720;
constexpr double kCentreX = kScreenWidth / 2;

// Guest addresses: they are read through a GuestView and are not host pointers.
constexpr uint32_t kDevicePointer = 0x82AA1574;
constexpr uint32_t kPointListCount = 0x828233F0;
constexpr uint32_t kVocalWaveCount = 0x828233E8;
constexpr uint32_t kInvitesRefused = 0x82BDC850;

// The game's D3D device. The offset and the scale are vertex shader constants.
constexpr uint32_t kDeviceOffsetX = 0x780;
constexpr uint32_t kDeviceScaleX = 0x78C;
constexpr uint32_t kDeviceRenderTarget = 0x30A0;
constexpr uint32_t kDeviceInlineVertices = 0x3488;
constexpr uint32_t kDeviceInlineWords = 0x3490;

constexpr uint32_t kSurfaceSize = 0x24;
// Drops the low three bits, which hold neither dimension. What remains for the back buffer is 1279
// << 18 | 719 << 3 = 0x13FC1678.
constexpr uint32_t kSurfaceSizeMask = 0xFFFFFFF8;
constexpr uint32_t kBackBufferSize = (kScreenWidth - 1) << 18 | (kScreenHeight - 1) << 3;

constexpr uint32_t kQuadVertices = 4;
constexpr uint32_t kHudVertexWords = 5;
constexpr uint32_t kRectangleLeft = 0;
constexpr uint32_t kRectangleRight = 8;

// A list of points holds this many more than its count says.
constexpr uint32_t kExtraPoints = 34;
constexpr int32_t kMostPoints = 256;
constexpr uint32_t kPointSize = 16;
constexpr uint32_t kPointListOnStack = 0x220;

// The views that count as 16:9; the others are shadow maps and the like.
constexpr double kNarrowestView = 1.7;
constexpr double kWidestView = 1.86;

// Written when the output size changes while guest threads read it. A hook copies it once, so that
// all the coordinates of one call use the same factor.
std::atomic<double> aspect_factor = 1.0;
Stamp song_stamp;
Stamp overlay_stamp;

// The 2D layer while it is to be narrowed.
struct Layer {
  // Returns nothing when there is no work: no guest, a factor of 1, the HUD flag off, or a render
  // target whose size is not 1280x720. The size test leaves drawing into smaller or larger targets
  // unchanged.
  static std::optional<Layer> Current() {
    const auto guest = qor::GuestView::Current();
    const double factor = aspect_factor;
    if (!guest || factor == 1.0 || !QOR_FLAG(halvorn_ultrawide_hud)) return std::nullopt;
    const auto device = guest->Read<uint32_t>(kDevicePointer);
    const uint32_t target = device ? guest->Read<uint32_t>(device + kDeviceRenderTarget) : 0;
    if (!target ||
        (guest->Read<uint32_t>(target + kSurfaceSize) & kSurfaceSizeMask) != kBackBufferSize) {
      return std::nullopt;
    }
    return Layer{*guest, factor, device};
  }

  // Scales about x = 640, which stays put. At a factor of 4/3 (a 2560x1080 output), 0 becomes 160
  // and 1280 becomes 1120; the stretch then brings the layer back to 16:9.
  double Narrowed(double x) const { return (x - kCentreX) / factor + kCentreX; }

  // Both change the first float of `count` records.
  void Narrow(uint32_t address, uint32_t count = 1, uint32_t stride = 0) const {
    Transform(address, count, stride, [layer = *this](double x) { return layer.Narrowed(x); });
  }
  void Shrink(uint32_t address, uint32_t count = 1, uint32_t stride = 0) const {
    Transform(address, count, stride, [divisor = factor](double x) { return x / divisor; });
  }

  // Guest floats are big-endian, so each is loaded, changed and stored with its bytes swapped. The
  // stride is in bytes; its default of 0 suits only a count of 1, since more rounds would change
  // the same float again. A count of 0 changes nothing.
  template <typename Function>
  void Transform(uint32_t address, uint32_t count, uint32_t stride, Function function) const {
    for (uint8_t* x = guest.Host(address); count > 0; --count, x += stride) {
      common::StoreBig(x, static_cast<float>(function(common::LoadBig<float>(x))));
    }
  }

  qor::GuestView guest;
  double factor;
  uint32_t device;
};

void NarrowVertices(const Layer& layer, uint32_t address, uint32_t count, uint32_t stride) {
  if (static Once once; once.First()) {
    QOR_LOG_INFO("[ultrawide] 2D layer kept at 16:9 in the center ({:.4f})", layer.factor);
  }
  layer.Narrow(address, count, stride);
}

// Whether a quad reaches an edge of the screen along one axis, and spans half of it at least.
bool SpansScreen(qor::GuestView guest, uint32_t coordinates, uint32_t stride, double size) {
  constexpr double kSlack = 0.5;
  const auto at = [&](uint32_t vertex) { return guest.Read<float>(coordinates + vertex * stride); };
  // The list form of minmax returns values, so nothing here refers to the temporary list.
  const auto [least, most] = std::minmax<double>({at(0), at(1), at(2), at(3)});
  return (least <= kSlack || most >= size - kSlack) && most - least >= size / 2 - kSlack;
}

// Both axes must pass, with y read from the float right after x. A strip 1280 wide and 200 high
// along the top fails, because 200 is below 359.5.
bool CoversScreen(qor::GuestView guest, uint32_t vertices, uint32_t stride) {
  return SpansScreen(guest, vertices, stride, kScreenWidth) &&
         SpansScreen(guest, vertices + sizeof(float), stride, kScreenHeight);
}

// Nothing for a count that the game would not draw.
std::optional<uint32_t> PointCountAt(const Layer& layer, uint32_t address) {
  // Read as signed, so that a negative count is refused here and does not turn into a huge
  // unsigned one that would run through guest memory.
  const auto count = layer.guest.Read<int32_t>(address);
  if (count < 1 || count > kMostPoints) return std::nullopt;
  return count;
}

// A widening given by the renderer decides alone, and halvorn_ultrawide is then not consulted. The
// result is never below 1: a 1024x768 output gives 0.75, which is raised to 1.
double FactorFor(uint32_t width, uint32_t height, std::optional<double> renderer_widening) {
  if (renderer_widening) {
    // The comparison must come first, because First() uses up the only log line.
    if (static Once once; *renderer_widening < 1 && once.First()) {
      QOR_LOG_WARN(
          "[ultrawide] Kestrane fills an output taller than 16:9 ({:.4f}); the game's hooks only "
          "widen views, so the image is stretched vertically (kestrane_fill_screen = false keeps "
          "16:9 with bars)",
          *renderer_widening);
    }
    return std::max(1.0, *renderer_widening);
  }
  if (!QOR_FLAG(halvorn_ultrawide) || height == 0) return 1;
  // For an exact 16:9 size such as 1920x1080 both quotients round to the same double, so the
  // result is exactly 1.0 and the hooks' comparisons with 1.0 hold.
  return std::max(1.0, static_cast<double>(width) / height / kConsoleAspect);
}

}  // namespace

void SetOutputSize(uint32_t width, uint32_t height) {
  SetOutputSize(width, height,
                kestrane::RendererOn() ? std::optional(kestrane::CameraWidening()) : std::nullopt);
}

void SetOutputSize(uint32_t width, uint32_t height, std::optional<double> renderer_widening) {
  const double factor = FactorFor(width, height, renderer_widening);
  // The exchange hands back the previous factor, so repeated calls with an unchanged factor log
  // nothing.
  if (aspect_factor.exchange(factor) != factor) {
    QOR_LOG_INFO("[ultrawide] output {}x{}: aspect factor {:.4f}", width, height, factor);
  }
}

double AspectFactor() {
  return aspect_factor;
}
bool InSong() {
  return song_stamp.IsFresh();
}
bool OverlayShowing() {
  return overlay_stamp.IsFresh();
}

// Without a guest view this is false, and InviteGate then depends on the song stamp alone.
bool InviteBlockedByGame() {
  const auto guest = qor::GuestView::Current();
  return guest && guest->Read<uint8_t>(kInvitesRefused) != 0;
}

bool InviteGate() {
  return !InSong() && !InviteBlockedByGame();
}

}  // namespace halvorn

using namespace halvorn;

// Leaves a sprite at full width only if the overlay flag is on, a song is running and the quad
// covers the screen. A sprite of the same size in a menu is still narrowed.
void HalvornSpriteHook(PPCRegister& vertices, PPCRegister& stride) {
  const auto layer = Layer::Current();
  if (!layer) return;
  if (!QOR_FLAG(halvorn_ultrawide_overlays) || !InSong() ||
      !CoversScreen(layer->guest, vertices.u32, stride.u32)) {
    NarrowVertices(*layer, vertices.u32, kQuadVertices, stride.u32);
  } else if (static Once once; once.First()) {
    QOR_LOG_INFO("[ultrawide] a song's overlays over the whole screen cover the whole width");
  }
}

void HalvornOverlayQuadHook(PPCRegister& vertices, PPCRegister& stride) {
  // Touched before the layer is looked up, since OverlayShowing must work at 16:9 too, where there
  // is no layer.
  overlay_stamp.Touch();
  if (const auto layer = Layer::Current())
    NarrowVertices(*layer, vertices.u32, kQuadVertices, stride.u32);
}

void HalvornVertexListHook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride) {
  if (const auto layer = Layer::Current())
    NarrowVertices(*layer, vertices.u32, count.u32, stride.u32);
}

void HalvornVertexList2Hook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride) {
  HalvornVertexListHook(count, vertices, stride);
}

void HalvornRectSpanHook(PPCRegister& rectangle) {
  const auto layer = Layer::Current();
  if (!layer) return;
  const auto left = layer->guest.Read<int32_t>(rectangle.u32 + kRectangleLeft);
  const auto right = layer->guest.Read<int32_t>(rectangle.u32 + kRectangleRight);
  // Rounded outwards, so that nothing which showed before is cut off.
  const auto new_left = static_cast<int32_t>(std::floor(layer->Narrowed(left)));
  // At a factor of 4/3, a span from 101 to 102 maps to 235.75 and 236.5, and is stored as 235 to
  // 237.
  const auto new_right = static_cast<int32_t>(std::ceil(layer->Narrowed(right)));
  layer->guest.Write<int32_t>(rectangle.u32 + kRectangleLeft, new_left);
  // An empty span must stay empty. Rounded outwards, 101 to 101 would become 235 to 236 and show a
  // column.
  layer->guest.Write<int32_t>(rectangle.u32 + kRectangleRight, right > left ? new_right : new_left);
}

void HalvornVertexArrayHook(PPCRegister& count, PPCRegister& vertices, PPCRegister& stride) {
  const auto layer = Layer::Current();
  if (!layer) return;
  // These vertices are relative to a position that the shader adds.
  layer->Shrink(vertices.u32, count.u32, stride.u32);
  // The offset is a position, so it moves about the center; the scale has none and is only
  // divided. At 4/3 an offset of 0 becomes 160 and a scale of 1 becomes 0.75.
  layer->Narrow(layer->device + kDeviceOffsetX);
  layer->Shrink(layer->device + kDeviceScaleX);
}

void HalvornPointListHook(PPCRegister& stack) {
  const auto layer = Layer::Current();
  // There is a count only if there is a layer, so the layer can be dereferenced inside. A count of
  // 10 narrows 44 points of 16 bytes each.
  if (const auto count = layer ? PointCountAt(*layer, kPointListCount) : std::nullopt) {
    NarrowVertices(*layer, stack.u32 + kPointListOnStack, *count + kExtraPoints, kPointSize);
  }
}

void HalvornScreenXHook(PPCRegister& x) {
  // The register holds a double; the cast rounds the result to single precision.
  if (const auto layer = Layer::Current()) x.f64 = static_cast<float>(layer->Narrowed(x.f64));
}

void HalvornVocalWaveHook(PPCRegister& points) {
  const auto layer = Layer::Current();
  const auto count = layer ? PointCountAt(*layer, kVocalWaveCount) : std::nullopt;
  if (!count) return;
  if (static Once once; once.First()) {
    QOR_LOG_INFO("[ultrawide] the vocal highway's wave narrowed with the 2D layer ({} points)",
                 *count);
  }
  NarrowVertices(*layer, points.u32, *count + kExtraPoints, kPointSize);
}

void HalvornSongHudHook(PPCRegister& device) {
  // This has to precede the early return, or InSong would be false throughout a song at 16:9.
  song_stamp.Touch();
  const auto layer = Layer::Current();
  if (!layer) return;
  // The device gives the length in 32-bit words and a vertex takes five, so 20 words are 4
  // vertices with a stride of 20 bytes.
  NarrowVertices(*layer, layer->guest.Read<uint32_t>(device.u32 + kDeviceInlineVertices),
                 layer->guest.Read<uint32_t>(device.u32 + kDeviceInlineWords) / kHudVertexWords,
                 kHudVertexWords * sizeof(uint32_t));
}

void HalvornFrustumHook(PPCRegister& left, PPCRegister& right, PPCRegister& bottom,
                        PPCRegister& top) {
  const double factor = aspect_factor;
  const double height = top.f64 - bottom.f64;
  // A height of 0 must leave here, before the division below.
  if (factor == 1.0 || height == 0) return;
  // The absolute value lets views with swapped bounds count as well.
  const double aspect = std::abs((right.f64 - left.f64) / height);
  if (aspect < kNarrowestView || aspect > kWidestView) return;
  if (static Once once; once.First()) QOR_LOG_INFO("[ultrawide] 3D views widened ({:.4f})", factor);
  // Scaling both bounds keeps an off-center view's proportions. At 4/3, -1.6 and 1.6 become about
  // -2.13 and 2.13, while the vertical bounds stay as they were.
  left.f64 *= factor;
  right.f64 *= factor;
}
