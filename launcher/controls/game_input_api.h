// Our own declarations of what the launcher calls in version 3 of Microsoft GameInput. An object is
// a pointer to a table of methods, as in COM; `unused` members keep the others in their places.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace launcher::game_input {

using Status = int32_t;  // Negative is a failure.

struct Guid {
  uint32_t first;
  uint16_t second;
  uint16_t third;
  std::array<uint8_t, 8> rest;
  bool operator==(const Guid&) const = default;
};

inline constexpr Guid kVersion3{
    0x20EFC1C7, 0x5D9A, 0x43BA, {0xB2, 0x6F, 0xB8, 0x07, 0xFA, 0x48, 0x60, 0x9C}};
inline constexpr uint32_t kKindRawDeviceReport = 1;
inline constexpr uint32_t kDeviceConnected = 1;
inline constexpr uint32_t kBlockingEnumeration = 2;
inline constexpr uint32_t kEnableBackgroundInput = 0x40;

using DeviceId = std::array<uint8_t, 32>;

// The beginning of a longer record.
struct DeviceInfo {
  uint16_t vendor_id;
  uint16_t product_id;
  uint16_t revision_usage_and_versions[11];
  DeviceId device_id;
  DeviceId root_id;
  int32_t family;
  uint32_t supported_input;
  uint32_t supported_rumble_motors;
  uint32_t supported_system_buttons;
  Guid container_id;
  const char* display_name;
};

struct UnknownMethods {
  Status (*QueryInterface)(void* self, const Guid* id, void** result);
  uint32_t (*AddRef)(void* self);
  uint32_t (*Release)(void* self);
};

struct Device {
  struct Methods {
    UnknownMethods unknown;
    Status (*GetDeviceInfo)(Device*, const DeviceInfo** info);
  };
  const Methods* methods;
};

struct RawReport {
  struct Methods {
    UnknownMethods unknown;
    void* unused[3];
    size_t (*GetRawData)(RawReport*, size_t size, void* buffer);
  };
  const Methods* methods;
};

struct Reading {
  struct Methods {
    UnknownMethods unknown;
    void* unused[17];
    bool (*GetRawReport)(Reading*, RawReport** report);
  };
  const Methods* methods;
};

using DeviceCallback = void(uint64_t token, void* context, Device* device, uint64_t time,
                            uint32_t status, uint32_t previous_status);

struct Client {
  struct Methods {
    UnknownMethods unknown;
    void* unused_1[1];
    Status (*GetCurrentReading)(Client*, uint32_t kind, Device* device, Reading** reading);
    void* unused_2[3];
    Status (*RegisterDeviceCallback)(Client*, Device* only, uint32_t kind, uint32_t status,
                                     uint32_t enumeration, void* context, DeviceCallback* callback,
                                     uint64_t* token);
    void* unused_3[3];
    bool (*UnregisterCallback)(Client*, uint64_t token);
    void* unused_4[1];
    Status (*FindDeviceFromId)(Client*, const DeviceId* id, Device** device);
    void* unused_5[1];
    void (*SetFocusPolicy)(Client*, uint32_t policy);
  };
  const Methods* methods;
};

// The library's export. Its client is of an older version: call only its `unknown` methods.
using GameInputCreate = Status(Client** client);

struct Releaser {
  void operator()(auto* object) const { object->methods->unknown.Release(object); }
};

template <typename Object>
using Owned = std::unique_ptr<Object, Releaser>;

}  // namespace launcher::game_input
