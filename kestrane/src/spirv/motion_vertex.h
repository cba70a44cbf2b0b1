// The motion variant of a translated vertex shader. Any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kestrane {

inline constexpr std::string_view kPreviousFloatConstantsName = "XeFloatConstantsPrevious";

// The variant runs the shader twice: first on the last frame's float constants, which it takes from
// a new block of the name above, then as usual. The two clip positions go to new outputs
// at the given locations; every other output is the second run's.
//
// Empty when there can be no variant: SPIR-V below 1.4, a location taken, or float constants that
// are never read or are read other than by a load through an access chain.
std::vector<uint32_t> MakeMotionVertexSpirv(std::span<const uint32_t> words,
                                            uint32_t previous_location, uint32_t current_location);

}  // namespace kestrane
