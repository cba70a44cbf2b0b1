#pragma once

// The local network: a UDP socket that may reach any IPv4 address, multicast included, and the
// machine's own IPv4 addresses.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace platform {

using Ipv4 = std::array<uint8_t, 4>;

// Bound to a port of the system's choosing on every interface. It never blocks, except to wait.
class UdpSocket {
 public:
  static Result<UdpSocket> Open();

  UdpSocket(UdpSocket&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
  UdpSocket& operator=(UdpSocket&&) = delete;
  ~UdpSocket();

  // How many routers a multicast datagram may cross.
  void SetMulticastHops(int hops) const;
  // As ever with UDP, nobody is told if it is lost.
  void SendTo(Ipv4 address, uint16_t port, std::span<const uint8_t> bytes) const;
  // False when the limit passed, or the wait failed, before something came.
  bool Wait(std::chrono::milliseconds limit) const;
  // The datagram's length (cut to the buffer), or nothing when none is waiting.
  std::optional<size_t> Receive(std::span<uint8_t> buffer) const;

 private:
  static constexpr intptr_t kClosed = -1;
  explicit UdpSocket(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
};

// A TCP connection. Blocking, with a limit on every wait.
class TcpStream {
 public:
  TcpStream(TcpStream&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
  TcpStream& operator=(TcpStream&&) = delete;
  ~TcpStream();

  // What arrived, at most the buffer; 0 at the end of the stream, nothing on failure or time-out.
  std::optional<size_t> Receive(std::span<uint8_t> buffer, std::chrono::milliseconds limit) const;
  // False when not all of it could be sent, or the peer took none for the whole limit.
  bool Send(std::span<const uint8_t> bytes, std::chrono::milliseconds limit) const;

 private:
  friend class TcpListener;
  static constexpr intptr_t kClosed = -1;
  explicit TcpStream(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
};

// Listens on one IPv4 address (a loopback one, for tests and local servers) at a port of the
// system's choosing.
class TcpListener {
 public:
  static Result<TcpListener> Open(Ipv4 address);

  TcpListener(TcpListener&& other) noexcept
      : handle_(std::exchange(other.handle_, kClosed)), port_(other.port_) {}
  TcpListener& operator=(TcpListener&&) = delete;
  ~TcpListener();

  uint16_t port() const { return port_; }
  // Nothing when no connection came within the limit.
  std::optional<TcpStream> Accept(std::chrono::milliseconds limit) const;

 private:
  static constexpr intptr_t kClosed = -1;
  explicit TcpListener(intptr_t handle) : handle_(handle) {}
  intptr_t handle_;
  uint16_t port_ = 0;
};

struct AdapterAddress {
  Ipv4 address;
  std::string adapter;  // Its name as the system shows it, UTF-8; may be empty.
  bool has_gateway;     // The adapter has a gateway address.
};

// The IPv4 unicast addresses of the adapters that are up and are no loopback, in the system's
// order. Empty when the system will not tell.
std::vector<AdapterAddress> ListAdapterAddresses();

}  // namespace platform
