/*
 * Writes OpName instructions into a module so that its resources can be found by name.
 * NameSpirvResources adds names to variables picked by set and binding or as push constants, and
 * leaves the existing names in place. NameTexturesByPlace works on one descriptor set:
 * ImagesAndSamplers collects its variables, ChooseNames checks their order and picks the names,
 * and the module is then rebuilt with old names replaced. Both read the module through a
 * SpirvModule that points into the words, so they build the result in a separate vector.
 */
#include "kestrane/src/spirv/names.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "kestrane/src/spirv/module.h"

namespace kestrane {
namespace {

// An id without the decoration does not match, not even a value of 0.
bool HasDecoration(const SpirvModule::Decorations& decorations, uint32_t id, uint32_t value) {
  const uint32_t* found = Lookup(decorations, id);
  return found && *found == value;
}

bool Matches(const SpirvModule& module, const SpirvModule::Variable& variable,
             const SpirvResourceName& entry) {
  // Push constants have neither set nor binding, so the storage class alone decides.
  if (entry.kind == SpirvResourceName::Kind::kPushConstants) {
    return variable.storage == spv::StorageClassPushConstant;
  }
  return HasDecoration(module.sets, variable.id, entry.set) &&
         HasDecoration(module.bindings, variable.id, entry.binding);
}

struct PlacedVariable {
  uint32_t id;
  uint32_t binding;
  bool image;
  // Empty until ChooseNames fills it in.
  std::string name{};
};

// Nothing when the set holds something that is neither an image nor a sampler.
std::optional<std::vector<PlacedVariable>> ImagesAndSamplers(const SpirvModule& module,
                                                             uint32_t set) {
  // From a type's id to true for an image and false for a sampler. Other types are left out,
  // arrays and combined image samplers among them, so a variable of such a type makes the whole
  // set unfit.
  std::unordered_map<uint32_t, bool> type_is_image;
  for (const SpirvInstruction& instruction : module.instructions) {
    if (instruction.Is(spv::OpTypeImage, 2)) type_is_image[instruction.words[1]] = true;
    if (instruction.Is(spv::OpTypeSampler, 2)) type_is_image[instruction.words[1]] = false;
  }
  std::vector<PlacedVariable> placed;
  for (const SpirvModule::Variable& variable : module.variables) {
    const uint32_t* binding = Lookup(module.bindings, variable.id);
    const SpirvModule::Pointer* pointer = module.PointerOf(variable);
    // A variable without a binding or a known pointer type is passed over, not refused.
    if (!HasDecoration(module.sets, variable.id, set) || !binding || !pointer) continue;
    const bool* image = Lookup(type_is_image, pointer->pointee);
    if (!image) return std::nullopt;
    placed.push_back({variable.id, *binding, *image});
  }
  return placed;
}

// False unless the images have the first bindings and the samplers the next ones.
bool ChooseNames(std::vector<PlacedVariable>& variables, std::string_view prefix,
                 uint32_t max_images, uint32_t max_samplers) {
  const auto images =
      static_cast<uint32_t>(std::ranges::count(variables, true, &PlacedVariable::image));
  const auto samplers = static_cast<uint32_t>(variables.size()) - images;
  if (images > max_images || samplers > max_samplers) return false;
  for (PlacedVariable& variable : variables) {
    // With two images and one sampler, bindings 0 and 1 become t0 and t1, and binding 2 becomes
    // s0.
    const uint32_t first = variable.image ? 0 : images;
    const uint32_t count = variable.image ? images : samplers;
    // The first comparison keeps the unsigned subtraction from wrapping. With two images, a
    // sampler at binding 1 fails there, while a lone sampler at binding 3 fails the second, as 3 -
    // 2 is not below 1.
    if (variable.binding < first || variable.binding - first >= count) return false;
    variable.name = NameOfPlace(prefix, variable.image, variable.binding - first);
  }
  return true;
}

}  // namespace

std::vector<uint32_t> NameSpirvResources(std::span<const uint32_t> words,
                                         std::span<const SpirvResourceName> names) {
  std::vector<uint32_t> result(words.begin(), words.end());
  if (words.size() < kSpirvHeaderWords) return result;
  const SpirvModule module(words);

  std::vector<uint32_t> added;
  // Goes into `added` first, since an OpSource has to come before the names.
  if (std::ranges::count(module.instructions, spv::OpSource, &SpirvInstruction::opcode) == 0) {
    AppendInstruction(added, spv::OpSource, {spv::SourceLanguageUnknown, 0});
  }
  for (const SpirvResourceName& entry : names) {
    for (const SpirvModule::Variable& variable : module.variables) {
      if (!Matches(module, variable, entry)) continue;
      AppendOpName(added, variable.id, entry.name);
      if (const SpirvModule::Pointer* pointer = module.PointerOf(variable)) {
        AppendOpName(added, pointer->pointee, entry.name);
      }
    }
  }

  // The new names go right after the preamble and the source text, ahead of the names that the
  // module already has.
  const auto next = std::ranges::find_if(module.instructions, [](const SpirvInstruction& at) {
    return !IsSpirvPreamble(at.opcode) && !IsSpirvSourceText(at.opcode);
  });
  // The position counts from the start of the module, header included, and `result` is still an
  // exact copy, so it fits both.
  const size_t position = next == module.instructions.end() ? words.size() : next->position;
  result.insert(result.begin() + position, added.begin(), added.end());
  return result;
}

std::string NameOfPlace(std::string_view prefix, bool image, uint32_t index) {
  return fmt::format("{}{}{}", prefix, image ? 't' : 's', index);
}

bool NameTexturesByPlace(std::vector<uint32_t>& words, uint32_t set, std::string_view prefix,
                         uint32_t max_images, uint32_t max_samplers) {
  const SpirvModule module(words);
  if (!module.complete) return false;
  auto variables = ImagesAndSamplers(module, set);
  if (!variables || !ChooseNames(*variables, prefix, max_images, max_samplers)) return false;

  const SpirvInstruction* first_name = nullptr;
  std::unordered_map<uint32_t, size_t> name_positions;
  for (const SpirvInstruction& instruction : module.instructions) {
    if (!instruction.Is(spv::OpName, 3)) continue;
    if (!first_name) first_name = &instruction;
    name_positions[instruction.words[1]] = instruction.position;
  }
  // The first name marks where new ones may go; without it there is no place to insert them.
  if (!first_name) return false;

  std::vector<uint32_t> new_names;
  std::unordered_map<size_t, std::vector<uint32_t>> replacements;  // By position.
  for (const PlacedVariable& variable : *variables) {
    const size_t* position = Lookup(name_positions, variable.id);
    // A variable that has a name gets it replaced where it stands; the others are collected for
    // insertion.
    AppendOpName(position ? replacements[*position] : new_names, variable.id, variable.name);
  }

  // One word for length and opcode, one for the target, and two for a text of up to seven
  // characters and its null. It only sizes the reservation, so longer names still fit.
  constexpr size_t kWordsPerName = 4;
  std::vector<uint32_t> result;
  result.reserve(words.size() + kWordsPerName * variables->size());
  AppendWords(result, std::span(words).first(kSpirvHeaderWords));
  for (const SpirvInstruction& instruction : module.instructions) {
    if (&instruction == first_name) AppendWords(result, new_names);
    const std::vector<uint32_t>* replacement = Lookup(replacements, instruction.position);
    AppendWords(result, replacement ? std::span(*replacement) : instruction.words);
  }
  // Comes last because `module`, and with it `first_name`, reads from the old words.
  words = std::move(result);
  return true;
}

}  // namespace kestrane
