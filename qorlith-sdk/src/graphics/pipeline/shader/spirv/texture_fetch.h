// Texture operations. A guest texture can mix signed and unsigned components, and a 3D fetch can
// meet a volume or a stack of layers, so each fetch has an image for every case and picks at run
// time. Sampling always names its level or gradients, which keeps it valid inside those branches.

#pragma once

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/texture_bindings.h"

namespace qor::graphics::spirv {

void EmitTextureFetch(Context& context, TextureBindings& bindings,
                      const DecodedTextureFetch& fetch);

}  // namespace qor::graphics::spirv
