/*
 * Writes the result of a verification window to the log. Report builds one CallFinder from the
 * window's calls and hands it to the two sections that name the call behind a packet; the others
 * work from the window's tallies alone. The sections turn tables and counts into indented text
 * with small helpers and send it through Line. The window itself is not changed.
 */
#include "kestrane/src/capture/verify_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "qorlith-sdk/src/base/log.h"

namespace kestrane::observer {
namespace {

using KeyCounts = std::map<std::string, uint32_t>;
using KeyName = std::function<std::string(uint32_t key)>;

template <typename... Args>
void Line(fmt::format_string<Args...> format, Args&&... arguments) {
  // The text is formatted first and passed on as an argument, so braces in it aren't taken for
  // placeholders. A table of many rows is still one log message.
  QOR_LOG_INFO("[kestrane] verify: {}", fmt::format(format, std::forward<Args>(arguments)...));
}

std::string OrNone(const std::string& list) {
  // The space belongs to the text, because callers put the list directly after a colon.
  return list.empty() ? " none" : list;
}

KeyName Numbered(std::string_view prefix) {
  // Captures only a view, so the prefix must outlive the returned function, as a string literal
  // does.
  return [prefix](uint32_t key) { return fmt::format("{}{}", prefix, key); };
}

// The `limit` most frequent entries.
std::string WriteTable(const MismatchTable& table, size_t limit, const KeyName& name) {
  std::vector<std::pair<uint32_t, MismatchTable::Entry>> rows(table.entries().begin(),
                                                              table.entries().end());
  // The highest count comes first. The rows start in the map's order and the sort is stable, so
  // among equal counts the lower key leads.
  std::ranges::stable_sort(rows, std::greater(), [](const auto& row) { return row.second.count; });
  std::string text;
  for (size_t i = 0; i < std::min(rows.size(), limit); ++i) {
    const auto& [key, entry] = rows[i];
    text += fmt::format("\n    {} x{} (e.g. #{} cpu={:#x} gpu={:#x})", name(key), entry.count,
                        entry.draw_id, entry.cpu, entry.gpu);
  }
  // With a limit of 16, a table of 20 entries ends in "... 4 more".
  if (rows.size() > limit) text += fmt::format("\n    ... {} more", rows.size() - limit);
  return OrNone(text);
}

std::string WriteCounts(const KeyCounts& counts) {
  std::string text;
  // Rows follow the alphabetical order of the keys, and there is no limit on them.
  for (const auto& [key, count] : counts) text += fmt::format("\n    {} x{}", key, count);
  return text;
}

std::string Describe(const PacketNote& note) {
  // The address is left out, so like packets from one call give the same text and add up under one
  // key.
  return fmt::format("prim {} count {} surface {:#x} color {:#x} depth {:#x} mode {}",
                     static_cast<uint32_t>(note.initiator.primitive_type),
                     uint32_t{note.initiator.index_count}, note.surface, note.color, note.depth,
                     static_cast<uint32_t>(note.mode.edram_mode));
}

// Finds the call that wrote a packet.
class CallFinder {
 public:
  explicit CallFinder(std::vector<CallSpan> calls) : calls_(std::move(calls)) {
    // Stable, so that a call that wrote nothing stays before the one that wrote at its address.
    std::ranges::stable_sort(calls_, {}, Begin);
  }

  std::optional<std::string_view> NameAt(uint32_t address) const {
    // Finds the first call that begins after the address, then steps back to the last one that
    // begins at or before it. With spans 0x100..0x140 and 0x140..0x180, 0x150 belongs to the
    // second. The end is exclusive, so 0x180 belongs to neither.
    auto call = std::ranges::upper_bound(calls_, address, {}, Begin);
    // The test for the first element must come before the step back, because nothing lies in front
    // of it.
    if (call == calls_.begin() || address >= (--call)->range.end) return std::nullopt;
    return CallName(call->call_id);
  }

 private:
  static uint32_t Begin(const CallSpan& call) { return call.range.begin; }

