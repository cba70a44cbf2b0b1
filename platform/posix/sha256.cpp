/*
 * Hashes a stream of bytes with SHA-256 through an OpenSSL context: Start readies it, Add feeds it
 * in order, and Finish closes it, after which it takes no more bytes.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace platform {

struct Sha256::State {
  ~State() { EVP_MD_CTX_free(context); }
  EVP_MD_CTX* context = nullptr;
};

// A moved-from object has no state, so neither Add nor Finish may be called on it.
Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

std::optional<Sha256> Sha256::Start() {
  auto state = std::make_unique<State>();
  state->context = EVP_MD_CTX_new();
  // The state already owns the context, so a failed initialisation frees it too.
  if (!state->context || EVP_DigestInit_ex(state->context, EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  return Sha256(std::move(state));
}

bool Sha256::Add(std::span<const uint8_t> bytes) {
  return EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) == 1;
}

std::optional<Sha256::Digest> Sha256::Finish() {
  Digest digest;
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->context, digest.data(), &size) != 1 || size != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace platform
