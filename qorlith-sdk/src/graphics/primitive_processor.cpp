/*
 * Turns the current register state into a ProcessedDraw. Process first picks a host primitive or a
 * tessellation domain, then the vertex count, then the indices. Automatic draws need at most the
 * built-in buffer; the guest's index buffer is bounds-checked, then used in place, loaded by the
 * vertex shader, or rewritten by Convert with a cache in front. The steps fill in one shared draw
 * and read what earlier steps wrote, so their order matters, and a step that returns false ends
 * the draw. InitializeCommon must have run before, since the choices depend on the support it
 * stores.
 */
#include "qorlith-sdk/src/graphics/primitive_processor.h"

#include <utility>

#include "qorlith-sdk/src/base/log.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "qorlith-sdk/src/graphics/integer_math.h"
#include "qorlith-sdk/src/graphics/report_request.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace qor::graphics {
namespace {

using xenos::Endian;
using xenos::IndexFormat;
using xenos::PrimitiveType;
using xenos::SourceSelect;
using xenos::TessellationMode;

// Both bytes are equal, so it can be compared with a reset index that is still in the guest's byte
// order.
constexpr uint32_t kHostRestart16 = 0xFFFF;

bool IsExpanded(const ProcessedDraw& draw) {
  return draw.vertex_kind == HostVertexKind::kPointQuads ||
         draw.vertex_kind == HostVertexKind::kRectangleQuads;
}

// The index buffer of such a draw holds edge factors.
bool IsAdaptive(const ProcessedDraw& draw) {
  return IsTessellated(draw.vertex_kind) && draw.tessellation_mode == TessellationMode::kAdaptive;
}

bool AsksForTessellation(const RegisterFile& registers) {
  const auto initiator = registers.Get<reg::DrawInitiator>();
  // Both registers must agree: a patch type or a nonzero major mode without the tessellation
  // output path goes to ChooseHostPrimitive instead.
  return (initiator.major_mode != 0 || initiator.primitive_type >= PrimitiveType::kLinePatch) &&
         registers.Get<reg::OutputPathControl>().path == xenos::OutputPath::kTessellation;
}

bool ChooseTessellationDomain(ProcessedDraw& draw) {
  // Plain triangle and quad lists are accepted only in the modes below kAdaptive, the patch types
  // in any mode.
  const bool uniform = draw.tessellation_mode < TessellationMode::kAdaptive;
  const PrimitiveType type = draw.guest_primitive;
  if (type == PrimitiveType::kTriangleList && uniform) {
    draw.vertex_kind = HostVertexKind::kTrianglePatchPoints;
  } else if (type == PrimitiveType::kQuadList && uniform) {
    draw.vertex_kind = HostVertexKind::kQuadPatchPoints;
  } else if (type == PrimitiveType::kTrianglePatch) {
    draw.vertex_kind = HostVertexKind::kTrianglePatchWhole;
  } else if (type == PrimitiveType::kQuadPatch) {
    draw.vertex_kind = HostVertexKind::kQuadPatchWhole;
  } else {
    QOR_GPU_LOG_ERROR(
        "Primitive processor: Unsupported tessellation mode {} for primitive type {}. {}",
        static_cast<uint32_t>(draw.tessellation_mode), static_cast<uint32_t>(type), kReportRequest);
    return false;
  }
  return true;
}

uint32_t GuestVertexCount(const RegisterFile& registers) {
  const auto initiator = registers.Get<reg::DrawInitiator>();
  const uint32_t count = initiator.index_count;
  const uint32_t available = registers.Get<reg::DmaSize>().index_count;
  // The size register limits only draws that read an index buffer: 100 indices asked of a buffer
  // of 60 become 60, while an automatic draw keeps its 100.
  if (initiator.source != SourceSelect::kMemory || count <= available) return count;
  QOR_GPU_LOG_WARN(
      "Primitive processor: {} vertices attempted to be drawn with an index buffer only containing "
      "{}. Should be fetching zero indices instead of overflowing ones, but this is a rare "
      "situation, so not handled yet. {}",
      count, available, kReportRequest);
  return available;
}

Endian IndexEndian(const RegisterFile& registers, IndexFormat format) {
  const Endian endian = registers.Get<reg::DmaSize>().endian;
  if (format == IndexFormat::k32Bit || endian <= Endian::k8in16) return endian;
  QOR_GPU_LOG_WARN(
      "Primitive processor: 32-bit endian swap mode {} is used for 16-bit indices. {} Currently "
      "disabling the swap for 16-and-32 and replacing 8-in-32 with 8-in-16.",
      static_cast<uint32_t>(endian), kReportRequest);
  return endian == Endian::k8in32 ? Endian::k8in16 : Endian::kNone;
}

// Lists ignore the reset index.
bool CanReset(PrimitiveType type) {
  using enum PrimitiveType;
  return type == kLineStrip || type == kTriangleFan || type == kTriangleStrip ||
         type == kLineLoop || type == kQuadStrip || type == kPolygon;
}

// In the guest's byte order; nothing when no index can reset the primitive.
std::optional<uint32_t> ResetIndex(const RegisterFile& registers, PrimitiveType type,
                                   IndexFormat format, Endian endian) {
  if (!registers.Get<reg::RasterMode>().primitive_reset_enable || !CanReset(type))
    return std::nullopt;
  // Swapping this one value lets it be compared with raw guest indices. A 16-bit format needs the
  // mode that IndexEndian has already replaced: 8-in-32 would turn 0xFFFF into 0xFFFF0000, which
  // the next check discards.
  const uint32_t index = xenos::Swap(registers.Get<reg::ResetIndex>().index, endian);
  // A 16-bit index can never equal a larger value.
  if (format == IndexFormat::k16Bit && index > kHostRestart16) return std::nullopt;
  return index;
}

void LogMissingEdgeFactors(std::string_view provided) {
  QOR_GPU_LOG_ERROR(
      "Primitive processor: Adaptive tessellation requires 32-bit floating-point edge tessellation "
      "factors in the index buffer, but {} index buffer is provided by the guest.",
      provided);
}

}  // namespace

