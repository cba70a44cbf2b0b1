// Where the D3D library keeps things in its guest objects, as byte offsets. All is big-endian.
//
// These are the game's own numbers. The renderer's profile repeats those that it reads, and is
// tested by agreeing with them.
#pragma once

#include <cstdint>

#include "standin/title/d3d/types.h"

namespace sample::d3d {

// The game's variable that points at its device.
inline constexpr uint32_t kDevicePointer = 0x82AA1574;

namespace device_field {

// Changes that the next draw must write packets for. The first two masks have 64 bits, one for
// every four constants from the top down; in the third, fetch slot 0 is bit 31.
inline constexpr uint32_t kDirtyVertexConstants = 0x0;
inline constexpr uint32_t kDirtyPixelConstants = 0x8;
inline constexpr uint32_t kDirtyFetchSlots = 0x18;
inline constexpr uint32_t kDirtyState = 0x20;  // 64 bits of DirtyState.

inline constexpr uint32_t kWritePointer = 0x30;  // The last dword written to the command buffer.
inline constexpr uint32_t kWriteLimit = 0x34;    // How far it may go in this segment.

inline constexpr uint32_t kFetchConstants = 0x480;
inline constexpr uint32_t kVertexConstants = 0x780;
inline constexpr uint32_t kPixelConstants = 0x1780;
inline constexpr uint32_t kBoolConstants = 0x2780;
inline constexpr uint32_t kLoopConstants = 0x27A0;

inline constexpr uint32_t kFenceAddress = 0x2A90;  // Of the word where the GPU counts fences.
inline constexpr uint32_t kNextFence = 0x2A9C;     // It will follow all that has been written.
inline constexpr uint32_t kFlags = 0x2ABC;         // A TilingPhase.

inline constexpr uint32_t kVertexDeclaration = 0x2E30;
inline constexpr uint32_t kIndexBuffer = 0x309C;
inline constexpr uint32_t kRenderTargets = 0x30A0;
inline constexpr uint32_t kDepthStencil = 0x30B0;
inline constexpr uint32_t kStreams = 0x30B4;
inline constexpr uint32_t kTextures = 0x3108;
inline constexpr uint32_t kViewport = 0x3170;
inline constexpr uint32_t kPixelShader = 0x319C;
inline constexpr uint32_t kVertexShader = 0x31A0;
inline constexpr uint32_t kPredication = 0x31AC;

// The space that the last inline draw reserved.
inline constexpr uint32_t kInlineEnd =
    0x3484;  // Its last dword: the write pointer once it is full.
inline constexpr uint32_t kInlineVertices = 0x3488;
inline constexpr uint32_t kInlineIndices = 0x348C;
inline constexpr uint32_t kInlineVertexDwords = 0x3490;

// The command buffer is a ring of equal segments.
inline constexpr uint32_t kRing = 0x3500;
inline constexpr uint32_t kSegmentBytes = 0x3504;
inline constexpr uint32_t kSegmentCount = 0x3508;
inline constexpr uint32_t kSegmentIndex = 0x350C;
inline constexpr uint32_t kKickedPointer = 0x3510;  // The write pointer at the last kick.
inline constexpr uint32_t kLastSwapFence = 0x3514;
inline constexpr uint32_t kTileCount = 0x3518;
inline constexpr uint32_t kHeldCount = 0x351C;
inline constexpr uint32_t kSegmentFences = 0x3600;  // After which each segment is free again.
inline constexpr uint32_t kTiles = 0x3700;
inline constexpr uint32_t kHeldBuffers = 0x3B00;  // (address, dwords) to execute for every tile.

inline constexpr uint32_t kSize = 0x4000;

}  // namespace device_field

inline constexpr uint32_t kMaxSegments = 64;
inline constexpr uint32_t kMaxHeldBuffers = 128;

// Device words that shadow consecutive GPU registers.
struct StateBlock {
  uint32_t offset;
  uint32_t first_register;
  uint32_t count;
};

inline constexpr StateBlock kStateBlocks[] = {
    {0x2880, reg::RB_SURFACE_INFO, 16},
    {0x28CC, reg::VGT_MAX_VTX_INDX, 21},
    {0x2920, reg::SQ_PROGRAM_CNTL, 5},
    {0x2934, reg::RB_DEPTHCONTROL, 12},
    {0x2964, reg::PA_SU_POINT_SIZE, 21},
    {0x29B8, reg::PA_SC_LINE_CNTL, 38},
    {0x2A50, reg::PA_SU_POLY_OFFSET_FRONT_SCALE, 8},
    {device_field::kBoolConstants, reg::SHADER_CONSTANT_BOOL_000_031, 40},
};

// The low bits stand for the rows of kStateBlocks.
enum DirtyState : uint64_t { kDirtyVertexShader = 0x100, kDirtyPixelShader = 0x200 };

enum class TilingPhase : uint32_t {
  kNone,
  kRecording,  // Kicked packets are held back.
  kReplaying,  // EndTiling submits them once for each tile.
};

// Every object begins with these.
namespace object_field {
inline constexpr uint32_t kDevice = 0x4;
inline constexpr uint32_t kFence = 0x8;  // The GPU is done with the object after it; 0 = unused.
inline constexpr uint32_t kSize = 0x40;
}  // namespace object_field

namespace surface_field {
inline constexpr uint32_t kSurfaceInfo = 0x18;
inline constexpr uint32_t kFormatInfo = 0x1C;  // RB_COLOR_INFO or RB_DEPTH_INFO.
inline constexpr uint32_t kDimensions = 0x24;  // SurfaceDimensions.
}  // namespace surface_field

struct SurfaceDimensions {
  uint32_t unused : 3 = 0;
  uint32_t height_minus_1 : 15 = 0;
  uint32_t width_minus_1 : 14 = 0;
};

namespace texture_field {
inline constexpr uint32_t kFetchConstant = 0x1C;
inline constexpr uint32_t kBaseBytes = 0x34;
}  // namespace texture_field

namespace buffer_field {
inline constexpr uint32_t kData = 0x18;
inline constexpr uint32_t kBytes = 0x1C;
inline constexpr uint32_t kIndexFormat = 0x20;
}  // namespace buffer_field

namespace shader_field {
inline constexpr uint32_t kMicrocode = 0x18;
inline constexpr uint32_t kDwords = 0x1C;
inline constexpr uint32_t kImmediate = 0x20;
inline constexpr uint32_t kProgramControl = 0x24;  // Its share of SQ_PROGRAM_CNTL.
inline constexpr uint32_t kContextMisc = 0x28;
inline constexpr uint32_t kLiterals = 0x2C;
inline constexpr uint32_t kFirstLiteral = 0x30;  // In constants, as is the count.
inline constexpr uint32_t kLiteralCount = 0x34;
}  // namespace shader_field

namespace query_field {
inline constexpr uint32_t kSamples = 0x18;  // Written by the GPU.
}

}  // namespace sample::d3d
