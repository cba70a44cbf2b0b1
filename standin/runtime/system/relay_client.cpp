/*
 * Runs the Steam relay as a child process and exchanges datagrams with it on a thread of its own.
 * The relay gets our port and a random token on its command line and speaks first: its beacon
 * shows which port it uses, and the hello goes there in answer. Destroying the client stops the
 * loop, after which the same thread asks the relay to quit and kills it if it stays.
 */
#include "standin/runtime/system/relay_client.h"

#include <random>

#include <fmt/core.h>

#include "platform/threads.h"
#include "qor/path_flags.h"
#include "standin/runtime/base/own_flags.h"
#include "standin/runtime/base/own_log.h"
#include "standin/runtime/system/relay_datagrams.h"

namespace qor::system::online {
namespace {

using namespace std::chrono_literals;
using namespace relay;

QOR_DEFINE_BOOL(online_play, false, "Online", "Play with others over the internet");
QOR_DEFINE_BOOL(online_steam, false, "Online", "Carry online play through Steam");
// Play here always goes through Steam: there is no host to join and no port to open.
QOR_DEFINE_STRING(online_host, "", "Online", "The host to join directly (unused here)");
QOR_DEFINE_INT32(online_port, 3074, "Online", "The port to play on directly (unused here)");
QOR_DEFINE_BOOL(online_upnp, false, "Online", "Open the port on the router (unused here)");

constexpr std::string_view kRelayProgram = "qorsteam";
constexpr uint32_t kOnlineProtocol = 1;
constexpr uint64_t kXuid = 0xB13EBABEBABEBABE;
constexpr size_t kLongestDatagram = 65536;
constexpr auto kLookForStopEvery = 50ms;
constexpr auto kTimeToLeave = 2s;

uint64_t NewToken() {
  std::random_device random;
  // The range starts at 1, so a token is never 0.
  return std::uniform_int_distribution<uint64_t>(1)(random);
}

void LogHelloReply(Reader reply) {
  SteamStatus status;
  uint64_t user;
  std::string persona, error;
  if (!reply.Take(status, user, persona, error)) return;
  if (status == SteamStatus::kReady) {
    QOR_LOG_INFO("[online] Steam is ready");
  } else {
    QOR_LOG_WARN("[online] no Steam: {}", error);
  }
}

void LogLine(Reader line) {
  relay::LogLevel level;
  std::string text;
  if (!line.Take(level, text)) return;
  const bool is_warning = level == relay::LogLevel::kWarning;
  QOR_LOG(standin::CoreCategory(), is_warning ? qor::LogLevel::kWarn : qor::LogLevel::kInfo,
          "[online] qorsteam: {}", text);
}

}  // namespace

std::unique_ptr<RelayClient> RelayClient::StartIfWanted(uint32_t title_id) {
  if (!QOR_FLAG(online_play) || !QOR_FLAG(online_steam)) return nullptr;
  auto socket = platform::LoopbackSocket::Open();
  if (!socket) {
    QOR_LOG_WARN("[online] no loopback socket: {}", socket.error().message());
    return nullptr;
  }

  // The relay watches us itself, so that it can leave its lobby even if we end without a word.
  const uint64_t token = NewToken();
  // The socket is opened before this because its port goes on the command line. The token goes as
  // bare hexadecimal digits, without "0x".
  auto relay = platform::ChildProcess::Start(
      {.program = platform::ExecutableFolder() / platform::ProgramFileName(kRelayProgram),
       .arguments = {"--port", std::to_string(socket->port()), "--token",
                     fmt::format("{:x}", token), "--parent",
                     std::to_string(platform::CurrentProcessId())},
       .dies_with_parent = false,
       .hidden = true});
  if (!relay) {
    QOR_LOG_WARN("[online] qorsteam did not start: {}", relay.error().message());
    return nullptr;
  }
  return std::make_unique<RelayClient>(std::move(*socket), std::move(*relay), token, title_id);
}

// The thread is the last member, so everything Serve uses exists before it starts. It is also
// destroyed first: its destructor requests the stop and joins while the socket and the relay are
// still there.
RelayClient::RelayClient(platform::LoopbackSocket socket, platform::ChildProcess relay,
                         uint64_t token, uint32_t title_id)
    : socket_(std::move(socket)),
      relay_(std::move(relay)),
      token_(token),
      title_id_(title_id),
      thread_([this](std::stop_token stop) { Serve(stop); }) {}

void RelayClient::Serve(std::stop_token stop) {
  platform::SetThreadName("Online");
  std::vector<uint8_t> buffer(kLongestDatagram);
  while (!stop.stop_requested()) {
    socket_.Wait(kLookForStopEvery);
    if (const auto datagram = socket_.Receive(buffer)) Handle(*datagram);
    // Polled on each pass so that the relay's end is logged soon after it happens. The loop goes
    // on regardless, until the stop.
    Ended(0ms);
  }
  SendAway();
}

void RelayClient::Handle(const platform::LoopbackSocket::Datagram& datagram) {
  Reader reader(datagram.bytes);
  const std::optional<RelayMessageType> type = reader.TakeHeader();
  uint64_t token;
  // Drops datagrams that are malformed or from another session before any of their fields are
  // used.
  if (!type || !reader.Take(token) || token != token_) return;

  if (type == RelayMessageType::kHelloReply) LogHelloReply(reader);
  if (type == RelayMessageType::kLog) LogLine(reader);
  if (type == RelayMessageType::kBeacon) {
    // Taken from each beacon, not just the first, so a lost hello is sent again when another
    // beacon comes.
    relay_port_ = datagram.source_port;
    Writer hello = Writer::Datagram(RelayMessageType::kHello);
    // The relay reads these by position and size, in the order listed at kHello. Writer uses each
    // value's own size, so changing a constant's type changes the datagram.
    hello.Put(kVersion, token_, title_id_, kOnlineProtocol, kXuid, QOR_FLAG(profile_name));
    socket_.Send(relay_port_, hello.bytes());
  }
}

bool RelayClient::Ended(std::chrono::milliseconds wait) {
  // Once the end is seen, the process is not asked again and the log line is not repeated.
  if (relay_ended_) return true;
  const auto code = relay_.WaitFor(wait);
  if (code) QOR_LOG_INFO("[online] qorsteam ended with code {}", *code);
  relay_ended_ = code.has_value();
  return relay_ended_;
}

void RelayClient::SendAway() {
  if (Ended(0ms)) return;
  // Without a beacon there is no port to send to, so the relay is killed at once. Otherwise it
  // gets up to two seconds, for which the client's destructor waits too.
  if (relay_port_) {
    socket_.Send(relay_port_, Writer::Datagram(RelayMessageType::kQuit).bytes());
    if (Ended(kTimeToLeave)) return;
  }
  QOR_LOG_INFO("[online] qorsteam had not left: stopped");
  relay_.Kill();
}

}  // namespace qor::system::online
