// Every ALU opcode, and the ways in which operands are read and results written, as pixels.

#include <cmath>

#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

namespace qor::graphics::test {
namespace {

// One shader run on one set of constants. Constants left out of the list read as zero, which many
// comparisons rely on for c1. A tolerance of zero demands the same bits, so 0 and -0.0f differ,
// though one NaN matches another.
struct Case {
  std::string source;
  std::vector<Float4> constants;
  Float4 expected;
  float tolerance = 0;
};

// A new GuestDraw for each case keeps constants and settings from leaking into the next.
void RunAll(const std::vector<Case>& cases) {
  for (const Case& test : cases) {
    GuestDraw draw;
    draw.pixel_source = test.source;
    draw.pixel_constants = test.constants;
    // Four registers make r3 the last one, which is where the write through r[60+aL] is expected
    // to land.
    draw.pixel.register_count = 4;
    EXPECT_TRUE(Matches(draw.Color(), test.expected, test.tolerance)) << test.source;
  }
}

// The operation on each component of c0 in turn; "#" stands for the component.
std::string Each(std::string_view statements) {
  // "rcp oC0.#, c0.#" grows into "rcp oC0.x, c0.x;rcp oC0.y, c0.y;" and so on through w. The last
  // semicolon stays, so a caller can append a further statement directly.
  std::string source;
  for (const char component : {'x', 'y', 'z', 'w'}) {
    for (const char c : statements) source += c == '#' ? component : c;
    source += ';';
  }
  return source;
}

std::string Scalar(const std::string& name) {
  return Each(name + " oC0.#, c0.#");
}

// After the previous scalar has been set from c1.
std::string WithPrevious(const std::string& name) {
  // movs with the mask `_` writes no register and just leaves c1 behind as the previous scalar.
  // With 1 in c0.x and 10 in c1.x, subs_prev gives 1 - 10 = -9.
  return Each("movs r0._, c1.#;" + name + " oC0.#, c0.#");
}

// The value, plus 100 where the predicate came out true.
std::string SetPredicate(const std::string& name) {
  // A comparison writes 0 where it sets the predicate and 1 where it fails. With 100 in c1,
  // setp_eq therefore turns -2 into 1, and 0 into 0 + 100 = 100.
  return Each(name + " r0.#, c0.#; (p0) add r0.#, r0, c1") + "mov oC0, r0";
}

// Here c0 is the count of pushes so far and c2 the value compared. setp_eq_push gives 0 + 100 when
// both are 0, 0 + 1 when c2 is 1, and 2 + 1 = 3 when the count is already 2, even though c2 is 0.
std::string PushPredicate(const std::string& name) {
  return Each(name + " r0.#, c0.#, c2.#; (p0) add r0.#, r0, c1") + "mov oC0, r0";
}

// Constant n holds n, so that c[k+a0] shows the address register.
std::vector<Float4> Numbered(const Float4& c0) {
  // c0 stays free for the operands, so an address of 0 would show c0 itself. The maxa case
  // therefore reads c[9+a0] for its negative operands: -3.6 rounds to -4 and shows constant 5.
  std::vector<Float4> constants = {c0};
  for (int n = 1; n < 256; ++n) constants.push_back(Splat(static_cast<float>(n)));
  return constants;
}

// NaN is there because it fails equality and both orderings yet passes sne, so w comes out as 1
// for that opcode alone among the four.
constexpr Float4 kSigns = {-2, 0, 3, kNan};
// Negative fractions tell the roundings apart: -1.25 truncates to -1, floors to -2 and has the
// fraction 0.75. Truncating -0.5 must give -0.0f, sign included.
constexpr Float4 kFractions = {1.25f, -1.25f, 3, -0.5f};
constexpr Float4 kHundreds = Splat(100);
constexpr float kLoose = 1e-4f;

// Operand order matters where NaN is involved: max(NaN, 1) is 1 but max(1, NaN) is NaN, as in `a
// >= b ? a : b`. Zero times infinity or NaN is 0 here, so the dp4 case comes to 0 + 20 + 300 +
// 4000 = 4320 despite the infinity in c1.x.
const std::vector<Case> kOpcodeCases = {
    {"add oC0, c0, c1", {{1, 2, 3, 4}, {10, 20, 30, -4}}, {11, 22, 33, 0}},
    {"mul oC0, c0, c1", {{0, -0.0f, 0, 3}, {kInf, 5, kNan, -2}}, {0, 0, 0, -6}},
    {"mul oC0, c0, c0.xzyw", {{kInf, 0, kInf, kNan}}, {kInf, 0, 0, kNan}},
    // Fused, the last one would give 2^-24.
    {"mov r0, c2; mad oC0, c0, c1, r0",
     {{0, 2, kInf, 1 + 0x1p-12f}, {kInf, 3, 0, 1 + 0x1p-12f}, {1, 1, 2, -1 - 0x1p-11f}},
     {1, 7, 2, 0}},
    {"max oC0, c0, c1", {{kNan, 1, 2, -3}, {1, kNan, 1, -2}}, {1, kNan, 2, -2}},
    {"min oC0, c0, c1", {{kNan, 1, 2, -3}, {1, kNan, 1, -2}}, {1, kNan, 1, -3}},
    {"max oC0, c0, c0.xwzy", {{1, 2, 3, 4}}, {1, 4, 3, 4}},
    {"seq oC0, c0, c1", {kSigns}, {0, 1, 0, 0}},
    {"sgt oC0, c0, c1", {kSigns}, {0, 0, 1, 0}},
    {"sge oC0, c0, c1", {kSigns}, {0, 1, 1, 0}},
    {"sne oC0, c0, c1", {kSigns}, {1, 0, 1, 1}},
    {"frc oC0, c0", {kFractions}, {0.25f, 0.75f, 0, 0.5f}},
    {"trunc oC0, c0", {kFractions}, {1, -1, 3, -0.0f}},
    {"floor oC0, c0", {kFractions}, {1, -2, 3, -1}},
    {"cndeq oC0, c0, c1, -c1", {kSigns, {1, 2, 3, 4}}, {-1, 2, -3, -4}},
    {"cndge oC0, c0, c1, -c1", {kSigns, {1, 2, 3, 4}}, {-1, 2, 3, -4}},
    {"cndgt oC0, c0, c1, -c1", {kSigns, {1, 2, 3, 4}}, {-1, -2, 3, -4}},
    {"dp4 oC0.x, c0, c1; dp3 oC0.y, c0, c1; dp2add oC0.z, c0, c1, c1.w; dp3 oC0.w, c0, c0",
     {{0, 2, 3, 4}, {kInf, 10, 100, 1000}},
     {4320, 320, 1020, 13}},
    {"cube oC0, c0.zzxy, c0.yxzz", {{2, -2, 2, 0}}, {2, 2, 4, 4}},
    {"cube oC0, c0.zzxy, c0.yxzz", {{1, 2, -3, 0}}, {-2, -1, -6, 5}},
    {"cube oC0, c0.zzxy, c0.yxzz", {{3, -3, 1, 0}}, {-1, 3, -6, 3}},
    {"cube oC0.xyw, c0.zzxy, c0.yxzz", {{-3, 2, 1, 0}}, {-2, 1, 0, 1}},
    {"max4 oC0.x, c0; max4 oC0.y, c0.xyyx; max4 oC0.z, -c0; max4 oC0.w, c0.w",
     {{1, kNan, 7, -3}},
     {7, 1, 3, -3}},
    {PushPredicate("setp_eq_push"), {{0, 0, 0, 2}, kHundreds, {0, 1, -1, 0}}, {100, 1, 1, 3}},
    {PushPredicate("setp_ne_push"), {{0, 0, 0, 2}, kHundreds, {0, 1, -1, 1}}, {1, 100, 100, 3}},
    {PushPredicate("setp_gt_push"), {{0, 0, 0, 2}, kHundreds, {0, 1, -1, 1}}, {1, 100, 1, 3}},
    {PushPredicate("setp_ge_push"), {{0, 0, 0, 2}, kHundreds, {0, 1, -1, 1}}, {100, 100, 1, 3}},
    {"dst oC0, c0, c1", {{9, 2, 3, 9}, {9, 5, 9, 7}}, {1, 10, 3, 7}},
    {"maxa oC0, c0, c1", {{1, 5, 1, 5}, {2, 2, 2, 2}}, {2, 5, 2, 5}},
    {"maxa r0._, c0.x, r0; mov oC0.x, c[0+a0]; maxa r0._, c0.y, r0; mov oC0.y, c[0+a0];"
     "maxa r0._, c0.z, r0; mov oC0.z, c[9+a0]; maxa r0._, c0.w, r0; mov oC0.w, c[9+a0]",
     Numbered({2.5f, 300, -0.5f, -3.6f}),
     {3, 255, 9, 5}},

    {"adds oC0.x, c0.xy; subs oC0.y, c0.xy; muls oC0.z, c0.xy; muls oC0.w, c0.zw",
     {{2, 5, 0, kInf}},
     {7, -3, 10, 0}},
    {"maxs oC0.x, c0.xy; mins oC0.y, c0.xy; maxs oC0.z, c0.zx; mins oC0.w, c0.xz",
     {{2, 5, kNan, 0}},
     {5, 2, 2, kNan}},
    {WithPrevious("adds_prev"), {{1, 2, 3, 4}, {10, 20, 30, 40}}, {11, 22, 33, 44}},
    {WithPrevious("subs_prev"), {{1, 2, 3, 4}, {10, 20, 30, 40}}, {-9, -18, -27, -36}},
    {WithPrevious("muls_prev"), {{0, kInf, 3, -1}, {kNan, 0, 2, 2}}, {0, 0, 6, -2}},
    {WithPrevious("muls_prev2"), {{3, 3, 3, 3}, {2, -kMax, kInf, kNan}}, {6, -kMax, -kMax, -kMax}},
    {Each("movs r0._, c1.x; muls_prev2 oC0.#, c0.x#"),
     {{3, 0, kInf, 1}, {2}},
     {6, -kMax, -kMax, 6}},
    {Scalar("seqs"), {kSigns}, {0, 1, 0, 0}},
    {Scalar("sgts"), {kSigns}, {0, 0, 1, 0}},
    {Scalar("sges"), {kSigns}, {0, 1, 1, 0}},
    {Scalar("snes"), {kSigns}, {1, 0, 1, 1}},
    {Scalar("frcs"), {kFractions}, {0.25f, 0.75f, 0, 0.5f}},
    {Scalar("truncs"), {kFractions}, {1, -1, 3, -0.0f}},
    {Scalar("floors"), {kFractions}, {1, -2, 3, -1}},
    {Scalar("exp"), {{0, 3, -1, 0.5f}}, {1, 8, 0.5f, std::sqrt(2.0f)}, kLoose},
    {Scalar("log"), {{0, 8, 0.5f, kInf}}, {-kInf, 3, -1, kInf}, kLoose},
    {Scalar("logc"), {{0, 8, 0.5f, kInf}}, {-kMax, 3, -1, kInf}, kLoose},
    {Scalar("rcp"), {{0, -0.0f, 4, kInf}}, {kInf, -kInf, 0.25f, 0}},
    {Scalar("rcpc"), {{0, -0.0f, 4, kInf}}, {FromBits(0x7F7FFFFF), -kMax, 0.25f, 0}},
    {Scalar("rcpf"), {{0, -0.0f, 4, -2}}, {0, -0.0f, 0.25f, -0.5f}},
    {Scalar("rsq"), {{0, 4, 16, kInf}}, {kInf, 0.5f, 0.25f, 0}, kLoose},
    {Scalar("rsqc"), {{0, 4, 16, kInf}}, {kMax, 0.5f, 0.25f, 0}, kLoose},
    {Scalar("rsqf"), {{0, 4, 16, kInf}}, {0, 0.5f, 0.25f, 0}, kLoose},
    {Scalar("sqrt"), {{0, 4, 2.25f, 81}}, {0, 2, 1.5f, 9}, kLoose},
    {Scalar("sin"), {{0, 1, -2, 3}}, {0, 0.841471f, -0.909297f, 0.141120f}, kLoose},
    {Scalar("cos"), {{0, 1, -2, 3}}, {1, 0.540302f, -0.416147f, -0.989992f}, kLoose},
    {"maxas oC0.x, c0.xy; mov oC0.y, c[0+a0]; maxasf oC0.z, c0.xz; mov oC0.w, c[0+a0]",
     Numbered({2.5f, 7, 1, 0}),
     {7, 3, 2.5f, 2}},
    {SetPredicate("setp_eq"), {kSigns, kHundreds}, {1, 100, 1, 1}},
    {SetPredicate("setp_ne"), {kSigns, kHundreds}, {100, 1, 100, 100}},
    {SetPredicate("setp_gt"), {kSigns, kHundreds}, {1, 1, 100, 1}},
    {SetPredicate("setp_ge"), {kSigns, kHundreds}, {1, 100, 100, 1}},
    {SetPredicate("setp_inv"), {{1, 0, 5, -1}, kHundreds}, {100, 1, 5, -1}},
    {SetPredicate("setp_pop"), {{1, 0, 3, 1.5f}, kHundreds}, {100, 100, 2, 0.5f}},
    {SetPredicate("setp_rstr"), {{1, 0, 3, -1}, kHundreds}, {1, 100, 3, -1}},
    {"setp_eq r0._, c0.x; setp_clr oC0.x; (p0) mov oC0.y, c1; (!p0) mov oC0.z, c1",
     {{}, kHundreds},
     {kMax, 0, 100, 0}},
    {"mov r6, c1; mov r43, c1.wzyx; mulsc oC0.x, c0.y, r6.z; mulsc oC0.y, c0.x, r43.x;"
     "addsc oC0.z, -c0.z, -r43.w; subsc oC0.w, c0.w, r6.y",
     {{0, 2, 3, 4}, {10, 20, 30, kInf}},
     {60, 0, -13, -16}},
    {"adds r0._, c0.xy; add r0, c0, c0; retain_prev oC0.xz; adds_prev oC0.y, c0.x",
     {{2, 5}},
     {7, 9, 7, 0}},
};

// `killing` and `surviving` are two values of c0 for the same statement. c1 is left unset and
// reads as zero.
struct KillCase {
  std::string statement;
  Float4 killing;
  Float4 surviving;
};

// In the vector kills one passing component is enough: {1, 1, 1, 0} dies under kill_eq for its w
// alone.
const KillCase kKillCases[] = {
    {"kill_eq r0._, c0, c1", {1, 1, 1, 0}, {1, -1, kNan, 1}},
    {"kill_gt r0._, c0, c1", {0, 0, 1, 0}, {0, -1, kNan, 0}},
    {"kill_ge r0._, c0, c1", {-1, 0, -1, -1}, {-1, -1, kNan, -1}},
    {"kill_ne r0._, c0, c1", {0, 0, 0, kNan}, {}},
    {"kills_eq r0._, c0.x", {0}, {1}},
    {"kills_gt r0._, c0.x", {1}, {0}},
    {"kills_ge r0._, c0.x", {0}, {-1}},
    {"kills_ne r0._, c0.x", {kNan}, {0}},
    {"kills_one r0._, c0.x", {1}, {2}},
};

TEST(AluTest, EveryOpcodeComputesWhatTheConsoleDoes) {
  RunAll(kOpcodeCases);
}

TEST(AluTest, KillsDiscardThePixelWithOrWithoutDemotion) {
  GuestDraw draw;
  for (const KillCase& test : kKillCases) {
    // Flipping the feature from case to case covers both ways of discarding without doubling the
    // draws, so neighbouring entries of the table run under different settings.
    draw.features.demote_to_helper_invocation = !draw.features.demote_to_helper_invocation;
    // The `1111` writes ones whatever r0 holds, which makes a surviving pixel easy to tell from
    // the cleared target.
    draw.pixel_source = test.statement + "; mov oC0.1111, r0";
    draw.pixel_constants = {test.killing};
    EXPECT_EQ(draw.Color(), kUntouched) << test.statement;
    draw.pixel_constants = {test.surviving};
    EXPECT_EQ(draw.Color(), Splat(1)) << test.statement;
  }
}

TEST(AluTest, OperandsAndResultsFollowTheirModifiers) {
  // Just c3 and c200 are used, so the harness packs them into slots 0 and 1. The first case fails
  // if the translator numbers packed constants differently from the bitmap it reports.
  std::vector<Float4> sparse(201);
  sparse[3] = {1, 2, 3, 4};
  sparse[200] = kHundreds;
  // A 0 or 1 in a write mask stores that constant: oC0.x01w keeps the sum 1 + 4 + 3 = 8 in x and
  // w. Constant indices clamp at both ends, as 200 + 100 reads c255 and 1 - 50 reads c0.
  RunAll({
      {"add oC0, c200, c3.wzyx", sparse, {104, 103, 102, 101}},
      {"mov r1, c0; add oC0, -r_abs[1], c_abs[0].yxwz", {{-1, 2, -3, 4}}, {1, -1, 1, -1}},
      {"mov_sat oC0, c0", {{-1, 0.5f, 2, kNan}}, {0, 0.5f, 1, 0}},
      {"mov r1, c0; add r1.yw, c0.xxxz, c1; mov oC0, r1",
       {{1, 2, 3, 4}, kHundreds},
       {1, 101, 3, 103}},
      {"dp2add oC0.x01w, c0, c0, c0.z", {{1, 2, 3}}, {8, 0, 1, 8}},
      {"mov oC0.x1z, c0\n + rcp oC0.w, c0.w", {{1, 2, 3, 4}}, {1, 1, 3, 0.25f}},
      // Both halves read before either writes.
      {"mov r1, c0; mov r1.x, r1.y\n + movs r1.y, r1.x; mov oC0, r1", {{1, 2, 3, 4}}, {2, 1, 3, 4}},
      // An index outside the array stops at its end.
      {"maxas r0._, c0.x; mov oC0.x, c[200+a0]; maxas r0._, c0.y; mov oC0.y, c[1+a0].z",
       Numbered({100, -50, 42}),
       {255, 42, 0, 0}},
      {"mov r[60+aL], c0; mov oC0, r3", {{1, 2, 3, 4}}, {1, 2, 3, 4}},
  });
}

}  // namespace
}  // namespace qor::graphics::test
