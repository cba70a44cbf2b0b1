// Shaders from text, assembled as they are made: for the tests, which write shaders of their own.
// The title's own are assembled by the build (standin/title/shader_sources.h).
#include "standin/authoring/microcode/assembler.h"
#include "standin/title/d3d/device.h"

namespace sample::d3d {

VertexShader Device::CreateVertexShader(std::string_view source, const ShaderOptions& options) {
  return CreateVertexShader(authoring::AssembleGuestShader(source), options);
}

PixelShader Device::CreatePixelShader(std::string_view source, const ShaderOptions& options) {
  return CreatePixelShader(authoring::AssembleGuestShader(source), options);
}

}  // namespace sample::d3d
