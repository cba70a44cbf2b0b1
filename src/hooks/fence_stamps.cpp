/*
 * Stores a fence in a resource header through the host address of its physical page instead of the
 * game's virtual address. Three hooks, for stream sources, indices and textures, share one
 * function. Its result tells the caller whether the store was made; on false nothing has been
 * written, and the game's own store has to do it.
 */
#include "src/hooks/fence_stamps.h"

#include "common/unordered_writes.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qor/system/kernel_state.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace {

QOR_DEFINE_BOOL(halvorn_fence_stamps_unwatched, true, "Halvorn",
                "The fence D3D writes into a vertex or index buffer's or a texture's header when "
                "SetStreamSource, SetIndices or SetTexture unbinds it is written where the "
                "renderers' page watches do not see it: no fault, and the page is not uploaded or "
                "compared again for it. false = the game's own store");

constexpr uint32_t kHeaderFence = 8;

bool StampUnwatched(uint32_t fence, uint32_t header) {
  const auto* kernel = qor::system::kernel_state();
  // The fence lies 8 bytes into the header, so a header on a multiple of 4 gives an aligned word.
  // Any other address is left to the game.
  if (!QOR_FLAG(halvorn_fence_stamps_unwatched) || header % 4 != 0) return false;
  if (!kernel || !kernel->memory()) return false;
  const uint32_t physical = kernel->memory()->GetPhysicalAddress(header + kHeaderFence);
  // An address without physical backing has no host location to write to, so this test must come
  // before PhysicalHost() is used.
  if (physical == qor::guest::kNoPhysicalAddress) return false;
  // The renderer may be reading the page, and neither needs nor sees the fence.
  const common::UnorderedWrites unordered;
  // Guest memory is big-endian, so the value is stored in that byte order. The object declared
  // above has to live across this store, as its effect is tied to its scope.
  common::StoreBig(qor::guest::PhysicalHost(*kernel->memory(), physical), fence);
  return true;
}

}  // namespace

bool HalvornStreamSourceFenceHook(PPCRegister& fence, PPCRegister& header) {
  return StampUnwatched(fence.u32, header.u32);
}

bool HalvornIndicesFenceHook(PPCRegister& fence, PPCRegister& header) {
  return StampUnwatched(fence.u32, header.u32);
}

bool HalvornTextureFenceHook(PPCRegister& fence, PPCRegister& header) {
  return StampUnwatched(fence.u32, header.u32);
}
