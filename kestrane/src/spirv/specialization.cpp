/*
 * Turns loads from a named constant block into constants whose values are known beforehand.
 * LoadFinder walks the module once and works out which dwords each load reads.
 * ListSpecializableConstants reports those dwords for the loads inside the given ranges, and
 * SpecializeConstantLoads takes dwords with their values and replaces the loads that they cover
 * completely. Both start from FindConstantLoads, so for the same module, variable and ranges they
 * consider the same loads.
 */
#include "kestrane/src/spirv/specialization.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "kestrane/src/spirv/module.h"

namespace kestrane {
namespace {

constexpr uint32_t kDwordBytes = sizeof(uint32_t);
constexpr uint32_t kDwordBits = 32;

// Follows a module's access chains from the named variable to its loads.
class LoadFinder {
 public:
  LoadFinder(const SpirvModule& module, std::string_view variable)
      : module_(module), variable_name_(variable) {}

  // One pass is enough because SPIR-V puts names and decorations before types, types before
  // constants, and constants before code. Each map is thus filled before a later instruction looks
  // into it. The scan is moved out, so this can run only once per finder.
  ConstantLoadScan Run() {
    for (const SpirvInstruction& instruction : module_.instructions) {
      NoteNameOrLayout(instruction);
      NoteType(instruction);
      NoteValue(instruction);
    }
    scan_.valid = variable_ != 0 && scan_.first_function != 0;
    return std::move(scan_);
  }

 private:
  enum class Scalar { kUint, kInt, kFloat };
  struct Vector {
    uint32_t component;
    uint32_t count;
  };
  // Where a pointer into the block points.
  struct Place {
    // In bytes from the start of the block.
    uint32_t offset;
    uint32_t type;
  };

  void NoteNameOrLayout(const SpirvInstruction& instruction) {
    const std::span<const uint32_t> words = instruction.words;
    if (instruction.Is(spv::OpName, 3) && instruction.Text(2) == variable_name_) {
      variable_ = words[1];
    } else if (instruction.Is(spv::OpDecorate, 4) && words[2] == spv::DecorationArrayStride) {
      strides_[words[1]] = words[3];
    } else if (instruction.Is(spv::OpMemberDecorate, 5) && words[3] == spv::DecorationOffset) {
      // By structure and member index, since an offset belongs to the member and not to its type.
      member_offsets_[{words[1], words[2]}] = words[4];
    }
  }

  void NoteType(const SpirvInstruction& instruction) {
    const std::span<const uint32_t> words = instruction.words;
    if (instruction.Is(spv::OpTypeInt, 4) && words[2] == kDwordBits) {
      scalars_[words[1]] = words[3] ? Scalar::kInt : Scalar::kUint;
      if (!words[3]) NoteUintType(1, words[1]);
    } else if (instruction.Is(spv::OpTypeFloat, 3) && words[2] == kDwordBits) {
      scalars_[words[1]] = Scalar::kFloat;
    } else if (instruction.Is(spv::OpTypeVector, 4)) {
      vectors_[words[1]] = {words[2], words[3]};
      // `uint_types` is indexed by the number of components: 1 holds the scalar and 2 the vector
      // of two. While no unsigned scalar is known the entry is 0, which equals no component type.
      if (words[2] == scan_.uint_types[1]) NoteUintType(words[3], words[1]);
    } else if (instruction.Is(spv::OpTypeArray, 4)) {
      elements_[words[1]] = words[2];
    } else if (instruction.Is(spv::OpTypeStruct, 2)) {
      // Skips the length word and the structure's own id, so that a member's index is its place in
      // the span.
      members_[words[1]] = words.subspan(2);
    }
  }

  void NoteUintType(uint32_t count, uint32_t type) {
    if (count < scan_.uint_types.size() && !scan_.uint_types[count]) scan_.uint_types[count] = type;
  }

  void NoteValue(const SpirvInstruction& instruction) {
    const std::span<const uint32_t> words = instruction.words;
    if (instruction.Is(spv::OpConstant, 4)) {
      const Scalar* scalar = Lookup(scalars_, words[1]);
      // Only integers can be indices. `scalars_` holds just the types of 32 bits, so the one word
      // is the whole value.
      if (scalar && *scalar != Scalar::kFloat) integers_[words[2]] = words[3];
    } else if (instruction.Is(spv::OpVariable, 4) && words[2] == variable_) {
      const SpirvModule::Pointer* pointer = Lookup(module_.pointers, words[1]);
      // The variable itself is the first place, at offset 0; the access chains build on it.
      if (pointer) places_[variable_] = {0, pointer->pointee};
    } else if (instruction.opcode == spv::OpFunction && scan_.first_function == 0) {
      scan_.first_function = instruction.position;
    } else if (IsSpirvAccessChain(instruction)) {
      NoteAccessChain(words);
    } else if (instruction.Is(spv::OpLoad, 4)) {
      NoteLoad(instruction);
    }
  }

