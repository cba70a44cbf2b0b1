// Loops, jumps and predication, seen through which constants a pixel shader adds up.

#include "tests/qorlith-sdk/graphics/pipeline/shader/harness.h"

namespace qor::graphics::test {
namespace {

constexpr uint32_t LoopConstant(uint8_t count, uint8_t start, int8_t step) {
  return count | start << 8 | static_cast<uint8_t>(step) << 16;
}

TEST(ControlFlowTest, EachPathAddsUpItsOwnConstants) {
  GuestDraw draw;
  // Constant n is 10^n, so that each digit of the sum counts the additions of one constant.
  for (float power = 1; power < 1e7f; power *= 10) draw.pixel_constants.push_back(Splat(power));
  draw.flow.bool_constants[0] = 0b10;
  draw.flow.bool_constants[6] = 1u << 8;  // b200
  draw.flow.loop_constants[0] = LoopConstant(3, 5, -2);
  draw.flow.loop_constants[1] = LoopConstant(0, 0, 1);
  draw.flow.loop_constants[30] = LoopConstant(2, 0, 1);

  const std::pair<std::string_view, float> cases[] = {
      {"loop i0, end; body:; add r1, r1, c[0+aL]; endloop i0, body; end:", 101010},
      // An inner loop, whether it runs or is skipped, leaves the outer count and index alone.
      {R"(loop i0, end; outer:
            loop i1, after; inner:; add r1, r1, c0; endloop i1, inner; after:
            add r1, r1, c[0+aL]
          endloop i0, outer; end:)",
       101010},
      {R"(loop i0, end; outer:
            loop i30, after; inner:; add r1, r1, c[0+aL]; endloop i30, inner; after:
            add r1, r1, c[1+aL]
          endloop i0, outer; end:)",
       1010133},
      {R"(loop i30, end; outer:
            loop i30, after, Repeat=true; inner:; add r1, r1, c[0+aL]; endloop i30, inner; after:
          endloop i30, outer; end:)",
       121},
      {R"(loop i0, end; body:
            add r1, r1, c[0+aL]; sge r2, c3, c[0+aL]; setp_ne r0._, r2.x
          (p0) endloop i0, body; end:)",
       101000},
      {"loop i0, end; body:; add r1, r1, c[0+aL]; (!p0) endloop i0, body; end:", 100000},
      {R"(cexec b1; add r1, r1, c0; cexec b1; add r1, r1, c1; cexec !b1; add r1, r1, c2
          cexec b200; add r1, r1, c3; cexec b201; add r1, r1, c4; exec)",
       1011},
      {R"(cjmp b0, a; add r1, r1, c0; a:; cjmp !b0, b; add r1, r1, c1; b:
          jmp c; add r1, r1, c2; jmp a; c:)",
       1},
      {"again:; add r1, r1, c0; sgt r2, c1, r1; setp_ne r0._, r2.x; (p0) jmp again", 10},
      // An exec goes on after it has cleared the predicate, but what follows tests it anew.
      {R"(setp_ne r0._, c0.x
          (p0) exec; add r1, r1, c0; setp_eq r0._, c0.x; add r1, r1, c1; (p0) add r1, r1, c2
          (p0) exec; add r1, r1, c3
          (!p0) exec; add r1, r1, c4; exec)",
       10011},
      {"setp_ne r0._, c0.x; (p0) setp_eq r0._, c0.x; (p0) add r1, r1, c0; (!p0) add r1, r1, c1",
       10},
      {"cexece b0; mov oC0, c1; cexece b1; mov oC0, c2; exec; add r1, r1, c3", 100},
      // Calls and returns do nothing.
      {"call routine; add r1, r1, c0; routine:; add r1, r1, c1; ret", 11},
  };
  for (const auto& [source, sum] : cases) {
    draw.pixel_source = std::string(source) + "; mov oC0, r1";
    EXPECT_EQ(draw.Color(), Splat(sum)) << source;
  }
}

}  // namespace
}  // namespace qor::graphics::test
