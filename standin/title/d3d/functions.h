// The guest functions of the D3D library and their addresses.
#pragma once

#include <cstdint>
#include <span>

#include "qor/ppc/image_info.h"

// X(name, guest address).
#define SAMPLE_D3D_FUNCTIONS(X)         \
  X(DrawIndexedVertices, 821C1E30)      \
  X(DrawVertices, 821C1A40)             \
  X(DrawVerticesUP, 821C1440)           \
  X(BeginVertices, 821C0F98)            \
  X(BeginIndexedVertices, 821C1488)     \
  X(SetRenderTarget, 821C5308)          \
  X(SetDepthStencilSurface, 821C5658)   \
  X(Clear, 821DBE18)                    \
  X(ClearF, 821DBCF0)                   \
  X(Resolve, 821DC640)                  \
  X(BeginTiling, 821D03E0)              \
  X(EndTiling, 821D0750)                \
  X(SetPredication, 821D0270)           \
  X(SetViewport, 821C51D8)              \
  X(SetScissorRect, 821C4838)           \
  X(SetVertexShader, 821C0998)          \
  X(SetPixelShader, 821C07D8)           \
  X(SetVertexDeclaration, 821C0B68)     \
  X(SetStreamSource, 821C49A8)          \
  X(SetIndices, 821C4B50)               \
  X(SetTexture, 821BFA10)               \
  X(SetVertexShaderConstantF, 821C0550) \
  X(SetPixelShaderConstantF, 821C0628)  \
  X(VertexBufferLock, 821C7410)         \
  X(VertexBufferUnlock, 821C64C0)       \
  X(IndexBufferLock, 821C7460)          \
  X(IndexBufferUnlock, 821C64D0)        \
  X(TextureUnlock, 821BDA28)            \
  X(FlushCpuRange, 821D00A8)            \
  X(KickSegment, 821C91C0)              \
  X(NewSegment, 821C8E08)               \
  X(SetShaderGPRAllocation, 821C0CF0)   \
  X(QueryIssue, 821CC368)               \
  X(QueryGetData, 821CD008)             \
  X(Swap, 821D0F40)                     \
  X(Present, 821D1418)                  \
  X(TextureLock, 821BD9C0)

namespace sample::d3d {

// function::kDrawVertices and so on.
namespace function {
#define SAMPLE_D3D_ADDRESS(name, address) inline constexpr uint32_t k##name = 0x##address;
SAMPLE_D3D_FUNCTIONS(SAMPLE_D3D_ADDRESS)
#undef SAMPLE_D3D_ADDRESS
}  // namespace function

// The library's rows of the guest function table, unsorted. They name the game program's override
// where there is one, which is everywhere but for TextureLock.
std::span<const qor::GuestFunctionEntry> FunctionTable();

}  // namespace sample::d3d
