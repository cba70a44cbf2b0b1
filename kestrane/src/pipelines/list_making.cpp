/*
 * Turns recorded shaders, translations and pipelines into a list without game microcode, and such
 * a list back into records. On the way out, CollectInstructions finds the instructions that may
 * differ, MatchCandidate expresses the differences as patches and proves them by hash, and
 * MatchVertexShader picks the cheapest program. On the way back, a program is found by length and
 * hash, copied, patched and hashed again. In both directions the shaders go first, because those
 * that succeeded decide which translations and pipelines are kept.
 */
#include "kestrane/src/pipelines/list_making.h"

#include <xxhash.h>

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "common/byte_order.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using qor::graphics::ShaderKind;

constexpr uint32_t kWordsPerInstruction = 3;
// Control-flow opcodes that execute instructions: exec and its conditional and predicated kinds.
constexpr bool ExecutesInstructions(uint32_t opcode) {
  return (opcode >= 1 && opcode <= 6) || opcode == 13 || opcode == 14;
}
constexpr uint32_t kFetchOpcodeBits = 0x1F;  // 0 in a vertex fetch.
constexpr uint32_t kExportBit = 1u << 15;    // Of an ALU instruction's first word.

// Bits of a vertex fetch that no patch may change, by word: the source register and its flags.
constexpr uint32_t kFixedVertexFetchBits[kWordsPerInstruction] = {
    0x00000FFF | 1u << 18 | 1u << 19 | 1u << 30 | 1u << 31,
    1u << 22 | 1u << 23 | 1u << 31,
    1u << 31,
};

uint32_t Word(const uint32_t* ucode, size_t index) {
  return common::LoadBig<uint32_t>(ucode + index);
}

// Hashes the bytes as they lie in memory, so the words must still be big-endian; swapped words
// would give another hash than the records hold.
uint64_t HashWords(const uint32_t* words, size_t count) {
  return XXH3_64bits(words, count * sizeof(uint32_t));
}

bool Listed(const std::unordered_set<uint64_t>& listed, ShaderKind type, uint64_t hash) {
  return listed.contains(ShaderRecordKey(type, hash));
}

bool PipelineShadersListed(const std::unordered_set<uint64_t>& listed,
                           const StoredPipeline& pipeline) {
  return Listed(listed, ShaderKind::kVertex, pipeline.vertex_hash) &&
         (pipeline.pixel_hash == 0 || Listed(listed, ShaderKind::kPixel, pipeline.pixel_hash));
}

// The patch of one instruction that turns `from` into `to`; none when no field differs.
std::optional<ShaderPatch> DiffInstruction(PatchKind kind, uint32_t index, const uint32_t* from,
                                           const uint32_t* to) {
  // The cast keeps the whole index: CollectInstructions yields at most 0xFFF + 6 = 4101.
  ShaderPatch patch{kind, static_cast<uint16_t>(index), 0, {}};
  const std::span<const InstructionField> fields = FieldsOf(kind);
  // Bit i of the mask stands for field i, and `values` holds just the wanted values of the set
  // bits, lowest bit first. If fields 0 and 3 differ, the mask is 0b1001 and there are two values.
  for (size_t bit = 0; bit < fields.size(); ++bit) {
    const uint32_t wanted = ReadField(to, fields[bit]);
    if (ReadField(from, fields[bit]) == wanted) continue;
    patch.mask |= 1u << bit;
    patch.values.push_back(wanted);
  }
  if (patch.mask == 0) return std::nullopt;
  return patch;
}

size_t ValueCount(const std::vector<ShaderPatch>& patches) {
  size_t count = 0;
  for (const ShaderPatch& patch : patches) count += patch.values.size();
  return count;
}

struct VertexMatch {
  uint64_t program_hash = 0;
  std::vector<ShaderPatch> patches;
};

struct VertexOutcome {
  std::optional<VertexMatch> match;
  // Set by one candidate and not cleared by the next, so it can be true beside a match;
  // MakePipelineList reads it just when there is none.
  bool beyond_layout = false;
};

