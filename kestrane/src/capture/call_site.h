// A guest call's arguments and origin, read from the registers before its body runs.
#pragma once

#include <array>
#include <cstdint>

#include "qor/ppc/context.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane {

// r3 to r10.
inline std::array<uint32_t, 8> IntegerArguments(const PPCContext& context) {
  return {context.r3.u32, context.r4.u32, context.r5.u32, context.r6.u32,
          context.r7.u32, context.r8.u32, context.r9.u32, context.r10.u32};
}

// Where the call returns to.
inline uint32_t CallSite(const PPCContext& context) {
  return context.lr.u32;
}

// Where the function that made the call returns to; 0 in a thread's outermost frame.
inline uint32_t CallerSite(const PPCContext& context, qor::GuestView guest) {
  // A function saves its return address this far below the frame that its back chain points at.
  constexpr uint32_t kSavedLinkOffset = 8;
  const auto back_chain = guest.Read<uint32_t>(context.r1.u32);
  return back_chain < kSavedLinkOffset ? 0 : guest.Read<uint32_t>(back_chain - kSavedLinkOffset);
}

}  // namespace kestrane
