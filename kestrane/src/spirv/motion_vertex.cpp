/*
 * Builds a variant of a vertex shader by wrapping its entry function in a new one that calls it
 * twice and copies the position after each call. MakeMotionVertexSpirv checks the module, has
 * FindLandmarks collect the ids that the rewrite leans on, and hands them to a MotionRewriter.
 * Take sorts the instructions into one buffer per section and makes the loads of the float
 * constants choose between two blocks. Finish adds the new declarations and the new entry
 * function, then joins the buffers. A flag in a private variable, stored before each call, steers
 * the choice. Take must run before Finish, whose declarations refer to types already in the
 * buffers.
 */
#include "kestrane/src/spirv/motion_vertex.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "kestrane/src/spirv/module.h"

namespace kestrane {
namespace {

// Selecting between vectors by one bool came with this version.
constexpr uint32_t kLeastVersion = 0x00010400;
// The variable is found by its OpName, so a module stripped of names gets no variant.
constexpr std::string_view kFloatConstantsVariable = "xe_uniform_float_constants";

// What the rewrite needs of the shader. An id is 0 when the shader has no such thing.
struct Landmarks {
  uint32_t constants = 0;        // The float-constant variable.
  uint32_t constants_array = 0;  // The type of its block's only member.
  uint32_t constants_set = 0;
  uint32_t free_binding = 0;  // In that set.
  uint32_t entry = 0;
  uint32_t entry_type = 0;
  uint32_t void_type = 0;
  uint32_t bool_type = 0;
  uint32_t int_type = 0;
  uint32_t float_type = 0;
  uint32_t float4_type = 0;
  uint32_t per_vertex_type = 0;  // The structure that holds the position.
  // 0 is a valid index, so this cannot tell that no position was found; `per_vertex` tells it.
  uint32_t position_member = 0;
  uint32_t per_vertex = 0;  // The output variable of that type.
};

// Relies on the order that SPIR-V prescribes: entry points come before functions, and a scalar
// type before the vectors made of it. One pass forward can therefore compare an id with those
// already noted.
void NoteLandmark(const SpirvInstruction& instruction, Landmarks& found) {
  const std::span<const uint32_t> words = instruction.words;
  if (instruction.Is(spv::OpName, 3)) {
    if (instruction.Text(2) == kFloatConstantsVariable) found.constants = words[1];
  } else if (instruction.Is(spv::OpEntryPoint, 3)) {
    found.entry = words[2];
  } else if (instruction.Is(spv::OpFunction, 5)) {
    if (words[2] == found.entry) found.entry_type = words[4];
  } else if (instruction.Is(spv::OpTypeVoid, 2)) {
    found.void_type = words[1];
  } else if (instruction.Is(spv::OpTypeBool, 2)) {
    found.bool_type = words[1];
  } else if (instruction.Is(spv::OpTypeInt, 3)) {
    // Either signedness will do, since the type serves only for the constant index of an access
    // chain.
    if (words[2] == 32 && !found.int_type) found.int_type = words[1];
  } else if (instruction.Is(spv::OpTypeFloat, 3)) {
    if (words[2] == 32) found.float_type = words[1];
  } else if (instruction.Is(spv::OpTypeVector, 4)) {
    if (words[2] == found.float_type && words[3] == 4) found.float4_type = words[1];
  } else if (instruction.Is(spv::OpMemberDecorate, 5)) {
    if (words[3] != spv::DecorationBuiltIn || words[4] != spv::BuiltInPosition) return;
    found.per_vertex_type = words[1];
    found.position_member = words[2];
  }
}

// An OpTypeStruct has its own id in word 1 and its members from word 2 on, so a length of 3 means
// one member. Gives 0 for no member, for several, and for an id that is not a structure.
uint32_t OnlyMemberOf(const SpirvModule& module, uint32_t structure) {
  for (const SpirvInstruction& instruction : module.instructions) {
    if (instruction.Is(spv::OpTypeStruct, 2) && instruction.words[1] == structure) {
      return instruction.words.size() == 3 ? instruction.words[2] : 0;
    }
  }
  return 0;
}

std::optional<Landmarks> FindLandmarks(const SpirvModule& module) {
  Landmarks found;
  for (const SpirvInstruction& instruction : module.instructions) NoteLandmark(instruction, found);
  const uint32_t* set = Lookup(module.sets, found.constants);
  // Covers a missing name as well: the id is then 0, which SPIR-V does not allow as an id, so the
  // lookup finds nothing.
  if (!set) return std::nullopt;
  found.constants_set = *set;

  for (const SpirvModule::Variable& variable : module.variables) {
    const uint32_t* its_set = Lookup(module.sets, variable.id);
    const uint32_t* binding = Lookup(module.bindings, variable.id);
    // Ends one above the highest binding in the set, not in the lowest gap: with 0, 1 and 4 taken,
    // the result is 5.
    if (its_set && *its_set == *set && binding) {
      found.free_binding = std::max(found.free_binding, *binding + 1);
    }
    const SpirvModule::Pointer* pointer = module.PointerOf(variable);
    if (!pointer) continue;
    // With another storage class the array type stays 0 and the search fails. The doubled access
    // chains keep their result type, which must then be a pointer to Uniform storage.
    if (variable.id == found.constants && pointer->storage == spv::StorageClassUniform) {
      found.constants_array = OnlyMemberOf(module, pointer->pointee);
    }
    if (pointer->storage == spv::StorageClassOutput && pointer->pointee == found.per_vertex_type) {
      found.per_vertex = variable.id;
    }
  }
  // The other fields need no test: `float4_type` implies `float_type`, `per_vertex` implies its
  // structure, and 0 is a valid set, binding or member index.
  const bool all = found.constants_array && found.per_vertex && found.void_type &&
                   found.bool_type && found.int_type && found.float4_type && found.entry_type;
  return all ? std::optional(found) : std::nullopt;
}

// An output without a location, as a built-in one is, does not count.
bool HasOutputAt(const SpirvModule& module, uint32_t location) {
  return std::ranges::any_of(module.variables, [&](const SpirvModule::Variable& variable) {
    const uint32_t* its = Lookup(module.locations, variable.id);
    return variable.storage == spv::StorageClassOutput && its && *its == location;
  });
}

bool IsAnnotation(spv::Op opcode) {
  switch (opcode) {
    case spv::OpDecorate:
    case spv::OpMemberDecorate:
    case spv::OpDecorationGroup:
    case spv::OpGroupDecorate:
    case spv::OpGroupMemberDecorate:
    case spv::OpDecorateId:
    case spv::OpDecorateString:
    case spv::OpMemberDecorateString:
      return true;
    default:
      return false;
  }
}

// Sorts a module into its sections, so that each can be added to.
class MotionRewriter {
 public:
  MotionRewriter(const Landmarks& shader, uint32_t bound) : shader_(shader), next_id_(bound) {}

