// How the D3D library's packets reach the GPU, and how it learns that they have been executed.
//
// The ring is filled a segment at a time. A kick submits what has been written and follows it with
// a fence; a segment is reused once its last fence has passed. A tiled pass is held back instead,
// to be submitted once for each tile, and gets a single fence at its end.
#pragma once

#include <cstdint>

#include "standin/title/d3d/guest_device.h"

namespace sample::d3d {

void InitializeRing(const GuestDevice& device, uint32_t segment_count, uint32_t segment_bytes);

bool FencePassed(const GuestDevice& device, uint32_t fence);
// Kicks first if the fence has not been written. Inside a tiled pass it cannot, and does not wait.
void WaitForFence(const GuestDevice& device, uint32_t fence);

void SubmitHeldBuffers(const GuestDevice& device);
void NoteSwapWritten();

}  // namespace sample::d3d
