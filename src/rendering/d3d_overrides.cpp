/*
 * Defines one override for each entry of the list, which passes the game's own function to
 * RunCapturedCall.
 */
#include "src/rendering/d3d_overrides.h"

#include "kestrane/src/capture/call_capture.h"

// The entry for Clear defines HalvornClearOverride, which passes on sub_821DBE18 with
// CallId::kClear.
#define HALVORN_DEFINE_OVERRIDE(name, address)                                          \
  extern "C" PPCFunc sub_##address;                                                     \
  void Halvorn##name##Override(PPCContext& context, uint8_t* base) {                    \
    kestrane::RunCapturedCall(kestrane::CallId::k##name, sub_##address, context, base); \
  }
HALVORN_D3D_OVERRIDES(HALVORN_DEFINE_OVERRIDE)
