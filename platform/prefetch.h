#pragma once

// Asking the processor ahead of time for memory that is about to be written.

namespace platform {

// Whether the processor has PREFETCHW; read once at start-up.
extern const bool kHasWritePrefetch;

// Asks for the cache line that holds `address` so that a store to it can go ahead at once. With
// PREFETCHW the line comes in as this processor's own, taken from any other processor's cache; a
// read prefetch, which is all that the compiler gives for a build for any x86-64, brings a shared
// copy, and the store must then wait to take the line over. Without PREFETCHW, a read prefetch.
// Either is a hint that faults on no address.
inline void PrefetchForWrite(const void* address) {
  if (kHasWritePrefetch) {
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
  } else {
    __builtin_prefetch(address, /*rw=*/1);
  }
}

}  // namespace platform
