// Folds the values of a uniform block into a module, so that the driver can drop the code that
// they rule out. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kestrane {

struct ByteRange {
  uint32_t first = 0;
  uint32_t end = 0;  // Exclusive.
};

// A load of 32-bit values whose place in the block is known without running the shader.
struct ConstantLoad {
  size_t position = 0;  // Of the OpLoad in the module.
  uint32_t result_type = 0;
  uint32_t result_id = 0;
  uint32_t dword = 0;
  uint32_t component_count = 1;
  bool needs_bitcast = false;  // The components are not unsigned integers.
};

struct ConstantLoadScan {
  static constexpr uint32_t kMaxComponents = 4;

  bool valid = false;  // The module is whole, and has the variable and a function.
  std::vector<ConstantLoad> loads;
  // The unsigned 32-bit type of so many components; 0 when the module has none.
  std::array<uint32_t, kMaxComponents + 1> uint_types{};
  size_t first_function = 0;  // A position.
};

ConstantLoadScan FindConstantLoads(std::span<const uint32_t> words, std::string_view variable);

// The dwords, ascending, of the loads that lie wholly inside one of the ranges.
std::vector<uint32_t> ListSpecializableConstants(std::span<const uint32_t> words,
                                                 std::string_view variable,
                                                 std::span<const ByteRange> ranges);

// The module with a constant in place of each such load whose dwords are all among `dwords`
// (ascending; `values` has one for each). Empty when there is no such load.
std::vector<uint32_t> SpecializeConstantLoads(std::span<const uint32_t> words,
                                              std::string_view variable,
                                              std::span<const ByteRange> ranges,
                                              std::span<const uint32_t> dwords,
                                              std::span<const uint32_t> values);

}  // namespace kestrane