  std::vector<CallSpan> calls_;
};

void ReportTotals(const WindowData& window) {
  std::map<CallId, uint32_t> draws_by_call;
  std::map<int32_t, uint32_t> draws_by_executions;
  uint64_t executed = 0;
  for (const auto& [end, draw] : window.draws) {
    ++draws_by_call[draw.call_id];
    // Draws that the GPU did not execute are counted under 0.
    ++draws_by_executions[draw.executions];
    if (draw.executions > 0) ++executed;
  }
  std::string calls;
  for (const auto& [id, count] : draws_by_call) calls += fmt::format(" {}={}", CallName(id), count);
  std::string executions;
  for (const auto& [times, count] : draws_by_executions) {
    executions += fmt::format(" {}x:{}", times, count);
  }
  Line("frames {}..{}: CPU draw calls {}:{}; executions per call:{}", window.first_frame,
       window.last_frame, window.draws.size(), calls, executions);

  const uint64_t matching = window.mismatches.draws_fully_matching;
  // The percentage is of the executed draws, because a draw is compared only when it executes: 3
  // of 8 gives 37.5. With none executed it shows 0.0 and avoids the division by zero.
  Line(
      "GPU draw packets of the verified frames {} (the GPU {} them; before: {}, after: {}): {} "
      "matched to a D3D draw call; {} of {} draw calls fully match the rebuilt state ({:.1f} %); "
      "{} packets not matched; shaders without analysis: {}",
      window.packets_inside, window.phase == GpuPhase::kAfter ? "finished" : "did NOT finish",
      window.packets_before, window.packets_after, window.packets_matched, matching, executed,
      executed == 0 ? 0.0 : matching * 100.0 / executed, window.unmatched.size(),
      window.mismatches.executions_without_analysis);

  Line("packets read: {} calls ({} not fully), {} indirect buffers, {} literal vec4 loads",
       window.calls.size(), window.calls_not_fully_read, window.indirect_buffers,
       window.literal_vectors);
}

void ReportUnmatched(const std::vector<PacketNote>& notes, const CallFinder& calls) {
  constexpr size_t kMaxAddresses = 16;
  KeyCounts counts;
  std::string addresses;
  for (const PacketNote& note : notes) {
    if (const auto call = calls.NameAt(note.address)) {
      ++counts[fmt::format("{} ({})", *call, Describe(note))];
    } else if (++counts["written outside any hooked call"] <= kMaxAddresses) {
      // The count goes on for further packets, but only the first 16 addresses are listed.
      addresses += fmt::format(" {:#x}", note.address);
    }
  }
  Line("unmatched draw packets by the call that wrote them:{}", OrNone(WriteCounts(counts)));
  if (!addresses.empty()) {
    Line("  draw packets written outside any hooked call, first addresses:{}", addresses);
  }
}

void ReportOutsideRing(const std::vector<PacketNote>& notes, const CallFinder& calls) {
  constexpr uint32_t kPageMask = ~0xFFFu;
  KeyCounts counts;
  for (const PacketNote& note : notes) {
    // Packets on the same 4 KiB page share a key if the rest is equal: 0x12345678 becomes
    // 0x12345000. The call is found through `after`, since the packet's own address lies outside
    // the ring, and "?" means that no call covers it.
    ++counts[fmt::format("after {}: at {:#x}.. {} vs {:016x} ps {:016x}",
                         calls.NameAt(note.after).value_or("?"), note.address & kPageMask,
                         Describe(note), note.vertex_hash, note.pixel_hash)];
  }
  // The total comes first, so an empty list needs no "none" after it.
  Line("draw packets from buffers outside the command buffer ring: {}{}", notes.size(),
       WriteCounts(counts));
}

void ReportShaders(const Mismatches& mismatches) {
  for (size_t kind = 0; kind < kShaderKinds; ++kind) {
    const Mismatches::OfShader& shader = mismatches.shaders[kind];
    Line("{} float constant mismatches ({} compared):{}", kShaderInitials[kind],
         shader.float_constants_compared, WriteTable(shader.float_constants, 16, Numbered("c")));
  }
  // A separate loop, so that the constants of both shaders are logged before the programs.
  for (size_t kind = 0; kind < kShaderKinds; ++kind) {
    const Mismatches::OfShader& shader = mismatches.shaders[kind];
    std::string hashes;
    // Only the first few pairs were kept, so the draws can involve more programs than are listed.
    for (const auto& [cpu, gpu] : shader.program_hashes) {
      hashes += fmt::format(" {:016x}/{:016x}", cpu, gpu);
    }
    Line(
        "{} program mismatches (tracker's microcode vs the command processor's): {} draws, {} with "
        "an inline program; tracker/CP hashes:{}",
        kShaderNames[kind], shader.program_draws, shader.inline_program_draws, OrNone(hashes));
  }
}

void ReportMismatches(const Mismatches& mismatches) {
  // Keys in this table are register numbers, so they get register names. The numbered tables below
  // have plain indices as keys.
  Line("render state mismatches:{}", WriteTable(mismatches.render_state, 24, RegisterName));
  Line("vertex fetch mismatches (constants the VS reads):{}",
       WriteTable(mismatches.vertex_fetch, 12, Numbered("vfetch")));
  // Entries here don't keep a draw from counting as fully matching.
  Line("texture fetch slot differences (all slots, read or not):{}",
       WriteTable(mismatches.texture_fetch, 12, Numbered("tfetch")));
  ReportShaders(mismatches);
  Line("bool constant mismatches:{}", WriteTable(mismatches.bool_constants, 8, Numbered("b")));
  Line("loop constant mismatches:{}", WriteTable(mismatches.loop_constants, 8, Numbered("i")));

  std::string bases;
  for (const auto& [vertex, pixel] : mismatches.constant_bases) {
    bases += fmt::format(" (VS {:#x}, PS {:#x})", vertex, pixel);
  }
  Line("SQ_VS_CONST / SQ_PS_CONST seen:{}", bases);
  // In these rows cpu= is the GPU's value at the first execution and gpu= its value at a later
  // one.
  Line("registers that differ between executions of the same packet (tiles):{}",
       WriteTable(mismatches.tile_registers, 32, RegisterName));

  std::string exporters;
  for (const uint64_t hash : mismatches.memory_export_shaders) {
    exporters += fmt::format(" {:016x}", hash);
  }
  Line("shaders with memexport:{}", OrNone(exporters));
  for (const std::string& summary : mismatches.summaries) Line("  first mismatch of {}", summary);
}

}  // namespace

void Report(const WindowData& window) {
  // The finder sorts its own copy, so the window's calls keep their order.
  const CallFinder calls(window.calls);
  ReportTotals(window);
  ReportUnmatched(window.unmatched, calls);
  ReportOutsideRing(window.outside_ring, calls);
  ReportMismatches(window.mismatches);
}

}  // namespace kestrane::observer
