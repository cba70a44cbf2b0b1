/*
 * Sends and receives UDP datagrams between programs on this machine, over a non-blocking IPv4
 * socket bound to 127.0.0.1. Open starts Winsock and lets the system pick the port; Wait sleeps
 * until something is readable or the limit passes, and Receive then takes one datagram or returns
 * at once with nothing. The destructor closes the socket and gives back its use of Winsock.
 */
#include "platform/loopback_socket.h"

#include "platform/windows/win32.h"

// Needs <windows.h> before it.
#include <winsock2.h>

namespace platform {
namespace {

struct Address : sockaddr_in {
  explicit Address(uint16_t port = 0) : sockaddr_in{AF_INET, htons(port)} {
    sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  sockaddr* generic() { return reinterpret_cast<sockaddr*>(this); }
};

std::error_code SocketError() {
  return Win32Error(WSAGetLastError());
}

}  // namespace

// Winsock counts its users, and each socket is one.
Result<LoopbackSocket> LoopbackSocket::Open() {
  WSADATA winsock;
  if (const int error = WSAStartup(MAKEWORD(2, 2), &winsock)) return Win32Error(error);
  const SOCKET handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (handle == INVALID_SOCKET) {
    // Read first, since WSACleanup may replace the error.
    const std::error_code error = SocketError();
    WSACleanup();
    return error;
  }

  // From here on opened owns the handle and the Winsock use, so an early return releases both.
  LoopbackSocket opened(static_cast<intptr_t>(handle));
  u_long never_block = 1;
  ioctlsocket(handle, FIONBIO, &never_block);
  const char* bytes = reinterpret_cast<const char*>(&kBufferBytes);
  setsockopt(handle, SOL_SOCKET, SO_RCVBUF, bytes, sizeof kBufferBytes);
  setsockopt(handle, SOL_SOCKET, SO_SNDBUF, bytes, sizeof kBufferBytes);

  Address own;
  int size = sizeof own;
  // Binding to port 0 makes the system choose one; getsockname tells which.
  if (bind(handle, own.generic(), size) || getsockname(handle, own.generic(), &size)) {
    return SocketError();
  }
  opened.port_ = ntohs(own.sin_port);
  return opened;
}

LoopbackSocket::~LoopbackSocket() {
  if (handle_ == kClosed) return;
  closesocket(handle_);
  WSACleanup();
}

void LoopbackSocket::Send(uint16_t port, std::span<const uint8_t> bytes) const {
  Address to(port);
  sendto(handle_, reinterpret_cast<const char*>(bytes.data()), bytes.size(), 0, to.generic(),
         sizeof to);
}

void LoopbackSocket::Wait(std::chrono::milliseconds limit) const {
  WSAPOLLFD readable = {static_cast<SOCKET>(handle_), POLLRDNORM};
  WSAPoll(&readable, 1, static_cast<int>(limit.count()));
}

std::optional<LoopbackSocket::Datagram> LoopbackSocket::Receive(std::span<uint8_t> buffer) const {
  Address from;
  int from_size = sizeof from;
  const int size = recvfrom(handle_, reinterpret_cast<char*>(buffer.data()), buffer.size(), 0,
                            from.generic(), &from_size);
  // Zero is a valid, empty datagram.
  if (size < 0) return std::nullopt;
  const bool is_local = from.sin_addr.s_addr == Address().sin_addr.s_addr;
  return Datagram{buffer.first(size), is_local ? ntohs(from.sin_port) : uint16_t{0}};
}

}  // namespace platform
