// The game's D3D functions that the renderer knows: their ids, names, arguments and kinds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrane {

// Indexes kCallTable: keep the two in the same order.
enum class CallId : uint8_t {
  kDrawIndexedVertices,
  kDrawVertices,
  kDrawVerticesUP,
  kBeginVertices,
  kBeginIndexedVertices,
  kEndVertices,
  kSetRenderTarget,
  kSetDepthStencilSurface,
  kClear,
  kClearF,
  kResolve,
  kBeginTiling,
  kEndTiling,
  kBeginZPass,
  kEndZPass,
  kSetPredication,
  kSetViewport,
  kSetScissorRect,
  kSetVertexShader,
  kSetPixelShader,
  kSetVertexDeclaration,
  kSetStreamSource,
  kSetIndices,
  kSetTexture,
  kSetVertexShaderConstantF,
  kSetPixelShaderConstantF,
  kVertexBufferLock,
  kVertexBufferUnlock,
  kIndexBufferLock,
  kIndexBufferUnlock,
  // Unlock comes before Lock here, unlike the two buffer pairs above, and kCallTable has the same
  // order; swapping them in one place only would exchange their names and arguments.
  kTextureUnlock,
  kTextureLock,
  kFlushCpuRange,
  kKickSegment,
  kNewSegment,
  kSetShaderGPRAllocation,
  kQueryIssue,
  kQueryGetData,
  kSwap,
  // Must stay last, because kCallCount is derived from it: an id added after it would index past
  // the end of kCallTable.
  kPresent,
};
// The ids count up from 0 without gaps, so the last one plus one is their number, here 40. A
// surplus row in kCallTable fails to compile, but a forgotten one shifts the later calls silently
// and leaves an empty row at the end.
inline constexpr size_t kCallCount = static_cast<size_t>(CallId::kPresent) + 1;

enum CallFlags : uint32_t {
  // Has no bit, so Has(kCallPlain) is false for every row.
  kCallPlain = 0,
  kCallDraws = 0x1,
  kCallPresents = 0x2,
  kCallIssuesQuery = 0x4,
  // A begin call is not flagged as a draw. The draw counts at EndVertices, whose flags 0x1 | 0x10
  // = 0x11 answer both Has(kCallDraws) and Has(kCallEndsInlineDraw).
  kCallBeginsInlineDraw = 0x8,
  kCallEndsInlineDraw = 0x10,
  kCallSetsState = 0x20,
};

struct CallInfo {
  std::string_view name;
  // Names in register order from r3, separated by blanks. A leading point marks the
  // floating-point argument, which arrives in f1 but still uses up an integer register.
  std::string_view arguments;
  uint32_t flags;
  // This alone makes a call tracked, whatever its flags: Clear is kCallPlain and tracked,
  // TextureLock has a texture in r3 and is not. QueryIssue has a query there and is tracked
  // through its flag.
  bool takes_device;  // In r3.

  constexpr bool Has(CallFlags flag) const { return (flags & flag) != 0; }
  // Only tracked calls reach the state tracker and the renderer.
  constexpr bool Tracked() const { return takes_device || Has(kCallIssuesQuery); }
};

// The position of a name gives its register. For Clear, dev to color are r3 to r7, .z arrives in
// f1 and uses up r8, and stencil is therefore in r9. Resolve has nine names: the first eight fill
// r3 to r10 and the ninth, .z, is in f1.
inline constexpr std::array<CallInfo, kCallCount> kCallTable = {{
    {"DrawIndexedVertices", "dev prim baseVertex startIndex indexCount", kCallDraws, true},
    {"DrawVertices", "dev prim startVertex vertexCount", kCallDraws, true},
    {"DrawVerticesUP", "dev prim vertexCount data stride", kCallDraws, true},
    {"BeginVertices", "dev prim vertexCount stride", kCallBeginsInlineDraw, true},
    {"BeginIndexedVertices", "dev prim baseVertex numVertices indexCount indexFormat stride",
     kCallBeginsInlineDraw, true},
    {"EndVertices", "dev", kCallDraws | kCallEndsInlineDraw, true},
    {"SetRenderTarget", "dev index surface", kCallSetsState, true},
    {"SetDepthStencilSurface", "dev surface", kCallSetsState, true},
    {"Clear", "dev count rects flags color .z stencil", kCallPlain, true},
    {"ClearF", "dev flags rect color .z stencil", kCallPlain, true},
    {"Resolve", "dev flags srcRect destTexture destPoint level slice clearColor .z", kCallPlain,
     true},
    {"BeginTiling", "dev flags count tileRects clearColor .z stencil", kCallPlain, true},
    {"EndTiling", "dev resolveFlags resolveRects destTexture clearColor .z stencil params",
     kCallPlain, true},
    {"BeginZPass", "dev flags", kCallPlain, true},
    {"EndZPass", "dev", kCallPlain, true},
    {"SetPredication", "dev mask", kCallPlain, true},
    {"SetViewport", "dev viewport", kCallSetsState, true},
    {"SetScissorRect", "dev rect", kCallSetsState, true},
    {"SetVertexShader", "dev shader", kCallSetsState, true},
    {"SetPixelShader", "dev shader", kCallSetsState, true},
    {"SetVertexDeclaration", "dev declaration", kCallSetsState, true},
    {"SetStreamSource", "dev stream buffer offset stride", kCallSetsState, true},
    {"SetIndices", "dev buffer", kCallSetsState, true},
    {"SetTexture", "dev sampler texture", kCallSetsState, true},
    {"SetVertexShaderConstantF", "dev start data count", kCallSetsState, true},
    {"SetPixelShaderConstantF", "dev start data count", kCallSetsState, true},
    {"VertexBufferLock", "buffer offset size data flags", kCallPlain, false},
    {"VertexBufferUnlock", "buffer", kCallPlain, false},
    {"IndexBufferLock", "buffer offset size data flags", kCallPlain, false},
    {"IndexBufferUnlock", "buffer", kCallPlain, false},
    {"TextureUnlock", "texture", kCallPlain, false},
    {"TextureLock", "texture zero slice level flags", kCallPlain, false},
    {"FlushCpuRange", "start end", kCallPlain, false},
    {"KickSegment", "dev", kCallPlain, true},
    {"NewSegment", "dev dwords", kCallPlain, true},
    {"SetShaderGPRAllocation", "dev flags vertexGprs pixelGprs", kCallPlain, true},
    {"QueryIssue", "query flags", kCallIssuesQuery, false},
    {"QueryGetData", "query data size flags", kCallPlain, false},
    {"Swap", "dev frontBuffer params", kCallPlain, true},
    {"Present", "dev params", kCallPresents, true},
}};

// Looks the row up without a range check, so `id` must be one of the enumerators.
constexpr const CallInfo& InfoOf(CallId id) {
  return kCallTable[static_cast<size_t>(id)];
}

constexpr std::string_view CallName(CallId id) {
  // The range is tested before the unchecked lookup, so a number such as 40 cast to CallId gives
  // "?" instead of a read past the table.
  return static_cast<size_t>(id) < kCallCount ? InfoOf(id).name : "?";
}

}  // namespace kestrane
