// Vertex shaders: their outputs, the way from the guest's position to the host's, and the
// expansion of points and rectangles into quads.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/memory_export.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/stage.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/vertex_inputs.h"

namespace qor::graphics::spirv {
namespace {

using enum HostVertexKind;

// A negative size stands for the draw's constant one.
constexpr float kNoPointSize = -1.0f;
// The starting size selects the constant diameter, and a kill value of zero keeps the vertex.
constexpr std::array kInitialPointSizeEdgeKill = {kNoPointSize, 0.0f, 0.0f};
constexpr uint32_t kPointSizeComponent = 0;
constexpr uint32_t kKillComponent = 2;
// Leaves out the sign, so a kill value of -0.0 counts as zero.
constexpr uint32_t kMagnitudeBits = 0x7FFFFFFF;

// "gl_ClipDistance" or "gl_CullDistance".
struct DistanceArray {
  // At zero the block has no such array, and member means nothing.
  uint32_t count = 0;
  uint32_t member = 0;
};

// An output, and its values for the three vertices of a rectangle.
struct RectangleOutput {
  Pointer output;
  // A local array with one element for each guest vertex, indexed by the vertex's number within
  // the rectangle.
  Pointer saved;
};

// Emits everything around the guest program of a vertex shader. The constructor declares inputs
// and outputs, EmitPrologue sets up the state, and the position is completed after the program, in
// EmitEpilogue or, for rectangles, in EmitProgramEnd. For a rectangle, each host vertex runs the
// program three times, saves the outputs of each pass, and then picks or computes its own corner
// from them.
class VertexStage : public Stage {
 public:
  explicit VertexStage(Context& context)
      : context_(context),
        builder_(context.builder),
        modification_(context.vertex),
        kind_(modification_.host_vertex_kind),
        plane_count_(std::min(modification_.user_clip_plane_count, kMaxUserClipPlanes)),
        inputs_(context) {
    // The compute form has neither varyings nor a position, so per_vertex_ stays empty.
    if (kind_ == kExportCompute) return;
    DeclareVaryings();
    DeclarePerVertex();
  }

  void EmitPrologue() override {
    ExportTargets& exports = context_.exports;
    // The guest's position goes straight into gl_Position. CompleteVertexPosition reads it back
    // and replaces it, so it must run exactly once for each run of the program.
    if (per_vertex_) exports.position = per_vertex_.At({0});
    if (context_.analysis.WritesPointSize() || context_.analysis.WritesVertexKill()) {
      exports.var_point_size_edge_flag_kill_vertex =
          context_.DeclareLocal("xe_var_point_size_edge_flag_kill_vertex",
                                ConstantVector(builder_, kInitialPointSizeEdgeKill));
    }
    // Needs exports.position, which it records as the first output to save.
    if (kind_ == kRectangleQuads) DeclareRectangleState();

    ClearRegisters(context_);
    // An output that the guest never writes would otherwise be undefined.
    ClearInterpolators();
    // All corners of a quad run the same guest vertices. Only corner 0 exports, so that the writes
    // are not repeated for the others.
    if (context_.MayWriteMemory() && (kind_ == kPointQuads || kind_ == kRectangleQuads)) {
      context_.RequireForExport(Equal(inputs_.QuadCorner(), 0));
    }
    inputs_.FillRegisters();
  }

  // Every corner of a rectangle needs all three guest vertices.
  void EmitProgramEnd(ControlFlow& flow) override {
    if (kind_ != kRectangleQuads) return;
    // Comes before the save, so that the pivot search and the mirroring work on finished host
    // positions and distances.
    CompleteVertexPosition();
    const Value vertex = var_rectangle_guest_vertex_index_.Load();
    for (const auto& [output, saved] : rectangle_outputs_) saved.At({vertex}).Store(output.Load());
    // Vertices 0 and 1 each prepare the next vertex and go back to the start of the program. After
    // vertex 2 all three are saved, and the corner can be output.
    If(NotEqual(vertex, kRectangleVertexCount - 1), [&] {
      PrepareRectangleVertex(vertex + 1);
      flow.JumpTo(0);
    });
    OutputRectangleCorner();
  }

  void EmitEpilogue() override {
    // Rectangles have completed each position already, and doing it again would apply the scale
    // and offset twice.
    if (kind_ != kRectangleQuads && kind_ != kExportCompute) CompleteVertexPosition();
  }

