/*
 * Splits a stream of SPIR-V words into instructions, indexes some of its declarations, and appends
 * new instructions to a word vector. The SpirvModule constructor walks the stream and passes each
 * instruction to Record, which files pointer types and decorations by id; PointerOf then joins a
 * variable to its pointer type. Instructions are views of the words given, so those must outlive
 * them.
 */
#include "kestrane/src/spirv/module.h"

namespace kestrane {
namespace {

uint32_t OpcodeWord(spv::Op opcode, size_t word_count) {
  // The count includes this word and must fit the upper 16 bits: an OpName (5) of four words
  // starts with 0x00040005.
  return static_cast<uint32_t>(word_count) << spv::WordCountShift | opcode;
}

void Record(SpirvModule& module, const SpirvInstruction& instruction) {
  const std::span<const uint32_t> words = instruction.words;
  if (instruction.Is(spv::OpTypePointer, 4)) {
    module.pointers[words[1]] = {static_cast<spv::StorageClass>(words[2]), words[3]};
  } else if (instruction.Is(spv::OpVariable, 4)) {
    // Here the type comes first: word 1 is the pointer type and word 2 the variable's own id,
    // whereas OpTypePointer has its own id in word 1.
    module.variables.push_back({words[2], words[1], static_cast<spv::StorageClass>(words[3])});
  } else if (instruction.Is(spv::OpDecorate, 4)) {
    if (words[2] == spv::DecorationDescriptorSet) module.sets[words[1]] = words[3];
    if (words[2] == spv::DecorationBinding) module.bindings[words[1]] = words[3];
    if (words[2] == spv::DecorationLocation) module.locations[words[1]] = words[3];
  }
}

}  // namespace

std::string_view SpirvInstruction::Text(size_t word) const {
  const std::span<const uint32_t> rest = words.subspan(word);
  const std::string_view padded(reinterpret_cast<const char*>(rest.data()), rest.size_bytes());
  // If there is no null, the whole rest is returned.
  return padded.substr(0, padded.find('\0'));
}

SpirvModule::SpirvModule(std::span<const uint32_t> words) {
  if (words.size() < kSpirvHeaderWords) return;
  for (size_t position = kSpirvHeaderWords; position < words.size();) {
    const size_t length = words[position] >> spv::WordCountShift;
    // A length of 0 would never advance, and one beyond the end would read outside the words.
    // Stopping here keeps the instructions found so far but skips setting complete.
    if (length == 0 || length > words.size() - position) return;
    instructions.push_back({static_cast<spv::Op>(words[position] & spv::OpCodeMask), position,
                            words.subspan(position, length)});
    Record(*this, instructions.back());
    position += length;
  }
  complete = true;
}

const SpirvModule::Pointer* SpirvModule::PointerOf(const Variable& variable) const {
  return Lookup(pointers, variable.pointer_type);
}

bool IsSpirvPreamble(spv::Op opcode) {
  switch (opcode) {
    case spv::OpCapability:
    case spv::OpExtension:
    case spv::OpExtInstImport:
    case spv::OpMemoryModel:
    case spv::OpEntryPoint:
    case spv::OpExecutionMode:
    case spv::OpExecutionModeId:
      return true;
    default:
      return false;
  }
}

bool IsSpirvSourceText(spv::Op opcode) {
  // OpLine refers to an OpString by id, so whoever drops these instructions must deal with the
  // lines too.
  return opcode == spv::OpSourceContinued || opcode == spv::OpSource ||
         opcode == spv::OpSourceExtension || opcode == spv::OpString;
}

bool IsSpirvAccessChain(const SpirvInstruction& instruction) {
  return instruction.Is(spv::OpAccessChain, 4) || instruction.Is(spv::OpInBoundsAccessChain, 4);
}

void AppendWords(std::vector<uint32_t>& words, std::span<const uint32_t> more) {
  words.insert(words.end(), more.begin(), more.end());
}

void AppendInstruction(std::vector<uint32_t>& words, spv::Op opcode,
                       std::span<const uint32_t> operands) {
  // This may reallocate the vector, so the operands must not be a view of it.
  words.push_back(OpcodeWord(opcode, 1 + operands.size()));
  AppendWords(words, operands);
}

void AppendOpName(std::vector<uint32_t>& words, uint32_t target, std::string_view name) {
  // "main" takes 4 / 4 + 1 = 2 words, the second all zero, and "abc" takes 1. The resize below
  // fills with zeros, which supplies both terminator and padding.
  const size_t text_words = name.size() / sizeof(uint32_t) + 1;  // With room for the terminator.
  words.push_back(OpcodeWord(spv::OpName, 2 + text_words));
  words.push_back(target);
  words.resize(words.size() + text_words);
  name.copy(reinterpret_cast<char*>(&words[words.size() - text_words]), name.size());
}

}  // namespace kestrane
