// The computer and its GPU in words, so that a player's log says what it ran on.
#pragma once

#include <string>

#include "kestrane/src/gpu/device.h"

namespace kestrane {

std::string DescribeMachine();
std::string DescribeGpu(const gpu::Device& device);

}  // namespace kestrane