  spv::ExecutionModel DeclareExecutionModes(spv::Function& main) override {
    if (kind_ == kExportCompute) {
      builder_.addExecutionMode(&main, spv::ExecutionModeLocalSize, 1, 1, 1);
      return spv::ExecutionModelGLCompute;
    }
    if (!IsTessellated(kind_)) return spv::ExecutionModelVertex;

    spv::ExecutionMode domain = spv::ExecutionModeIsolines;
    // Relies on the order of HostVertexKind: lines, then triangles, then quads. For a quad kind
    // both tests hold, and the later one wins.
    if (kind_ >= kTrianglePatchPoints) domain = spv::ExecutionModeTriangles;
    if (kind_ >= kQuadPatchPoints) domain = spv::ExecutionModeQuads;
    builder_.addExecutionMode(&main, domain);
    builder_.addExecutionMode(&main, modification_.tessellation_spacing
                                         ? spv::ExecutionModeSpacingFractionalEven
                                         : spv::ExecutionModeSpacingEqual);
    builder_.addExecutionMode(&main, spv::ExecutionModeVertexOrderCw);
    return spv::ExecutionModelTessellationEvaluation;
  }

 private:
  void DeclareVaryings() {
    // Locations count the declared outputs, not the interpolator numbers: with mask 0b101,
    // interpolator 2 is at location 1. The stage that reads them must count the same way.
    int location = 0;
    const auto declare = [&](uint32_t size, const std::string& name) {
      const Pointer output = context_.DeclareStageVariable(
          spv::StorageClassOutput, context_.TypeId(Scalar::kFloat, size), name);
      context_.Decorate(output, spv::DecorationLocation, location++);
      // Equal computations in different pipelines must give equal results, or passes over the same
      // geometry could disagree.
      context_.Decorate(output, spv::DecorationInvariant);
      return output;
    };
    for (const uint32_t i : SetBits(modification_.interpolator_mask)) {
      context_.exports.interpolators[i] = declare(4, fmt::format("xe_out_interpolator_{}", i));
    }
    if (!modification_.output_point_size) return;
    if (kind_ == kPointQuads) {
      output_point_coordinates_ = declare(2, "xe_out_point_coordinates");
    } else {
      // When this stage does not build the quad itself, it passes the size on for a later one to
      // use.
      point_size_ = declare(1, "xe_out_point_size");
    }
  }

  void DeclarePerVertex() {
    // The planes go into one of the two arrays, and the kill distance always takes the last place
    // of the cull array. Three culling planes and a kill make four cull distances, with the kill
    // at index 3.
    PlaneDistances().count = plane_count_;
    if (modification_.vertex_kill_cull_distance) ++cull_.count;

    std::vector<spv::Id> members = {context_.TypeId(Scalar::kFloat, 4)};
    for (DistanceArray* array : {&clip_, &cull_}) {
      if (array->count == 0) continue;
      // Members are numbered as they are added, after the position at 0. Without clip distances,
      // the cull array is member 1.
      array->member = static_cast<uint32_t>(members.size());
      members.push_back(
          builder_.ArrayType(context_.TypeId(Scalar::kFloat), array->count, sizeof(float)));
    }
    const spv::Id block = builder_.makeStructType(members, "gl_PerVertex");
    const auto describe = [&](uint32_t member, const char* name, spv::BuiltIn built_in) {
      builder_.addMemberName(block, static_cast<int>(member), name);
      builder_.addMemberDecoration(block, member, spv::DecorationBuiltIn, built_in);
    };
    describe(0, "gl_Position", spv::BuiltInPosition);
    if (clip_.count != 0) {
      describe(clip_.member, "gl_ClipDistance", spv::BuiltInClipDistance);
      // Declared only when used, because the capability needs a device feature that the host may
      // lack.
      builder_.addCapability(spv::CapabilityClipDistance);
    }
    if (cull_.count != 0) {
      describe(cull_.member, "gl_CullDistance", spv::BuiltInCullDistance);
      builder_.addCapability(spv::CapabilityCullDistance);
    }
    builder_.addDecoration(block, spv::DecorationBlock);
    per_vertex_ = context_.DeclareStageVariable(spv::StorageClassOutput, block, "");
    context_.Decorate(per_vertex_, spv::DecorationInvariant);
  }

  DistanceArray& PlaneDistances() { return modification_.user_clip_plane_cull ? cull_ : clip_; }
  Pointer Distance(const DistanceArray& array, uint32_t index) const {
    return per_vertex_.At({array.member, index});
  }

  void ClearInterpolators() const {
    for (const Pointer& interpolator : context_.exports.interpolators) {
      // Interpolators outside the mask have no output, and their pointers are empty.
      if (interpolator) interpolator.Store(0.0f);
    }
  }

  // --- Position ---

