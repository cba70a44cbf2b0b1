// The pipeline list: the file beside the game program that names the shaders, translations and
// pipelines to prepare on the player's machine. It holds no microcode of the game: each shader is
// named by hashes and made again from the game's own files with a few instruction fields patched
// (list_making.h). docs/pipelines.md has the format.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kestrane/src/pipelines/stored_records.h"
#include "platform/paths.h"

namespace kestrane {

// One field of a 96-bit microcode instruction: `width` bits from `first_bit` of word `word`.
struct InstructionField {
  uint8_t word;
  uint8_t first_bit;
  uint8_t width;
};

enum class PatchKind : uint8_t { kVertexFetch, kAlu };

// The fields that a patch's mask numbers, bit i for field i.
extern const std::array<InstructionField, 14> kVertexFetchFields;
extern const std::array<InstructionField, 29> kAluFields;
std::span<const InstructionField> FieldsOf(PatchKind kind);

// One instruction whose fields differ from the game's program.
struct ShaderPatch {
  PatchKind kind = PatchKind::kVertexFetch;
  uint16_t instruction = 0;  // Words 3i to 3i + 2 of the microcode.
  uint32_t mask = 0;
  std::vector<uint32_t> values;  // One for each set bit of the mask below the field count.

  bool operator==(const ShaderPatch&) const = default;
};

struct ListedShader {
  qor::graphics::ShaderKind type{};
  uint32_t dword_count = 0;
  uint64_t ucode_hash = 0;           // Of the shader as the guest holds it.
  uint64_t program_hash = 0;         // Of the last `dword_count` words of the game's program.
  std::vector<ShaderPatch> patches;  // Vertex fetches first, then ALU, each ascending.

  bool operator==(const ListedShader&) const = default;
};

struct PipelineList {
  uint32_t title = 0;
  std::vector<ListedShader> shaders;
  std::vector<StoredTranslation> translations;
  std::vector<StoredPipeline> pipelines;

  // Under a temporary name, renamed into place only when all of it was written.
  [[nodiscard]] bool Write(const platform::Path& file) const;
  // Appends to `list`. False with the reason in `error` when the file cannot be used; a list cut
  // short keeps its whole records. Records out of range are skipped.
  [[nodiscard]] static bool Read(PipelineList& list, const platform::Path& file,
                                 std::string& error);
};

// Replaces the fields of one instruction of `ucode` (big-endian words) that the patch names.
// Fields beyond the microcode are skipped together with their values.
void ApplyPatch(const ShaderPatch& patch, std::span<uint32_t> ucode);
// A field of an instruction whose first word is `instruction[0]`, right-aligned.
uint32_t ReadField(const uint32_t* instruction, InstructionField field);

}  // namespace kestrane
