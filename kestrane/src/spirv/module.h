// Reading and writing SPIR-V word by word: what every rewrite of a module stands on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <spirv_cross/spirv.hpp>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrane {

inline constexpr size_t kSpirvHeaderWords = 5;
inline constexpr size_t kSpirvVersionWord = 1;
inline constexpr size_t kSpirvBoundWord = 3;

struct SpirvInstruction {
  spv::Op opcode = spv::OpNop;
  size_t position = 0;              // Of its first word in the module.
  std::span<const uint32_t> words;  // Word 0 holds the length and the opcode.

  bool Is(spv::Op op, size_t least_words) const {
    return opcode == op && words.size() >= least_words;
  }
  // The literal string that starts at that word.
  std::string_view Text(size_t word) const;
};

// A module taken apart. It points into the words, which must outlive it.
struct SpirvModule {
  struct Pointer {
    spv::StorageClass storage;
    uint32_t pointee;
  };
  struct Variable {
    uint32_t id;
    uint32_t pointer_type;
    spv::StorageClass storage;
  };
  using Decorations = std::unordered_map<uint32_t, uint32_t>;  // From an id to the value.

  explicit SpirvModule(std::span<const uint32_t> words);

  // Null when the variable's pointer type is not declared.
  const Pointer* PointerOf(const Variable& variable) const;

  // False when the header is short, or the walk stopped at an instruction of an impossible length.
  bool complete = false;
  std::vector<SpirvInstruction> instructions;
  std::vector<Variable> variables;
  std::unordered_map<uint32_t, Pointer> pointers;
  Decorations sets;
  Decorations bindings;
  Decorations locations;
};

// What a table holds for an id; null when there is nothing.
template <typename Table>
const typename Table::mapped_type* Lookup(const Table& table, const typename Table::key_type& id) {
  const auto found = table.find(id);
  return found == table.end() ? nullptr : &found->second;
}

// Whether the instruction belongs before a module's debug section.
bool IsSpirvPreamble(spv::Op opcode);
// Whether it belongs to the first part of the debug section, which every name must follow.
bool IsSpirvSourceText(spv::Op opcode);
// Words 1 to 3 of an access chain are its type, its result and its base; the indices follow.
bool IsSpirvAccessChain(const SpirvInstruction& instruction);

void AppendWords(std::vector<uint32_t>& words, std::span<const uint32_t> more);
void AppendInstruction(std::vector<uint32_t>& words, spv::Op opcode,
                       std::span<const uint32_t> operands);
inline void AppendInstruction(std::vector<uint32_t>& words, spv::Op opcode,
                              std::initializer_list<uint32_t> operands) {
  AppendInstruction(words, opcode, std::span(operands.begin(), operands.size()));
}
void AppendOpName(std::vector<uint32_t>& words, uint32_t target, std::string_view name);

}  // namespace kestrane
