// The parts of a trace line that describe a call's arguments and the device.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kestrane/src/capture/calls.h"
#include "kestrane/src/capture/profile.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane::trace {

// The argument registers as they were when the call began.
struct Arguments {
  std::array<uint32_t, 8> integers{};  // r3 to r10.
  double f1 = 0;

  uint32_t r(int number) const { return integers[number - 3]; }
};

// "count=0x1 rects=0x0 ...", by the call table's names.
std::string ArgumentText(CallId id, const Arguments& arguments);
// " [rect 0 0 640 360]" and the like: what the arguments point at. Empty for most calls.
std::string PointeeText(CallId id, const Arguments& arguments, qor::GuestView guest,
                        const Profile::ObjectLayout& objects);
// What is bound to the device for a draw.
std::string DeviceStateText(uint32_t device, qor::GuestView guest, const Profile& profile);

}  // namespace kestrane::trace
