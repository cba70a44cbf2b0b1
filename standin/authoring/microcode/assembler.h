// Assembles Xenos shader microcode from text, for the sample title and the tests. The syntax is
// that of the listings which --dump_shaders writes, with the bookkeeping made optional:
//
//   vfetch_full r1.xyz1, r0.x, vf95, DataFormat=FMT_32_32_32_FLOAT, Stride=8
//   vfetch_mini r2.xyz, DataFormat=FMT_32_32_32_FLOAT, Offset=3
//   vfetch_mini r3.xy, DataFormat=FMT_32_32_FLOAT, Offset=6
//   dp4 oPos.x, r1, c0; dp4 oPos.y, r1, c1; dp4 oPos.z, r1, c2; dp4 oPos.w, r1, c3
//   dp3_sat o1, r2, -c4            // diffuse light
//   mov o0.xy01, r3
//
//   tfetch2D r0, r0.xy, tf0, MagFilter=linear
//   mad oC0.xyz1, r0, r1, c0
//
// Statements end at a newline or ";". A vertex shader starts with its index in r0.x, and a pixel
// shader with interpolator oN in rN.
//
// ALU        Every opcode of ucode.cpp, "nop", and "mov" / "movs" (a vector / scalar copy). "_sat"
//            clamps. A scalar operation after "+" is issued together with the vector one before it.
//            Results: r3, r[3+aL], o0, oPos, oPts, oC0, oDepth, eA, eM0, with a mask such as ".yw"
//            or "._y_w"; exports may also write constants, as in ".xy01".
//            Operands: r3, c3, -r3, r_abs[3], r[3+aL], c[3+a0], with a swizzle that repeats its
//            last letter. Scalar operations read one operand: "rcp r0.x, r1.w", "adds r0.x, r1.xy";
//            only mulsc, addsc and subsc read two: "mulsc r0.x, c0.y, r1.z".
// Fetches    A result's swizzle goes by position: "r0.zy_1". vf95 is the first vertex fetch
//            constant and vf0 the last. Attributes: see instruction_encoder.cpp.
// Flow       "name:", "jmp name", "cjmp !b3, name", "loop i0, after", "endloop i0, body", "call",
//            "ccall", "ret", "cnop", "alloc position|interpolators|colors", "alloc export = 1".
//            Instructions fall into execs by themselves and the last one ends the shader. Write
//            "cexec b3", "(p0) exec", "exece" or "cexece !b3" to start a clause of another kind,
//            and "exec" to leave it.
// Predicate  "(p0)" or "(!p0)" before an instruction, exec, jmp, call or endloop (a break).

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace authoring {

// Sources are written into the program, so a mistake in one is a programming error. The message
// quotes the statement.
class AssemblyError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The words in host order.
std::vector<uint32_t> AssembleShader(std::string_view source);
// The words as they lie in guest memory: big-endian.
std::vector<uint32_t> AssembleGuestShader(std::string_view source);

}  // namespace authoring
