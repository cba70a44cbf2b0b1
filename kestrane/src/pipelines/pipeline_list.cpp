/*
 * Writes and reads the pipeline list file, and applies its patches to microcode. A file is a
 * 32-byte header and then records, each a one-byte tag and a body. Read walks the records with a
 * Parser, whose public methods take the offset just behind the tag and return the body's length,
 * which leads Read to the next tag. The number of values in a patch is not stored but follows from
 * its mask and the field tables, so the tables are part of the format. Write and Parser must agree
 * on the order and width of every field.
 */
#include "kestrane/src/pipelines/pipeline_list.h"

#include <bit>
#include <cstring>
#include <optional>

#include "common/byte_order.h"
#include "common/byte_reader.h"
#include "common/replace_file.h"
#include "platform/files.h"

namespace kestrane {
namespace {

using qor::graphics::ShaderKind;

constexpr std::string_view kMagic = "KSPL";
constexpr uint32_t kVersion = 2;
constexpr uint32_t kFirstVersion = 1;  // Only vertex-fetch patches, with 16-bit masks.
constexpr uint32_t kFormatWord = 2;
// Magic, version, format word, key size and title take 20 bytes; 12 zero bytes fill up the rest.
constexpr size_t kHeaderSize = 32;
// The head of a patch holds its kind in the top bit and the instruction number below it: 0x8005 is
// the ALU patch of instruction 5.
constexpr uint16_t kAluPatchBit = 0x8000;
constexpr uint16_t kInstructionBits = 0x7FFF;

enum class Tag : uint8_t { kShader = 'S', kTranslation = 'T', kPipeline = 'P' };

// Type, dword count, two hashes and patch count: 23 bytes, not counting the tag.
constexpr size_t kShaderHeadSize = 1 + 4 + 8 + 8 + 2;
constexpr size_t kTranslationSize = 1 + 8 + 8;

class Writer {
 public:
  // Takes as many bytes in the file as T has, so the argument's type decides the layout; callers
  // cast where the field is narrower.
  template <typename T>
  void Put(T value) {
    const size_t at = bytes_.size();
    bytes_.resize(at + sizeof value);
    common::StoreLittle(bytes_.data() + at, value);
  }
  void Put(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Mask bits past the kind's last field have no value. Vertex fetches have 14 fields, so the mask
// 0x4003 stands for two values, not three: bit 14 names no field.
uint32_t ValueCount(PatchKind kind, uint32_t mask) {
  const auto field_count = static_cast<uint32_t>(FieldsOf(kind).size());
  return std::popcount(mask & ((uint64_t{1} << field_count) - 1));
}

// Reads records from `offset` on; nothing when a record is cut short there.
class Parser {
 public:
  Parser(std::span<const uint8_t> bytes, uint32_t version) : file_(bytes), version_(version) {}

  // The shader joins the list only after its last patch was read, so a record that is cut short
  // leaves nothing behind. In the current version, a body with one patch of two values is 23 + 6 +
  // 8 = 37 bytes long.
  std::optional<size_t> Shader(size_t at, PipelineList& list) const {
    const auto type = file_.U8(at);
    const auto dword_count = file_.LittleU32(at + 1);
    const auto ucode_hash = file_.LittleU64(at + 5);
    const auto program_hash = file_.LittleU64(at + 13);
    const auto patch_count = file_.LittleU16(at + 21);
    // The last field lies furthest in: when it was read, so were the others.
    if (!patch_count.has_value()) return std::nullopt;
    ListedShader shader{ShaderKind{*type}, *dword_count, *ucode_hash, *program_hash, {}};
    size_t offset = at + kShaderHeadSize;
    for (uint16_t i = 0; i < *patch_count; ++i) {
      auto patch = Patch(offset);
      if (!patch) return std::nullopt;
      shader.patches.push_back(std::move(*patch));
    }
    // A shader of another type is left out, but its length is still returned so that the next
    // record is found.
    if (shader.type == ShaderKind::kVertex || shader.type == ShaderKind::kPixel) {
      list.shaders.push_back(std::move(shader));
    }
    return offset - at;
  }

  std::optional<size_t> Translation(size_t at, PipelineList& list) const {
    const auto type = file_.U8(at);
    const auto hash = file_.LittleU64(at + 1);
    const auto modification = file_.LittleU64(at + 9);
    if (!modification.has_value()) return std::nullopt;  // The others lie before it.
    const StoredTranslation translation{ShaderKind{*type}, *hash, *modification};
    if (IsInRange(translation)) list.translations.push_back(translation);
    return kTranslationSize;
  }

  std::optional<size_t> Pipeline(size_t at, PipelineList& list) const {
    auto pipeline = file_.Little<StoredPipeline>(at);
    if (!pipeline.has_value()) return std::nullopt;
    // Pointer values from a file are no addresses in this process.
    pipeline->key.vertex_shader = pipeline->key.pixel_shader = nullptr;
    if (IsInRange(*pipeline)) list.pipelines.push_back(*pipeline);
    return sizeof(StoredPipeline);
  }

 private:
  // Moves `offset` past the patch while reading it. After a failure the offset may stand inside
  // the patch; Shader then gives up the whole record and does not use it.
  std::optional<ShaderPatch> Patch(size_t& offset) const {
    ShaderPatch patch;
    const auto head = file_.LittleU16(offset);
    if (!head.has_value()) return std::nullopt;
    if (version_ == kFirstVersion) {
      const auto mask = file_.LittleU16(offset + 2);
      // No shader is that long, and the current version could not write it back: damage.
      if (!mask.has_value() || *head > kInstructionBits) return std::nullopt;
      // The kind stays at its default, kVertexFetch.
      patch.instruction = *head;
      patch.mask = *mask;
      offset += 4;
    } else {
      const auto mask = file_.LittleU32(offset + 2);
      if (!mask.has_value()) return std::nullopt;
      patch.kind = *head & kAluPatchBit ? PatchKind::kAlu : PatchKind::kVertexFetch;
      patch.instruction = *head & kInstructionBits;
      patch.mask = *mask;
      offset += 6;
    }
    for (uint32_t i = ValueCount(patch.kind, patch.mask); i > 0; --i) {
      const auto value = file_.LittleU32(offset);
      if (!value.has_value()) return std::nullopt;
      patch.values.push_back(*value);
      offset += 4;
    }
    return patch;
  }

  common::ByteReader file_;
  uint32_t version_;
};

}  // namespace

// clang-format off
const std::array<InstructionField, 14> kVertexFetchFields = {{
    {0, 20, 5},   // fetch constant, upper part
    {0, 25, 2},   // fetch constant select
    {0, 27, 3},   // prefetch count
    {1, 0, 12},   // destination swizzle
    {1, 12, 1},   // signed
    {1, 13, 1},   // integer
    {1, 14, 1},   // signed normalisation mode
    {1, 15, 1},   // index rounded
    {1, 16, 6},   // data format
    {1, 24, 6},   // exponent adjust
    {1, 30, 1},   // mini fetch
    {2, 0, 8},    // stride
    {2, 8, 23},   // offset
    {0, 12, 6},   // destination register
}};

// Together these fields cover all 96 bits of an instruction, none of them twice, so a patch can
// change any part of it. Their order belongs to the file format: a mask bit is an index into this
// table, and moving an entry would change what stored patches mean.
const std::array<InstructionField, 29> kAluFields = {{
    {0, 0, 6},  {0, 6, 1},  {0, 7, 1},  {0, 8, 6},  {0, 14, 1}, {0, 15, 1},  // destinations, export
    {0, 16, 4}, {0, 20, 4}, {0, 24, 1}, {0, 25, 1}, {0, 26, 6},              // masks, clamps, scalar op
    {1, 0, 8},  {1, 8, 8},  {1, 16, 8},                                      // swizzles 3, 2, 1
    {1, 24, 1}, {1, 25, 1}, {1, 26, 1}, {1, 27, 1}, {1, 28, 1}, {1, 29, 1},  // negates, predicate
    {1, 30, 1}, {1, 31, 1},                                                  // relative constants
    {2, 0, 8},  {2, 8, 8},  {2, 16, 8}, {2, 24, 5},                          // registers, vector op
    {2, 29, 1}, {2, 30, 1}, {2, 31, 1},                                      // source selects
}};
// clang-format on

std::span<const InstructionField> FieldsOf(PatchKind kind) {
  if (kind == PatchKind::kAlu) return kAluFields;
  return kVertexFetchFields;
}

uint32_t ReadField(const uint32_t* instruction, InstructionField field) {
  const uint32_t word = common::LoadBig<uint32_t>(instruction + field.word);
  // Shifting a 32-bit one by 32 is undefined, hence the case of its own. For 6 bits from bit 12, a
  // word of 0x00005000 gives 5.
  const uint32_t mask = field.width == 32 ? ~0u : (1u << field.width) - 1;
  return (word >> field.first_bit) & mask;
}

// Walks the mask from bit 0 up and hands the values out in that order, one for each set bit that
// has a field. It stops early when the values run out.
void ApplyPatch(const ShaderPatch& patch, std::span<uint32_t> ucode) {
  const std::span<const InstructionField> fields = FieldsOf(patch.kind);
  size_t next_value = 0;
  for (size_t bit = 0; bit < fields.size(); ++bit) {
    if (!(patch.mask >> bit & 1)) continue;
    if (next_value >= patch.values.size()) return;
    // Taken before the bounds check: a field beyond the microcode uses up its own value, and the
    // later values still meet their bits.
    const uint32_t value = patch.values[next_value++];
    // Instructions are three words long: word 1 of instruction 2 is at index 7.
    const uint64_t index = uint64_t{patch.instruction} * 3 + fields[bit].word;
    if (index >= ucode.size()) continue;
    // For 6 bits from bit 12 this is 0x3F000. The neighboring fields keep their bits, and value
    // bits beyond the width are cut off. Widths must stay below 32 here; the widest in the tables
    // is 23.
    const uint32_t mask = ((1u << fields[bit].width) - 1) << fields[bit].first_bit;
    uint32_t word = common::LoadBig<uint32_t>(&ucode[index]);
    word = (word & ~mask) | ((value << fields[bit].first_bit) & mask);
    common::StoreBig(&ucode[index], word);
  }
}

bool PipelineList::Write(const platform::Path& file) const {
  Writer out;
  out.Put(common::AsBytes(kMagic));
  out.Put(kVersion);
  out.Put(kFormatWord);
  // Pipelines are stored as raw bytes of the struct, so Read turns away a file whose key size
  // differs.
  out.Put(static_cast<uint32_t>(sizeof(PipelineKey)));
  out.Put(title);
  out.Put(std::array<uint8_t, 12>{});
  for (const ListedShader& shader : shaders) {
    out.Put(Tag::kShader);
    out.Put(static_cast<uint8_t>(shader.type));
    out.Put(shader.dword_count);
    out.Put(shader.ucode_hash);
    out.Put(shader.program_hash);
    // The file has 16 bits for this, so a shader can have at most 65535 patches.
    out.Put(static_cast<uint16_t>(shader.patches.size()));
    for (const ShaderPatch& patch : shader.patches) {
      out.Put(static_cast<uint16_t>((patch.kind == PatchKind::kAlu ? kAluPatchBit : 0) |
                                    (patch.instruction & kInstructionBits)));
      out.Put(patch.mask);
      // No count is written. `values` must hold exactly ValueCount(kind, mask) entries, or the
      // reader would take the next patch from the wrong offset.
      for (const uint32_t value : patch.values) out.Put(value);
    }
  }
  for (const StoredTranslation& translation : translations) {
    out.Put(Tag::kTranslation);
    out.Put(static_cast<uint8_t>(translation.type));
    out.Put(translation.hash);
    out.Put(translation.modification);
  }
  for (const StoredPipeline& pipeline : pipelines) {
    out.Put(Tag::kPipeline);
    out.Put(std::span(reinterpret_cast<const uint8_t*>(&pipeline), sizeof pipeline));
  }
  // ReplaceFile returns an error code, which is true on failure.
  return !common::ReplaceFile(file, out.bytes());
}

bool PipelineList::Read(PipelineList& list, const platform::Path& file, std::string& error) {
  const auto contents = platform::ReadFileBytes(file);
  if (!contents) {
    error = "missing";
    return false;
  }
  const common::ByteReader header(*contents);
  // The size test comes first because the header fields below are dereferenced without another
  // check.
  if (contents->size() < kHeaderSize || !header.HasText(0, kMagic)) {
    error = "not a pipeline list";
    return false;
  }
  const uint32_t version = *header.LittleU32(4);
  if ((version != kVersion && version != kFirstVersion) || *header.LittleU32(8) != kFormatWord ||
      *header.LittleU32(12) != sizeof(PipelineKey)) {
    error = "made for another Kestrane version";
    return false;
  }
  // Set only once the header is accepted; a refused file leaves `list` as it was.
  list.title = *header.LittleU32(16);

  const Parser parser(*contents, version);
  for (size_t offset = kHeaderSize; offset < contents->size();) {
    const size_t body = offset + 1;
    std::optional<size_t> length;
    switch (Tag{(*contents)[offset]}) {
      case Tag::kShader:
        length = parser.Shader(body, list);
        break;
      case Tag::kTranslation:
        length = parser.Translation(body, list);
        break;
      case Tag::kPipeline:
        length = parser.Pipeline(body, list);
        break;
      default:
        // Without a known tag there is no length to step over, so reading cannot go on. The
        // records read before this point remain in `list`.
        error = "damaged";
        return false;
    }
    // A body that could not be read whole ends the list without an error.
    if (!length.has_value()) break;
    offset = body + *length;
  }
  return true;
}

}  // namespace kestrane
