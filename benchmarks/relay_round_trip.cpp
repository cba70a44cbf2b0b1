// Messages at 1,000 a second from one game through two relays to another, and back.

#include <fmt/core.h>

#include <algorithm>
#include <thread>

#include "benchmarks/harness.h"
#include "common/strings.h"
#include "tests/support/relay/player.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using Type = test::Player::Type;

constexpr uint64_t kMessages = 10'000;
// Its count is in seconds, 0.005, the unit of the measured trips, so the two can be added
// directly.
constexpr Seconds kAllowance = 5ms;
constexpr double kIdleShareOfACore = 0.02;

// `send` takes a message's number; `receive` gives that of the next one back. They run side by
// side, as does `echo`, once for each message.
double NinetyNinthPercentile(const auto& send, const auto& echo, const auto& receive) {
  const Clock::time_point start = Clock::now();
  // The sender writes these while the receiving loop reads them, hence the atomics. The vector has
  // its full size from the start because atomics cannot be moved.
  std::vector<std::atomic<Clock::time_point>> sent(kMessages);
  const std::jthread sender([&] {
    for (uint64_t number = 0; number < kMessages; ++number) {
      // Waiting for a fixed time rather than for 1 ms keeps one late wake-up from delaying the
      // rest: message 250 is due 250 ms after the start.
      std::this_thread::sleep_until(start + number * 1ms);
      // Stamped before sending, so the time is there when the reply arrives and the trip includes
      // the send itself.
      sent[number] = Clock::now();
      send(number);
    }
  });
  const std::jthread echoer([&] {
    for (uint64_t number = 0; number < kMessages; ++number) echo();
  });
  std::vector<double> trips;
  for (uint64_t number = 0; number < kMessages; ++number) {
    // Replies must come back in order, since this number also picks the send time to subtract.
    benchmarks::Require(receive() == number, "no message is lost or reordered");
    trips.push_back(Seconds(Clock::now() - sent[number].load()).count());
  }
  std::ranges::sort(trips);
  // Index 9,900 of the sorted trips: 99 of the 10,000 come after it.
  return trips[kMessages * 99 / 100];
}

double PlainUdp() {
  const auto near = *platform::LoopbackSocket::Open(), far = *platform::LoopbackSocket::Open();
  const auto post = [](const auto& from, const auto& to, uint64_t number) {
    from.Send(to.port(), common::relay::Writer().Put(number).bytes());
  };
  const auto take = [](const platform::LoopbackSocket& socket) {
    uint8_t bytes[sizeof(uint64_t)];
    while (!socket.Receive(bytes)) socket.Wait(100ms);
    return common::LoadLittle<uint64_t>(bytes);
  };
  // The far socket returns each number to the near one, so this makes the same round trip as the
  // players do, without relays.
  return NinetyNinthPercentile([&](uint64_t number) { post(near, far, number); },
                               [&] { post(far, near, take(far)); }, [&] { return take(near); });
}

double IdleShare(const platform::ChildProcess& process) {
  const auto used = [&] {
    // On Linux the first field is the time spent on the CPU, in nanoseconds.
    const std::string times = test::ReadFile(fmt::format("/proc/{}/schedstat", process.id()));
    return std::chrono::nanoseconds(*common::ParseInteger<int64_t>(common::Split(times, ' ')[0]));
  };
  constexpr Seconds kWatchFor = 3s;
  const auto before = used();
  std::this_thread::sleep_for(kWatchFor);
  // Dividing two durations gives a plain ratio: 60 ms used in 3 s is 0.02.
  return (used() - before) / kWatchFor;
}

}  // namespace

int main() {
  const test::TempFolder world;
  constexpr uint64_t kNear = 1, kFar = 2;
  test::Player near(world.path(), kNear, {kFar}), far(world.path(), kFar, {kNear});
  near.GoOnline();
  far.GoOnline();
  near.AwaitLog("is in this game");

  const auto take = [](test::Player& player) {
    // The number follows the first 8 bytes of the message, the size of a player's id.
    return common::LoadLittle<uint64_t>(player.Await(Type::kMessage).data() + sizeof kNear);
  };
  const double relayed = NinetyNinthPercentile(
      [&](uint64_t number) { near.Send(Type::kSend, kFar, number); },
      [&] { far.Send(Type::kSend, kNear, take(far)); }, [&] { return take(near); });

  // The limit is a time, so the baseline has it added.
  benchmarks::Report("relay_round_trip", relayed, PlainUdp() + kAllowance.count(), 1);
  // Measured after the round trips, when their sending and echoing threads have been joined.
  benchmarks::Report("relay_idle", IdleShare(near.relay()), kIdleShareOfACore, 1,
                     benchmarks::Unit::kCount);
}
