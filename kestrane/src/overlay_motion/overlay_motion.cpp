/*
 * Keeps two frames of 2D draws whose roles swap at each close, so that a draw recorded now can be
 * paired with one recorded a frame ago. RecordDraw appends a draw's positions and, in step with
 * them, where those vertices were before, so one offset serves both arrays. Draw shows these to
 * the callback, turns them into motion vertices, issues one draw call for all of them, and closes
 * the frame whether or not anything was drawn. The pipeline and the vertex buffer are made on
 * first need and kept.
 */
#include "kestrane/src/overlay_motion/overlay_motion.h"

#include <algorithm>
#include <cstring>

#include "kestrane/src/spirv/glsl.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using gpu::Format;

// A centre further than 64 units from the last frame's is another element.
constexpr float kFarthestMatch = 64.0f * 64.0f;
// Room for 4096 vertices of 16 bytes.
constexpr uint64_t kLeastVertexBytes = 65536;

constexpr char kVertexShader[] = R"(#version 450
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 motion_in;
layout(location = 0) out vec2 motion;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
  motion = motion_in;
}
)";

// Depth 0: the 2D layer is nearest to the viewer.
constexpr char kPixelShader[] = R"(#version 450
layout(location = 0) in vec2 motion;
layout(location = 0) out vec2 out_motion;
layout(location = 1) out float out_depth;
void main() {
  out_motion = motion;
  out_depth = 0.0;
}
)";

}  // namespace

// `by_key` holds indices into `draws`, and each draw holds an offset into the two position arrays,
// so the four are only valid when emptied together.
void OverlayMotion::Frame::Clear() {
  draws.clear();
  positions.clear();
  previous.clear();
  by_key.clear();
}

void OverlayMotion::RecordDraw(uint64_t key, uint64_t tag, uint32_t primitive_type,
                               std::span<const float> positions, uint32_t count) {
  const bool fits = (primitive_type == kTriangleList && count % 3 == 0) ||
                    (primitive_type == kQuadList && count % 4 == 0);
  // A zero count passes the remainder tests above, but would divide by zero in the centre.
  if (!fits || count == 0 || positions.size() < size_t{count} * 2) return;

  Frame& frame = frames_[current_];
  // `first` counts floats, not vertices, and is taken before the insert below: after a single draw
  // of 6 vertices the next one starts at 12.
  DrawRecord draw = {.key = key,
                     .tag = tag,
                     .primitive_type = primitive_type,
                     .first = static_cast<uint32_t>(frame.positions.size()),
                     .count = count};
  // The centre is the mean of the listed vertices, so a corner that two triangles share weighs
  // double. Both frames are measured alike, which is all that the matching needs.
  for (uint32_t i = 0; i < count; ++i) {
    draw.centre_x += positions[2 * i];
    draw.centre_y += positions[2 * i + 1];
  }
  draw.centre_x /= static_cast<float>(count);
  draw.centre_y /= static_cast<float>(count);
  const std::span<const float> own = positions.first(size_t{count} * 2);
  frame.positions.insert(frame.positions.end(), own.begin(), own.end());
  ++statistics_.recorded;

  const DrawRecord* match = FindMatch(draw);
  if (match) {
    draw.matched = true;
    ++statistics_.matched;
    // The match has the same count, so the copied range lies within the last frame's positions and
    // `previous` stays as long as `positions`. Without a match the draw's own positions are
    // copied, which means no motion.
    const std::vector<float>& last = frames_[current_ ^ 1].positions;
    frame.previous.insert(frame.previous.end(), last.begin() + match->first,
                          last.begin() + match->first + size_t{count} * 2);
  } else {
    frame.previous.insert(frame.previous.end(), own.begin(), own.end());
  }
  // The size before the push is the index that the draw is about to get.
  frame.by_key[key].push_back(static_cast<uint32_t>(frame.draws.size()));
  frame.draws.push_back(draw);
}

// The result points into the last frame's draws. Nothing marks a candidate as taken, so two draws
// of this frame may match the same one.
const OverlayMotion::DrawRecord* OverlayMotion::FindMatch(const DrawRecord& draw) const {
  const Frame& last = frames_[current_ ^ 1];
  const auto found = last.by_key.find(draw.key);
  if (found == last.by_key.end()) return nullptr;
  const DrawRecord* best = nullptr;
  float best_distance = kFarthestMatch;
  for (const uint32_t number : found->second) {
    const DrawRecord& candidate = last.draws[number];
    // RecordDraw copies `draw.count` vertices from the match, so a candidate of another length
    // must not get through.
    if (candidate.count != draw.count || candidate.primitive_type != draw.primitive_type) continue;
    const float dx = candidate.centre_x - draw.centre_x, dy = candidate.centre_y - draw.centre_y;
    const float distance = dx * dx + dy * dy;
    // Distances stay squared: a centre that moved by (30, 40) gives 2500, below the limit of 4096,
    // while one that moved by (64, 0) gives exactly 4096 and is refused. On a tie the draw
    // recorded first wins.
    if (distance < best_distance) {
      best_distance = distance;
      best = &candidate;
    }
  }
  return best;
}