  void CompleteVertexPosition() {
    const Value guest = context_.exports.position.Load();
    Value w = guest[3];
    // The guest exports either W or its reciprocal, and from here on w is W itself.
    w = Select(context_.HasFlag(SystemFlag::kPositionWAsWritten), w, Reciprocal(w));
    // The host divides by W again, so coordinates that come already divided are multiplied back.
    // With x = 0.5 and 1/W = 0.25, W is 4 and x becomes 2, which the host's division returns to
    // 0.5.
    const auto undo_division = [&](uint32_t flag, const Value& value) {
      return Select(context_.HasFlag(flag), value * w, value);
    };
    const Value clip = Compose({undo_division(SystemFlag::kPositionXyTimesW, guest.First(2)),
                                undo_division(SystemFlag::kPositionZTimesW, guest[2])});
    // Must come before the host's scale and offset, and before a kill can make W a NaN.
    OutputPlaneDistances(clip, w);

    Value host = clip * context_.LoadSystem(SystemConstant::kNdcScale) + NdcOffset(w);
    w = ApplyVertexKill(w);
    if (point_size_) point_size_.Store(WrittenPointSize());
    // Comes after the kill, so a NaN in W also spreads into the corner positions through the
    // radius.
    if (kind_ == kPointQuads) host = ExpandPoint(host, w);
    context_.exports.position.Store(Compose({host, w}));
  }

  Value NdcOffset(const Value& w) const {
    // Multiplied by W so that the offset is constant after the host's division.
    return context_.LoadSystem(SystemConstant::kNdcOffset) * w;
  }

  // User planes are in the guest's clip space.
  void OutputPlaneDistances(const Value& xyz, const Value& w) {
    if (plane_count_ == 0) return;
    const Value position = Compose({xyz, w});
    for (uint32_t i = 0; i < plane_count_; ++i) {
      const Value plane = context_.LoadSystem(SystemConstant::kUserClipPlanes, i);
      Distance(PlaneDistances(), i).Store(Emit(spv::OpDot, {Scalar::kFloat}, {position, plane}));
    }
  }

  // Returns the W to output.
  Value ApplyVertexKill(const Value& w) const {
    Value is_killed = Constant(builder_, false);
    if (context_.analysis.WritesVertexKill()) {
      const Pointer kill =
          context_.exports.var_point_size_edge_flag_kill_vertex.At({kKillComponent});
      // Tests bits, not the float value, so denormals and NaNs kill too, whatever the host's float
      // modes are.
      is_killed = AnyBitSet(Bitcast(Scalar::kUint, kill.Load()), kMagnitudeBits);
    }
    // A cull distance discards a primitive only if it is negative at all of its vertices, whereas
    // a NaN in W spoils every primitive that uses the vertex.
    if (modification_.vertex_kill_cull_distance) {
      // Written even by a shader that never kills: an unwritten distance could cull anything.
      Distance(cull_, cull_.count - 1).Store(Select(is_killed, -1.0f, 0.0f));
      return w;
    }
    if (!context_.analysis.WritesVertexKill()) return w;
    return Select(is_killed, std::numeric_limits<float>::quiet_NaN(), w);
  }

  Value WrittenPointSize() const {
    if (!context_.analysis.WritesPointSize()) return Constant(builder_, kNoPointSize);
    return context_.exports.var_point_size_edge_flag_kill_vertex.At({kPointSizeComponent}).Load();
  }

  Value ExpandPoint(const Value& center, const Value& w) {
    const Value corner = inputs_.QuadCorner();
    // Bit 1 of the corner picks the side in X and bit 0 the side in Y: corner 2 is at +X, -Y.
    // Corners 0 to 3 thus form a triangle strip.
    const Value is_positive = Compose({AnyBitSet(corner, 0b10), AnyBitSet(corner, 0b01)});
    if (output_point_coordinates_) output_point_coordinates_.Store(Select(is_positive, 1.0f, 0.0f));

    Value diameter = context_.LoadSystem(SystemConstant::kPointConstantDiameter);
    if (context_.analysis.WritesPointSize()) {
      const Value size = WrittenPointSize();
      // A size of zero counts as written. Negative sizes and NaNs fail the comparison and fall
      // back to the constant.
      diameter = Select(GreaterEqual(size, 0.0f), size, diameter);
    }
    // Scaled by W to survive the division: with W = 4 and a radius of 0.1, a center X of 2 gives
    // 1.6 and 2.4, which end up as 0.4 and 0.6.
    const Value radius =
        diameter * context_.LoadSystem(SystemConstant::kPointScreenDiameterToNdcRadius) * w;
    const Value position =
        Compose({center.First(2) + Select(is_positive, radius, -radius), center[2]});

    // Replaces the center's distances, written by CompleteVertexPosition, with those of this
    // corner. Clipping needs the first flag, culling both.
    if (plane_count_ != 0 && modification_.point_corner_clip_distances &&
        (!modification_.user_clip_plane_cull || modification_.point_corner_cull_distances)) {
      OutputPlaneDistances(
          (position - NdcOffset(w)) / context_.LoadSystem(SystemConstant::kNdcScale), w);
    }
    return position;
  }

  // --- Rectangles ---

