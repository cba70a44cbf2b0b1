/*
 * Finds a shader's microcode by comparing the text of both its parts, then using its place in the
 * two lists as index.
 */
#include "standin/title/shader_sources.h"

#include <stdexcept>

namespace sample::shader_sources {

std::span<const uint32_t> Assembled(std::string_view first, std::string_view second) {
  size_t index = 0;
  for (const auto list : {std::span<const ShaderSource>(kDefaultScene),
                          std::span<const ShaderSource>(kCheckScenes)}) {
    for (const ShaderSource& shader : list) {
      if (shader.parts[0] == first && shader.parts[1] == second) {
        return kAssembledShaders[index];
      }
      // Runs on across the lists: kDefaultScene takes 0 to 6, so kFlatPixelSource is 9.
      ++index;
    }
  }
  throw std::invalid_argument("the title has no such shader assembled");
}

}  // namespace sample::shader_sources
