/*
 * Joins the two halves of an ALU instruction and holds the arithmetic and side effects that they
 * share. EmitAlu keeps both results as values until the end, and var_previous_scalar carries the
 * scalar one on to later instructions.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/alu.h"

#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/memory_export.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/operands.h"

namespace qor::graphics::spirv {

void EmitAlu(Context& context, const DecodedAlu& alu, uint8_t unsent_exports) {
  // The vector operation may change a0, which the scalar operands then see; the registers
  // themselves change only after both halves have read them.
  const Value vector = EmitVectorOperation(context, alu, unsent_exports);
  Value scalar = EmitScalarOperation(context, alu, unsent_exports);
  if (scalar) {
    context.guest.var_previous_scalar.Store(scalar);
  } else if (UsedWriteMask(alu.scalar_result)) {
    // The scalar half gave no value, so the result repeats the previous scalar, which itself stays
    // unchanged.
    scalar = context.guest.var_previous_scalar.Load();
  }
  StoreResult(context, alu.vector_result, vector,
              MemExportStreamConstant(alu) != kNoStreamConstant);
  StoreResult(context, alu.scalar_result, scalar);
}

Value ApplyZeroProductRule(const Value& product, const Value& magnitude_a,
                           const Value& magnitude_b) {
  // NMin prefers a number to a NaN, so 0 and NaN still give 0. The inputs must be magnitudes: with
  // -5 and 0 the minimum would be -5 and the zero would be missed.
  return Select(Equal(NMin(magnitude_a, magnitude_b), 0.0f), 0.0f, product);
}

Value GuestMax(const Value& a, const Value& b) {
  return Select(GreaterEqual(a, b), a, b);
}

Value GuestMin(const Value& a, const Value& b) {
  return Select(Less(a, b), a, b);
}

void StoreAddressRegister(Context& context, const Value& index) {
  // Clamped before the conversion, as an integer cannot hold every float: -3.5 gives -4 and 300.0
  // gives 255.
  context.guest.var_address_register.Store(ToInt(NClamp(Floor(index), -256.0f, 255.0f)));
}

void EmitPixelKill(Context& context, const Value& condition, uint8_t unsent_exports) {
  if (!context.is_pixel_shader) return;
  const auto kill = [&] {
    // Must come before the demotion, since a helper invocation's memory writes have no effect.
    ExportToMemory(context, unsent_exports);
    if (context.exports.var_kill_pixel) {
      context.exports.var_kill_pixel.Store(true);
    } else {
      context.builder.createNoResultOp(spv::OpDemoteToHelperInvocationEXT);
    }
  };
  If(condition, kill, {});
}

}  // namespace qor::graphics::spirv
