// How each guest texture format is held on the host.

#pragma once

#include <cstdint>

#include "kestrane/src/gpu/enums.h"
#include "kestrane/src/resources/textures/load_kind.h"
#include "qorlith-sdk/src/graphics/pipeline/texture/key.h"

namespace kestrane {

struct HostFormat {
  gpu::Format format = gpu::Format::kUnknown;  // Unknown: the guest format is not supported.
  LoadKind load_kind = LoadKind::kNone;
  // For each guest component, the host component that holds it.
  uint32_t swizzle = qor::graphics::xenos::kSwizzleIdentity;
  gpu::Format signed_format = gpu::Format::kUnknown;
};

// A compressed texture stays so only with `bc_supported`, and if it is made of whole blocks.
const HostFormat& HostFormatFor(const qor::graphics::TextureKey& key, bool bc_supported);

}  // namespace kestrane