// Matches a stored vertex shader against one candidate; `beyond_layout` tells whether it failed
// only on vertex-fetch bits that no patch changes.
std::optional<std::vector<ShaderPatch>> MatchCandidate(const StoredShader& shader,
                                                       const uint32_t* candidate,
                                                       const std::vector<uint32_t>& fetches,
                                                       const std::vector<uint32_t>& alus,
                                                       bool& beyond_layout) {
  const uint32_t* stored = shader.ucode.data();
  const size_t n = shader.ucode.size();
  // Marks the words that patches may account for. The others must be equal in both programs.
  std::vector<bool> free(n, false);
  const auto free_instruction = [&](uint32_t index) {
    for (uint32_t k = 0; k < kWordsPerInstruction; ++k) {
      if (size_t{index} * kWordsPerInstruction + k < n)
        free[index * kWordsPerInstruction + k] = true;
    }
  };
  const auto whole = [&](uint32_t index) { return size_t{index} * kWordsPerInstruction + 2 < n; };

  for (const uint32_t fetch : fetches) free_instruction(fetch);
  std::vector<uint32_t> exports;
  for (const uint32_t alu : alus) {
    if (!whole(alu)) continue;
    const size_t first = size_t{alu} * kWordsPerInstruction;
    // The bit in either program is enough, so an instruction that exports on one side alone is
    // left to the patch and the final hash.
    if ((Word(stored, first) | Word(candidate, first)) & kExportBit) {
      exports.push_back(alu);
      free_instruction(alu);
    }
  }
  // Both sides are big-endian, so equality needs no swapping. This has to pass before the fetches
  // are looked at, or `beyond_layout` would also be set for programs that differ elsewhere.
  for (size_t i = 0; i < n; ++i) {
    if (!free[i] && stored[i] != candidate[i]) return std::nullopt;
  }

  std::vector<ShaderPatch> patches;
  for (const uint32_t fetch : fetches) {
    if (!whole(fetch)) continue;
    const size_t first = size_t{fetch} * kWordsPerInstruction;
    for (uint32_t k = 0; k < kWordsPerInstruction; ++k) {
      // XOR leaves the differing bits. The five opcode bits lie within the first word's 0xFFF, so
      // a candidate with another kind of fetch here is refused too.
      if ((Word(stored, first + k) ^ Word(candidate, first + k)) & kFixedVertexFetchBits[k]) {
        beyond_layout = true;
        return std::nullopt;
      }
    }
    if (auto patch =
            DiffInstruction(PatchKind::kVertexFetch, fetch, candidate + first, stored + first)) {
      patches.push_back(std::move(*patch));
    }
  }
  for (const uint32_t alu : exports) {
    const size_t first = size_t{alu} * kWordsPerInstruction;
    if (auto patch = DiffInstruction(PatchKind::kAlu, alu, candidate + first, stored + first)) {
      patches.push_back(std::move(*patch));
    }
  }

  // The patches cover the known fields alone. A difference in other bits of a freed instruction
  // survives patching, so the hash of the patched copy decides whether the match holds.
  std::vector<uint32_t> patched(candidate, candidate + n);
  for (const ShaderPatch& patch : patches) ApplyPatch(patch, patched);
  if (HashWords(patched.data(), n) != shader.hash) return std::nullopt;
  return patches;
}

VertexOutcome MatchVertexShader(const StoredShader& shader, const GameShaders& game) {
  const auto n = static_cast<uint32_t>(shader.ucode.size());
  std::vector<uint32_t> fetches, alus;
  CollectInstructions(shader.ucode.data(), n, fetches, alus);

  VertexOutcome outcome;
  // The fewest patched values win, and the first program found wins a tie: with 5, 2 and 2 values
  // the second candidate is kept.
  size_t best = std::numeric_limits<size_t>::max();
  for (const uint32_t* candidate : game.Candidates(ShaderKind::kVertex, n)) {
    auto patches = MatchCandidate(shader, candidate, fetches, alus, outcome.beyond_layout);
    if (!patches || ValueCount(*patches) >= best) continue;
    best = ValueCount(*patches);
    outcome.match = VertexMatch{HashWords(candidate, n), std::move(*patches)};
    if (best == 0) break;
  }
  return outcome;
}