PrimitiveProcessor::PrimitiveProcessor(const RegisterFile& registers, memory::Memory& memory,
                                       SharedMemory& shared_memory)
    : registers_(registers), memory_(memory), shared_memory_(shared_memory), cache_(memory) {}

bool PrimitiveProcessor::InitializeCommon(HostSupport support) {
  support_ = support;
  // The flags can only take support away. They apply before the built-in indices are chosen, so
  // that a forced conversion finds its indices there.
  support_.triangle_fans = support.triangle_fans && !ForceConvertTriangleFansToListsFlag();
  support_.line_loops = support.line_loops && !ForceConvertLineLoopsToStripsFlag();
  support_.quad_lists = support.quad_lists && !ForceConvertQuadListsToTriangleListsFlag();
  builtin_ = BuiltinIndices({.points = !support_.point_lists,
                             .rectangles = !support_.rectangle_lists,
                             .fans = !support_.triangle_fans,
                             .quads = !support_.quad_lists});
  // A host that needs no built-in indices gets no buffer, and that counts as success.
  return builtin_.size() == 0 ||
         BuiltinIndexBuffer(builtin_.size(), [this](void* memory) { builtin_.Fill(memory); });
}

std::optional<ProcessedDraw> PrimitiveProcessor::Process() {
  // Cleared before any early return, so a skip covers one call even if that draw fails.
  const bool request_indices = !std::exchange(skip_index_request_, false);
  const auto initiator = registers_.Get<reg::DrawInitiator>();

  ProcessedDraw draw;
  // Later steps take a host type that still equals the guest type to mean that no conversion is
  // needed.
  draw.guest_primitive = draw.host_primitive = initiator.primitive_type;
  draw.tessellation_mode = registers_.Get<reg::TessellationControl>().mode;
  const bool supported =
      AsksForTessellation(registers_) ? ChooseTessellationDomain(draw) : ChooseHostPrimitive(draw);
  if (!supported) return std::nullopt;
  draw.guest_vertex_count = draw.host_vertex_count = GuestVertexCount(registers_);

  bool drawable = false;
  if (initiator.source == SourceSelect::kAutomatic) {
    drawable = UseAutomaticIndices(draw);
  } else if (initiator.source == SourceSelect::kMemory) {
    drawable = UseIndexBuffer(draw, request_indices);
  } else {
    QOR_GPU_LOG_ERROR("Primitive processor: Unsupported vertex index source {}. {}",
                      static_cast<uint32_t>(initiator.source), kReportRequest);
  }
  return drawable ? std::optional(draw) : std::nullopt;
}

