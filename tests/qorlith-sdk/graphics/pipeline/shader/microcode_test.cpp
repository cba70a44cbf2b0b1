// Decoding, the listing, the analysis and the dumps; and the assembler that the other tests trust.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/paths.h"
#include "qorlith-sdk/src/graphics/cached_options.h"
#include "tests/qorlith-sdk/graphics/pipeline/shader/random_microcode.h"
#include "tests/qorlith-sdk/graphics/pipeline/shader/translate.h"
#include "tests/support/files.h"
#include "tests/support/runtime/captured_log.h"
#include "tests/support/runtime/scoped_flag.h"

namespace qor::graphics::test {
namespace {

using authoring::AssembleShader;
using Words = std::vector<uint32_t>;

// Encoded by hand from the bit layouts, so that assembler and decoder cannot be wrong together.
const Words kHandEncoded = {
    0x0009A003, 0x2004D014, 0x70000002,  // cexec, loop
    0x00012005, 0x00025600, 0x80000022,  // exec, endloop
    0x00000000, 0x1007C200, 0x22000000,  // alloc, exece
    0x80003000, 0x3D399F79, 0x00000205,  // vfetch_full
    0xC80F0081, 0x02001B00, 0x610C4200,  // mul
    0x0459F041, 0x1F1FD688, 0x001E4020,  // tfetch2D
    0xAE1A0502, 0x18000056, 0xE8070009,  // frc + mulsc
    0xC88BC03E, 0xE0000000, 0x22040400,  // max
};

// The three control-flow pairs take up addresses 0 to 2, so the first fetch or ALU instruction is
// at 3. A label counts single control-flow instructions: L2 is 1.0 and L4 is 2.0.
const std::string kListing =
    "/*    0.0 */       cexec !b5, Yield=true\n"
    "/*    3   */          vfetch_full r3.y_1_, r0.z, vf95, RoundIndex=true, ExpAdjust=-3, "
    "Offset=2, DataFormat=FMT_32_32_32_FLOAT, Stride=5, Signed=true\n"
    "/*    4   */          serialize\n"
    "                      mul r1, c_abs[12], -r[2+aL].wwww\n"
    "/*    0.1 */       loop i2, L4, Repeat=true\n"
    "                label L2\n"
    "/*    1.0 */  (p0) exec\n"
    "/*    5   */          tfetch2D r31, r2.yx, tf5, MagFilter=linear, LODBias=0.5, OffsetX=-1\n"
    "/*    6   */     (p0) frc r2._y_w, r7\n"
    "              +  (p0) mulsc_sat r5.x___, c9.x, r23.z\n"
    "/*    1.1 */ (!p0) endloop i2, L2\n"
    "                label L4\n"
    "/*    2.0 */       alloc position\n"
    "/*    2.1 */       exece\n"
    "/*    7   */          max oPos.xy01, c[4+a0], c[4+a0]\n";

// Both directions are checked against fixed data, not against each other, so a matching mistake in
// the two would still fail.
TEST(MicrocodeTest, HandEncodedWordsAndTheirListingAgreeBothWays) {
  EXPECT_EQ(Analyze(kVertex, kHandEncoded)->ucode_disassembly(), kListing);
  EXPECT_EQ(AssembleShader(kListing), kHandEncoded);
}

TEST(MicrocodeTest, TheListingShowsTheOtherKindsOfLine) {
  // Seven control-flow instructions leave half a pair over, which is the cnop at the end of the
  // listing. `top` is the first instruction and so becomes L0.
  Words words = AssembleShader(R"(
      top:; cjmp !b7, top; ccall b9, top; (p0) call top; ret; alloc export = 3; alloc colors
      vfetch_full r0, r1.x, vf0, PrefetchCount=3, NumFormat=integer; vfetch_mini r0._
      setGradientH r1.xzy; nop; rcp oDepth.x, r1.y
      tfetchCube r0, r1.xyz, tf0, FetchValidOnly=false, AnisoFilter=max4to1, OffsetZ=0.5)");
  // The exec is the first instruction of pair 3.
  cf_field::kPredicateClean.Write(std::span(words).subspan(9), 0);
  const std::string listing = Analyze(kPixel, words)->ucode_disassembly();
  // These are searched for as substrings, so addresses and most padding are left out. Options come
  // back in the listing's own order: NumFormat is written last above but printed before
  // PrefetchCount.
  for (const std::string_view line : {
           "      cjmp !b7, L0\n",
           "      ccall b9, L0\n",
           " (p0) call L0\n",
           "      ret\n",
           "      alloc export = 3\n",
           "      alloc colors\n",
           "      exece    // PredicateClean=false\n",
           "vfetch_full r0, r1.x, vf0, NumFormat=integer, PrefetchCount=3\n",
           "vfetch_mini r0._\n",
           "setGradientH r1.xzy\n",
           "         nop\n",
           "*/          rcp oDepth.x___, r1.y\n",
           "tfetchCube r0, r1.xyz, tf0, FetchValidOnly=false, AnisoFilter=max4to1, OffsetZ=0.5\n",
           "      cnop\n",
       }) {
    EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
  }
}

TEST(MicrocodeTest, TheAssemblerRefusesWhatCannotBeEncoded) {
  // Some of these are near misses of valid code. A 0 or 1 in the write mask is fine for oPos but
  // not for r0, an offset may be 0.5 but not 0.25, and a three-operand vector operation leaves no
  // operand for a scalar one beside it. Others mix what one instruction has to share, such as a0
  // with aL.
  for (const std::string_view source :
       {"blend r0, r1", "add r0, r1", "add r64, r1, r2", "mov r0.yx, r1", "mov r0.xyz1, r1",
        "add r0, c_abs[0], c1", "add r0, c[0+a0], c[0+aL]", "mad r0, r1, r2, r3; + rcp r4.x, r5.x",
        "mov oPos, r0; + rcp r1.x, r0.x", "tfetch2D r0, r1.xy, tf0, OffsetX=0.25",
        "tfetch2D r0, r1.xy, tf0, Filter=point", "jmp nowhere", "here:; here:"}) {
    EXPECT_THROW(AssembleShader(source), authoring::AssemblyError) << source;
  }
}

TEST(MicrocodeTest, DumpsHoldHostOrderWordsAndAFailedDumpCostsNothing) {
  const ::test::TempFolder folder;
  // The flag is in scope only during analysis, but the cached option keeps its value until the
  // next refresh.
  const auto analyze_guest_words = [&](std::string_view dump_folder) {
    const ::test::ScopedFlag flag("dump_shaders", platform::Utf8FromPath(folder / dump_folder));
    RefreshCvarCache();
    auto shader = std::make_unique<SpirvShader>(kVertex, 0xAB1,
                                                authoring::AssembleGuestShader(kListing), true);
    string::StringBuffer scratch;
    EXPECT_TRUE(shader->AnalyzeUcode(scratch));
    return shader;
  };
  const auto shader = analyze_guest_words("new/dumps");
  const auto& translation = Translate(*shader, 0x1F);
  translation.Dump(folder / "new/dumps", "spirv");
  // The shader was given guest-order words, while these are host-order, so a match shows that the
  // dump holds the swapped words.
  const std::string bytes(reinterpret_cast<const char*>(kHandEncoded.data()),
                          kHandEncoded.size() * 4);
  // The listing is a text file, with the host's line ends.
  std::string text_file;
  for (const char c : kListing) {
    if (platform::kIsWindows && c == '\n') text_file += '\r';
    text_file += c;
  }
  // The modification, 0x1F, becomes the second number of the translation's file name. The two
  // microcode files carry only the shader's hash.
  const std::map<std::string, std::string> expected = {
      {"shader_0000000000000AB1.ucode.bin.vert", bytes},
      {"shader_0000000000000AB1.ucode.vert", text_file},
      {"shader_0000000000000AB1_000000000000001F.spirv.bin.vert",
       translation.TranslatedBinaryText()},
  };
  EXPECT_EQ(::test::ReadTree(folder / "new/dumps"), expected);

  ::test::WriteFile(folder / "file", "in the way");
  // A plain file stands where the parent folder should be, so the dump folder cannot be created.
  // Analysis and translation must both still succeed.
  EXPECT_TRUE(Translate(*analyze_guest_words("file/dumps")).is_valid());
  // The flag has gone out of scope by now, so this keeps the dump folder out of the cached options
  // that later tests use.
  RefreshCvarCache();
}

// A run that crosses a word of the bitmap is one run, and dynamic addressing reads all.
TEST(AnalysisTest, ListsTheFloatConstantsReadAsRuns) {
  using Run = ConstantUsage::FloatRun;
  const auto shader = Analyze(kVertex, R"(
      add r1, c3, c62; add r1, r1, c63; add r1, r1, c64; add r1, r1, c65; add r1, r1, c255
      mov oPos, r1)");
  // A run is its first constant and its length. c62 to c65 cross from bitmap word 0 to word 1 at
  // c64 and still give {62, 4}.
  EXPECT_EQ(shader->analysis().constants.float_runs, (std::vector<Run>{{3, 1}, {62, 4}, {255, 1}}));
  const auto dynamic = Analyze(kVertex, "maxa r0._, c0.x, r0; mov oPos, c[2+a0]");
  EXPECT_EQ(dynamic->analysis().constants.float_runs, (std::vector<Run>{{0, 256}}));
}

TEST(AnalysisTest, FindsWhatAShaderReadsAndWrites) {
  const auto shader = Analyze(kVertex, R"(
      vfetch_full r1, r0.x, vf60, Stride=4; vfetch_mini r2.xy, Offset=2
      vfetch_full r19.01, r0.x, vf95
      tfetch2D r3, r1.xy, tf5; tfetch2D r3, r1.xy, tf3; setTexLOD r1.x; tfetch2D r3, r1.xy, tf3
      cjmp b70, end; loop i9, end
      add r40._, c3, c200; mov o7, r1; mov oPts.zw, r1; end:)");
  const UcodeAnalysis& analysis = shader->analysis();
  // r19 is the highest register that counts. r40 has an empty write mask and does not raise the
  // bound, although the constants read by that add do count.
  EXPECT_EQ(analysis.register_bound, 20u);
  EXPECT_EQ(analysis.constants.float_count, 2u);
  // c3 is bit 3 of the first word, 8. c200 is bit 200 - 192 = 8 of the last, 0x100.
  EXPECT_EQ(analysis.constants.float_bitmap, (std::array<uint64_t, 4>{8, 0, 0, 0x100}));
  // b70 is bit 70 - 64 = 6 of word 2.
  EXPECT_EQ(analysis.constants.bool_bitmap[2], 0x40u);
  EXPECT_EQ(analysis.constants.loop_bitmap, 0x200u);
  // Fetch constants are numbered backwards from vf95: vf95 is constant 0, and vf60 is 95 - 60 =
  // 35, which is bit 3 of word 1.
  EXPECT_EQ(analysis.constants.vertex_fetch_bitmap, (std::array<uint32_t, 3>{1, 8, 0}));
  EXPECT_EQ(analysis.interpolators_written, 0x80u);
  // The shader writes z and w of oPts, but w is not reported.
  EXPECT_EQ(analysis.point_size_edge_kill_written, kMaskZ);

  // The fetch from vf95 writes only the constants 0 and 1, so it gets no binding, although its bit
  // is set in the bitmap above.
  ASSERT_EQ(analysis.vertex_bindings.size(), 1u);
  EXPECT_EQ(analysis.vertex_bindings[0].fetch_constant, 35u);
  // The vfetch_mini gives no stride and takes the 4 of the vfetch_full before it.
  EXPECT_EQ(analysis.vertex_bindings[0].attributes.at(1).stride, 4u);
  Words texture_bindings;
  for (const auto& binding : analysis.texture_bindings) {
    texture_bindings.push_back(binding.binding_index);
  }
  // There is one entry for each fetch, but the two of tf3 share binding 1, even with setTexLOD
  // between them.
  EXPECT_EQ(texture_bindings, (Words{0, 1, 1}));
}

TEST(AnalysisTest, ThePixelInterpolatorMaskLeavesOutGeneratedParameters) {
  constexpr uint32_t kParamGen = 1 << 18;
  uint32_t param_gen = 0;
  const auto many = Analyze(kPixel, "mov oC0, r19");
  // Reading r19 asks for all 16 interpolators. The generated parameter goes to register 2, so bit
  // 2 is cleared: 0xFFFF becomes 0xFFFB.
  EXPECT_EQ(many->PixelInterpolatorMask(kParamGen, 2 << 8, param_gen), 0xFFFBu);
  EXPECT_EQ(param_gen, 2u);
  // Register 17 is past the 16 interpolators, so no bit is cleared and param_gen, still 2 from the
  // call before, has to be reset.
  EXPECT_EQ(many->PixelInterpolatorMask(kParamGen, 17 << 8, param_gen), 0xFFFFu);
  EXPECT_EQ(param_gen, Shader::kNoParamGen);
  // r1 is the highest register read, so two bits are set, although the first argument allows six
  // registers. With r[0+aL] the reach cannot be told from the code, so the bound comes from that
  // argument: 5 means six registers, 0x3F.
  EXPECT_EQ(Analyze(kPixel, "mov oC0, r1")->PixelInterpolatorMask(5 << 8, 0, param_gen), 0x3u);
  EXPECT_EQ(Analyze(kPixel, "mov oC0, r[0+aL]")->PixelInterpolatorMask(5 << 8, 0, param_gen),
            0x3Fu);
}

TEST(AnalysisTest, UnsentExportsFollowEveryPathUpToAnAlloc) {
  Words words = AssembleShader(R"(
      mov eM0, r0; cjmp b0, last
      alloc export = 0; mov eM2, r0; alloc position
      last:; alloc export = 0; mov eM1, r0)");
  // Takes `words` by reference, so a second call sees the edited jump. The last mask is what is
  // still unsent when the shader ends.
  const auto unsent = [&] {
    const auto shader = Analyze(kVertex, words);
    Words masks;
    for (const auto& entry : shader->analysis().memexport_cf_masks) masks.push_back(entry.before);
    masks.push_back(shader->analysis().memexport_em_before_end);
    return masks;
  };
  // Bit n stands for eMn. At `last` the mask is 1, which comes through the jump, since the
  // fall-through path has sent its eM2 by the alloc before it. The trailing cnop is never reached
  // and stays 0, and eM1 is left for the end.
  EXPECT_EQ(unsent(), (Words{0, 1, 1, 0, 4, 1, 0, 0, 2}));

  // A jump far past the program ends the shader.
  words[1] |= 0x1FFF << 16;
  EXPECT_EQ(unsent(), (Words{0, 1, 1, 0, 4, 0, 0, 0, 3}));
}

TEST(AnalysisTest, SaysOnceThatASubroutineIsLeftOut) {
  const ::test::CapturedLog log;
  const auto shader =
      Analyze(kPixel, "exec; call routine; mov oC0, r1; routine:; add r1, r1, c1; ret", 0x5B);
  // Two translations of one shader must give one line between them, so the whole log is compared.
  EXPECT_TRUE(Translate(*shader, 1).is_valid());
  EXPECT_TRUE(Translate(*shader, 2).is_valid());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{
                             "Shader 000000000000005B has a call or return at control-flow 1: its "
                             "translations leave calls and returns out, so its subroutines do not "
                             "run"});
  (void)Analyze(kPixel, "mov oC0, r1; ret");
  // The count covers the whole log, so 2 means that a second shader logs its own line, even for a
  // lone ret. A conditional jump adds none.
  EXPECT_EQ(log.Count("subroutines do not run"), 2);
  (void)Analyze(kPixel, "cjmp b0, skip; mov oC0, r1; skip:");
  EXPECT_EQ(log.Count("subroutines do not run"), 2);
}

TEST(AnalysisTest, CutMicrocodeFailsIsNeverTranslatedAndIsDumped) {
  const ::test::CapturedLog log;
  const ::test::TempFolder folder;
  auto flag = std::make_optional<::test::ScopedFlag>("dump_shaders",
                                                     platform::Utf8FromPath(folder.path()));
  RefreshCvarCache();
  // Dropping one word of 24 leaves the last instruction, at address 7, one word short.
  const std::span cut = std::span(kHandEncoded).first(kHandEncoded.size() - 1);
  SpirvShader shader(kVertex, 0xC07, cut, false);
  string::StringBuffer scratch;
  EXPECT_FALSE(shader.AnalyzeUcode(scratch));
  // A second try must fail as well, not pass as already analyzed.
  EXPECT_FALSE(shader.AnalyzeUcode(scratch));
  EXPECT_NE(shader.analysis_error().find("clause at 7"), std::string::npos);
  EXPECT_FALSE(Translate(shader).is_translated());
  EXPECT_TRUE(log.Contains("AnalyzeUcode must be done on the shader before translation"));

  // The raw words are still dumped, but there is no listing to go with them.
  const std::map<std::string, std::string> dumped = {
      {"shader_0000000000000C07.ucode.bin.vert",
       std::string(reinterpret_cast<const char*>(cut.data()), cut.size_bytes())}};
  EXPECT_EQ(::test::ReadTree(folder.path()), dumped);
  // The optional lets the flag end before the refresh, so the cached option does not keep this
  // folder.
  flag.reset();
  RefreshCvarCache();
}

// Its worth is under AddressSanitizer.
TEST(TranslatorTest, SurvivesRandomMicrocodeCutAnywhere) {
  const ::test::CapturedLog expected_errors;
  // A fixed seed makes every run produce the same shaders.
  std::mt19937 random(2);
  // One translator serves all the shaders, so state left by a broken one can surface in the next.
  SpirvShaderTranslator translator{TranslatorFeatureSet(true)};
  string::StringBuffer scratch;
  int translated = 0;
  for (uint32_t i = 0; i < 600; ++i) {
    Words words = RandomMicrocode(random);
    // The remainder is smaller than the size, so at least one word is lost, and the result may be
    // empty.
    if (i % 3 == 0) words.resize(random() % words.size());
    SpirvShader shader(i % 2 ? kPixel : kVertex, 0, words, false);
    if (!shader.AnalyzeUcode(scratch)) continue;
    // Drawn separately because the operands of | have no set order, and two draws in one
    // expression could swap halves between compilers.
    const uint64_t high_word = random();
    Shader::Translation& translation =
        *shader.TranslationForModification(high_word << 32 | random());
    translator.TranslateAnalyzedShader(translation);
    translated += !translation.translated_binary().empty();
  }
  // The bounds keep the test meaningful: many shaders must get all the way through, and some must
  // be turned away.
  EXPECT_GT(translated, 400);
  EXPECT_LT(translated, 600);
}

TEST(TranslatorTest, OnlyFatalErrorsInvalidateAndNoneReachesTheNextTranslation) {
  const struct {
    std::string_view source;
    std::string_view logged;
    bool is_valid;
  } cases[] = {
      {"opcode_30 r0", "Shader translation fatal error: Unknown ALU vector operation", false},
      {"opcode_41 r0", "Shader translation fatal error: Unknown ALU scalar operation", false},
      {"getBCF2D r0, r0.xy, tf0", "Shader translation error: getBCF is unimplemented", true},
      {"getCompTexLOD2D r0, r0.xy, tf0", "getCompTexLOD used with explicit LOD or gradients", true},
      {"mov o40, r0", "ShaderTranslator::ParseAluInstruction: Unsupported write to export 40",
       true},
      {"mov eA, r0", "Couldn't extract memexport stream constant index", true},
  };
  // Shared on purpose: the fatal cases come first, so the valid ones after them show that no error
  // is carried over.
  SpirvShaderTranslator translator{TranslatorFeatureSet(false)};
  for (const auto& test : cases) {
    const ::test::CapturedLog log;
    const auto shader = Analyze(kVertex, test.source);
    EXPECT_EQ(translator.TranslateAnalyzedShader(*shader->TranslationForModification(0)),
              test.is_valid)
        << test.source;
    EXPECT_TRUE(log.Contains(test.logged)) << log.Text();
  }
}

TEST(TranslatorTest, AVertexFetchFromPastTheLastSlotIsRefused) {
  std::vector<uint32_t> words =
      authoring::AssembleShader("vfetch_full r1, r0.x, vf0, DataFormat=FMT_32");
  // The exec holds its clause's address in instructions, which is multiplied by the words per
  // instruction to find the fetch.
  const uint32_t clause = CfInstructionAt(words, 0).Read(cf_field::kClauseAddress);
  // vf0 is the last constant, 95 = 31 * 3 + 2. Raising the sub-slot from 2 to 3 gives 96, one past
  // the end.
  vertex_fetch_field::kSubSlot.Write(std::span(words).subspan(clause * kInstructionWordCount), 3);
  const ::test::CapturedLog log;
  EXPECT_FALSE(Translate(*Analyze(kVertex, words)).is_valid());
  EXPECT_TRUE(log.Contains("Vertex fetch constant out of range")) << log.Text();
}

TEST(TranslatorTest, ModificationFieldsKeepTheirStoredPlaces) {
  const SpirvShaderTranslator translator{TranslatorFeatureSet(false)};
  // Values are cut to their fields: 300 keeps 300 - 256 = 44, and kind 17 keeps 17 - 16 = 1, so
  // neither spills into its neighbours.
  EXPECT_EQ(translator.DefaultVertexModification(300, HostVertexKind{17}), 1ull << 32 | 44 << 17);
  EXPECT_EQ(translator.DefaultPixelModification(64), 64ull << 32);
  // The values alternate set and clear bits, so a field that moved or changed width would change
  // the packed number.
  const VertexModification vertex{0x8001, true, 0, 5, false, true, false, true, HostVertexKind{10},
                                  2};
  EXPECT_EQ(vertex.Pack(), 0x2A'AA01'8001u);
  const PixelModification pixel{0x8001, 0x4002, 0, true, 9, false, DepthStencilMode{3}};
  EXPECT_EQ(pixel.Pack(), 0xD300'4002'8001u);
}

// Its worth is under ThreadSanitizer.
TEST(TranslatorTest, EveryWorkerSeesCompleteBindingsAfterItsTranslation) {
  constexpr uint64_t kWorkers = 4;
  const auto shader = Analyze(kPixel, "tfetch3D r0, r0.xyz, tf1; tfetchCube r0, r0.xyz, tf2");
  std::atomic<uint64_t> ready = 0;
  // Declared last so that it is destroyed first: the threads are joined while `ready` and `shader`
  // still exist.
  std::vector<std::jthread> workers;
  for (uint64_t modification = 0; modification < kWorkers; ++modification) {
    // The capture is evaluated on the main thread, so the workers do not look up translations
    // concurrently, only translate.
    workers.emplace_back([&, translation = shader->TranslationForModification(modification)] {
      SpirvShaderTranslator translator{TranslatorFeatureSet(true)};
      // Holds each worker until all four have started, so that their translations overlap.
      for (++ready; ready < kWorkers;) std::this_thread::yield();
      translator.TranslateAnalyzedShader(*translation);
      EXPECT_EQ(shader->texture_binding_words().size(), 6u);
      EXPECT_EQ(shader->sampler_binding_words().size(), 2u);
    });
  }
}

}  // namespace
}  // namespace qor::graphics::test
