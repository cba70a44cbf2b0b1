// The overrides that stand in the guest function table for the game's D3D functions, so that the
// renderer's call capture sees every call.
#pragma once

#include "qor/ppc/context.h"

// X(name of the call, guest address of the game's function).
#define HALVORN_D3D_OVERRIDES(X)        \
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
  X(Present, 821D1418)

// The entry for Swap becomes a declaration of HalvornSwapOverride. The address goes unused here,
// but the parameter must stay, as the list gives two arguments to whatever macro it is handed.
// These declarations also give the overrides their C linkage: the definitions do not repeat extern
// "C", so they need this header included before them.
#define HALVORN_DECLARE_OVERRIDE(name, address) extern "C" PPCFunc Halvorn##name##Override;
// An entry added to the list is declared here and defined in the source file with no other edit
// there, provided that CallId has a matching `k` name. The list macro stays defined afterwards
// because the source file expands it again.
HALVORN_D3D_OVERRIDES(HALVORN_DECLARE_OVERRIDE)
#undef HALVORN_DECLARE_OVERRIDE