void ReadInputs(const std::vector<platform::Path>& inputs, StoredRecords& records, bool& ok,
                PipelineListStats& stats) {
  for (const platform::Path& input : inputs) {
    if (!PipelineStorage::Read(input, records)) {
      QOR_LOG_ERROR("[kestrane] pipeline list: {} is missing or of another version",
                    platform::Utf8FromPath(input));
      ok = false;
      return;
    }
    ++stats.storages;
  }
}

}  // namespace

// Walks the control flow at the start of the program and looks up the instructions that its exec
// clauses name. Fetches other than vertex fetches go into neither list, so MatchCandidate demands
// that their words be equal.
void CollectInstructions(const uint32_t* ucode, uint32_t dword_count,
                         std::vector<uint32_t>& vertex_fetches, std::vector<uint32_t>& alus) {
  uint64_t limit = dword_count;
  for (uint64_t triple = 0; triple + kWordsPerInstruction <= limit;
       triple += kWordsPerInstruction) {
    const uint32_t w0 = Word(ucode, triple), w1 = Word(ucode, triple + 1),
                   w2 = Word(ucode, triple + 2);
    // Splits 96 bits into two instructions of 48: the first is w0 with the lower half of w1 above
    // it, the second the upper half of w1 with w2 above it.
    const std::pair<uint32_t, uint32_t> pair[] = {{w0, w1 & 0xFFFF},
                                                  {w2 << 16 | w1 >> 16, w2 >> 16}};
    for (const auto& [low, high] : pair) {
      const uint32_t opcode = high >> 12 & 0xF;
      const uint32_t address = low & 0xFFF;
      const uint32_t count = low >> 12 & 0x7;
      const uint32_t sequence = low >> 16 & 0xFFF;
      if (!ExecutesInstructions(opcode) || count == 0) continue;
      // The lowest address seen ends the control flow, since instruction words must not be read as
      // control flow. Address 4 brings the limit down to 12 words, hence at most four triples.
      limit = std::min<uint64_t>(limit, uint64_t{address} * kWordsPerInstruction);
      for (uint32_t i = 0; i < count; ++i) {
        const uint64_t index = uint64_t{address} + i;
        if (index * kWordsPerInstruction + 2 >= dword_count) continue;
        // Two bits of the sequence belong to an instruction, and the lower one marks a fetch. With
        // address 4, count 3 and sequence 0b000100, instruction 5 is a fetch, and 4 and 6 are ALU
        // instructions.
        if (!(sequence >> (2 * i) & 1)) {
          alus.push_back(static_cast<uint32_t>(index));
        } else if ((Word(ucode, index * kWordsPerInstruction) & kFetchOpcodeBits) == 0) {
          vertex_fetches.push_back(static_cast<uint32_t>(index));
        }
      }
    }
  }
  // Several exec clauses can name the same instruction; without this it would be patched several
  // times.
  for (std::vector<uint32_t>* list : {&vertex_fetches, &alus}) {
    std::ranges::sort(*list);
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
}

bool MakePipelineList(GameShaders& game, uint32_t title, const std::vector<platform::Path>& inputs,
                      PipelineList& list, PipelineListStats& stats) {
  list = PipelineList{.title = title};
  StoredRecords records;
  bool ok = true;
  ReadInputs(inputs, records, ok, stats);
  if (!ok) return false;

  std::unordered_set<uint64_t> seen, listed;
  for (const StoredShader& shader : records.shaders) {
    const uint64_t id = ShaderRecordKey(shader.type, shader.hash);
    if (!seen.insert(id).second) continue;
    ++stats.shaders;
    const auto dword_count = static_cast<uint32_t>(shader.ucode.size());
    // Both hashes start out equal, which is right for a pixel shader, because it is the end of a
    // program unchanged. A vertex match replaces `program_hash` with its candidate's.
    ListedShader entry{shader.type, dword_count, shader.hash, shader.hash, {}};
    bool found = false;
    if (shader.type == ShaderKind::kPixel) {
      found = game.Find(ShaderKind::kPixel, dword_count, shader.hash) != nullptr;
      stats.pixel_listed += found;
    } else {
      VertexOutcome outcome = MatchVertexShader(shader, game);
      if (outcome.match) {
        found = true;
        ++stats.vertex_listed;
        entry.program_hash = outcome.match->program_hash;
        entry.patches = std::move(outcome.match->patches);
        stats.vertex_with_exports += std::ranges::any_of(
            entry.patches, [](const ShaderPatch& patch) { return patch.kind == PatchKind::kAlu; });
      } else {
        stats.vertex_beyond_layout += outcome.beyond_layout;
      }
    }
    if (!found) {
      ++stats.left_out;
      QOR_LOG_WARN("[kestrane] pipeline list: {} shader {:016X} ({} dwords) left out: {}",
                   shader.type == ShaderKind::kPixel ? "pixel" : "vertex", shader.hash, dword_count,
                   "not in the game's shader files");
      continue;
    }
    listed.insert(id);
    list.shaders.push_back(std::move(entry));
  }

  // The set is used again for another kind of key, so the old ones have to go; a chance match
  // would drop a record as a duplicate.
  seen.clear();
  for (const StoredTranslation& translation : records.translations) {
    if (!seen.insert(TranslationRecordKey(translation)).second) continue;
    if (Listed(listed, translation.type, translation.hash)) {
      list.translations.push_back(translation);
    } else {
      ++stats.translations_left_out;
    }
  }
  seen.clear();
  for (const StoredPipeline& pipeline : records.pipelines) {
    if (!seen.insert(PipelineRecordKey(pipeline)).second) continue;
    if (PipelineShadersListed(listed, pipeline)) {
      list.pipelines.push_back(pipeline);
    } else {
      ++stats.pipelines_left_out;
    }
  }
  stats.translations = static_cast<uint32_t>(list.translations.size());
  stats.pipelines = static_cast<uint32_t>(list.pipelines.size());
  return true;
}

void RebuildListedShaders(const PipelineList& list, GameShaders& game, StoredRecords& records,
                          RebuildStats& stats) {
  std::unordered_set<uint64_t> rebuilt;
  for (const ListedShader& shader : list.shaders) {
    const uint32_t* program = game.Find(shader.type, shader.dword_count, shader.program_hash);
    if (!program) {
      ++stats.not_found;
      continue;
    }
    // A copy, because the patches must not alter the words that GameShaders owns and may hand out
    // for another listed shader.
    std::vector<uint32_t> words(program, program + shader.dword_count);
    for (const ShaderPatch& patch : shader.patches) ApplyPatch(patch, words);
    // Catches a program that the patches do not turn into the listed shader. A shader that fails
    // here is missing from `rebuilt`, so its translations and pipelines are dropped below.
    if (HashWords(words.data(), words.size()) != shader.ucode_hash) {
      ++stats.other_hash;
      continue;
    }
    rebuilt.insert(ShaderRecordKey(shader.type, shader.ucode_hash));
    records.shaders.push_back({shader.type, shader.ucode_hash, std::move(words)});
    ++stats.rebuilt;
  }
  for (const StoredTranslation& translation : list.translations) {
    if (!Listed(rebuilt, translation.type, translation.hash)) continue;
    records.translations.push_back(translation);
    ++stats.translations;
  }
  for (const StoredPipeline& pipeline : list.pipelines) {
    if (!PipelineShadersListed(rebuilt, pipeline)) continue;
    records.pipelines.push_back(pipeline);
    ++stats.pipelines;
  }
}

}  // namespace kestrane
