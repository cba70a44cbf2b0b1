// The guest functions of the D3D library and their addresses.
#pragma once

#include <cstdint>
#include <span>

#include "qor/ppc/image_info.h"
#include "standin/title/hooks.h"

// X(name, guest address).
#define SAMPLE_D3D_FUNCTIONS(X) SAMPLE_OVERRIDDEN_D3D_FUNCTIONS(X) X(TextureLock, 821BD9C0)

// The game's own bodies of its D3D functions, sub_<address>; the overrides call them.
extern "C" {
#define SAMPLE_D3D_DECLARE_BODY(name, address) PPCFunc sub_##address;
SAMPLE_D3D_FUNCTIONS(SAMPLE_D3D_DECLARE_BODY)
#undef SAMPLE_D3D_DECLARE_BODY
}

namespace sample::d3d {

// function::kDrawVertices and so on.
namespace function {
#define SAMPLE_D3D_ADDRESS(name, address) inline constexpr uint32_t k##name = 0x##address;
SAMPLE_D3D_FUNCTIONS(SAMPLE_D3D_ADDRESS)
#undef SAMPLE_D3D_ADDRESS
}  // namespace function

// The library's rows of the guest function table, unsorted. They name the game program's override
// where there is one, which is everywhere but for TextureLock.
#define SAMPLE_D3D_OVERRIDE_ROW(name, address) {0x##address, Halvorn##name##Override},
inline constexpr qor::GuestFunctionEntry kFunctionRows[] = {
    {function::kTextureLock, sub_821BD9C0},
    SAMPLE_OVERRIDDEN_D3D_FUNCTIONS(SAMPLE_D3D_OVERRIDE_ROW)};
#undef SAMPLE_D3D_OVERRIDE_ROW
inline std::span<const qor::GuestFunctionEntry> FunctionTable() {
  return kFunctionRows;
}

}  // namespace sample::d3d
