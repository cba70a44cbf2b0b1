// The constant blocks and storage buffers of shader_interface.h, as a module declares and reaches
// them.

#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

// Fills `context.resources`.
void DeclareResources(Context& context);
Pointer DeclareEdram(Context& context);

Value LoadBoolConstant(const Context& context, uint32_t index);
Value LoadLoopConstant(const Context& context, uint32_t index);

// Addresses count words of guest memory.
Value LoadSharedMemoryDword(Context& context, const Value& address);
// With a mask, only those bits change, atomically: neighbouring invocations own the others.
void StoreSharedMemoryDword(Context& context, const Value& value, const Value& address,
                            const Value& mask = {});

}  // namespace qor::graphics::spirv
