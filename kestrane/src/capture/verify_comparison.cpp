/*
 * Checks the registers, constants and programs rebuilt for a draw against those that the command
 * processor had when it executed the draw. A DrawRecord copies the tracker's state at the time of
 * the call. CompareDraw then builds a short-lived Comparison for one execution and adds the
 * differences to the shared Mismatches. The first execution leaves a snapshot in the record, and
 * later ones are compared with it, so the same record must be passed for each execution of its
 * packet.
 */
#include "kestrane/src/capture/verify_comparison.h"

#include <fmt/format.h>

#include <bit>
#include <climits>
#include <optional>

#include "qorlith-sdk/src/graphics/register_file.h"

namespace kestrane::observer {
namespace {

namespace xenos = qor::graphics::xenos;
using qor::system::ConstantUsage;

constexpr size_t kMaxSummaries = 24;
constexpr size_t kMaxProgramHashPairs = 8;
constexpr uint32_t kFloatConstantsPerShader = 256;

// One past the last bool or loop constant. The snapshot and the constants in a DrawRecord both end
// here, so the other constant ranges have to lie below it.
constexpr uint32_t kConstantsEnd = kBoolLoopConstants.first + kBoolLoopConstants.count;
constexpr RegisterRange kSnapshotRegisters{reg::RB_SURFACE_INFO,
                                           kConstantsEnd - reg::RB_SURFACE_INFO};

// Resolves and queries write these straight into packets; the device's copies stay behind.
bool BypassesDevice(uint32_t index) {
  // CompareRenderState skips these, since a stale copy in the device would otherwise be reported
  // as a mismatch.
  return (index >= reg::RB_COPY_CONTROL && index <= reg::RB_COPY_SURFACE_SLICE) ||
         index == reg::RB_SAMPLE_COUNT_ADDR;
}

template <typename Word, size_t N>
bool HasBit(const std::array<Word, N>& bitmap, uint32_t bit) {
  constexpr uint32_t kWordBits = sizeof(Word) * CHAR_BIT;
  // The remainder and the shift bind tighter than the mask. With 32-bit words, bit 37 is bit 5 of
  // word 1. The caller must keep the bit inside the array.
  return bitmap[bit / kWordBits] >> bit % kWordBits & 1;
}

// One execution of one draw.
class Comparison {
 public:
  Comparison(DrawRecord& record, const DrawObservation& observation, Mismatches& mismatches)
      : record_(record), observation_(observation), gpu_(observation.registers), out_(mismatches) {}

  // The order decides which difference becomes the draw's summary.
  void Run() {
    // A null usage means that there is no analysis of the shader. Its constants are then left out,
    // as nothing tells which ones it reads.
    const std::array usages = {observation_.vertex_usage, observation_.pixel_usage};
    const std::array bases = {gpu_[reg::SQ_VS_CONST], gpu_[reg::SQ_PS_CONST]};
    const std::array hashes = {observation_.vertex_hash, observation_.pixel_hash};

    CompareRenderState();
    CompareVertexFetches();
    CompareTextureFetches();
    out_.constant_bases.emplace(bases[0], bases[1]);
    for (size_t shader = 0; shader < kShaderKinds; ++shader) {
      if (usages[shader]) CompareFloatConstants(shader, *usages[shader], bases[shader]);
    }
    for (const ConstantUsage* usage : usages) {
      if (usage) CompareBoolAndLoopConstants(*usage);
    }
    for (size_t shader = 0; shader < kShaderKinds; ++shader) CompareProgram(shader, hashes[shader]);
    if (observation_.vertex_exports_memory) out_.memory_export_shaders.insert(hashes[0]);
    if (observation_.pixel_exports_memory) out_.memory_export_shaders.insert(hashes[1]);

    // The counter rises after the test, so 0 picks the first execution. The steps above tally
    // mismatches on each execution, but only the first one can add a summary or count the draw as
    // fully matching.
    if (record_.executions++ == 0) {
      FinishFirstExecution();
    } else {
      CompareWithFirstExecution();
    }
  }

 private:
  struct Difference {
    uint32_t dword;
    uint32_t cpu;
    uint32_t gpu;
  };

  template <typename... Args>
  void Summarize(fmt::format_string<Args...> format, Args&&... arguments) {
    // The first difference stays; later ones aren't even formatted.
    if (summary_.empty()) summary_ = fmt::format(format, std::forward<Args>(arguments)...);
  }