  // Moves one index deeper: by the member's offset in a structure, by the stride in an array, by
  // four bytes in a vector. Nothing for other types, matrices included, or when the layout is not
  // decorated.
  std::optional<Place> Step(Place from, uint32_t index) const {
    if (const auto* members = Lookup(members_, from.type)) {
      const uint32_t* offset = Lookup(member_offsets_, {from.type, index});
      if (index >= members->size() || !offset) return std::nullopt;
      return Place{from.offset + *offset, (*members)[index]};
    }
    if (const uint32_t* element = Lookup(elements_, from.type)) {
      const uint32_t* stride = Lookup(strides_, from.type);
      if (!stride) return std::nullopt;
      return Place{from.offset + index * *stride, *element};
    }
    if (const Vector* vector = Lookup(vectors_, from.type)) {
      return Place{from.offset + index * kDwordBytes, vector->component};
    }
    return std::nullopt;
  }

  // The base may be the variable or an earlier chain that was resolved. For a structure whose
  // member 0 is an array at offset 0 with a stride of 16, the indices 0, 5 and 2 give 0 + 80 + 8 =
  // 88 bytes, which is dword 22.
  void NoteAccessChain(std::span<const uint32_t> words) {
    const Place* base = Lookup(places_, words[3]);
    if (!base) return;
    std::optional<Place> place = *base;
    for (const uint32_t index_id : words.subspan(4)) {
      const uint32_t* index = Lookup(integers_, index_id);
      // An index that is not a known constant ends the search, and loads through this pointer are
      // left alone.
      if (!index || !(place = Step(*place, *index))) return;
    }
    places_[words[2]] = *place;
  }

  // Records loads of a 32-bit scalar or of a vector of such. A load of four floats at offset 80
  // becomes dword 20 with four components. Structures and arrays find no scalar and are skipped.
  void NoteLoad(const SpirvInstruction& load) {
    const uint32_t type = load.words[1];
    const Place* place = Lookup(places_, load.words[3]);
    if (!place || place->offset % kDwordBytes != 0) return;
    const Vector* vector = Lookup(vectors_, type);
    const Vector shape = vector ? *vector : Vector{type, 1};
    const Scalar* scalar = Lookup(scalars_, shape.component);
    if (!scalar || shape.count == 0 || shape.count > ConstantLoadScan::kMaxComponents) return;
    // New constants are declared as unsigned, so signed integers and floats have to be
    // reinterpreted.
    scan_.loads.push_back({load.position, type, load.words[2], place->offset / kDwordBytes,
                           shape.count, *scalar != Scalar::kUint});
  }

  const SpirvModule& module_;
  const std::string_view variable_name_;
  uint32_t variable_ = 0;
  ConstantLoadScan scan_;

  std::unordered_map<uint32_t, Scalar> scalars_;  // Only those of 32 bits.
  std::unordered_map<uint32_t, Vector> vectors_;
  std::unordered_map<uint32_t, uint32_t> elements_;
  std::unordered_map<uint32_t, uint32_t> strides_;
  std::unordered_map<uint32_t, std::span<const uint32_t>> members_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> member_offsets_;
  std::unordered_map<uint32_t, uint32_t> integers_;
  std::unordered_map<uint32_t, Place> places_;
};

// The declarations that a specialization adds to its module.
class NewConstants {
 public:
  // Takes over the module's own unsigned types, because SPIR-V does not allow a scalar or vector
  // type to be declared twice. Without an unsigned scalar the module has no vector of it either,
  // so declaring the scalar here is enough to start.
  NewConstants(const ConstantLoadScan& scan, uint32_t bound)
      : types_(scan.uint_types), next_id_(bound) {
    if (types_[1]) return;
    types_[1] = next_id_++;
    AppendInstruction(words_, spv::OpTypeInt, {types_[1], kDwordBits, 0});
  }

  // The id of an unsigned scalar or vector of these values.
  uint32_t Declare(std::span<const uint32_t> values) {
    // Needs at least one value. With the next free id at 50, two values take 50 and 51, a missing
    // vector type takes 52, and the composite is 53. Equal values are not shared.
    std::vector<uint32_t> components;
    for (const uint32_t value : values) {
      components.push_back(next_id_++);
      AppendInstruction(words_, spv::OpConstant, {types_[1], components.back(), value});
    }
    if (components.size() == 1) return components[0];

    const auto count = static_cast<uint32_t>(components.size());
    if (!types_[count]) {
      types_[count] = next_id_++;
      AppendInstruction(words_, spv::OpTypeVector, {types_[count], types_[1], count});
    }
    const uint32_t composite = next_id_++;
    // Puts the type and the result id in front, which makes the list the operands of the
    // composite.
    components.insert(components.begin(), {types_[count], composite});
    AppendInstruction(words_, spv::OpConstantComposite, components);
    return composite;
  }

