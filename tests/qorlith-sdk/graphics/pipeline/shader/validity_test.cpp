// Every module, whatever the shader and the host, satisfies spirv-val and declares what the
// renderer looks for.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/paths.h"
#include "tests/qorlith-sdk/graphics/pipeline/shader/random_microcode.h"
#include "tests/qorlith-sdk/graphics/pipeline/shader/translate.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"

namespace qor::graphics::test {
namespace {

// Translates fixed and random shaders for several kinds of host and gives each module to the
// SPIR-V command line tools. A module passes when the validator prints nothing. The fixture writes
// the module to a temporary folder, runs a tool on it and returns the text. The last test reads a
// disassembly instead and looks for the names, bindings and offsets expected there. The tests need
// spirv-val and spirv-dis on the path.
constexpr uint32_t kVersions[] = {kSpirv1_0, kSpirv1_3, kSpirv1_4, kSpirv1_5};
// These are raw values of HostVertexKind, and the list skips 7.
constexpr uint32_t kVertexKinds[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10};

// No jumps or loops here: the shader joins a signed fetch, a stacked texture, memory export, a
// conditional clause, relative constants, point outputs and a kill.
constexpr std::string_view kVertexWithoutLabels = R"(
    vfetch_full r1, r0.x, vf95, DataFormat=FMT_16_16_16_16, Stride=2, Signed=true
    tfetch3D r2, r1.xyz, tf3
    alloc export = 0
    mad eA, r0.x, c0, c1; mov eM0, r2
    cexece b1
      mov oPos, r1
    exec
      mad oPos, r1, c[2+a0], r2; mov o0, r1; mov o2, r2; mov oPts.xz, r2; kill_eq r0._, r1, r2)";

// The flow is deliberately tangled: a jump leaves the loop from its body, and another enters the
// body from below the loop. SPIR-V wants structured control flow, so such jumps cannot be carried
// over one to one.
constexpr std::string_view kVertexWithLabels = R"(
    loop i0, after
  body:
      add r1, r1, r[0+aL]
      (p0) jmp after
    (!p0) endloop i0, body
  after:
    cexece !b2
      mov oPos, r1
    jmp last
      mul r1, r1, c0
    jmp body
  last:
    mov oPos, r1; mov o0, r1)";

constexpr std::string_view kPixelShaders[] = {
    "tfetchCube r1, r0.xyz, tf0; getCompTexLOD3D r2.x, r0.xyz, tf1; mul oC0, r1, r2; mov oC3, r1",
    "kills_gt r0._, r0.x; mov oC0, r1",
    "mov oC1, r0; mov oDepth.x, r1",
    "alloc export = 0; mad eA, r0.x, c0, c1; mov eM1, r0; kill_eq r0._, r0, r1; mov oC0, r0",
};

// Each call of RunTool overwrites the same module file, so a test must finish with one module
// before it checks the next.
class ValidityTest : public testing::Test {
 protected:
  // The tool's output, with a line for its failure.
  std::string RunTool(std::string_view tool, std::span<const uint8_t> module) const {
    ::test::WriteFile(folder_ / "module.spv", module);
    // The exit status is not read, so the shell turns a failure into text. A tool that is missing
    // or fails in silence still gives output that differs from the empty string.
    const std::string command = fmt::format("{} '{}' 2>&1 || echo failed", tool,
                                            platform::Utf8FromPath(folder_ / "module.spv"));
    // The deleter closes the pipe and waits for the tool, after the loop has read its output to
    // the end.
    const std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    for (int c; (c = std::fgetc(pipe.get())) != EOF;) output += static_cast<char>(c);
    return output;
  }

  std::string Complaints(std::span<const uint8_t> module, uint32_t version) const {
    // The validator needs an environment that accepts the module's version: plain Vulkan 1.1 stops
    // at SPIR-V 1.3, so 1.4 has an environment of its own.
    const std::string_view environment = version == kSpirv1_0   ? "vulkan1.0"
                                         : version == kSpirv1_3 ? "vulkan1.1"
                                         : version == kSpirv1_4 ? "vulkan1.1spv1.4"
                                                                : "vulkan1.2";
    return RunTool(fmt::format("spirv-val --scalar-block-layout --target-env {}", environment),
                   module);
  }