  // Notes the first differing dword of a constant under `key`, and returns it.
  std::optional<Difference> CompareConstant(RegisterRange registers, MismatchTable& table,
                                            uint32_t key) {
    for (uint32_t dword = 0; dword < registers.count; ++dword) {
      const uint32_t cpu = record_.Constant(registers.first + dword);
      const uint32_t gpu = gpu_[registers.first + dword];
      if (cpu == gpu) continue;
      // The loop ends at the first difference, so a constant of four dwords adds at most one to
      // its key's count.
      table.Note(key, cpu, gpu, record_.id);
      return Difference{dword, cpu, gpu};
    }
    return std::nullopt;
  }

  void CompareRenderState() {
    for (const auto [index, cpu] : record_.render_state) {
      if (BypassesDevice(index) || cpu == gpu_[index]) continue;
      out_.render_state.Note(index, cpu, gpu_[index], record_.id);
      Summarize("{} cpu={:#x} gpu={:#x}", RegisterName(index), cpu, gpu_[index]);
    }
  }

  void CompareVertexFetches() {
    if (!observation_.vertex_usage) {
      // Depends on the vertex shader alone. A missing analysis of the pixel shader isn't counted.
      ++out_.executions_without_analysis;
      return;
    }
    for (uint32_t fetch = 0; fetch < xenos::kVertexFetchConstantCount; ++fetch) {
      if (!HasBit(observation_.vertex_usage->vertex_fetches, fetch)) continue;
      const uint32_t first = kFetchConstants.first + fetch * xenos::kVertexFetchConstantWords;
      for (uint32_t dword = 0; dword < xenos::kVertexFetchConstantWords; ++dword) {
        // Goes one dword at a time, so a fetch constant with two differing dwords adds two to its
        // count. The summary needs the loop's dword, because found->dword is 0 in a range of one.
        if (const auto found = CompareConstant({first + dword, 1}, out_.vertex_fetch, fetch)) {
          Summarize("vertex fetch {} dword {} cpu={:#x} gpu={:#x}", fetch, dword, found->cpu,
                    found->gpu);
        }
      }
    }
  }

  // No summary: it is not known which slots the shaders read.
  void CompareTextureFetches() {
    for (uint32_t slot = 0; slot < kFetchSlots; ++slot) {
      // The slots start at the same register as the vertex fetches, so one differing dword can be
      // noted in both tables, under different keys.
      CompareConstant({kFetchConstants.first + slot * kFetchSlotDwords, kFetchSlotDwords},
                      out_.texture_fetch, slot);
    }
  }

  void CompareFloatConstants(size_t shader, const ConstantUsage& usage, uint32_t base_register) {
    const uint32_t base = std::bit_cast<reg::ConstantBase>(base_register).base;
    Mismatches::OfShader& out = out_.shaders[shader];
    for (uint32_t i = 0; i < kFloatConstantsPerShader; ++i) {
      // With dynamic addressing the shader could read any constant, so all 256 are compared.
      if (!usage.floats_addressed_dynamically && !HasBit(usage.floats, i)) continue;
      ++out.float_constants_compared;
      // The shader's index counts from its base, and the sum wraps at the end of the constants.
      // With a base of 256, c3 is constant 259, which starts 4 * 259 = 1036 registers after the
      // first.
      const uint32_t first = kFloatConstants.first + 4 * ((base + i) % xenos::kFloatConstantCount);
      if (const auto found = CompareConstant({first, 4}, out.float_constants, i)) {
        // A constant is four registers, so the dword is 0 to 3; dword 2 gives z.
        const char component = "xyzw"[found->dword];
        Summarize("{} c{}.{} cpu={:#x} gpu={:#x}", kShaderInitials[shader], i, component,
                  found->cpu, found->gpu);
      }
    }
  }

  // Runs once per analyzed shader over registers that both share, so a differing constant that
  // both read is counted twice.
  void CompareBoolAndLoopConstants(const ConstantUsage& usage) {
    for (uint32_t i = 0; i < xenos::kBoolConstantCount; ++i) {
      const uint32_t index = reg::SHADER_CONSTANT_BOOL_000_031 + i / 32;
      // Each register holds 32 bools: bool 37 is bit 5 of the second register. Bits are compared
      // singly, so a difference in a neighbor that the shader doesn't read isn't noted.
      const uint32_t cpu = record_.Constant(index) >> i % 32 & 1;
      const uint32_t gpu = gpu_[index] >> i % 32 & 1;
      if (!HasBit(usage.bools, i) || cpu == gpu) continue;
      out_.bool_constants.Note(i, cpu, gpu, record_.id);
      Summarize("bool {} cpu={} gpu={}", i, cpu, gpu);
    }
    for (uint32_t i = 0; i < xenos::kLoopConstantCount; ++i) {
      if (!(usage.loops >> i & 1)) continue;
      const RegisterRange constant{reg::SHADER_CONSTANT_LOOP_00 + i, 1};
      if (const auto found = CompareConstant(constant, out_.loop_constants, i)) {
        Summarize("loop {} cpu={:#x} gpu={:#x}", i, found->cpu, found->gpu);
      }
    }
  }

