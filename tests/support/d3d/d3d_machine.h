#pragma once

#include "qor/graphics/graphics_system.h"
#include "standin/title/d3d/device.h"
#include "tests/support/runtime/guest_machine.h"

namespace test {

// A runtime that can run the sample title's D3D library: its functions behind the game's overrides,
// and a command processor. Start the capture before creating a device, as the game program does:
//
//   test::D3dMachine machine;
//   kestrane::StartCapture(GameProfile(), &machine.graphics(), [&] { return &recorder; });
//   sample::d3d::Device device = machine.CreateDevice();
//
// Unlike the game it also overrides TextureLock, so that read-backs can be tested.
class D3dMachine : public GuestMachine {
 public:
  D3dMachine();
  // Stops the capture.
  ~D3dMachine();

  qor::system::IGraphicsSystem& graphics() { return *runtime().graphics_system(); }
  sample::d3d::Device CreateDevice(const sample::d3d::DeviceOptions& options = {}) {
    return {context(), base(), options};
  }
};

}  // namespace test
