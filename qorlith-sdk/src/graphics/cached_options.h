// The runtime's options as the graphics code reads them. Asking the flag registry by name is too
// slow for a draw, so each accessor keeps its value until the next RefreshCvarCache. Any thread may
// call any of these.

#pragma once

#include <cstdint>
#include <string>

namespace qor::graphics {

// Makes every accessor read its option again, on every thread. The renderer calls it once a frame.
void RefreshCvarCache();
// Changes with each RefreshCvarCache, for what is worked out from the options.
uint32_t CvarCacheGeneration();

// Texture cache limits: megabytes, except for the lifetime in seconds.
int32_t TextureCacheMemoryLimitSoftFlag();
int32_t TextureCacheMemoryLimitHardFlag();
int32_t TextureCacheMemoryLimitSoftLifetimeFlag();
int32_t TextureCacheMemoryLimitRenderToTextureFlag();

int32_t ResolutionScaleFlag();
int32_t DrawResolutionScaleXFlag();
int32_t DrawResolutionScaleYFlag();
int32_t AnisotropicOverrideFlag();
bool GpuAllowInvalidFetchConstantsFlag();

bool HalfPixelOffsetFlag();
bool ResolveResolutionScaleFillHalfPixelOffsetFlag();

bool ForceConvertTriangleFansToListsFlag();
bool ForceConvertLineLoopsToStripsFlag();
bool ForceConvertQuadListsToTriangleListsFlag();
int32_t PrimitiveProcessorCacheMinIndicesFlag();

// The folder for shader dumps; empty when there are to be none.
std::string DumpShadersFlag();

}  // namespace qor::graphics