  void CompareProgram(size_t shader, uint64_t gpu_hash) {
    const uint64_t cpu_hash = record_.program_hash[shader];
    // Without a hash from the GPU there is nothing to compare. A 0 on the tracker's side is not
    // skipped: if the GPU had a program there, the draw counts as a mismatch.
    if (gpu_hash == 0 || gpu_hash == cpu_hash) return;
    Mismatches::OfShader& out = out_.shaders[shader];
    ++out.program_draws;
    if (record_.program_inline[shader]) ++out.inline_program_draws;
    // Once eight pairs are held, no more are added, while the draw counts go on rising.
    if (out.program_hashes.size() < kMaxProgramHashPairs) {
      out.program_hashes.emplace(cpu_hash, gpu_hash);
    }
    Summarize("{} program cpu={:016x}{} gpu={:016x}", kShaderNames[shader], cpu_hash,
              record_.program_inline[shader] ? " (inline)" : "", gpu_hash);
  }

  void FinishFirstExecution() {
    // Taken whether or not the draw matched, because CompareWithFirstExecution needs it for later
    // executions.
    const uint32_t* first = gpu_ + kSnapshotRegisters.first;
    record_.snapshot.assign(first, first + kSnapshotRegisters.count);
    // Texture fetch differences leave no summary, so a draw can have some and still count as fully
    // matching.
    if (summary_.empty()) {
      ++out_.draws_fully_matching;
    } else if (out_.summaries.size() < kMaxSummaries) {
      out_.summaries.push_back(fmt::format(
          "#{} {} (frame {}{}) vs={:016x} ps={:016x}: {}", record_.id, CallName(record_.call_id),
          record_.frame, record_.fully_read ? "" : ", packets not fully read",
          observation_.vertex_hash, observation_.pixel_hash, summary_));
    }
  }

  void CompareWithFirstExecution() {
    for (uint32_t i = 0; i < kSnapshotRegisters.count; ++i) {
      const uint32_t index = kSnapshotRegisters.first + i;
      // Both values come from the GPU. Each later execution is compared with the first, not with
      // the one before it.
      if (record_.snapshot[i] == gpu_[index]) continue;
      out_.tile_registers.Note(index, record_.snapshot[i], gpu_[index], record_.id);
    }
  }

  DrawRecord& record_;
  const DrawObservation& observation_;
  const uint32_t* gpu_;
  Mismatches& out_;
  std::string summary_;
};

}  // namespace

DrawRecord::DrawRecord(const StateTracker::Call& call, const StateTracker& tracker,
                       const Profile& profile, int32_t draw_id, uint32_t frame_number)
    : id(draw_id),
      call_id(call.call_id),
      frame(frame_number),
      range{call.physical_begin, call.physical_end},
      fully_read(call.packets->complete) {
  const std::span<const uint32_t> registers = tracker.Registers();
  for (const Profile::RegisterBlock& block : profile.register_blocks) {
    for (uint32_t i = 0; i < RegistersInFile(block.first_register, block.count); ++i) {
      render_state.push_back({block.first_register + i, registers[block.first_register + i]});
    }
  }
  // One unbroken copy that starts at the first float constant, which is why Constant() subtracts
  // that register's number. Being a copy, it keeps this draw's values when the tracker's registers
  // change.
  constants.assign(registers.begin() + kFloatConstants.first, registers.begin() + kConstantsEnd);
  for (size_t shader = 0; shader < kShaderKinds; ++shader) {
    const Program* program = tracker.current_programs()[shader];
    if (!program) continue;
    // A program with empty microcode gets 0, the same as no program.
    program_hash[shader] = program->microcode.empty() ? 0 : program->hash;
    program_inline[shader] = program->immediate;
  }
}

void CompareDraw(DrawRecord& record, const DrawObservation& observation, Mismatches& mismatches) {
  Comparison(record, observation, mismatches).Run();
}

std::string RegisterName(uint32_t reg) {
  const qor::graphics::RegisterInfo* info = qor::graphics::RegisterInfoFor(reg);
  return info ? fmt::format("{}({:04X})", info->name, reg) : fmt::format("{:04X}", reg);
}

}  // namespace kestrane::observer
