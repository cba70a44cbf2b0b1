// The slot of a virtual function in its class's table, for tests of a binary interface.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace test {

// Under the Itanium C++ ABI, which both targets use, a pointer to a virtual member function holds
// one more than the byte offset of its slot.
template <typename Function>
size_t SlotOf(Function function) {
  struct Representation {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  };
  static_assert(sizeof(Function) == sizeof(Representation));
  return (std::bit_cast<Representation>(function).pointer - 1) / sizeof(void*);
}

}  // namespace test
