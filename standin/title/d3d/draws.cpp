/*
 * Turns the state waiting in the device, and the draw that needs it, into command buffer packets.
 * Each draw starts with a flush, which takes the dirty masks, so clearing them, and writes packets
 * for what they name; the draw packet follows. Inline draws also reserve room for vertices and
 * indices in the command buffer, then set the write pointer back until the caller has filled the
 * data in. DrawVerticesUP runs that whole sequence: it begins, copies, and moves the pointer on.
 */
#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "qor/memory/memory.h"
#include "standin/title/d3d/bodies.h"
#include "standin/title/d3d/functions.h"
#include "standin/title/d3d/shader_inputs.h"

namespace sample::d3d::body {
namespace {

namespace field = device_field;
using qor::memory::Memory;

constexpr uint32_t kMaxDrawCount = 0xFFFF;

struct Indices {
  uint32_t address;
  xenos::IndexFormat format;
};

// Writes one packet for each run of set bits. The top bit stands for the first `unit` dwords.
void WriteDirtyUnits(const GuestDevice& device, uint64_t mask, uint32_t unit,
                     uint32_t first_register, uint32_t offset) {
  // With 16 dwords to a unit and just the second and third bits from the top set, the first pass
  // skips 16 dwords and writes 32, from first_register + 16 and offset + 64; the mask is then 0
  // and the loop ends.
  for (uint32_t position = 0; mask != 0;) {
    const int clean = std::countl_zero(mask);
    mask <<= clean;
    position += clean * unit;
    const int dirty = std::countl_one(mask);
    device.WriteRegistersFromField(first_register + position, offset + 4 * position, dirty * unit);
    // A full mask gives a run of 64, and shifting a 64-bit value by 64 is undefined.
    mask = dirty < 64 ? mask << dirty : 0;
    position += dirty * unit;
  }
}

// An immediate shader's microcode is copied into the packet, after the id and the size. Otherwise
// the packet holds the address, and the GPU reads the shader's own memory.
void LoadMicrocode(const GuestDevice& device, const ShaderStage& stage, const GuestObject& shader) {
  const auto id = static_cast<uint32_t>(stage.id);
  const uint32_t microcode = shader.Get(shader_field::kMicrocode);
  const uint32_t dwords = shader.Get(shader_field::kDwords);
  if (shader.Get(shader_field::kImmediate)) {
    const uint32_t copy = device.WriteOperation(Opcode::kImLoadImmediate, {id, dwords}, 0, dwords);
    std::memcpy(device.guest().Host(copy), device.guest().Host(microcode), 4 * dwords);
  } else {
    device.WriteOperation(Opcode::kImLoad, {Memory::GetPhysicalAddress(microcode) | id, dwords});
  }
}

void LoadLiterals(const GuestDevice& device, const ShaderStage& stage, const GuestObject& shader) {
  const uint32_t count = shader.Get(shader_field::kLiteralCount);
  if (count == 0) return;
  // Literals are counted in constants of four dwords: one literal at constant 250 of the stage
  // gives offset 4 * (constant_base + 250) and a size of 4.
  const uint32_t first = stage.constant_base + shader.Get(shader_field::kFirstLiteral);
  device.WriteOperation(
      Opcode::kLoadAluConstant,
      {Memory::GetPhysicalAddress(shader.Get(shader_field::kLiterals)),
       authoring::ConstantOffset(authoring::ConstantType::kAlu, 4 * first), 4 * count});
}

void FlushStage(const GuestDevice& device, const ShaderStage& stage, uint64_t dirty_state) {
  constexpr uint32_t kDwordsPerDirtyBit = 16;
  const GuestObject shader = device.At(device.Get(stage.shader_field));
  const bool has_shader = shader.address() != 0;
  const bool new_shader = dirty_state & stage.dirty_shader;
  const uint64_t dirty_constants = device.TakeDirty(stage.dirty_constants_field);

  if (has_shader && new_shader) LoadMicrocode(device, stage, shader);
  WriteDirtyUnits(device, dirty_constants, kDwordsPerDirtyBit,
                  reg::SHADER_CONSTANT_000_X + 4 * stage.constant_base, stage.constants_field);
  // Must follow the constants: a dirty unit spans four of them and may cover a literal with the
  // device's copy. That is why dirty constants alone reload the literals, even when the shader is
  // unchanged.
  if (has_shader && (new_shader || dirty_constants != 0)) LoadLiterals(device, stage, shader);
}

// Writes packets for everything that has changed since the last draw.
void FlushState(const GuestDevice& device) {
  // Taken once for both stages and the blocks, since a second take would find it cleared.
  uint64_t dirty_state = device.TakeDirty(field::kDirtyState);
  FlushStage(device, kVertexStage, dirty_state);
  FlushStage(device, kPixelStage, dirty_state);
  // The slots have a 32-bit mask with slot 0 at bit 31; the shift moves it to bit 63, where
  // WriteDirtyUnits starts.
  WriteDirtyUnits(device, device.TakeDirty(field::kDirtyFetchSlots) << 32,
                  xenos::kTextureFetchConstantWords, reg::SHADER_CONSTANT_FETCH_00_0,
                  field::kFetchConstants);
  // Bit 0 goes with the first row. A state of 0x102 rewrites the whole second block, 21 registers;
  // its 0x100 has already served the vertex stage above.
  for (const StateBlock& block : kStateBlocks) {
    if (dirty_state & 1) {
      device.WriteRegistersFromField(block.first_register, block.offset, block.count);
    }
    dirty_state >>= 1;
  }
}

void WriteDraw(const GuestDevice& device, Primitive primitive, uint32_t base_vertex, uint32_t count,
               std::optional<Indices> indices) {
  if (count > kMaxDrawCount) throw std::length_error("a draw has more than 65535 vertices");
  constexpr uint32_t kNoVisibilityQuery = 0;
  device.WriteRegisters(reg::VGT_INDX_OFFSET, {base_vertex});
  reg::DrawInitiator initiator{.primitive_type = primitive, .index_count = count};
  if (!indices) {
    initiator.source = xenos::SourceSelect::kAutomatic;
    device.WriteOperation(Opcode::kDrawIndx2, {reg::ToWord(initiator)}, device.Predication());
    return;
  }
  initiator.index_format = indices->format;
  const bool wide = indices->format == xenos::IndexFormat::k32Bit;
  const reg::DmaSize size{.index_count = count,
                          .endian = wide ? xenos::Endian::k8in32 : xenos::Endian::k8in16};
  device.WriteOperation(Opcode::kDrawIndx,
                        {kNoVisibilityQuery, reg::ToWord(initiator),
                         Memory::GetPhysicalAddress(indices->address), reg::ToWord(size)},
                        device.Predication());
}

// Lays out the data and the draw beyond the write pointer. They become part of the command buffer
// when the game, having filled in the data, moves the write pointer to kInlineEnd.
uint32_t ReserveInlineDraw(const GuestDevice& device, Primitive primitive, uint32_t base_vertex,
                           uint32_t vertex_bytes, uint32_t count,
                           std::optional<xenos::IndexFormat> index_format) {
  // Two for the data's header and its leading zero, three for stream 0, two for the base, five for
  // an indexed draw.
  constexpr uint32_t kMostPacketDwords = 12;  // The data's header, stream 0, the base and the draw.
  const uint32_t index_bytes = index_format ? count * xenos::IndexSize(*index_format) : 0;
  if (vertex_bytes % 4 != 0 || vertex_bytes + index_bytes > kMaxInlineBytes) {
    throw std::length_error("an inline draw's data must be whole dwords, and below 64 KiB");
  }
  // Rounds up, as 16-bit indices can end mid-dword: 48 vertex bytes and three such indices are 54
  // bytes, so 14 dwords.
  const uint32_t data_dwords = (vertex_bytes + index_bytes + 3) / 4;

  // Comes before the pointer is saved, so the state packets stay in the command buffer when it is
  // set back, and before Reserve, so they don't use up its room.
  FlushState(device);
  // One reservation covers all the packets below, so their own claims find room and don't switch
  // segments between the saved pointer and kInlineEnd.
  device.Reserve(kMostPacketDwords + data_dwords);
  const uint32_t write_pointer = device.Get(field::kWritePointer);

  const uint32_t vertices = device.WriteOperation(Opcode::kNop, {0}, 0, data_dwords);
  const auto fetch = std::bit_cast<std::array<uint32_t, 2>>(
      VertexFetch(Memory::GetPhysicalAddress(vertices), vertex_bytes));
  device.WriteRegisters(reg::SHADER_CONSTANT_FETCH_00_0 + StreamFetchDword(0),
                        {fetch[0], fetch[1]});
  // The next draw must bring back the stream that is bound.
  device.MarkFetchSlotDirty(StreamFetchDword(0) / xenos::kTextureFetchConstantWords);
  std::optional<Indices> indices;
  if (index_format) indices = Indices{vertices + vertex_bytes, *index_format};
  WriteDraw(device, primitive, base_vertex, count, indices);

  device.Set(field::kInlineVertices, vertices);
  device.Set(field::kInlineIndices, vertices + vertex_bytes);
  device.Set(field::kInlineVertexDwords, vertex_bytes / 4);
  device.Set(field::kInlineEnd, device.Get(field::kWritePointer));
  // Until the pointer moves to kInlineEnd, any other packet would be written over this space.
  device.Set(field::kWritePointer, write_pointer);
  return vertices;
}

}  // namespace

// Automatic indices count from 0, and the base shifts them: start 100 and count 3 draw vertices
// 100 to 102.
void DrawVertices(GuestDevice device, Primitive primitive, uint32_t start_vertex, uint32_t count) {
  FlushState(device);
  WriteDraw(device, primitive, start_vertex, count, std::nullopt);
}

void DrawIndexedVertices(GuestDevice device, Primitive primitive, uint32_t base_vertex,
                         uint32_t start_index, uint32_t count) {
  const GuestObject buffer = device.At(device.Get(field::kIndexBuffer));
  // Thrown before the flush, so the dirty state still waits for the next draw.
  if (buffer.address() == 0) throw std::logic_error("an indexed draw needs an index buffer");
  const auto format = buffer.Get<xenos::IndexFormat>(buffer_field::kIndexFormat);
  const uint32_t first = buffer.Get(buffer_field::kData) + start_index * xenos::IndexSize(format);
  FlushState(device);
  WriteDraw(device, primitive, base_vertex, count, Indices{first, format});
}

void DrawVerticesUP(GuestDevice device, Primitive primitive, uint32_t count, uint32_t data,
                    uint32_t stride) {
  const uint32_t vertices = device.Call(function::kBeginVertices, primitive, count, stride);
  std::memcpy(device.guest().Host(vertices), device.guest().Host(data), count * stride);
  device.Set(field::kWritePointer, device.Get(field::kInlineEnd));
}

uint32_t BeginVertices(GuestDevice device, Primitive primitive, uint32_t count, uint32_t stride) {
  return ReserveInlineDraw(device, primitive, 0, count * stride, count, std::nullopt);
}

uint32_t BeginIndexedVertices(GuestDevice device, Primitive primitive, uint32_t base_vertex,
                              uint32_t vertex_count, uint32_t index_count,
                              xenos::IndexFormat format, uint32_t stride) {
  // The vertex count just sizes the data; the draw counts indices.
  return ReserveInlineDraw(device, primitive, base_vertex, vertex_count * stride, index_count,
                           format);
}

}  // namespace sample::d3d::body