  const std::vector<uint32_t>& words() const { return words_; }
  // Grows with Declare, so it must be read after the last declaration.
  uint32_t bound() const { return next_id_; }

 private:
  decltype(ConstantLoadScan::uint_types) types_;
  uint32_t next_id_;
  std::vector<uint32_t> words_;
};

// The end of a range is exclusive. Dword 20 with four components covers bytes 80 to 96 and must
// lie within a single range, even if two ranges touch. The start is computed in 64 bits so that a
// high dword does not wrap.
bool InsideOneRange(const ConstantLoad& load, std::span<const ByteRange> ranges) {
  const uint64_t first = uint64_t{load.dword} * kDwordBytes;
  const uint64_t end = first + load.component_count * kDwordBytes;
  return std::ranges::any_of(
      ranges, [&](const ByteRange& range) { return range.first <= first && end <= range.end; });
}

// Empty when one of the load's dwords has no value.
std::vector<uint32_t> ValuesOf(const ConstantLoad& load, std::span<const uint32_t> dwords,
                               std::span<const uint32_t> values) {
  std::vector<uint32_t> found;
  for (uint32_t dword = load.dword; dword < load.dword + load.component_count; ++dword) {
    // `dwords` must be sorted, and `values` holds the value of each at the same place. With dwords
    // 4, 5 and 9, a load of 4 and 5 succeeds, but one of 5 and 6 gets nothing.
    const size_t place = std::ranges::lower_bound(dwords, dword) - dwords.begin();
    if (place >= std::min(dwords.size(), values.size()) || dwords[place] != dword) return {};
    found.push_back(values[place]);
  }
  return found;
}

}  // namespace

ConstantLoadScan FindConstantLoads(std::span<const uint32_t> words, std::string_view variable) {
  const SpirvModule module(words);
  return module.complete ? LoadFinder(module, variable).Run() : ConstantLoadScan{};
}

std::vector<uint32_t> ListSpecializableConstants(std::span<const uint32_t> words,
                                                 std::string_view variable,
                                                 std::span<const ByteRange> ranges) {
  const ConstantLoadScan scan = FindConstantLoads(words, variable);
  if (!scan.valid) return {};
  std::vector<uint32_t> dwords;
  for (const ConstantLoad& load : scan.loads) {
    if (!InsideOneRange(load, ranges)) continue;
    for (uint32_t i = 0; i < load.component_count; ++i) dwords.push_back(load.dword + i);
  }
  // Sorted and without duplicates, the form that the search in ValuesOf needs. Loads of 4 to 7 and
  // of 6 alone give 4, 5, 6, 7.
  std::ranges::sort(dwords);
  dwords.erase(std::unique(dwords.begin(), dwords.end()), dwords.end());
  return dwords;
}

std::vector<uint32_t> SpecializeConstantLoads(std::span<const uint32_t> words,
                                              std::string_view variable,
                                              std::span<const ByteRange> ranges,
                                              std::span<const uint32_t> dwords,
                                              std::span<const uint32_t> values) {
  const ConstantLoadScan scan = FindConstantLoads(words, variable);
  if (!scan.valid) return {};

  NewConstants constants(scan, words[kSpirvBoundWord]);
  std::vector<uint32_t> code;
  // The first word of the module not yet carried over into `code`.
  size_t copied = scan.first_function;
  for (const ConstantLoad& load : scan.loads) {
    // Keeps the length of the copy below from wrapping. The loads are in the order of the code, so
    // `copied` only moves forward.
    if (load.position < copied || !InsideOneRange(load, ranges)) continue;
    const std::vector<uint32_t> loaded = ValuesOf(load, dwords, values);
    if (loaded.empty()) continue;
    AppendWords(code, words.subspan(copied, load.position - copied));
    // Keeps the result's type and id, so later uses of the load stay as they are. OpCopyObject
    // needs equal types, which holds because the constants use the module's own unsigned types.
    AppendInstruction(code, load.needs_bitcast ? spv::OpBitcast : spv::OpCopyObject,
                      {load.result_type, load.result_id, constants.Declare(loaded)});
    // The upper half of an instruction's first word is its length, so a load of four words at 300
    // moves this to 304.
    copied = load.position + (words[load.position] >> spv::WordCountShift);
  }
  // No load was replaced, so there is no variant to give.
  if (code.empty()) return {};

  // The new constants go right before the first function: after the types they use, and before the
  // code that uses them. The bound is read now that the last constant is declared.
  std::vector<uint32_t> result(words.begin(), words.begin() + scan.first_function);
  result[kSpirvBoundWord] = constants.bound();
  AppendWords(result, constants.words());
  AppendWords(result, code);
  AppendWords(result, words.subspan(copied));
  return result;
}

}  // namespace kestrane
