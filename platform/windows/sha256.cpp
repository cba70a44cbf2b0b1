/*
 * Computes a SHA-256 digest piece by piece through BCrypt. Start opens the provider and a hash
 * object, Add feeds bytes in order, and Finish writes the digest and ends the hash, after which no
 * more can be added.
 */
#include "platform/sha256.h"

#include "platform/windows/win32.h"

// Needs <windows.h> before it.
#include <bcrypt.h>

namespace platform {

struct Sha256::State {
  ~State() {
    // The hash goes before the provider that it was made from. Either can be null when Start
    // failed halfway.
    if (hash) BCryptDestroyHash(hash);
    if (provider) BCryptCloseAlgorithmProvider(provider, 0);
  }
  BCRYPT_ALG_HANDLE provider = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

std::optional<Sha256> Sha256::Start() {
  auto state = std::make_unique<State>();
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state->provider, BCRYPT_SHA256_ALGORITHM,
                                                  nullptr, 0)) ||
      !BCRYPT_SUCCESS(BCryptCreateHash(state->provider, &state->hash, nullptr, 0, nullptr, 0, 0))) {
    return std::nullopt;
  }
  return Sha256(std::move(state));
}

bool Sha256::Add(std::span<const uint8_t> bytes) {
  // BCrypt takes at most 4 GiB at a time.
  constexpr size_t kMostAtOnce = 1u << 30;
  while (!bytes.empty()) {
    // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. If a later piece fails, the earlier ones are
    // already in the hash, so its digest would match neither input.
    const size_t count = std::min(bytes.size(), kMostAtOnce);
    if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, const_cast<uint8_t*>(bytes.data()),
                                       static_cast<ULONG>(count), 0))) {
      return false;
    }
    bytes = bytes.subspan(count);
  }
  return true;
}

std::optional<Sha256::Digest> Sha256::Finish() {
  Digest digest;
  if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), digest.size(), 0))) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace platform