// Appends to `vertices_`, which the last CloseFrame or ClearFrame left empty. A quad's 4 corners
// become 6 vertices, as the triangles 0, 1, 2 and 0, 2, 3.
void OverlayMotion::BuildVertices() {
  constexpr std::array<uint32_t, 3> kTriangle = {0, 1, 2};
  constexpr std::array<uint32_t, 6> kQuad = {0, 1, 2, 0, 2, 3};
  const Frame& frame = frames_[current_];
  for (const DrawRecord& draw : frame.draws) {
    const bool quads = draw.primitive_type == kQuadList;
    const uint32_t size = quads ? 4 : 3;
    const std::span<const uint32_t> order = quads ? std::span<const uint32_t>(kQuad) : kTriangle;
    for (uint32_t start = 0; start < draw.count; start += size) {
      for (const uint32_t corner : order) {
        // Two floats per vertex: with `first` 12, `start` 4 and `corner` 2 the position is at 12 +
        // 2 * 6 = 24.
        const size_t at = draw.first + 2 * size_t{start + corner};
        const float x = frame.positions[at], y = frame.positions[at + 1];
        // Motion points from now back to before: an element that went from x 100 to x 110 gets
        // -10.
        vertices_.push_back({x, y, frame.previous[at] - x, frame.previous[at + 1] - y});
      }
    }
  }
}

bool OverlayMotion::EnsurePipeline(gpu::Device& device) {
  if (pipeline_) return true;
  gpu::GraphicsPipelineDesc desc = {
      .name = "Kestrane overlay motion",
      .vertex_shader = CreateGlslShader(device, gpu::ShaderStage::kVertex, kVertexShader,
                                        "Kestrane overlay motion VS"),
      .pixel_shader = CreateGlslShader(device, gpu::ShaderStage::kPixel, kPixelShader,
                                       "Kestrane overlay motion PS"),
      .vertex_attributes = {Format::kRg32Float, Format::kRg32Float}};
  // The order of the formats follows the output locations of the pixel shader and the order of the
  // targets that Draw sets.
  desc.targets.colors[0] = Format::kRg16Float;
  desc.targets.colors[1] = Format::kR32Float;
  if (desc.vertex_shader && desc.pixel_shader) pipeline_ = device.CreateGraphicsPipeline(desc);
  if (pipeline_) {
    bindings_ = pipeline_->layout().CreateSet();
    return true;
  }
  // Draw tests this flag before it comes here, so a failed setup is neither tried nor logged
  // again.
  failed_ = true;
  QOR_LOG_ERROR(
      "[kestrane] frame generation: the motion pass of the 2D layer could not be set up; its "
      "elements move with the scene");
  return false;
}

// The buffer only grows, to twice the need: 5000 vertices take 80000 bytes and get 160000. A
// failed creation leaves it null and is tried again at the next draw.
bool OverlayMotion::EnsureVertexBuffer(gpu::Device& device) {
  const uint64_t bytes = vertices_.size() * sizeof(Vertex);
  if (vertex_buffer_ && vertex_buffer_->size() >= bytes) return true;
  vertex_buffer_ = device.CreateBuffer({.name = "Kestrane overlay motion vertices",
                                        .size = std::max(kLeastVertexBytes, 2 * bytes),
                                        .usage = gpu::Usage::kVertices,
                                        .dynamic = true});
  return static_cast<bool>(vertex_buffer_);
}

bool OverlayMotion::Draw(gpu::Device& device, gpu::Context& context, gpu::Texture* motion,
                         gpu::Texture* depth, uint32_t width, uint32_t height,
                         const Callback& callback) {
  Frame& frame = frames_[current_];
  // The callback must run before BuildVertices, which reads the `previous` positions that it may
  // rewrite. Its changes last for this frame only, since the next frame's matches copy from
  // `positions`.
  if (callback && !frame.draws.empty()) {
    callback_records_.clear();
    for (const DrawRecord& draw : frame.draws) {
      callback_records_.push_back({draw.tag, draw.count, &frame.positions[draw.first],
                                   &frame.previous[draw.first], draw.matched});
    }
    callback(callback_records_);
  }
  BuildVertices();

  bool drawn = false;
  // The size is tested first because it divides below, and the pipeline and buffer are only made
  // once there is something to draw.
  if (width != 0 && height != 0 && motion && depth && !vertices_.empty() && !failed_ &&
      EnsurePipeline(device) && EnsureVertexBuffer(device)) {
    // From layer units to target pixels: for a layer 1280 wide and a target 1920 wide the factor
    // is 1.5, so a motion of -10 is written as -15.
    const float to_x = static_cast<float>(motion->width()) / static_cast<float>(width);
    const float to_y = static_cast<float>(motion->height()) / static_cast<float>(height);
    auto* written = static_cast<Vertex*>(context.Map(*vertex_buffer_));
    // Positions go to clip space with y turned over: in a layer of 1280 by 720 the point (320,
    // 180) becomes (-0.5, 0.5).
    for (const Vertex& vertex : vertices_) {
      *written++ = {vertex.x / static_cast<float>(width) * 2 - 1,
                    1 - vertex.y / static_cast<float>(height) * 2, vertex.motion_x * to_x,
                    vertex.motion_y * to_y};
    }
    context.SetTargets({.colors = {motion->TargetView(), depth->TargetView()}});
    context.SetPipeline(pipeline_.get());
    context.SetBindings(bindings_.get());
    context.SetVertexBuffer(vertex_buffer_.get());
    context.Draw(static_cast<uint32_t>(vertices_.size()));
    context.SetTargets({});
    drawn = true;
  }
  CloseFrame();
  return drawn;
}

// The switch comes first, so the older frame is cleared and the one just recorded stays for
// matching. Clearing before the switch would erase the frame that the next draws are compared
// with.
void OverlayMotion::CloseFrame() {
  current_ ^= 1;
  frames_[current_].Clear();
  vertices_.clear();
}

void OverlayMotion::ClearFrame() {
  for (Frame& frame : frames_) frame.Clear();
  vertices_.clear();
}

}  // namespace kestrane
