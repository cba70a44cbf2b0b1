// The microcode listing: each function appends the text of one decoded instruction.

#pragma once

#include <cstdint>

#include "qor/string_buffer.h"
#include "qorlith-sdk/src/graphics/pipeline/shader/decoder.h"

namespace qor::graphics {

// What stands before an instruction: its label, if any, and its address.
void DisassembleCfPrefix(uint32_t cf_index, bool is_label, string::StringBuffer& out);
void DisassembleClausePrefix(const ClauseInstruction& instruction, string::StringBuffer& out);

void DisassembleCfNop(string::StringBuffer& out);
void Disassemble(const DecodedExec& exec, string::StringBuffer& out);
void Disassemble(const DecodedLoopStart& loop, string::StringBuffer& out);
void Disassemble(const DecodedLoopEnd& loop, string::StringBuffer& out);
void Disassemble(const DecodedCall& call, string::StringBuffer& out);
void Disassemble(const DecodedJump& jump, string::StringBuffer& out);
void Disassemble(const DecodedReturn& ret, string::StringBuffer& out);
void Disassemble(const DecodedAlloc& alloc, string::StringBuffer& out);
void Disassemble(const DecodedVertexFetch& fetch, string::StringBuffer& out);
void Disassemble(const DecodedTextureFetch& fetch, string::StringBuffer& out);
void Disassemble(const DecodedAlu& alu, string::StringBuffer& out);

}  // namespace qor::graphics
