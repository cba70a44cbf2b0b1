// Stands in for GameInput's library.

#include "platform/library.h"

#include <algorithm>

#include "launcher/controls/game_input_api.h"
#include "tests/doubles/game_input/state.h"

namespace {

using namespace launcher::game_input;

constexpr Status kFailure = -1;
test::GameInputState state;

// Hands out an object as COM does, with a reference added for the receiver. The objects are
// static, so the count frees nothing; it lets a test see whether all references were given back.
template <typename Object>
Status Give(Object* object, Object** result) {
  ++state.references;
  *result = object;
  return 0;
}

// Shared by every object here, so all of them add to one count. QueryInterface answers only for
// kVersion3, and with the same object.
constexpr UnknownMethods kUnknown{.QueryInterface =
                                      [](void* self, const Guid* id, void** result) {
                                        return *id == kVersion3 ? Give(self, result) : kFailure;
                                      },
                                  .AddRef = [](void*) -> uint32_t { return ++state.references; },
                                  .Release = [](void*) -> uint32_t { return --state.references; }};

// The result points to static storage, so the caller does not free it and it outlives the call.
Status GetDeviceInfo(Device*, const DeviceInfo** result) {
  static DeviceInfo info{};
  info.vendor_id = 0x0E6F;
  info.product_id = 0x0248;
  info.supported_input = kKindRawDeviceReport;
  info.display_name = "Test guitar";
  *result = &info;
  return 0;
}
constexpr Device::Methods kDeviceMethods{kUnknown, GetDeviceInfo};
Device guitar{&kDeviceMethods};

// Copies no more than fits and returns how much that was: a 64-byte buffer gets the default
// report's 10 bytes, a 4-byte one the first 4.
size_t GetRawData(RawReport*, size_t size, void* buffer) {
  size = std::min(size, state.report.size());
  std::copy_n(state.report.begin(), size, static_cast<uint8_t*>(buffer));
  return size;
}
// The empty braces zero what lies before GetRawData in the table, so nothing there may be called.
constexpr RawReport::Methods kReportMethods{kUnknown, {}, GetRawData};
RawReport report{&kReportMethods};

constexpr Reading::Methods kReadingMethods{
    kUnknown, {}, [](Reading*, RawReport** result) { return Give(&report, result) == 0; }};
Reading reading{&kReadingMethods};

// Methods not assigned here stay empty, so code that starts to use another one needs it added
// first.
Client::Methods ClientMethods() {
  Client::Methods methods{};
  methods.unknown = kUnknown;
  methods.GetCurrentReading = [](Client*, uint32_t, Device*, Reading** result) {
    return Give(&reading, result);
  };
  // The callback runs once, on the calling thread and before registration returns, so whatever
  // `context` points to must be ready by then.
  methods.RegisterDeviceCallback = [](Client*, Device*, uint32_t, uint32_t, uint32_t, void* context,
                                      DeviceCallback* callback, uint64_t*) {
    callback(0, context, &guitar, 0, kDeviceConnected, 0);
    return Status{0};
  };
  methods.UnregisterCallback = [](Client*, uint64_t) { return true; };
  methods.FindDeviceFromId = [](Client*, const DeviceId* id, Device** result) {
    // Equal only if every byte of the id is kGuitarIdByte; a single different byte makes the
    // device unknown.
    const bool known = std::ranges::count(*id, test::kGuitarIdByte) == std::ssize(*id);
    return known ? Give(&guitar, result) : kFailure;
  };
  methods.SetFocusPolicy = [](Client*, uint32_t) {};
  return methods;
}

}  // namespace

// The client is built on the first call, and later calls return the same one with another
// reference.
PLATFORM_EXPORT Status GameInputCreate(Client** result) {
  static const Client::Methods methods = ClientMethods();
  static Client client{&methods};
  return Give(&client, result);
}

// Gives the test the same object that the methods above use, so a changed report shows in the next
// GetRawData.
PLATFORM_EXPORT test::GameInputState* GameInputDoubleState() {
  return &state;
}