  void DeclareRectangleState() {
    // Starts at 0 because FillRegisters loads the rectangle's first vertex.
    var_rectangle_guest_vertex_index_ =
        context_.DeclareLocal("xe_var_rectangle_guest_vertex_index", 0u);
    const auto save = [&](const Pointer& output, const std::string& name) {
      const spv::Id type = builder_.getDerefTypeId(output.id());
      rectangle_outputs_.push_back(
          {output, context_.DeclareLocalArray(name, type, kRectangleVertexCount)});
    };
    save(context_.exports.position, "xe_var_rectangle_per_vertex");
    for (uint32_t i = 0; i < clip_.count; ++i) {
      save(Distance(clip_, i), fmt::format("xe_var_rectangle_clip_distance_{}", i));
    }
    for (uint32_t i = 0; i < cull_.count; ++i) {
      save(Distance(cull_, i), fmt::format("xe_var_rectangle_cull_distance_{}", i));
    }
    for (const uint32_t i : SetBits(modification_.interpolator_mask)) {
      save(context_.exports.interpolators[i], fmt::format("xe_var_rectangle_interpolator_{}", i));
    }
  }

  void PrepareRectangleVertex(const Value& vertex) {
    var_rectangle_guest_vertex_index_.Store(vertex);
    ResetGuestState(context_);
    ClearInterpolators();
    if (const Pointer& misc = context_.exports.var_point_size_edge_flag_kill_vertex) {
      // Otherwise a size or kill written for one vertex would carry over to the next.
      misc.Store(ConstantVector(builder_, kInitialPointSizeEdgeKill));
    }
    // The finished pass must send its data before the address and data are cleared. The last pass
    // does not come through here: the translator exports its data after the main loop.
    ExportToMemory(context_, context_.analysis.memexport_em_before_end);
    ClearExportAddress(context_);
    ClearExportData(context_, context_.analysis.memexport_em_written);
    // Must follow the reset, since the registers have to be zero before they are filled.
    inputs_.FillRegistersForRectangleVertex(vertex);
  }

  // The vertex with the right angle: the one opposite the longest edge.
  Value FindRectanglePivot() const {
    const Pointer& positions = rectangle_outputs_.front().saved;
    // Compares squares, which order the same way as lengths. The XY here is not yet divided by W.
    const auto squared_length = [&](uint32_t from, uint32_t to) {
      const Value edge = (positions.At({to}).Load() - positions.At({from}).Load()).First(2);
      return Emit(spv::OpDot, {Scalar::kFloat}, {edge, edge});
    };
    const Value opposite_0 = squared_length(1, 2);
    const Value opposite_1 = squared_length(2, 0);
    const Value opposite_2 = squared_length(0, 1);
    // For (0, 0), (4, 0) and (0, 3) the squares are 25, 9 and 16, so vertex 0 is the pivot. If all
    // three are equal, the choice falls to vertex 2.
    return Select(And(Greater(opposite_0, opposite_1), Greater(opposite_0, opposite_2)), 0u,
                  Select(Greater(opposite_1, opposite_2), 1u, 2u));
  }

  // Corners 0 to 2 are the guest's vertices from the pivot on; corner 3 mirrors the pivot.
  void OutputRectangleCorner() const {
    const Value corner = inputs_.QuadCorner();
    const Value is_mirrored = Equal(corner, kRectangleVertexCount);
    const Value pivot = FindRectanglePivot();
    const Value next = (pivot + 1) % kRectangleVertexCount;
    const Value last = (pivot + 2) % kRectangleVertexCount;
    const Value own = (pivot + corner) % kRectangleVertexCount;
    for (const RectangleOutput& quantity : rectangle_outputs_) {
      const auto at = [&](const Value& vertex) { return quantity.saved.At({vertex}).Load(); };
      // With pivot 1, corners 0 to 2 are vertices 1, 2 and 0, and corner 3 is 2 + 0 - 1. Pivot (0,
      // 0) with (4, 0) and (0, 3) gives (4, 3). The same sum extends interpolators and distances,
      // so they stay linear across the quad.
      quantity.output.Store(Select(is_mirrored, at(next) + at(last) - at(pivot), at(own)));
    }
  }

  Context& context_;
  SpirvBuilder& builder_;
  // Refers into the context, which must therefore outlive the stage.
  const VertexModification& modification_;
  const HostVertexKind kind_;
  const uint32_t plane_count_;
  VertexInputs inputs_;

  Pointer output_point_coordinates_;
  Pointer point_size_;
  Pointer per_vertex_;
  DistanceArray clip_;
  DistanceArray cull_;

  Pointer var_rectangle_guest_vertex_index_;
  std::vector<RectangleOutput> rectangle_outputs_;  // The position comes first.
};

}  // namespace

std::unique_ptr<Stage> MakeVertexStage(Context& context) {
  return std::make_unique<VertexStage>(context);
}

}  // namespace qor::graphics::spirv
