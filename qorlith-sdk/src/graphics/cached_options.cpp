/*
 * Caches registry options so that a draw seldom has to look one up by name. A global generation
 * number ties the copies together: RefreshCvarCache raises it, and each copy queries the registry
 * again when it next notices a different number. Most options have a copy per thread and need no
 * lock; the shader dump folder has one shared copy behind a mutex. A changed flag may go unnoticed
 * by a thread until the next refresh.
 */
#include "qorlith-sdk/src/graphics/cached_options.h"

#include <atomic>
#include <mutex>

#include "qorlith-sdk/src/base/flags.h"

namespace qor::graphics {
namespace {

// Starts above the 0 of a new CachedOption, so the first Get always queries.
constinit std::atomic<uint32_t> current_generation{1};

// Has no locking of its own: an instance must belong to one thread or be guarded by its user.
template <typename T>
class CachedOption {
 public:
  const T& Get(const char* name) {
    const uint32_t generation = current_generation.load(std::memory_order_acquire);
    if (generation_ != generation) {
      // Records the number loaded before the query, so a refresh that arrives during the query
      // causes another read at the next call.
      generation_ = generation;
      value_ = cvar::Query<T>(name);
    }
    return value_;
  }

 private:
  T value_{};
  uint32_t generation_ = 0;
};

}  // namespace

void RefreshCvarCache() {
  // The release pairs with the acquire in Get: a thread that sees the new number also sees what
  // this thread wrote before the refresh.
  current_generation.fetch_add(1, std::memory_order_release);
}

uint32_t CvarCacheGeneration() {
  return current_generation.load(std::memory_order_acquire);
}

// The option lives inside the accessor, so each accessor has its own value on each thread, and
// each thread queries once on its first call.
#define QOR_CACHED_OPTION(Type, Accessor, name) \
  Type Accessor() {                             \
    thread_local CachedOption<Type> option;     \
    return option.Get(name);                    \
  }

// clang-format off
QOR_CACHED_OPTION(int32_t, TextureCacheMemoryLimitSoftFlag, "texture_cache_memory_limit_soft")
QOR_CACHED_OPTION(int32_t, TextureCacheMemoryLimitHardFlag, "texture_cache_memory_limit_hard")
QOR_CACHED_OPTION(int32_t, TextureCacheMemoryLimitSoftLifetimeFlag,
                  "texture_cache_memory_limit_soft_lifetime")
QOR_CACHED_OPTION(int32_t, TextureCacheMemoryLimitRenderToTextureFlag,
                  "texture_cache_memory_limit_render_to_texture")
QOR_CACHED_OPTION(int32_t, ResolutionScaleFlag, "resolution_scale")
QOR_CACHED_OPTION(int32_t, DrawResolutionScaleXFlag, "draw_resolution_scale_x")
QOR_CACHED_OPTION(int32_t, DrawResolutionScaleYFlag, "draw_resolution_scale_y")
QOR_CACHED_OPTION(int32_t, AnisotropicOverrideFlag, "anisotropic_override")
QOR_CACHED_OPTION(bool, GpuAllowInvalidFetchConstantsFlag, "gpu_allow_invalid_fetch_constants")
QOR_CACHED_OPTION(bool, HalfPixelOffsetFlag, "half_pixel_offset")
QOR_CACHED_OPTION(bool, ResolveResolutionScaleFillHalfPixelOffsetFlag,
                  "resolve_resolution_scale_fill_half_pixel_offset")
QOR_CACHED_OPTION(bool, ForceConvertTriangleFansToListsFlag, "force_convert_triangle_fans_to_lists")
QOR_CACHED_OPTION(bool, ForceConvertLineLoopsToStripsFlag, "force_convert_line_loops_to_strips")
QOR_CACHED_OPTION(bool, ForceConvertQuadListsToTriangleListsFlag,
                  "force_convert_quad_lists_to_triangle_lists")
QOR_CACHED_OPTION(int32_t, PrimitiveProcessorCacheMinIndicesFlag,
                  "primitive_processor_cache_min_indices")
// clang-format on

// One copy for all threads: MinGW frees a thread's storage before it runs the destructors in it.
std::string DumpShadersFlag() {
  static std::mutex mutex;
  static CachedOption<std::string> option;
  const std::lock_guard lock(mutex);
  // The string is copied into the result before the lock is released, so no caller holds a
  // reference to the shared value.
  return option.Get("dump_shaders");
}

}  // namespace qor::graphics
