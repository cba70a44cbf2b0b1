/*
 * Runs the relay as a single loop that waits briefly on the socket, handles what the game sent,
 * then does the timed work. Beacons go out until a HELLO with the right token arrives; that HELLO
 * starts the backend and creates the session, which from then on sees each datagram and is polled
 * on every pass. The loop ends on QUIT, on `stop` or when the parent is gone.
 */
#include "steam_helper/helper.h"

#include <cstdio>

namespace qor::system::online::steam_helper {
namespace {

using namespace std::chrono_literals;
using common::relay::SteamStatus;

constexpr int kExitNoSocket = 2;

// Steam cannot be waited for, so this is also how long its messages may lie unread.
constexpr auto kLongestWait = 2ms;
constexpr int kMostDatagramsInAPass = 256;
constexpr Time kBeaconEvery = 1s;
constexpr Time kCheckParentEvery = 500ms;

// True, and due again after `period`, when `next` has come.
bool IsDue(Time& next, Time period, Time now) {
  if (now < next) return false;
  // Counted from now and not from the missed time, so a long delay causes one late beacon and no
  // burst.
  next = now + period;
  return true;
}

}  // namespace

int Helper::Run(const std::atomic<bool>* stop) {
  auto socket = platform::LoopbackSocket::Open();
  if (!socket) {
    std::fputs("qorsteam: no loopback socket\n", stderr);
    return kExitNoSocket;
  }
  link_.emplace(GameLink{std::move(*socket), options_.port, options_.token});

  Time next_beacon = options_.clock();
  Time next_parent_check = next_beacon;
  while (!quit_ && !(stop && *stop)) {
    link_->socket.Wait(kLongestWait);
    ReadDatagrams();

    // Read after the datagrams, so Poll gets no earlier time than OnHello has just given to
    // SendWholeState.
    const Time now = options_.clock();
    if (!hello_received_ && IsDue(next_beacon, kBeaconEvery, now))
      link_->Send(RelayMessageType::kBeacon);
    if (session_) session_->Poll(now);
    if (options_.parent_alive && IsDue(next_parent_check, kCheckParentEvery, now) &&
        !options_.parent_alive()) {
      break;
    }
  }
  session_.reset();
  return 0;
}

void Helper::ReadDatagrams() {
  uint8_t buffer[common::relay::kLongestDatagramToRelay];
  // The limit lets polling and the parent check go on under a flood; what is left waits for the
  // next pass.
  for (int count = 0; count < kMostDatagramsInAPass; ++count) {
    const auto datagram = link_->socket.Receive(buffer);
    if (!datagram || datagram->bytes.empty()) return;
    if (datagram->source_port == options_.port) Handle(Reader(datagram->bytes));
  }
}

void Helper::Handle(Reader datagram) {
  const std::optional<RelayMessageType> type = datagram.TakeHeader();
  if (!type) return;
  // HELLO comes first, so the session it creates also gets this datagram below.
  if (*type == RelayMessageType::kHello) OnHello(datagram);
  if (*type == RelayMessageType::kQuit) quit_ = true;
  if (session_) session_->OnDatagram(*type, datagram);
}

void Helper::OnHello(Reader datagram) {
  std::optional<Hello> hello = ReadHello(datagram);
  if (!hello || hello->token != options_.token) return;
  hello_received_ = true;
  if (hello->version != common::relay::kVersion) {
    error_text_ = "the game and qorsteam are of different versions";
  } else if (!session_ && error_text_.empty() && backend_.Init(error_text_)) {
    session_.emplace(backend_, *link_, std::move(hello->game));
  }
  SendHelloReply();
  if (session_) session_->SendWholeState(options_.clock());
}

void Helper::SendHelloReply() {
  if (session_) {
    link_->Send(RelayMessageType::kHelloReply, SteamStatus::kReady, backend_.SteamId(),
                backend_.PersonaName(), error_text_);
  } else {
    // The empty values have the same types as the real ones, so both replies share one layout.
    link_->Send(RelayMessageType::kHelloReply, SteamStatus::kNotReady, /*user=*/uint64_t{0},
                /*persona=*/std::string(), error_text_);
  }
}

}  // namespace qor::system::online::steam_helper