  std::string Listing(const Shader::Translation& translation) const {
    return RunTool("spirv-dis", translation.translated_binary());
  }

  // Old versions stand for poor hosts and new ones for rich hosts.
  static TranslatorFeatureSet Host(uint32_t version) {
    // 1.0 gets the poor set as it is, and 1.4 and 1.5 the rich one. 1.3 starts from the poor set
    // and gains a few features, so that mixed hosts are covered too.
    TranslatorFeatureSet features(version >= kSpirv1_4);
    features.spirv_version = version;
    if (version == kSpirv1_3) {
      features.vertex_pipeline_stores_and_atomics = features.fragment_stores_and_atomics = true;
      features.rounding_mode_rte_float32 = features.sample_rate_shading = true;
      features.max_storage_buffer_range = 256 << 20;
    }
    return features;
  }

  ::test::TempFolder folder_;
};

TEST_F(ValidityTest, EveryVertexKindOnEveryVersion) {
  for (const std::string_view source : {kVertexWithoutLabels, kVertexWithLabels}) {
    const auto shader = Analyze(kVertex, source);
    for (const uint32_t kind : kVertexKinds) {
      for (const uint32_t version : kVersions) {
        // The culling choices vary with the version: 1.3 culls by clip planes and by kills, 1.0
        // and 1.4 by kills alone, 1.5 by neither. Interpolator 2 is requested although the shader
        // with labels does not write it, so a module must also be valid with an output left unset.
        const VertexModification modification{
            .interpolator_mask = 0b101,
            .output_point_size = true,
            .register_count = 4,
            .user_clip_plane_count = 2,
            .user_clip_plane_cull = version == kSpirv1_3,
            .vertex_kill_cull_distance = version != kSpirv1_5,
            .point_corner_clip_distances = true,
            .host_vertex_kind = HostVertexKind{kind},
        };
        const auto& translation = Translate(*shader, modification.Pack(), Host(version));
        EXPECT_TRUE(translation.is_valid());
        // Versions 1.0 and 1.4 pack to the same modification, so the module is checked before the
        // next version is translated.
        EXPECT_EQ(Complaints(translation.translated_binary(), version), "")
            << "kind " << kind << ", version " << std::hex << version << source;
      }
    }
  }
}

TEST_F(ValidityTest, PixelShadersInEveryDepthModeAndThroughTheInterlock) {
  for (const uint32_t version : {kSpirv1_0, kSpirv1_3, kSpirv1_5}) {
    // Variants 0 to 3 run through the depth modes without the interlock. Variant 4 goes back to
    // mode 0 and turns the interlock on.
    for (uint32_t variant = 0; variant < 5; ++variant) {
      SCOPED_TRACE(fmt::format("version {:X}, variant {}", version, variant));
      const auto mode = DepthStencilMode{variant % 4};
      const TranslatorOptions options{.edram_interlock = variant == 4,
                                      .draw_resolution_scale_x = 2,
                                      .render_scale_x = 1.5f,
                                      .render_scale_in_constants = version == kSpirv1_5};
      const PixelModification modification{.interpolator_mask = 0b01,
                                           .centroid_interpolator_mask = 0b01,
                                           .param_gen_enabled = true,
                                           .param_gen_interpolator = 1,
                                           .param_gen_point = variant % 2 == 1,
                                           .depth_stencil_mode = mode};
      for (const std::string_view source : kPixelShaders) {
        const auto shader = Analyze(kPixel, source);
        const auto& translation = Translate(*shader, modification.Pack(), Host(version), options);
        EXPECT_EQ(Complaints(translation.translated_binary(), version), "") << source;
      }
      SpirvShaderTranslator translator(Host(version), options);
      // This shader is made without any microcode, so it needs a translator of its own instead of
      // a call to Translate.
      EXPECT_EQ(Complaints(translator.MakeDepthOnlyPixelShader(mode), version), "");
    }
  }
}

