#include "qorlith-sdk/src/ui/function_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace qor {
namespace {

constexpr uint64_t kInstructionSize = 4;

bool IsInstruction(const PPCImageInfo& image, uint64_t address) {
  return address >= image.code_base && address - image.code_base < image.code_size &&
         (address - image.code_base) % kInstructionSize == 0;
}

std::optional<std::string> RowFault(const PPCImageInfo& image, const GuestFunctionEntry& row,
                                    const GuestFunctionEntry* previous) {
  const uint64_t address = row.guest_address;
  if (!IsInstruction(image, address)) {
    const uint64_t last = uint64_t{image.code_base} + image.code_size - kInstructionSize;
    std::string fault = fmt::format(
        "The guest function table lists {:08X}, which is no instruction of the image's "
        "code ({:08X} to {:08X})",
        address, image.code_base, last);
    // Past the end of a table without its row of zeros, whatever follows it reads as rows.
    if (previous) {
      fault += fmt::format(", after {:08X}: it may lack its row of zeros", previous->guest_address);
    }
    return fault;
  }
  if (!row.function) {
    return fmt::format(
        "The guest function table's row of {:08X} names no function, so the runtime would take it "
        "for the end of the table",
        address);
  }
  if (previous && address == previous->guest_address) {
    return fmt::format("The guest function table lists {:08X} twice", address);
  }
  if (previous && address < previous->guest_address) {
    return fmt::format(
        "The guest function table lists {:08X} after {:08X}: its rows must be in ascending order "
        "of address",
        address, previous->guest_address);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FunctionTableFault(const PPCImageInfo& image,
                                              std::span<const ReplacedFunction> replaced) {
  // By function, so that each row finds its own among them in a few steps.
  std::vector<const ReplacedFunction*> by_function;
  for (const ReplacedFunction& function : replaced) by_function.push_back(&function);
  const auto function_order = [](const ReplacedFunction* a, PPCFunc* b) {
    return std::less<PPCFunc*>()(a->function, b);
  };
  std::ranges::sort(by_function, std::less<PPCFunc*>(), &ReplacedFunction::function);
  std::vector<bool> found(by_function.size());

  const GuestFunctionEntry* previous = nullptr;
  // Strictly ascending instructions of the code: the walk ends within the code's size.
  // An image without a table has no rows, and so none of the overrides.
  for (const GuestFunctionEntry* row = image.function_table;
       row && (row->guest_address || row->function); previous = row++) {
    if (auto fault = RowFault(image, *row, previous)) return fault;
    const auto match =
        std::lower_bound(by_function.begin(), by_function.end(), row->function, function_order);
    if (match == by_function.end() || (*match)->function != row->function) continue;
    // Under its own address, which no other row lists: so it is there once.
    if ((*match)->guest_address != row->guest_address) {
      return fmt::format("The guest function table names {} under {:08X}, and it replaces {:08X}",
                         (*match)->name, row->guest_address, (*match)->guest_address);
    }
    found[match - by_function.begin()] = true;
  }
  for (size_t index = 0; index < by_function.size(); ++index) {
    if (!found[index]) {
      return fmt::format("The guest function table does not name {} under {:08X}",
                         by_function[index]->name, by_function[index]->guest_address);
    }
  }
  return std::nullopt;
}

}  // namespace qor
