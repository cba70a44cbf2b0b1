// What the D3D library's guest functions do, with the guest's parameters in the guest's order.
// Pointers are guest addresses, 0 for none. functions.cpp makes guest functions of these; they
// reach each other only through the function table, as the game's do.
#pragma once

#include <cstdint>

#include "standin/title/d3d/guest_device.h"

namespace sample::d3d::body {

// command_buffer.cpp
void KickSegment(GuestDevice device);
void NewSegment(GuestDevice device, uint32_t dwords);

// state.cpp
void SetRenderTarget(GuestDevice device, uint32_t index, uint32_t surface);
void SetDepthStencilSurface(GuestDevice device, uint32_t surface);
void SetViewport(GuestDevice device, uint32_t viewport);
void SetScissorRect(GuestDevice device, uint32_t rect);
void SetVertexShader(GuestDevice device, uint32_t shader);
void SetPixelShader(GuestDevice device, uint32_t shader);
void SetVertexDeclaration(GuestDevice device, uint32_t declaration);
void SetStreamSource(GuestDevice device, uint32_t stream, uint32_t buffer, uint32_t offset,
                     uint32_t stride);
void SetIndices(GuestDevice device, uint32_t buffer);
void SetTexture(GuestDevice device, uint32_t sampler, uint32_t texture);
void SetVertexShaderConstantF(GuestDevice device, uint32_t start, uint32_t data, uint32_t count);
void SetPixelShaderConstantF(GuestDevice device, uint32_t start, uint32_t data, uint32_t count);
void SetShaderGPRAllocation(GuestDevice device, uint32_t flags, uint32_t vertex_gprs,
                            uint32_t pixel_gprs);
void SetPredication(GuestDevice device, uint32_t mask);

// draws.cpp. The two Begin functions return where the vertices go.
void DrawVertices(GuestDevice device, Primitive primitive, uint32_t start_vertex, uint32_t count);
void DrawIndexedVertices(GuestDevice device, Primitive primitive, uint32_t base_vertex,
                         uint32_t start_index, uint32_t count);
void DrawVerticesUP(GuestDevice device, Primitive primitive, uint32_t count, uint32_t data,
                    uint32_t stride);
uint32_t BeginVertices(GuestDevice device, Primitive primitive, uint32_t count, uint32_t stride);
uint32_t BeginIndexedVertices(GuestDevice device, Primitive primitive, uint32_t base_vertex,
                              uint32_t vertex_count, uint32_t index_count,
                              xenos::IndexFormat format, uint32_t stride);

// passes.cpp
void Clear(GuestDevice device, uint32_t count, uint32_t rects, uint32_t flags, uint32_t argb,
           double z, uint32_t stencil);
void ClearF(GuestDevice device, uint32_t flags, uint32_t rect, uint32_t color, double z,
            uint32_t stencil);
void Resolve(GuestDevice device, uint32_t flags, uint32_t source_rect, uint32_t texture,
             uint32_t point, uint32_t level, uint32_t slice, uint32_t clear_color, double z,
             uint32_t stencil);
void BeginTiling(GuestDevice device, uint32_t flags, uint32_t count, uint32_t rects,
                 uint32_t clear_color, double z, uint32_t stencil);
void EndTiling(GuestDevice device, uint32_t resolve_flags, uint32_t resolve_rects, uint32_t texture,
               uint32_t clear_color, double z, uint32_t stencil);
void Swap(GuestDevice device, uint32_t front_buffer);
void Present(GuestDevice device, uint32_t front_buffer);

// objects.cpp. The Lock functions wait for the GPU and return the data's address.
uint32_t VertexBufferLock(GuestObject buffer, uint32_t offset, uint32_t size,
                          uint32_t data_pointer);
void VertexBufferUnlock(GuestObject buffer);
inline constexpr auto IndexBufferLock = VertexBufferLock;
inline constexpr auto IndexBufferUnlock = VertexBufferUnlock;
uint32_t TextureLock(GuestObject texture);
void TextureUnlock(GuestObject texture);
void FlushCpuRange(GuestObject start, uint32_t end);
void QueryIssue(GuestObject query, uint32_t flags);
// 0 once the sample count is stored at `data`, 1 while the GPU has not reached the query.
uint32_t QueryGetData(GuestObject query, uint32_t data);

}  // namespace sample::d3d::body
