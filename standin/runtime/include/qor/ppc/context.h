// The register file of one guest thread, which translated code, hooks and overrides share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// One register, in host byte order. An integer register holds the guest's value in its low half; a
// floating-point register holds a double, whatever the guest's precision.
union PPCRegister {
  uint64_t u64 = 0;
  int64_t s64;  // Write signed results here: the whole cell is set, sign-extended.
  uint32_t u32;
  int32_t s32;
  double f64;
};

struct alignas(16) PPCVectorRegister {
  uint8_t bytes[16] = {};
};

// Arguments travel in r3 to r10 and f1 onward, results in r3 or f1; r1 is the stack pointer.
struct PPCContext {
  // r3 comes first, so that a reference to it is also the address of the context.
  PPCRegister r3, r0, r1, r2, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;
  PPCRegister r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  PPCRegister lr;  // The guest return address, stored before each guest call.
  PPCRegister ctr;
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
  PPCRegister f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  PPCVectorRegister v[128];
};

// Each cell is 8 bytes; r3, r0, r1 and r2 come first, then r4 to r31, then lr. The special
// registers after lr are the generated code's; f0 to f31 follow them in order, then the vectors.
namespace ppc_layout {

constexpr bool Consecutive(std::initializer_list<size_t> offsets, size_t first) {
  for (const size_t offset : offsets) {
    if (offset != first) return false;
    first += sizeof(PPCRegister);
  }
  return true;
}

static_assert(sizeof(PPCRegister) == 8);
static_assert(Consecutive({offsetof(PPCContext, r3), offsetof(PPCContext, r0),
                           offsetof(PPCContext, r1), offsetof(PPCContext, r2)},
                          0));
static_assert(
    Consecutive({offsetof(PPCContext, r4),  offsetof(PPCContext, r5),  offsetof(PPCContext, r6),
                 offsetof(PPCContext, r7),  offsetof(PPCContext, r8),  offsetof(PPCContext, r9),
                 offsetof(PPCContext, r10), offsetof(PPCContext, r11), offsetof(PPCContext, r12),
                 offsetof(PPCContext, r13), offsetof(PPCContext, r14), offsetof(PPCContext, r15),
                 offsetof(PPCContext, r16), offsetof(PPCContext, r17), offsetof(PPCContext, r18),
                 offsetof(PPCContext, r19), offsetof(PPCContext, r20), offsetof(PPCContext, r21),
                 offsetof(PPCContext, r22), offsetof(PPCContext, r23), offsetof(PPCContext, r24),
                 offsetof(PPCContext, r25), offsetof(PPCContext, r26), offsetof(PPCContext, r27),
                 offsetof(PPCContext, r28), offsetof(PPCContext, r29), offsetof(PPCContext, r30),
                 offsetof(PPCContext, r31)},
                4 * 8));
static_assert(offsetof(PPCContext, lr) == 32 * 8);
static_assert(offsetof(PPCContext, f0) > offsetof(PPCContext, lr));
static_assert(
    Consecutive({offsetof(PPCContext, f0),  offsetof(PPCContext, f1),  offsetof(PPCContext, f2),
                 offsetof(PPCContext, f3),  offsetof(PPCContext, f4),  offsetof(PPCContext, f5),
                 offsetof(PPCContext, f6),  offsetof(PPCContext, f7),  offsetof(PPCContext, f8),
                 offsetof(PPCContext, f9),  offsetof(PPCContext, f10), offsetof(PPCContext, f11),
                 offsetof(PPCContext, f12), offsetof(PPCContext, f13), offsetof(PPCContext, f14),
                 offsetof(PPCContext, f15), offsetof(PPCContext, f16), offsetof(PPCContext, f17),
                 offsetof(PPCContext, f18), offsetof(PPCContext, f19), offsetof(PPCContext, f20),
                 offsetof(PPCContext, f21), offsetof(PPCContext, f22), offsetof(PPCContext, f23),
                 offsetof(PPCContext, f24), offsetof(PPCContext, f25), offsetof(PPCContext, f26),
                 offsetof(PPCContext, f27), offsetof(PPCContext, f28), offsetof(PPCContext, f29),
                 offsetof(PPCContext, f30), offsetof(PPCContext, f31)},
                offsetof(PPCContext, f0)));
static_assert(offsetof(PPCContext, v) >= offsetof(PPCContext, f31) + 8 &&
              sizeof(PPCVectorRegister) == 16);

}  // namespace ppc_layout

// A translated guest function, or a native one that overrides it. `base` is the host address of
// guest address 0. The translated body of the function at 0x821C49A8 is the symbol
// `extern "C" PPCFunc sub_821C49A8;`, which is how an override reaches it.
using PPCFunc = void(PPCContext& context, uint8_t* base);
