// Setting up the console's kernel for a title.
#pragma once

#include <cstdint>

#include "qor/export.h"

// The megabytes that the application gives crt::InitHeap.
QOR_API uint32_t& FLAGS_qorcrt_heap_size_mb_storage_();

namespace qor {

class Runtime;
namespace memory {
class Memory;
}
namespace system {
class KernelState;
}

namespace kernel {

// The kernel initializer of a RuntimeConfig: loads the system libraries.
QOR_API void InitializeKernel(Runtime* runtime, system::KernelState* kernel);

namespace crt {

// Sets guest memory aside for the heap of the guest's C library.
[[nodiscard]] QOR_API bool InitHeap(uint32_t size_mb, memory::Memory* memory);

}  // namespace crt
}  // namespace kernel
}  // namespace qor
