#pragma once

// Linking benchmark_allocations replaces the program's operator new with one that counts.

#include <cstddef>

namespace benchmarks {

// Of the calling thread, since it started.
size_t Allocations();

}  // namespace benchmarks
