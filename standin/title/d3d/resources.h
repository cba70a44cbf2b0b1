// Descriptions from which a Device creates its objects.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "standin/title/d3d/types.h"

namespace sample::d3d {

struct SurfaceDescription {
  uint32_t width = 1280;
  uint32_t height = 720;
  xenos::MsaaSamples msaa = xenos::MsaaSamples::k1X;
  // In EDRAM tiles. By default a surface lies behind the one created before it.
  std::optional<uint32_t> edram_base;
};

// The sampler's state is part of a texture: Device::EditTexture changes the rest of it.
struct TextureDescription {
  uint32_t width = 1;
  uint32_t height = 1;
  xenos::TextureFormat format = xenos::TextureFormat::k_8_8_8_8;
  uint32_t levels = 1;
  bool tiled = true;
  xenos::TextureFilter filter = xenos::TextureFilter::kLinear;
  xenos::ClampMode clamp = xenos::ClampMode::kClampToEdge;
  xenos::TextureDimension dimension = xenos::TextureDimension::k2D;
  uint32_t depth = 1;  // Of a 3D texture, or the slices of a 2D one.
  bool packed_mips = false;
  xenos::Endian endian = xenos::Endian::k8in32;  // How the texels lie in guest memory.
  uint32_t swizzle = xenos::kSwizzleIdentity;
};

struct ShaderOptions {
  // Constants that belong to the shader, four floats each. They hide the game's while it is bound.
  uint32_t first_literal = 0;
  std::vector<float> literals;
  // The microcode travels inside the command buffer.
  bool immediate = false;
  uint32_t registers = 16;
  // For a pixel shader: the register that starts out with the pixel's position.
  std::optional<uint32_t> position_register;
};

}  // namespace sample::d3d
