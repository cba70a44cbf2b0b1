// A SPIR-V module with the entry point "main", from Device::CreateShader.
#pragma once

#include <span>
#include <string>

#include "kestrane/src/gpu/binding.h"
#include "kestrane/src/gpu/enums.h"
#include "kestrane/src/gpu/object.h"

namespace kestrane::gpu {

class Shader : public Object {
 public:
  virtual const std::string& name() const = 0;
  virtual ShaderStage stage() const = 0;
  // Every resource that the module declares. Push constants are not among them.
  virtual std::span<const Resource> resources() const = 0;
};

}  // namespace kestrane::gpu
