// Game draws from the D3D library through the whole renderer, with hand-worked pixels.

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "qor/system/kernel_state.h"
#include "tests/support/renderer/rendered_game.h"

namespace test {
namespace {

namespace reg = d3d::reg;
namespace xenos = d3d::xenos;
using d3d::Primitive;
using Points = std::vector<std::array<float, 2>>;

constexpr uint32_t kSide = 4;
// Alpha is the top byte, then blue, green and red: 0x66 is 0.4 of 255 and 0x99 is 0.6.
constexpr uint32_t kPurple = 0xFF660099;  // 0.6 red and 0.4 blue.

// A strip over the whole target, from the upper left corner to the lower right. In these
// coordinates a pixel of the 4 x 4 target is 0.5 wide.
const Points kWhole = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};

void UseShaders(d3d::Device& device, std::string_view pixel_source) {
  device.SetShaders(device.CreateVertexShader(R"(
    vfetch_full r1.xy01, r0.x, vf0, DataFormat=FMT_32_32_FLOAT, Stride=2
    mov oPos, r1
    mad o0.xy01, r1, c0, c0.zw)"),
                    device.CreatePixelShader(pixel_source));
  // The mad turns positions into texture coordinates: (-1, 1) becomes (0, 0) and (1, -1) becomes
  // (1, 1). The negative factor flips y, which points up in positions and down in textures.
  device.SetVertexConstants(0, {0.5f, -0.5f, 0.5f, 0.5f});
}

void UseRed(d3d::Device& device) {
  UseShaders(device, "mov oC0, c0");
  device.SetPixelConstants(0, ToColor(kRed));
}

void DrawTexture(d3d::Device& device, d3d::Texture texture, const Points& strip) {
  UseShaders(device, "tfetch2D r0, r0.xy, tf0; mov oC0, r0");
  device.SetTexture(0, texture);
  device.DrawUP(Primitive::kTriangleStrip, strip);
}

d3d::Texture MakeTexture(d3d::Device& device, uint32_t side, d3d::Elements texels = {}) {
  // Point filtering brings texels out unmixed, and Letters recognizes only exact colours.
  return device.CreateTexture(
      {.width = side, .height = side, .filter = xenos::TextureFilter::kPoint}, texels);
}

void Indexed(RenderedGame& game) {
  d3d::Device& device = game.device;
  UseRed(device);
  device.SetVertices(
      device.CreateVertexBuffer(Points{{9, 9}, {1, -1}, {0, 0}, {0, -1}, {1, 0}, {-9, 9}}));
  device.SetIndices(device.CreateIndexBuffer(std::vector<uint16_t>{4, 4, 1, 3, 2, 2, 3, 0}));
  // Skips the two leading 4s and adds 1 to the rest: 1 3 2 2 3 0 become vertices 2 4 3 3 4 1, two
  // triangles that fill the lower right quarter. Ignoring either offset would bring in other
  // vertices.
  device.DrawIndexed(Primitive::kTriangleList, 6, /*first_index=*/2, /*base_vertex=*/1);
}

void RectangleList(RenderedGame& game) {
  UseRed(game.device);
  // Three corners make a rectangle and the fourth follows from them: (0, 0.5) for the first, (1,
  // -1) for the second. That gives two pixels in the top row and two in the last column.
  game.device.DrawUP(Primitive::kRectangleList,
                     Points{{-1, 1}, {0, 1}, {-1, 0.5f}, {0.5f, 0}, {1, 0}, {0.5f, -1}});
}

// The quads on the left are clockwise, those on the right are not.
void Culled(RenderedGame& game) {
  game.device.Set(d3d::kCullBackFaces);
  game.DrawQuad(-1, 1, 0, 0, kRed);
  // Its corners run from right to left, which reverses the winding, so this quad is dropped.
  game.DrawQuad(1, 1, 0, 0, kRed);
  // The opposite setting: clockwise faces are now the ones removed, and only the quad on the right
  // remains.
  game.device.Set(reg::RasterMode{.cull_front = 1, .front_is_clockwise = 1});
  game.DrawQuad(-1, 0, 0, -1, kGreen);
  game.DrawQuad(1, 0, 0, -1, kGreen);
}

void Depth(RenderedGame& game) {
  game.device.Set(d3d::kDepthTest);
  game.DrawQuad(-1, 1, 0, -1, kRed, 0.5f);
  // Fails on the left, where red is nearer at 0.5, and passes on the right, where it stores 0.75.
  game.DrawQuad(-1, 1, 1, 0, kGreen, 0.75f);
  game.device.Set(d3d::kDepthTestWithoutWrite);
  // Nearest so far, so it passes along the bottom row but must leave the stored depth as it is.
  game.DrawQuad(-1, -0.5f, 1, -1, kBlue, 0.25f);
  // Fails behind green in the upper half and passes below. The corner pixel is white only because
  // blue did not store its 0.25.
  game.DrawQuad(0.5f, 1, 1, -1, kWhite, 0.9f);
}

void Stencil(RenderedGame& game) {
  const auto use = [&](xenos::CompareFunction test, xenos::StencilOp pass, uint32_t reference) {
    game.device.Set(
        reg::DepthControl{.stencil_enable = 1, .stencil_function = test, .stencil_pass = pass});
    game.device.Set(
        reg::StencilRefMask{.reference = reference, .read_mask = 0xFF, .write_mask = 0xFF});
  };
  // Writes 5 wherever red is drawn; the right half keeps the cleared 0.
  use(xenos::CompareFunction::kAlways, xenos::StencilOp::kReplace, 5);
  game.DrawQuad(-1, 1, 0, -1, kRed);
  use(xenos::CompareFunction::kEqual, xenos::StencilOp::kKeep, 5);
  game.DrawQuad(-1, 1, 1, 0, kGreen);
  // Matches only where nothing was marked, so the blue row appears in its right half alone.
  use(xenos::CompareFunction::kEqual, xenos::StencilOp::kKeep, 0);
  game.DrawQuad(-1, -0.5f, 1, -1, kBlue);
}

void Blended(RenderedGame& game) {
  game.DrawQuad(-1, 1, 0, -1, kRed);
  reg::BlendControl keeps_alpha = d3d::kAlphaBlend;
  // Factors zero and one keep the alpha of the target at 0xFF, which the comparison with kPurple
  // needs.
  keeps_alpha.alpha_src = xenos::BlendFactor::kZero;
  keeps_alpha.alpha_dst = xenos::BlendFactor::kOne;
  game.device.Set(keeps_alpha);
  // Alpha 0x66 is 0.4, so 0.4 blue over 0.6 of the red gives kPurple.
  game.DrawQuad(-1, 1, 0, 0, 0x66FF0000);
  game.device.Set(d3d::kAdditiveBlend);
  // Green and blue added to the red below give white in the bottom row.
  game.DrawQuad(-1, -0.5f, 0, -1, kGreen | kBlue);
}

void Textured(RenderedGame& game) {
  const std::vector texels = {kRed, kGreen, kBlue, kWhite};
  // Each of the four texels covers 2 x 2 pixels.
  DrawTexture(game.device, MakeTexture(game.device, 2, texels), kWhole);
}

// What was resolved comes back in the right half.
void EarlierResolve(RenderedGame& game) {
  d3d::Device& device = game.device;
  // Filled with white, which the scene never draws, so a stale texture would show up as W.
  const d3d::Texture copy = MakeTexture(device, kSide, std::vector(kSide * kSide, kWhite));
  game.DrawQuad(-1, 1, 1, 0, kRed);
  game.DrawQuad(0.5f, 1, 1, -1, kGreen);
  device.Resolve(copy);
  // Overwrites the target after the copy, so red and green on the right can come only from the
  // resolved texture.
  device.Clear(ToColor(kBlue));
  DrawTexture(device, copy, {{0, 1}, {1, 1}, {0, -1}, {1, -1}});
}

// A host may see guest memory in ranges of 128 MiB.
void VerticesAbove128MiB(RenderedGame& game) {
  // Takes up the first 128 MiB so that the vertex buffer lands above them; the check at the end
  // confirms that it did.
  ASSERT_NE(qor::system::kernel_state()->memory()->AllocatePhysical(128 << 20), 0u);
  UseRed(game.device);
  game.device.SetVertices(game.device.CreateVertexBuffer(Points{{0, 1}, {1, 1}, {0, 0}, {1, 0}}));
  game.device.Draw(Primitive::kTriangleStrip, 4);
  EXPECT_GE(game.core().registers.VertexFetch(95).Address(), 128u << 20);
}

struct Scene {
  const char* name;
  void (*draw)(RenderedGame&);
  const char* picture;  // A letter for each pixel, and a space between rows.
};

constexpr Scene kScenes[] = {
    {"Indexed", Indexed, ".... .... ..RR ..RR"},
    {"RectangleList", RectangleList, "RR.. .... ...R ...R"},
    {"Culled", Culled, "RR.. RR.. ..GG ..GG"},
    {"Depth", Depth, "RRGG RRGG RR.W BBBW"},
    {"Stencil", Stencil, "GG.. GG.. RR.. RRBB"},
    {"Blended", Blended, "PP.. PP.. RR.. WW.."},
    {"Textured", Textured, "RRGG RRGG BBWW BBWW"},
    {"EarlierResolve", EarlierResolve, "BBRG BBRG BB.G BB.G"},
    {"VerticesAbove128MiB", VerticesAbove128MiB, "..RR ..RR .... ...."},
};

std::string Letters(const Picture& picture) {
  const std::map<uint32_t, char> letters = {{kBlack, '.'}, {kRed, 'R'},   {kGreen, 'G'},
                                            {kBlue, 'B'},  {kWhite, 'W'}, {kPurple, 'P'}};
  std::string text;
  for (uint32_t y = 0; y < kSide; ++y) {
    if (y != 0) text += ' ';
    for (uint32_t x = 0; x < kSide; ++x) {
      // Colours are matched in full, alpha included; a value off by one shows as '?' and fails the
      // comparison.
      text += letters.contains(picture.At(x, y)) ? letters.at(picture.At(x, y)) : '?';
    }
  }
  return text;
}

// Draws into targets this small wait for their pipelines, so the first frame is complete.
TEST(DrawsTest, GiveTheExpectedPixels) {
  RenderedGame game;
  d3d::Device& device = game.device;
  device.SetTargets(device.CreateRenderTarget({kSide, kSide}),
                    device.CreateDepthStencil({kSide, kSide}));
  const d3d::Texture result = MakeTexture(device, kSide);
  for (const Scene& scene : kScenes) {
    // One device and one pair of targets serve all scenes, so culling, depth and blending are put
    // back before each.
    device.Set(d3d::kNoCulling);
    device.Set(d3d::kNoDepthTest);
    device.Set(d3d::kOpaque);
    // Depth and stencil have to start afresh as well: Depth needs 0.9 to pass where nothing was
    // drawn, and Stencil expects 0 there.
    device.Clear(ToColor(kBlack));
    scene.draw(game);
    device.Resolve(result);
    EXPECT_EQ(Letters(game.Read(result)), scene.picture) << scene.name;
  }
}

}  // namespace
}  // namespace test
