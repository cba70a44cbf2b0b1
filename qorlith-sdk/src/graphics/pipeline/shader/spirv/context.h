// What the emitters of one translation share: its inputs, the builder, and the module's variables.
// A variable that this translation does not need is left empty.

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qorlith-sdk/src/graphics/pipeline/shader/analysis.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/modification.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/shader_interface.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/branches.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/spirv/value.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/translator_options.h"

namespace qor::graphics::spirv {

// The members of XeSystemConstants, in the order in which shaders declare them.
enum class SystemConstant : uint32_t {
  kFlags,
  kVertexIndexLoadAddress,
  kVertexIndexEndian,
  kLineLoopClosingIndex,
  kVertexBaseIndex,
  kVertexIndexReset,
  kComputeMemexportVertexCount,
  kUserClipPlanes,
  kVertexIndexMin,
  kVertexIndexMax,
  kNdcScale,
  kPointVertexDiameterMin,
  kNdcOffset,
  kPointVertexDiameterMax,
  kPointConstantDiameter,
  kPointScreenDiameterToNdcRadius,
  kTexturesResolutionScaled,
  kTextureSwizzledSigns,
  kTextureSwizzles,
  kAlphaTestReference,
  kAlphaToMask,
  kEdram32bppTilePitchDwordsScaled,
  kEdramDepthBaseDwordsScaled,
  kColorExpBias,
  kEdramPolyOffsetFrontScale,
  kEdramPolyOffsetBackScale,
  kEdramPolyOffsetFrontOffset,
  kEdramPolyOffsetBackOffset,
  kEdramStencilFront,
  kEdramStencilBack,
  kEdramRtBaseDwordsScaled,
  kEdramRtFormatFlags,
  kEdramRtBlendFactorsOps,
  kEdramRtKeepMask,
  kEdramRtClamp,
  kEdramBlendConstant,
  // Declared only with render_scale_in_constants.
  kTextureResolutionScale,
  kPixelPositionScaleReciprocal,
};

struct TranslationInputs {
  const TranslatorFeatureSet& features;
  const TranslatorOptions& options;
  const UcodeAnalysis& analysis;
  bool is_pixel_shader;
  // There is no guest program, only the depth and stencil work.
  bool depth_only;
  uint32_t register_count;
  // The one for the other stage is at its defaults.
  VertexModification vertex;
  PixelModification pixel;
  std::function<void(std::string_view message, bool is_fatal)> report_error;
};

struct ResourceVariables {
  Pointer uniform_system_constants;
  Pointer uniform_float_constants;
  Pointer uniform_bool_loop_constants;
  Pointer uniform_fetch_constants;
  Pointer buffer_shared_memory;
};

// The guest's registers, as variables of main.
struct GuestState {
  Pointer var_registers;
  Pointer var_predicate;
  Pointer var_address_register;
  // Four-deep stacks whose top is x.
  Pointer var_loop_count;
  Pointer var_loop_address;
  Pointer var_previous_scalar;
  Pointer var_vfetch_address;
  Pointer var_tfetch_lod;
  Pointer var_tfetch_gradients_h;
  Pointer var_tfetch_gradients_v;
};

// Where the guest's exports go; the stage provides these.
struct ExportTargets {
  std::array<Pointer, kInterpolatorCount> interpolators;
  Pointer position;
  Pointer var_point_size_edge_flag_kill_vertex;
  std::array<Pointer, xenos::kColorTargetCount> color_targets;
  Pointer var_fsi_color_written;  // A mask, on the interlock path.
  Pointer depth;
  // Without demotion, a kill is noted here and carried out at the end, to keep derivatives valid.
  Pointer var_kill_pixel;
};

struct MemoryExportState {
  Pointer address;
  std::array<Pointer, kExportDataCount> data;
  Pointer data_written;  // A mask.
  // Which host invocations export, where several stand for one of the guest; empty for all.
  Value condition;
};

struct Context : TranslationInputs {
  explicit Context(TranslationInputs inputs);

  bool IsVertexKind(HostVertexKind kind) const {
    return !is_pixel_shader && vertex.host_vertex_kind == kind;
  }
  // Whether the shader exports and the host lets its stage do so.
  bool MayWriteMemory() const;

  // Variables of main. One starts as a constant, repeated to `size`; an array starts undefined.
  Pointer DeclareLocal(const std::string& name, const Operand& initial, uint32_t size = 1);
  Pointer DeclareLocalArray(const std::string& name, spv::Id element_type, uint32_t length);
  // A stage input or output.
  Pointer DeclareStageVariable(spv::StorageClass storage, spv::Id type, const std::string& name);
  Pointer DeclareBuiltIn(spv::StorageClass storage, spv::Id type, const std::string& name,
                         spv::BuiltIn built_in);
  Pointer DeclareResource(spv::StorageClass storage, spv::Id type, const std::string& name,
                          uint32_t descriptor_set);
  void Decorate(const Pointer& variable, spv::Decoration decoration, int value = -1) {
    builder.addDecoration(variable.id(), decoration, value);
  }
  spv::Id TypeId(Scalar scalar, uint32_t size = 1) const { return builder.TypeId({scalar, size}); }

  Value LoadSystem(SystemConstant member) const;
  // A component of a vector or an element of an array.
  Value LoadSystem(SystemConstant member, uint32_t index) const;
  // A word of an array of uvec4.
  Value LoadSystemWord(SystemConstant member, uint32_t word) const;
  Value LoadFetchConstantWord(uint32_t word) const;
  Value HasFlag(uint32_t system_flags) const { return AnyBitSet(main_system_flags, system_flags); }
  // 0, 1 or 2 for one, two or four samples.
  Value ExtractMsaaSamples() const {
    return ExtractBits(main_system_flags, SystemFlag::kMsaaSamplesLog2Shift, 2);
  }

  void RequireForExport(const Value& condition) {
    memexport.condition = And(memexport.condition, condition);
  }
  void EnableDemotion();

  SpirvBuilder builder;
  std::vector<spv::Id> entry_point_interface;
  ResourceVariables resources;
  Value main_system_flags;  // XeSystemConstants::flags, loaded once.
  // Fetch constants read that the analysis does not list, reported already.
  mutable uint32_t unlisted_fetch_constants = 0;
  GuestState guest;
  ExportTargets exports;
  MemoryExportState memexport;
};

}  // namespace qor::graphics::spirv
