// ALU instructions: a vector and a scalar operation, with the console's rules for zero, infinity
// and NaN.

#pragma once

#include <cstdint>

#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

namespace qor::graphics::spirv {

// `unsent_exports` names the export data registers that a kill must send first.
void EmitAlu(Context& context, const DecodedAlu& alu, uint8_t unsent_exports);

// The two halves. Each returns no value when it has none, and stores nothing but its side effect.
Value EmitVectorOperation(Context& context, const DecodedAlu& alu, uint8_t unsent_exports);
Value EmitScalarOperation(Context& context, const DecodedAlu& alu, uint8_t unsent_exports);

// What the halves share.

// On the console zero times anything, even an infinity or a NaN, is +0.
Value ApplyZeroProductRule(const Value& product, const Value& magnitude_a,
                           const Value& magnitude_b);
// A NaN on either side gives `b`.
Value GuestMax(const Value& a, const Value& b);
Value GuestMin(const Value& a, const Value& b);
// Sets a0 to `index` rounded down.
void StoreAddressRegister(Context& context, const Value& index);
// Emits nothing in a vertex shader.
void EmitPixelKill(Context& context, const Value& condition, uint8_t unsent_exports);

}  // namespace qor::graphics::spirv
