// The register file of one guest thread, which translated code, hooks and overrides share.
#pragma once

#include <cstdint>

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
  uint64_t lr = 0;  // The guest return address, stored before each guest call.
  PPCRegister ctr;
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
  PPCRegister f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  PPCVectorRegister v[128];
};

// A translated guest function, or a native one that overrides it. `base` is the host address of
// guest address 0. The translated body of the function at 0x821C49A8 is the symbol
// `extern "C" PPCFunc sub_821C49A8;`, which is how an override reaches it.
using PPCFunc = void(PPCContext& context, uint8_t* base);
