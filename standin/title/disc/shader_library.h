#pragma once

// The game's compiled shaders as its disc carries them: shader containers inside a material
// library, in "CHNK" chunks of raw DEFLATE streams. The pipeline list finds its shaders there.

#include <cstdint>
#include <span>
#include <vector>

#include "standin/authoring/disc/disc_writer.h"

namespace sample {

// The game names it "DATA/FXFILES/...": game files are found whatever their letter case, and the
// disc's other data lies under "data", which must stay one folder where names ignore case.
inline constexpr char kShaderLibraryPath[] = "data/FXFILES/MaterialLibrary.bin.xen";

// A container of one shader: three big-endian words and the microcode, in guest byte order.
std::vector<uint8_t> ShaderContainer(bool pixel, std::span<const uint32_t> guest_microcode);
// `bytes` in chunks of at most `chunk_size` bytes.
std::vector<uint8_t> ChunkedFile(std::span<const uint8_t> bytes, uint32_t chunk_size);

void AddShaderLibrary(authoring::DiscWriter& disc);

}  // namespace sample
