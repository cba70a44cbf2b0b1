#pragma once

// SHA-256 through the system's provider: BCrypt on Windows, libcrypto elsewhere.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  // Nothing when the provider cannot be had.
  static std::optional<Sha256> Start();

  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  [[nodiscard]] bool Add(std::span<const uint8_t> bytes);
  // Ends the hash: use the object no further.
  std::optional<Digest> Finish();

 private:
  struct State;
  explicit Sha256(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
