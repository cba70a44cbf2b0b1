// Memory export: a shader points eA at a stream in guest memory and fills eM0 to eM4, and the next
// alloc, a kill or the end of the shader writes them to consecutive elements. The stream's format
// is part of eA, so it is known only at run time.

#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

// None of these emits anything unless the shader may write memory. Masks have bit n for eMn.

void DeclareMemoryExportState(Context& context);
void ExportToMemory(Context& context, uint8_t unsent_exports);
void ClearExportData(Context& context, uint8_t exports);
void ClearExportAddress(Context& context);

}  // namespace qor::graphics::spirv
