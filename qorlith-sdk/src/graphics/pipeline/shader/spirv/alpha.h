// The console's alpha test and alpha to coverage, which shaders do themselves, on the alpha that
// the guest wrote to colour target 0.

#pragma once

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

// `function` has bits for passing if less, if equal and if greater.
Value PassesComparison(const Value& function, const Value& value, const Value& reference);

// True also where the test is off.
Value PassesAlphaTest(Context& context);

// How the bits of a sample mask are numbered.
enum class SampleOrder { kConsole, kHost };

// The samples that alpha covers. `dither` is a non-zero XeSystemConstants::alpha_to_mask.
Value AlphaToCoverage(Context& context, const Value& dither, const Pointer& frag_coord,
                      SampleOrder order);

}  // namespace qor::graphics::spirv