bool PrimitiveProcessor::ChooseHostPrimitive(ProcessedDraw& draw) const {
  using enum PrimitiveType;
  // Expansion also makes the host type differ from the guest type, so both index paths must test
  // IsExpanded before they compare the two.
  const auto expand = [&](HostVertexKind kind) {
    draw.host_primitive = kTriangleStrip;
    draw.vertex_kind = kind;
  };
  switch (draw.guest_primitive) {
    case kLineList:
    case kLineStrip:
    case kTriangleList:
    case kTriangleStrip:
      return true;
    case kPointList:
      if (!support_.point_lists) expand(HostVertexKind::kPointQuads);
      return true;
    case kRectangleList:
      if (!support_.rectangle_lists) expand(HostVertexKind::kRectangleQuads);
      return true;
    case kTriangleFan:
      if (!support_.triangle_fans) draw.host_primitive = kTriangleList;
      return true;
    case kLineLoop:
      if (!support_.line_loops) draw.host_primitive = kLineStrip;
      return true;
    case kQuadList:
      if (!support_.quad_lists) draw.host_primitive = kTriangleList;
      return true;
    // Patches without the tessellation output path end here too.
    default:
      QOR_GPU_LOG_ERROR("Primitive processor: Unsupported primitive type {}. {}",
                        static_cast<uint32_t>(draw.guest_primitive), kReportRequest);
      return false;
  }
}

void PrimitiveProcessor::UseExpansionStrips(ProcessedDraw& draw, IndexSource source) const {
  const uint32_t vertices_each = draw.guest_primitive == PrimitiveType::kRectangleList ? 3 : 1;
  // The division drops an incomplete rectangle: 7 vertices give 2 rectangles.
  draw.host_vertex_count = ExpansionIndexCount(draw.guest_vertex_count / vertices_each);
  draw.index_source = source;
  draw.index_format = IndexFormat::k32Bit;
  draw.primitive_reset = true;
  draw.index_buffer = builtin_.expansion_offset();
}

bool PrimitiveProcessor::UseAutomaticIndices(ProcessedDraw& draw) const {
  if (IsAdaptive(draw)) {
    LogMissingEdgeFactors("no");
    return false;
  }
  if (IsExpanded(draw)) {
    UseExpansionStrips(draw, IndexSource::kBuiltinAuto);
    return true;
  }
  if (draw.host_primitive == draw.guest_primitive) return true;

  draw.host_vertex_count = ConvertedIndexCount(draw.guest_primitive, draw.guest_vertex_count);
  if (draw.guest_primitive == PrimitiveType::kLineLoop) {
    // A loop of 4 vertices has the closing index 4, one past its last vertex, which the shader
    // maps back to 0. An empty loop has nothing to close.
    draw.line_loop_closing_index = draw.host_vertex_count != 0 ? draw.guest_vertex_count : 0;
  } else {
    const bool is_fan = draw.guest_primitive == PrimitiveType::kTriangleFan;
    // The index format stays at its 16-bit default here, unlike for expansion strips.
    draw.index_source = IndexSource::kBuiltinAuto;
    draw.index_buffer = is_fan ? builtin_.fan_offset() : builtin_.quad_offset();
  }
  return true;
}

