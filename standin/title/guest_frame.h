// The stack frame of a guest function, kept as the game's compiler keeps it, and the calls that the
// function makes from it:
//
//   GuestFrame frame(context, base);
//   const uint32_t rect = frame.Push(Rect{0, 0, 640, 360});
//   frame.Call(kSetScissorRect, /*return_address=*/0x82420B88, device, rect);
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "qor/ppc/context.h"
#include "qor/ppc/image_info.h"
#include "standin/title/guest_memory.h"

namespace sample {

// The argument at a position travels in r3 to r10, then on the caller's stack. A floating-point
// argument travels in f1 and leaves its position unused; our functions have at most one.
inline constexpr std::array kArgumentRegisters = {&PPCContext::r3, &PPCContext::r4, &PPCContext::r5,
                                                  &PPCContext::r6, &PPCContext::r7, &PPCContext::r8,
                                                  &PPCContext::r9, &PPCContext::r10};

inline uint32_t StackArgumentAddress(const PPCContext& context, size_t position) {
  constexpr uint32_t kFirstStackArgument = 0x54;
  return context.r1.u32 + kFirstStackArgument + 8 * (position - kArgumentRegisters.size());
}

// Read arguments before the function opens its own frame.
template <typename T>
T GuestArgument(const PPCContext& context, GuestView guest, size_t position) {
  if constexpr (std::is_floating_point_v<T>) {
    return context.f1.f64;
  } else if (position < kArgumentRegisters.size()) {
    return static_cast<T>((context.*kArgumentRegisters[position]).u32);
  } else {
    return static_cast<T>(guest.Read<uint32_t>(StackArgumentAddress(context, position)));
  }
}

// Copies data made of 32-bit fields between host and guest byte order.
inline void CopyWords(void* target, const void* source, size_t bytes) {
  for (size_t offset = 0; offset < bytes; offset += 4) {
    StoreBig(static_cast<uint8_t*>(target) + offset,
             LoadLittle<uint32_t>(static_cast<const uint8_t*>(source) + offset));
  }
}

class GuestFrame {
 public:
  // Saves the return address and links the frame into the back chain.
  GuestFrame(PPCContext& context, uint8_t* base) : context_(context), guest_(base) {
    const uint32_t caller = context.r1.u32;
    guest_.Write<uint32_t>(caller - kSavedLinkOffset, context.lr.u32);
    context.r1.u64 = caller - kBytes;
    guest_.Write<uint32_t>(context.r1.u32, caller);
  }
  GuestFrame(const GuestFrame&) = delete;
  ~GuestFrame() {
    context_.r1.u64 += kBytes;
    context_.lr.u64 = guest_.Read<uint32_t>(context_.r1.u32 - kSavedLinkOffset);
  }

  GuestView guest() const { return guest_; }

  // Makes a local variable of a value with 32-bit fields, and returns its guest address.
  template <typename T>
  uint32_t Push(const T& value) {
    static_assert(sizeof(T) % 4 == 0);
    if (used_ + sizeof(T) > kBytes - kSavedLinkOffset) throw std::length_error("guest frame full");
    const uint32_t address = context_.r1.u32 + used_;
    CopyWords(guest_.Host(address), &value, sizeof(T));
    used_ += sizeof(T);
    return address;
  }

  // Calls through the function table, so that an override takes effect. Returns r3.
  template <typename... Args>
  uint32_t Call(uint32_t function, uint32_t return_address, Args... arguments) {
    PPCFunc* body = qor::runtime::ResolveIndirectFunction(function);
    if (!body) throw std::logic_error("call of a guest function that is not in the table");
    [[maybe_unused]] size_t position = 0;
    (Pass(position++, arguments), ...);
    context_.lr.u64 = return_address;
    body(context_, guest_.base());
    return context_.r3.u32;
  }

 private:
  static constexpr uint32_t kBytes = 0x400;
  static constexpr uint32_t kSavedLinkOffset = 8;
  static constexpr uint32_t kFirstLocal = 0x80;

  template <typename T>
  void Pass(size_t position, T value) {
    if constexpr (std::is_floating_point_v<T>) {
      context_.f1.f64 = value;
    } else if (position < kArgumentRegisters.size()) {
      (context_.*kArgumentRegisters[position]).u64 = static_cast<uint32_t>(value);
    } else {
      guest_.Write<uint32_t>(StackArgumentAddress(context_, position),
                             static_cast<uint32_t>(value));
    }
  }

  PPCContext& context_;
  const GuestView guest_;
  uint32_t used_ = kFirstLocal;
};

}  // namespace sample
