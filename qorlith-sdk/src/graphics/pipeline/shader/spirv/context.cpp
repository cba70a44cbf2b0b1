/*
 * Declares the variables of a shader module and emits loads of the constants that the renderer
 * supplies. Declaring a stage variable or a resource also collects the ids that the entry point
 * has to name, so declarations must be finished before that list is used. The loads go into the
 * builder's current block and index the uniform blocks by member, element and component.
 */
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/context.h"

#include <fmt/format.h>

#include <utility>

namespace qor::graphics::spirv {

// The base is initialized before the builder, so `features` is already usable here. It, `options`
// and `analysis` are references and must outlive the context.
Context::Context(TranslationInputs inputs)
    : TranslationInputs(std::move(inputs)), builder(features.spirv_version) {}

bool Context::MayWriteMemory() const {
  if (!analysis.ExportsMemory()) return false;
  if (is_pixel_shader) return features.fragment_stores_and_atomics;
  // A compute shader needs neither of the optional store features, so export by compute passes
  // without them.
  return features.vertex_pipeline_stores_and_atomics ||
         IsVertexKind(HostVertexKind::kExportCompute);
}

Pointer Context::DeclareLocal(const std::string& name, const Operand& initial, uint32_t size) {
  // The initializer must be a constant. It takes effect when main is entered, not where the
  // declaration is made, so a variable declared inside a loop is not reset on each pass.
  const Value value = Constant(builder, initial, size);
  return {builder, builder.createVariable(spv::NoPrecision, spv::StorageClassFunction,
                                          builder.TypeId(value.type()), name.c_str(), value.id())};
}

Pointer Context::DeclareLocalArray(const std::string& name, spv::Id element_type, uint32_t length) {
  return {builder, builder.createVariable(spv::NoPrecision, spv::StorageClassFunction,
                                          builder.ArrayType(element_type, length), name.c_str())};
}

Pointer Context::DeclareStageVariable(spv::StorageClass storage, spv::Id type,
                                      const std::string& name) {
  const spv::Id variable = builder.createVariable(spv::NoPrecision, storage, type, name.c_str());
  // SPIR-V requires the entry point to list each input and output it uses. DeclareBuiltIn gets
  // this by declaring through here.
  entry_point_interface.push_back(variable);
  return {builder, variable};
}

Pointer Context::DeclareBuiltIn(spv::StorageClass storage, spv::Id type, const std::string& name,
                                spv::BuiltIn built_in) {
  const Pointer variable = DeclareStageVariable(storage, type, name);
  Decorate(variable, spv::DecorationBuiltIn, built_in);
  return variable;
}

Pointer Context::DeclareResource(spv::StorageClass storage, spv::Id type, const std::string& name,
                                 uint32_t descriptor_set) {
  const Pointer variable(builder,
                         builder.createVariable(spv::NoPrecision, storage, type, name.c_str()));
  Decorate(variable, spv::DecorationDescriptorSet, static_cast<int>(descriptor_set));
  // From SPIR-V 1.4 on, the interface lists the global variables of all storage classes; before
  // that it may hold only inputs and outputs.
  if (features.spirv_version >= kSpirv1_4) entry_point_interface.push_back(variable.id());
  return variable;
}

Value Context::LoadSystem(SystemConstant member) const {
  return resources.uniform_system_constants.At({member}).Load();
}

Value Context::LoadSystem(SystemConstant member, uint32_t index) const {
  return resources.uniform_system_constants.At({member, index}).Load();
}

Value Context::LoadSystemWord(SystemConstant member, uint32_t word) const {
  // Word 6 is component 2 of element 1.
  return resources.uniform_system_constants.At({member, word / 4, word % 4}).Load();
}

// The renderer uploads only the fetch constants that the analysis lists: any other would hold
// stale words.
Value Context::LoadFetchConstantWord(uint32_t word) const {
  const uint32_t constant = word / xenos::kTextureFetchConstantWords;
  // The range is tested first, so that the mask is shifted only by the number of a constant that
  // exists. If the callback returns, the load is still emitted and the caller gets a value.
  if (constant >= xenos::kTextureFetchConstantCount ||
      !(analysis.constants.fetch_constant_mask >> constant & 1)) {
    report_error(
        fmt::format("Fetch constant {} is read, but the analysis does not list it", constant),
        true);
  }
  return resources.uniform_fetch_constants.At({0, word / 4, word % 4}).Load();
}

void Context::EnableDemotion() {
  // The module has to declare both before it may use the demote instruction.
  builder.addExtension("SPV_EXT_demote_to_helper_invocation");
  builder.addCapability(spv::CapabilityDemoteToHelperInvocationEXT);
}

}  // namespace qor::graphics::spirv
