/*
 * Finds guest shaders and their host translations through small direct-mapped tables, and asks the
 * shader cache on a miss. A new answer overwrites whatever shared its slot. Null and pending
 * results are not stored, so the cache is asked again for them at the next draw.
 */
#include "kestrane/src/renderer/draw/shader_lookup.h"

#include <fmt/core.h>

#include <ranges>
#include <string>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

void LogOrigin(ShaderKind type, const Program& program) {
  namespace xenos = qor::graphics::xenos;
  constexpr size_t kMaxLoggedWords = 512;
  std::string words;
  for (const uint32_t word : program.microcode | std::views::take(kMaxLoggedWords)) {
    words += fmt::format(" {:08X}", xenos::Swap(word, xenos::Endian::k8in32));
  }
  QOR_LOG_ERROR("[kestrane] the {} program came from {} at {:#x} (packet {:#x}) in {}:{}",
                type == ShaderKind::kVertex ? "vertex" : "pixel",
                program.immediate ? "IM_LOAD_IMMEDIATE" : "IM_LOAD", program.address,
                program.packet_position, CallName(program.call_id), words);
}

}  // namespace

GuestShader* ShaderLookup::Analyze(ShaderKind type, const Program& program, ShaderSlot& slot) {
  bool analysis_failed = false;
  GuestShader* shader = cache_.Get(type, program.microcode, program.hash, &analysis_failed);
  if (shader) slot = {program.hash, type, shader};
  if (analysis_failed) LogOrigin(type, program);
  return shader;
}

const GuestShader* ShaderLookup::FindKnown(ShaderKind type, const Program& program) {
  // Reads the slot but does not fill it, and falls back on a search by hash, so an unknown program
  // is not analysed here.
  const ShaderSlot& slot = SlotOf(type, program);
  return slot.Holds(type, program) ? slot.shader : cache_.Find(type, program.hash);
}

HostShaderAnswer ShaderLookup::HostShaderFor(GuestShader& shader, uint64_t modification) {
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
  const uint64_t hash = modification * kGoldenRatio ^ shader.ucode_hash();
  // The remainder by 1024 keeps the low 10 bits, which the multiplication mixes least; folding in
  // the bits from 29 up lets the high bits of the modification choose the slot too.
  HostShaderSlot& slot = host_shader_slots_[(hash >> 29 ^ hash) % host_shader_slots_.size()];
  if (slot.shader == &shader && slot.modification == modification) return {slot.host_shader};

  const HostShaderAnswer answer = cache_.HostShader(shader, modification);
  if (answer.shader) slot = {&shader, modification, answer.shader};
  return answer;
}

}  // namespace kestrane