  // False when the reads of the float constants cannot be redirected, or there are none.
  bool Take(const SpirvModule& module) {
    // Stays true from the first OpFunction on, because the functions are the last section of a
    // module.
    bool in_functions = false;
    for (const SpirvInstruction& instruction : module.instructions) {
      in_functions |= instruction.opcode == spv::OpFunction;
      if (!in_functions) {
        TakeDeclaration(instruction);
      } else if (!TakeCode(instruction)) {
        return false;
      }
    }
    // Each access chain on the constants adds a twin. With none, the flag would have nothing to
    // switch.
    return !twins_.empty();
  }

  std::vector<uint32_t> Finish(std::span<const uint32_t> header, uint32_t previous_location,
                               uint32_t current_location) {
    DeclarePreviousConstants();
    DeclareSwitch();
    DeclareOutputs(previous_location, current_location);
    DefineEntry();
    std::vector<uint32_t> words(header.begin(), header.end());
    // Set after DefineEntry, which still takes ids; the bound must be greater than each id in use.
    words[kSpirvBoundWord] = next_id_;
    // This is the order in which SPIR-V wants the sections. OpModuleProcessed has its own buffer
    // so that names added late still come before it.
    for (const Words* section :
         {&preamble_, &names_, &processed_, &annotations_, &globals_, &code_}) {
      AppendWords(words, *section);
    }
    return words;
  }

 private:
  using Words = std::vector<uint32_t>;

  // Leaves out word 0, which AppendInstruction writes anew from the opcode and the length. Operand
  // n is therefore word n + 1 of the instruction.
  static Words OperandsOf(const SpirvInstruction& instruction) {
    return {instruction.words.begin() + 1, instruction.words.end()};
  }

  uint32_t NewId() { return next_id_++; }

  void TakeDeclaration(const SpirvInstruction& instruction) {
    const spv::Op opcode = instruction.opcode;
    if (IsSpirvPreamble(opcode)) {
      TakePreamble(instruction);
    } else if (IsSpirvSourceText(opcode) || opcode == spv::OpName || opcode == spv::OpMemberName) {
      AppendWords(names_, instruction.words);
    } else if (opcode == spv::OpModuleProcessed) {
      AppendWords(processed_, instruction.words);
    } else {
      AppendWords(IsAnnotation(opcode) ? annotations_ : globals_, instruction.words);
    }
  }

