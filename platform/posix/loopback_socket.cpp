#include "platform/loopback_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/errors.h"

namespace platform {
namespace {

sockaddr_in Loopback(uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
}

sockaddr* Generic(sockaddr_in& address) {
  return reinterpret_cast<sockaddr*>(&address);
}

}  // namespace

Result<LoopbackSocket> LoopbackSocket::Open() {
  const int handle = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (handle < 0) return LastError();
  // Owns the handle from here on, so the early return below closes it.
  LoopbackSocket opened(handle);
  for (const int buffer : {SO_RCVBUF, SO_SNDBUF}) {
    // The result is ignored because the sizes are a wish: the socket works with whatever the
    // kernel grants.
    setsockopt(handle, SOL_SOCKET, buffer, &kBufferBytes, sizeof kBufferBytes);
  }
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  // Binding to port 0 has the kernel choose one, and getsockname then tells which.
  if (bind(handle, Generic(address), size) != 0 ||
      getsockname(handle, Generic(address), &size) != 0) {
    return LastError();
  }
  opened.port_ = ntohs(address.sin_port);
  return opened;
}

LoopbackSocket::~LoopbackSocket() {
  if (handle_ != kClosed) close(handle_);
}

void LoopbackSocket::Send(uint16_t port, std::span<const uint8_t> bytes) const {
  sockaddr_in address = Loopback(port);
  sendto(handle_, bytes.data(), bytes.size(), 0, Generic(address), sizeof address);
}

void LoopbackSocket::Wait(std::chrono::milliseconds limit) const {
  pollfd readable = {.fd = static_cast<int>(handle_), .events = POLLIN};
  poll(&readable, 1, static_cast<int>(limit.count()));
}

std::optional<LoopbackSocket::Datagram> LoopbackSocket::Receive(std::span<uint8_t> buffer) const {
  sockaddr_in source{};
  socklen_t source_size = sizeof source;
  // MSG_TRUNC gives the whole length, which is how a cut datagram is told.
  const ssize_t size =
      recvfrom(handle_, buffer.data(), buffer.size(), MSG_TRUNC, Generic(source), &source_size);
  // A datagram of 1500 bytes read into a buffer of 1200 reports 1500 and is dropped whole. Having
  // nothing to read gives the same empty result.
  if (size < 0 || std::cmp_greater(size, buffer.size())) return std::nullopt;
  const bool is_local = source.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  return Datagram{buffer.first(size), is_local ? ntohs(source.sin_port) : uint16_t{0}};
}

}  // namespace platform
