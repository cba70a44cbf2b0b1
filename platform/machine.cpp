/*
 * Reads the processor's name through cpuid, 16 bytes from each of three leaves, and trims its
 * blanks.
 */
#include "platform/machine.h"

#include <cpuid.h>

namespace platform {

std::string ProcessorName() {
  constexpr unsigned kFirstNameLeaf = 0x80000002;
  constexpr unsigned kNameLeaves = 3;
  // The thirteenth word stays zero and ends the text even when all 48 bytes are used.
  unsigned words[kNameLeaves * 4 + 1] = {};
  for (unsigned leaf = 0; leaf < kNameLeaves; ++leaf) {
    unsigned* part = words + leaf * 4;
    if (!__get_cpuid(kFirstNameLeaf + leaf, part, part + 1, part + 2, part + 3)) return {};
  }
  std::string name = reinterpret_cast<const char*>(words);
  name.erase(name.find_last_not_of(' ') + 1);
  return name.erase(0, name.find_first_not_of(' '));
}

}  // namespace platform
