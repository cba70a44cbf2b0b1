/*
 * Formats the parts of a dumped call's line: its arguments by name, what its pointers lead to in
 * guest memory, and the state of the device. The functions keep no state and read guest memory at
 * the moment they run, so the caller's timing decides which values appear. Fields are found
 * through offsets in the profile, and an absent offset either leaves a part out or shows it as
 * zero.
 */
#include "kestrane/src/capture/trace_text.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/strings.h"
#include "kestrane/src/capture/register_ranges.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

namespace kestrane::trace {
namespace {

constexpr uint32_t kAbsent = Profile::kAbsent;

// Each text is empty for a null pointer, and when the profile lacks a field that it needs.
struct Describer {
  qor::GuestView guest;
  const Profile::ObjectLayout& objects;

  uint32_t Word(uint32_t address) const { return guest.Read<uint32_t>(address); }

  // T must be four bytes wide, because the values are read at steps of 4.
  template <typename T>
  std::string FourValues(std::string_view label, uint32_t address) const {
    if (address == 0) return {};
    return fmt::format(" [{} {} {} {} {}]", label, guest.Read<T>(address),
                       guest.Read<T>(address + 4), guest.Read<T>(address + 8),
                       guest.Read<T>(address + 12));
  }
  std::string Rect(uint32_t address) const { return FourValues<int32_t>("rect", address); }
  std::string Color(uint32_t address) const { return FourValues<float>("color", address); }

  std::string Rects(uint32_t address, uint32_t count) const {
    constexpr uint32_t kMostShown = 8;
    constexpr uint32_t kRectBytes = 16;
    std::string text;
    // The count is the call's own argument and can be large, so it is capped: 20 rectangles show
    // the first 8.
    for (uint32_t i = 0; address != 0 && i < std::min(count, kMostShown); ++i) {
      text += Rect(address + i * kRectBytes);
    }
    return text;
  }

  std::string Surface(uint32_t surface) const {
    if (surface == 0 || objects.surface_info == kAbsent || objects.surface_format == kAbsent) {
      return {};
    }
    std::string size;
    // The size is optional, unlike the two fields tested above. Without it the text just ends
    // after their values.
    if (objects.surface_size != kAbsent) {
      const uint32_t word = Word(surface + objects.surface_size);
      size = fmt::format(" {}x{}", objects.SurfaceWidth(word), objects.SurfaceHeight(word));
    }
    return fmt::format(" [surface info={:#x} color/depth info={:#x}{}]",
                       Word(surface + objects.surface_info), Word(surface + objects.surface_format),
                       size);
  }

  std::string Texture(uint32_t texture) const {
    if (texture == 0 || objects.texture_fetch == kAbsent) return {};
    const uint32_t fetch = texture + objects.texture_fetch;
    // These are the second and third dwords of the fetch constant, counted from zero.
    return fmt::format(" [fetch1={:#x} fetch2={:#x}]", Word(fetch + 4), Word(fetch + 8));
  }

  std::string Buffer(uint32_t buffer) const {
    if (buffer == 0 || objects.buffer_base == kAbsent || objects.buffer_size == kAbsent) return {};
    return fmt::format(" [base={:#x} size={:#x}]", Word(buffer + objects.buffer_base),
                       Word(buffer + objects.buffer_size));
  }
};

}  // namespace

std::string ArgumentText(CallId id, const Arguments& arguments) {
  const auto names = common::Split(InfoOf(id).arguments, ' ');
  std::string text;
  // Names stand in register order, the first one for r3. The shorter of the two lists ends the
  // loop.
  for (size_t i = 0; i < std::min(names.size(), arguments.integers.size()); ++i) {
    // The device is left out but keeps its place: in "dev count" the count has index 1 and comes
    // from r4.
    if (names[i] == "dev") continue;
    if (!text.empty()) text += ' ';
    // A leading dot marks a floating-point argument. It is shown from f1, and the integer register
    // at its position is passed over, so later names still match their registers. Only f1 is
    // recorded, so a call's names have room for one such argument.
    text += names[i].starts_with('.') ? fmt::format("{}={}", names[i].substr(1), arguments.f1)
                                      : fmt::format("{}={:#x}", names[i], arguments.integers[i]);
  }
  return text;
}

std::string PointeeText(CallId id, const Arguments& arguments, qor::GuestView guest,
                        const Profile::ObjectLayout& objects) {
  const Describer describe{guest, objects};
  // A call may be listed only with registers that hold addresses of the right kind, because the
  // describers test them for null and then read. The registers differ from call to call; r(5) is
  // integers[2].
  switch (id) {
    case CallId::kSetRenderTarget:
      return describe.Surface(arguments.r(5));
    case CallId::kSetDepthStencilSurface:
      return describe.Surface(arguments.r(4));
    case CallId::kClearF:
      return describe.Rect(arguments.r(5)) + describe.Color(arguments.r(6));
    case CallId::kResolve:
      return describe.Rect(arguments.r(5)) + describe.Texture(arguments.r(6));
    case CallId::kBeginTiling:
      // The address is in r6 and the count in r5, so they are passed in the opposite order to the
      // registers.
      return describe.Rects(arguments.r(6), arguments.r(5));
    case CallId::kEndTiling:
      return describe.Texture(arguments.r(6));
    case CallId::kSetTexture:
      return describe.Texture(arguments.r(5));
    case CallId::kTextureUnlock:
      // The call acts on the object itself, so r3 holds the texture and not a device. The buffer
      // calls below work the same way.
      return describe.Texture(arguments.r(3));
    case CallId::kVertexBufferLock:
    case CallId::kVertexBufferUnlock:
    case CallId::kIndexBufferLock:
    case CallId::kIndexBufferUnlock:
      return describe.Buffer(arguments.r(3));
    default:
      return {};
  }
}

std::string DeviceStateText(uint32_t device, qor::GuestView guest, const Profile& profile) {
  const auto field = [&](uint32_t offset) {
    // An absent field reads as 0, so a 0x0 among the first six values can mean that nothing is
    // bound or that the profile doesn't know the field.
    return offset == kAbsent ? 0 : guest.Read<uint32_t>(device + offset);
  };
  std::string text = fmt::format("vs={:#x} ps={:#x} decl={:#x} ib={:#x} rt0={:#x} ds={:#x}",
                                 field(profile.vertex_shader), field(profile.pixel_shader),
                                 field(profile.vertex_declaration), field(profile.index_buffer),
                                 field(profile.render_targets), field(profile.depth_stencil));
  for (const Profile::RegisterBlock& block : profile.register_blocks) {
    // The block must start exactly at this register, because the words 4 and 8 bytes further on
    // are taken as the color and depth registers.
    if (block.count == 0 || block.first_register != reg::RB_SURFACE_INFO) continue;
    text += fmt::format(" surface={:#x} color={:#x} depth={:#x}", field(block.offset),
                        field(block.offset + 4), field(block.offset + 8));
  }
  if (profile.predication != kAbsent)
    text += fmt::format(" pred={:#x}", field(profile.predication));
  if (profile.device_flags != kAbsent) {
    text += fmt::format(" flags={:#010x}", field(profile.device_flags));
  }
  return text;
}

}  // namespace kestrane::trace