  void TakePreamble(const SpirvInstruction& instruction) {
    Words operands = OperandsOf(instruction);
    if (instruction.Is(spv::OpEntryPoint, 3)) {
      // SPIR-V forbids calling a function that is an entry point, so the new function takes over
      // that role and the old one becomes an ordinary callee.
      operands[1] = entry_;
      // The list of interface variables ends the instruction, so appending extends it. From SPIR-V
      // 1.4 on it must name the global variables of every storage class that the entry point uses,
      // hence the uniform and the private one beside the two outputs.
      operands.insert(operands.end(),
                      {previous_, use_previous_, previous_output_, current_output_});
    } else if (instruction.Is(spv::OpExecutionMode, 2) ||
               instruction.Is(spv::OpExecutionModeId, 2)) {
      // A mode names the function it applies to, and must name an entry point.
      if (operands[0] == shader_.entry) operands[0] = entry_;
    }
    AppendInstruction(preamble_, instruction.opcode, operands);
  }

  // False when the instruction uses the constants, or a pointer into them, in a way that cannot be
  // doubled. Examples are a pointer passed to a function, and an access chain that starts from
  // another chain's result.
  bool TakeCode(const SpirvInstruction& instruction) {
    const std::span<const uint32_t> words = instruction.words;
    if (IsSpirvAccessChain(instruction) && words[3] == shader_.constants) {
      DoubleAccessChain(instruction);
      return true;
    }
    if (instruction.Is(spv::OpLoad, 4) && twins_.contains(words[3])) {
      SelectBetweenLoads(instruction);
      return true;
    }
    // Copying before the check does no harm: on false, Take stops and the whole rewriter is
    // dropped.
    AppendWords(code_, words);
    // Literals are not told from ids: at worst a shader goes without a variant.
    return std::ranges::none_of(words.subspan(1), [this](uint32_t word) {
      return word == shader_.constants || twins_.contains(word);
    });
  }

  // Follows the chain with a second one that has the same type and indices but starts at the
  // previous constants. If %20 is a chain on the constants and the next free id is 130, %130
  // becomes its twin, and `twins_` maps 20 to 130 for the loads to come.
  void DoubleAccessChain(const SpirvInstruction& chain) {
    AppendWords(code_, chain.words);
    Words twin = OperandsOf(chain);
    twin[1] = twins_[chain.words[2]] = NewId();
    twin[2] = previous_;
    AppendInstruction(code_, chain.opcode, twin);
  }

  // Repeats the load through another pointer, and gives the new result.
  uint32_t LoadThrough(const SpirvInstruction& load, uint32_t pointer) {
    // The result type and the memory operands, if there are some, stay as they were.
    Words operands = OperandsOf(load);
    operands[1] = NewId();
    operands[2] = pointer;
    AppendInstruction(code_, spv::OpLoad, operands);
    return operands[1];
  }

  // Loads from both blocks, then selects by the flag. The select takes over the result id of the
  // original load, so the code that uses the value needs no change. For %30 loaded from %20, that
  // gives two loads under new ids, a load of the flag, and %30 as the select.
  void SelectBetweenLoads(const SpirvInstruction& load) {
    const uint32_t current = LoadThrough(load, load.words[3]);
    const uint32_t previous = LoadThrough(load, twins_.at(load.words[3]));
    const uint32_t condition = NewId();
    AppendInstruction(code_, spv::OpLoad, {shader_.bool_type, condition, use_previous_});
    AppendInstruction(code_, spv::OpSelect,
                      {load.words[1], load.words[2], condition, previous, current});
  }

  void DeclarePreviousConstants() {
    AppendOpName(names_, block_, kPreviousFloatConstantsName);
    AppendOpName(names_, previous_, "xe_uniform_float_constants_previous");
    AppendInstruction(annotations_, spv::OpDecorate, {block_, spv::DecorationBlock});
    AppendInstruction(annotations_, spv::OpMemberDecorate, {block_, 0, spv::DecorationOffset, 0});
    AppendInstruction(annotations_, spv::OpDecorate,
                      {previous_, spv::DecorationDescriptorSet, shader_.constants_set});
    AppendInstruction(annotations_, spv::OpDecorate,
                      {previous_, spv::DecorationBinding, shader_.free_binding});
    // Reusing the type of the array brings along its stride and length, so the same indices reach
    // the same places in both blocks.
    AppendInstruction(globals_, spv::OpTypeStruct, {block_, shader_.constants_array});
    AppendInstruction(globals_, spv::OpTypePointer,
                      {block_pointer_, spv::StorageClassUniform, block_});
    AppendInstruction(globals_, spv::OpVariable,
                      {block_pointer_, previous_, spv::StorageClassUniform});
  }

  void DeclareSwitch() {
    // SPIR-V lets pointer types be declared twice, but not scalar or vector types. That is why
    // pointer types are simply added here, while the bool, int and float4 types must be found in
    // the shader.
    AppendInstruction(globals_, spv::OpTypePointer,
                      {bool_pointer_, spv::StorageClassPrivate, shader_.bool_type});
    AppendInstruction(globals_, spv::OpConstantTrue, {shader_.bool_type, true_});
    AppendInstruction(globals_, spv::OpConstantFalse, {shader_.bool_type, false_});
    AppendInstruction(globals_, spv::OpVariable,
                      {bool_pointer_, use_previous_, spv::StorageClassPrivate, false_});
  }

