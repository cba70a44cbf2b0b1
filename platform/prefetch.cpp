/*
 * Asks CPUID's extended features for PREFETCHW; a processor without that leaf counts as lacking
 * it.
 */
#include "platform/prefetch.h"

#include <cpuid.h>

namespace platform {
namespace {

bool HasWritePrefetch() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_PRFCHW) != 0;
}

}  // namespace

const bool kHasWritePrefetch = HasWritePrefetch();

}  // namespace platform