bool PrimitiveProcessor::UseIndexBuffer(ProcessedDraw& draw, bool request_indices) {
  const std::optional<IndexCacheKey> buffer = DescribeIndexBuffer(draw);
  if (!buffer) return false;
  draw.guest_index_base = buffer->base;
  // Set before ConvertAsNeeded, because a conversion replaces it with the swap that its own
  // indices need.
  draw.index_endian = buffer->endian;
  if (IsExpanded(draw)) {
    UseExpansionStrips(draw, IndexSource::kBuiltinGuest);
  } else if (!ConvertAsNeeded(draw, *buffer)) {
    return false;
  }

  // Converted indices were made from guest memory on the processor, so the GPU's copy is not
  // needed. Expanded draws do need it, as their vertex shader loads the guest's indices.
  if (!request_indices || draw.index_source == IndexSource::kConverted) return true;
  const MemoryRange range = buffer->Range();
  if (shared_memory_.RequestRange(range.start, range.length)) return true;
  QOR_GPU_LOG_ERROR(
      "PrimitiveProcessor: Failed to request index buffer 0x{:08X}, 0x{:X} bytes needed, in the "
      "shared memory",
      range.start, range.length);
  return false;
}

std::optional<IndexCacheKey> PrimitiveProcessor::DescribeIndexBuffer(
    const ProcessedDraw& draw) const {
  IndexCacheKey buffer;
  buffer.format = registers_.Get<reg::DrawInitiator>().index_format;
  buffer.endian = IndexEndian(registers_, buffer.format);
  if (IsAdaptive(draw) && buffer.format == IndexFormat::k16Bit) {
    LogMissingEdgeFactors("16-bit");
    return std::nullopt;
  }
  // Drops the low address bits: 0x1003 becomes 0x1000 for 32-bit indices and 0x1002 for 16-bit
  // ones.
  buffer.base = AlignDown(registers_[reg::VGT_DMA_BASE], xenos::IndexSize(buffer.format));
  buffer.count = draw.guest_vertex_count;
  buffer.reset_index = ResetIndex(registers_, draw.guest_primitive, buffer.format, buffer.endian);
  // Convert reads the indices through a host pointer to the base, so the whole range is checked
  // before it gets there.
  if (buffer.Range().InPhysicalMemory()) return buffer;
  QOR_GPU_LOG_ERROR(
      "Primitive processor: Index buffer at 0x{:08X}, 0x{:X} bytes required, is out of the "
      "physical memory bounds",
      buffer.base, buffer.Range().length);
  return std::nullopt;
}

// The key is taken by value: the conversion fields set here select the cache entry, and the
// caller's description stays as it was.
bool PrimitiveProcessor::ConvertAsNeeded(ProcessedDraw& draw, IndexCacheKey buffer) {
  if (draw.host_primitive != draw.guest_primitive) {
    buffer.converted_from = draw.guest_primitive;
    return Convert(draw, buffer);
  }
  const bool is_32bit = buffer.format == IndexFormat::k32Bit;
  // Only 16-bit indices with the reset index 0xFFFF can restart on the host as they are. A 16-bit
  // reset index of 0x1234, or any reset index with 32-bit indices, needs a rewritten buffer.
  if (buffer.reset_index && (is_32bit || buffer.reset_index != kHostRestart16)) {
    return Convert(draw, buffer);
  }
  // Other draws can load their indices in the vertex shader, but the tessellator cannot.
  if (is_32bit && IsTessellated(draw.vertex_kind) && !support_.full_32bit_indices) {
    buffer.copy_24_bit = true;
    return Convert(draw, buffer);
  }
  draw.index_source = IndexSource::kGuestMemory;
  draw.index_format = buffer.format;
  draw.primitive_reset = buffer.reset_index.has_value();
  return true;
}

bool PrimitiveProcessor::Convert(ProcessedDraw& draw, const IndexCacheKey& key) {
  std::optional<HostIndices> indices = cache_.Lookup(key);
  if (!indices) {
    indices = converter_.Convert(key, guest::PhysicalHost(memory_, key.base),
                                 support_.full_32bit_indices);
    // A failure is not cached, so the next draw with this key tries again.
    if (!indices) return false;
    cache_.Commit(*indices);
  }
  // Assigns only the cached base part, including the host vertex count. The primitive types, guest
  // vertex count and guest index base of this draw stay.
  static_cast<HostIndices&>(draw) = *indices;
  return true;
}

}  // namespace qor::graphics
