// The shaders of recent draws, in two direct-mapped tables in front of the shader cache: a draw
// finds each of its four with one comparison.
#pragma once

#include <array>
#include <cstdint>

#include "kestrane/src/capture/program_cache.h"
#include "kestrane/src/pipelines/shader_cache.h"

namespace kestrane {

class ShaderLookup {
 public:
  explicit ShaderLookup(ShaderCache& cache) : cache_(cache) {}

  // Null for microcode that cannot be analysed; where that came from is logged the first time.
  GuestShader* ShaderFor(ShaderKind type, const Program& program) {
    ShaderSlot& slot = SlotOf(type, program);
    return slot.Holds(type, program) ? slot.shader : Analyze(type, program, slot);
  }
  // Null unless the cache has met the program.
  const GuestShader* FindKnown(ShaderKind type, const Program& program);
  HostShaderAnswer HostShaderFor(GuestShader& shader, uint64_t modification);

 private:
  struct ShaderSlot {
    uint64_t hash = 0;
    ShaderKind type{};
    GuestShader* shader = nullptr;

    bool Holds(ShaderKind wanted, const Program& program) const {
      return shader && hash == program.hash && type == wanted;
    }
  };

  struct HostShaderSlot {
    const GuestShader* shader = nullptr;
    uint64_t modification = 0;
    gpu::Shader* host_shader = nullptr;
  };

  // ShaderFor of a program that is not in its slot.
  GuestShader* Analyze(ShaderKind type, const Program& program, ShaderSlot& slot);

  ShaderSlot& SlotOf(ShaderKind type, const Program& program) {
    return shader_slots_[(program.hash + static_cast<uint64_t>(type)) % shader_slots_.size()];
  }

  ShaderCache& cache_;
  std::array<ShaderSlot, 256> shader_slots_{};
  std::array<HostShaderSlot, 1024> host_shader_slots_{};
};

}  // namespace kestrane
