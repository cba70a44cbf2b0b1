// The ultrawide hooks' narrowing of a 2D vertex list, against copying the same bytes.
#include <cstring>

#include "benchmarks/harness.h"
#include "qorlith-sdk/src/memory/guest_memory.h"
#include "src/hooks/widescreen.h"
#include "tests/support/runtime/guest_machine.h"

namespace {

constexpr uint32_t kVertices = 65536;
constexpr uint32_t kStride = 28;
// 65,536 vertices of 28 bytes are 1,835,008 bytes, or 1.75 MiB.
constexpr uint32_t kBytes = kVertices * kStride;

void DrawIntoBackBuffer(test::GuestMachine& machine) {
  constexpr uint32_t kDevicePointer = 0x82AA1574, kRenderTarget = 0x30A0, kSurfaceSize = 0x24;
  const uint32_t device = machine.memory().Allocate(0x4000);
  const uint32_t surface = machine.memory().Allocate(0x40);
  machine.guest().Write<uint32_t>(kDevicePointer, device);
  machine.guest().Write<uint32_t>(device + kRenderTarget, surface);
  // Both fields hold the size less one, so this is a surface of 1280 by 720.
  machine.guest().Write<uint32_t>(surface + kSurfaceSize, 1279 << 18 | 719 << 3);
}

}  // namespace

int main() {
  test::GuestMachine machine;
  const qor::GuestView guest = machine.guest();
  DrawIntoBackBuffer(machine);
  halvorn::SetOutputSize(2560, 1080, 4.0 / 3);

  PPCRegister count{kVertices}, vertices{machine.memory().Allocate(kBytes)}, stride{kStride};
  const auto narrow = [&] { HalvornVertexListHook(count, vertices, stride); };
  narrow();
  // The output is 64:27 and the picture 16:9, so x shrinks towards the centre by 0.75: an x of 0
  // becomes 640 - 640 * 0.75 = 160. Reading the last vertex shows that the hook went through the
  // whole list.
  benchmarks::Require(guest.Read<float>(vertices.u32 + kBytes - kStride) == 160, "x is narrowed");

  uint8_t* copy = guest.Host(machine.memory().Allocate(kBytes));
  const double baseline = benchmarks::SecondsPerCall([&] {
    std::memcpy(copy, guest.Host(vertices.u32), kBytes);
    // Nothing reads the copy, so without this the compiler could drop the memcpy.
    benchmark::ClobberMemory();
  });
  benchmarks::Report("narrow_vertices", benchmarks::SecondsPerCall(narrow), baseline, 6);
}
