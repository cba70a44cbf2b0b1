// Vertex fetches: the shader reads its attributes from guest memory and unpacks them itself.

#pragma once

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

void EmitVertexFetch(Context& context, const DecodedVertexFetch& fetch);

}  // namespace qor::graphics::spirv