  void DeclareOutput(uint32_t id, std::string_view name, uint32_t location) {
    AppendOpName(names_, id, name);
    AppendInstruction(annotations_, spv::OpDecorate, {id, spv::DecorationLocation, location});
    AppendInstruction(globals_, spv::OpVariable, {output_pointer_, id, spv::StorageClassOutput});
  }

  void DeclareOutputs(uint32_t previous_location, uint32_t current_location) {
    // Must come before the outputs, which use this pointer type; so does the access chain in
    // DefineEntry.
    AppendInstruction(globals_, spv::OpTypePointer,
                      {output_pointer_, spv::StorageClassOutput, shader_.float4_type});
    DeclareOutput(previous_output_, "xe_out_motion_previous", previous_location);
    DeclareOutput(current_output_, "xe_out_motion_current", current_location);
    // The index of a structure member in an access chain has to be a constant.
    AppendInstruction(globals_, spv::OpConstant,
                      {shader_.int_type, position_index_, shader_.position_member});
  }

  // The flag must be stored before the call, because the loads inside the shader read it. The call
  // needs a result id even though it returns nothing.
  void RunShader(uint32_t call, uint32_t on_previous_constants) {
    AppendInstruction(code_, spv::OpStore, {use_previous_, on_previous_constants});
    AppendInstruction(code_, spv::OpFunctionCall, {shader_.void_type, call, shader_.entry});
  }

  void CopyPosition(uint32_t position, uint32_t output) {
    const uint32_t value = NewId();
    AppendInstruction(code_, spv::OpLoad, {shader_.float4_type, value, position});
    AppendInstruction(code_, spv::OpStore, {output, value});
  }

  // The first run uses the previous constants, and its position is copied before the second run
  // overwrites it. The second run uses the current ones and comes last, so that the shader's other
  // outputs keep its values. Swapping the runs would leave those outputs on the old constants.
  void DefineEntry() {
    AppendInstruction(
        code_, spv::OpFunction,
        {shader_.void_type, entry_, spv::FunctionControlMaskNone, shader_.entry_type});
    AppendInstruction(code_, spv::OpLabel, {NewId()});
    const uint32_t first_call = NewId();
    const uint32_t second_call = NewId();
    const uint32_t position = NewId();
    RunShader(first_call, true_);
    AppendInstruction(code_, spv::OpAccessChain,
                      {output_pointer_, position, shader_.per_vertex, position_index_});
    CopyPosition(position, previous_output_);
    RunShader(second_call, false_);
    CopyPosition(position, current_output_);
    AppendInstruction(code_, spv::OpReturn, {});
    AppendInstruction(code_, spv::OpFunctionEnd, {});
  }

  const Landmarks shader_;
  // Must be declared before the ids below, whose initializers count it up in order of declaration.
  // With a bound of 100, `block_` is 100, `entry_` is 111, and the next free id is 112.
  uint32_t next_id_;

  const uint32_t block_ = NewId();
  const uint32_t block_pointer_ = NewId();
  const uint32_t previous_ = NewId();  // The variable of the last frame's constants.
  const uint32_t bool_pointer_ = NewId();
  const uint32_t true_ = NewId();
  const uint32_t false_ = NewId();
  const uint32_t use_previous_ = NewId();
  const uint32_t output_pointer_ = NewId();
  const uint32_t previous_output_ = NewId();
  const uint32_t current_output_ = NewId();
  const uint32_t position_index_ = NewId();
  const uint32_t entry_ = NewId();

  // From a pointer into the float constants to the same place in the previous ones.
  std::unordered_map<uint32_t, uint32_t> twins_;
  Words preamble_, names_, processed_, annotations_, globals_, code_;
};

}  // namespace

std::vector<uint32_t> MakeMotionVertexSpirv(std::span<const uint32_t> words,
                                            uint32_t previous_location, uint32_t current_location) {
  const SpirvModule module(words);
  // `complete` is tested first because it vouches for the header words that are read next.
  if (!module.complete || words[kSpirvVersionWord] < kLeastVersion) return {};
  if (HasOutputAt(module, previous_location) || HasOutputAt(module, current_location)) return {};
  const std::optional<Landmarks> landmarks = FindLandmarks(module);
  if (!landmarks) return {};
  MotionRewriter rewriter(*landmarks, words[kSpirvBoundWord]);
  if (!rewriter.Take(module)) return {};
  return rewriter.Finish(words.first(kSpirvHeaderWords), previous_location, current_location);
}

}  // namespace kestrane
