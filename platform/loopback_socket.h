#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "platform/result.h"

namespace platform {

// A UDP socket on 127.0.0.1, at a port of the system's choosing. It never blocks, except to wait.
class LoopbackSocket {
 public:
  struct Datagram {
    std::span<const uint8_t> bytes;
    uint16_t source_port;  // 0 unless it came from 127.0.0.1.
  };

  static Result<LoopbackSocket> Open();

  LoopbackSocket(LoopbackSocket&& other) noexcept
      : handle_(std::exchange(other.handle_, kClosed)), port_(other.port_) {}
  LoopbackSocket& operator=(LoopbackSocket&&) = delete;
  ~LoopbackSocket();

  uint16_t port() const { return port_; }

  // As ever with UDP, nobody is told if it is lost.
  void Send(uint16_t port, std::span<const uint8_t> bytes) const;
  // Returns early when there is something to receive.
  void Wait(std::chrono::milliseconds limit) const;
  // Nothing when none is waiting, or when it was too long for the buffer and has been dropped.
  std::optional<Datagram> Receive(std::span<uint8_t> buffer) const;

 private:
  static constexpr intptr_t kClosed = -1;
  static constexpr int kBufferBytes = 1 << 20;

  explicit LoopbackSocket(intptr_t handle) : handle_(handle) {}

  intptr_t handle_;
  uint16_t port_ = 0;
};

}  // namespace platform
