// Encodes the statements of a clause, ALU and fetch, into instruction words. Throws AssemblyError.

#pragma once

#include "qorlith-sdk/src/graphics/pipeline/shader/ucode.h"
#include "standin/authoring/microcode/statement.h"

namespace authoring {

using qor::graphics::InstructionWords;

// `co_issued` is the "+" statement that follows, or null.
InstructionWords EncodeAlu(const Statement& statement, const Statement* co_issued);

bool IsFetch(const Statement& statement);
// A full vertex fetch leaves its slot in `vertex_slot`, and a mini fetch repeats it.
InstructionWords EncodeFetch(const Statement& statement, uint32_t& vertex_slot);

}  // namespace authoring