TEST_F(ValidityTest, RandomMicrocodeUnderRandomModifications) {
  const ::test::CapturedLog expected_errors;
  // The generator's sequence is set by the standard, so a fixed seed gives the same bits on each
  // run and a failing index can be found again. Any added or removed draw from it changes all the
  // shaders that follow.
  std::mt19937 random(1);
  for (uint32_t i = 0; i < 120; ++i) {
    const auto shader = Analyze(i % 2 ? kPixel : kVertex, RandomMicrocode(random));
    const uint32_t version = kVersions[random() % 4];
    // Drawn in a statement of its own: C++ does not order the operands of the | below, and two
    // calls there could swap the halves between compilers.
    const uint64_t high_word = random();
    const auto& translation = Translate(*shader, high_word << 32 | random(), Host(version),
                                        {.edram_interlock = i % 8 == 1});
    // An assertion stops at the first bad module, which keeps the output to one disassembly.
    ASSERT_EQ(Complaints(translation.translated_binary(), version), "")
        << "shader " << i << "\n"
        << shader->ucode_disassembly();
  }
}

TEST_F(ValidityTest, ModulesDeclareTheInterfaceThatTheRendererBindsByName) {
  // Both instructions use texture 3 but with different filters, so two samplers are expected. The
  // names also show that a stack and a true 3D texture, unsigned and signed, are bound apart,
  // which makes four texture bindings.
  const auto shader = Analyze(kPixel, R"(
      tfetch1D r1, r0.x, tf3, MagFilter=linear, MinFilter=point, AnisoFilter=keep
      tfetch3D r2, r0.xyz, tf3, UseComputedLOD=false
      mad oC1, r1, r2, c200)");
  const PixelModification modification{.interpolator_mask = 0b101,
                                       .centroid_interpolator_mask = 0b100,
                                       .depth_stencil_mode = DepthStencilMode::kEarlyTests};
  const std::string listing = Listing(Translate(*shader, modification.Pack()));
  // Locations are packed: mask 0b101 has interpolators 0 and 2, so 2 gets location 1. Samplers
  // follow the four textures, at bindings 4 and 5. Members are not numbered by their place in
  // memory: 35 lies at 480, ahead of 8 at 496.
  for (const std::string_view line : {
           "OpExecutionMode %main EarlyFragmentTests",
           "OpMemberName %XeSystemConstants 8 \"vertex_index_min\"",
           "OpMemberDecorate %XeSystemConstants 8 Offset 496",
           "OpMemberDecorate %XeSystemConstants 35 Offset 480",
           "OpMemberDecorate %XeSharedMemory 0 NonWritable",
           "OpDecorate %xe_uniform_float_constants Binding 2",
           "OpDecorate %xe_in_interpolator_2 Location 1",
           "OpDecorate %xe_in_interpolator_2 Centroid",
           "OpDecorate %xe_out_fragment_data_1 Location 1",
           "OpDecorate %xe_texture3_2d_u DescriptorSet 3",
           "OpDecorate %xe_texture3_3d_s Binding 3",
           "OpDecorate %xe_sampler3_lpf_a16 Binding 4",
           "OpDecorate %xe_sampler3_fff_a0 Binding 5",
       }) {
    EXPECT_NE(listing.find(line), std::string::npos) << line;
  }
  // Default options do not put the render scale in constants, so the member must be absent. The
  // closing quote limits the search to names that end there.
  EXPECT_EQ(listing.find("texture_resolution_scale\""), std::string::npos);
  EXPECT_EQ(shader->texture_binding_words(), (std::vector<uint32_t>{0x23, 0xA3, 0x43, 0xC3}));
  EXPECT_EQ(shader->sampler_binding_words(), (std::vector<uint32_t>{0x2E23, 0x07E3}));
  EXPECT_EQ(shader->used_texture_mask(), 1u << 3);
}

}  // namespace
}  // namespace qor::graphics::test
