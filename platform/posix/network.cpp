/*
 * Wraps IPv4 UDP and TCP sockets and lists the addresses of the machine's network adapters. The
 * calls that take a limit poll the socket first, so waiting is bounded there and not left to the
 * socket call. A TcpListener hands out a TcpStream for each accepted connection, and each object
 * closes its own handle when destroyed.
 */
#include "platform/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/posix/errors.h"

namespace platform {
namespace {

// The address bytes are already in network order and are copied as they stand; the port is a
// number and has to be swapped.
sockaddr_in SocketAddress(Ipv4 address, uint16_t port) {
  sockaddr_in result{.sin_family = AF_INET, .sin_port = htons(port)};
  std::memcpy(&result.sin_addr, address.data(), address.size());
  return result;
}

// The interfaces that have a route through a gateway, from the kernel's routing table.
std::set<std::string> InterfacesWithGateway() {
  std::set<std::string> names;
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // The column names.
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway;
    // An all-zero gateway marks a network reached directly. "eth0 00000000 0101A8C0" adds eth0,
    // while "eth0 0001A8C0 00000000" does not. The set absorbs an interface that has several such
    // routes.
    if (fields >> name >> destination >> gateway && gateway != "00000000") names.insert(name);
  }
  return names;
}

}  // namespace

// Listens on all the machine's addresses, on a port of the kernel's choosing.
Result<UdpSocket> UdpSocket::Open() {
  const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (handle < 0) return LastError();
  UdpSocket opened(handle);
  sockaddr_in any{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_ANY)}};
  if (bind(handle, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return LastError();
  return opened;
}

UdpSocket::~UdpSocket() {
  if (handle_ != kClosed) close(static_cast<int>(handle_));
}

// The value is cut to one byte, so `hops` must be from 0 to 255.
void UdpSocket::SetMulticastHops(int hops) const {
  const unsigned char value = static_cast<unsigned char>(hops);
  setsockopt(static_cast<int>(handle_), IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value);
}

void UdpSocket::SendTo(Ipv4 address, uint16_t port, std::span<const uint8_t> bytes) const {
  const sockaddr_in to = SocketAddress(address, port);
  sendto(static_cast<int>(handle_), bytes.data(), bytes.size(), 0,
         reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// False covers both a limit that ran out and a failed poll.
bool UdpSocket::Wait(std::chrono::milliseconds limit) const {
  pollfd readable = {.fd = static_cast<int>(handle_), .events = POLLIN};
  return Uninterrupted([&] { return poll(&readable, 1, static_cast<int>(limit.count())); }) > 0;
}

// An empty datagram gives 0, which is not the empty result of a failure or of nothing waiting. One
// longer than `buffer` is cut to fit.
std::optional<size_t> UdpSocket::Receive(std::span<uint8_t> buffer) const {
  const ssize_t size = recv(static_cast<int>(handle_), buffer.data(), buffer.size(), 0);
  if (size < 0) return std::nullopt;
  return static_cast<size_t>(size);
}

TcpStream::~TcpStream() {
  if (handle_ != kClosed) close(static_cast<int>(handle_));
}

// A size of 0 for a buffer that is not empty means that the peer has finished sending. An empty
// result means that the limit ran out or the connection failed.
std::optional<size_t> TcpStream::Receive(std::span<uint8_t> buffer,
                                         std::chrono::milliseconds limit) const {
  pollfd readable = {.fd = static_cast<int>(handle_), .events = POLLIN};
  if (Uninterrupted([&] { return poll(&readable, 1, static_cast<int>(limit.count())); }) <= 0) {
    return std::nullopt;
  }
  const ssize_t size = Uninterrupted(
      [&] { return recv(static_cast<int>(handle_), buffer.data(), buffer.size(), 0); });
  if (size < 0) return std::nullopt;
  return static_cast<size_t>(size);
}

// The limit holds for each wait, not for the whole call: with 500 ms and three partial sends, it
// can take nearly 1.5 s. After false, part of the bytes may already have gone out, so the message
// cannot simply be sent again on this stream.
bool TcpStream::Send(std::span<const uint8_t> bytes, std::chrono::milliseconds limit) const {
  while (!bytes.empty()) {
    pollfd writable = {.fd = static_cast<int>(handle_), .events = POLLOUT};
    if (Uninterrupted([&] { return poll(&writable, 1, static_cast<int>(limit.count())); }) <= 0) {
      return false;
    }
    const ssize_t sent = Uninterrupted([&] {
      // An accepted stream is a blocking one, so without MSG_DONTWAIT a large send could outlast
      // the limit. Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which ends
      // the process by default.
      return send(static_cast<int>(handle_), bytes.data(), bytes.size(),
                  MSG_NOSIGNAL | MSG_DONTWAIT);
    });
    if (sent <= 0) return false;
    // The kernel may take fewer bytes than offered; the next round starts at the first one left.
    bytes = bytes.subspan(static_cast<size_t>(sent));
  }
  return true;
}

Result<TcpListener> TcpListener::Open(Ipv4 address) {
  const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (handle < 0) return LastError();
  TcpListener opened(handle);
  sockaddr_in bound = SocketAddress(address, 0);
  socklen_t size = sizeof bound;
  // The kernel picks the port at bind, so getsockname has to come after it.
  if (bind(handle, reinterpret_cast<sockaddr*>(&bound), size) != 0 || listen(handle, 16) != 0 ||
      getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    return LastError();
  }
  opened.port_ = ntohs(bound.sin_port);
  return opened;
}

TcpListener::~TcpListener() {
  if (handle_ != kClosed) close(static_cast<int>(handle_));
}

std::optional<TcpStream> TcpListener::Accept(std::chrono::milliseconds limit) const {
  pollfd readable = {.fd = static_cast<int>(handle_), .events = POLLIN};
  if (Uninterrupted([&] { return poll(&readable, 1, static_cast<int>(limit.count())); }) <= 0) {
    return std::nullopt;
  }
  // Flags are not inherited from the listener, so close-on-exec is asked for again to keep the
  // stream out of programs started later.
  const int stream = accept4(static_cast<int>(handle_), nullptr, nullptr, SOCK_CLOEXEC);
  if (stream < 0) return std::nullopt;
  return TcpStream(stream);
}

// An adapter appears once for each IPv4 address it has. Adapters that are down and loopback ones
// are left out.
std::vector<AdapterAddress> ListAdapterAddresses() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  const std::set<std::string> routed = InterfacesWithGateway();
  std::vector<AdapterAddress> result;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface may have no address at all, and the family must be known before the cast below.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    AdapterAddress address{.adapter = entry->ifa_name,
                           .has_gateway = routed.contains(entry->ifa_name)};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    std::memcpy(address.address.data(), &ipv4->sin_addr, address.address.size());
    result.push_back(std::move(address));
  }
  // The entries and their names belong to this list, so it is freed after the last of them is
  // read.
  freeifaddrs(list);
  return result;
}

}  // namespace platform
