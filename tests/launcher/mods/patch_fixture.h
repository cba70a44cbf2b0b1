/*
 * Builds patches byte by byte, so that tests can make good ones and ones broken at a chosen place.
 * A patch is a header of 88 bytes followed by operations that copy a range of the base or carry
 * new bytes, and the defaults of PatchHeader fit GoodOperations.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/byte_order.h"

namespace launcher {

// A base file and the result that a patch makes of it, with digests from sha256sum.
inline constexpr std::string_view kBase = "hello world, here is the base file\n";
inline constexpr std::string_view kBaseSha256 =
    "108c60e0b64b674a1da9c3a6b2ed5f58a8ede6ac9e73deb8011b4583b62a4b89";
inline constexpr std::string_view kResult = "hello mods, here is the result file\n";
inline constexpr std::string_view kResultSha256 =
    "7e1426a30747e39aeeb902127c8a0d5a7fdfacc2c0d9d69be12b34dd66d8ebfa";

// Eight bytes, lowest first: 35 becomes 0x23 and seven zeros.
inline std::string U64(uint64_t value) {
  std::string bytes(8, '\0');
  common::StoreLittle(bytes.data(), value);
  return bytes;
}

// Two hex digits give one byte, so 64 digits become the 32 bytes of a SHA-256.
inline std::string Digest(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

inline std::string Copy(uint64_t offset, uint64_t length) {
  // The operation byte is built with a count because "\0" as a plain literal would be an empty
  // string.
  return std::string(1, '\0') + U64(offset) + U64(length);
}
inline std::string Data(std::string_view bytes) {
  return std::string(1, '\1') + U64(bytes.size()) + std::string(bytes);
}

inline std::string PatchHeader(uint64_t base_size = kBase.size(),
                               std::string_view base_sha256 = kBaseSha256,
                               uint64_t result_size = kResult.size(),
                               std::string_view result_sha256 = kResultSha256) {
  // 8 bytes of magic, 8 of size, 32 of digest, then 8 and 32 again for the result: 88.
  return "QZPFDLT1" + U64(base_size) + Digest(base_sha256) + U64(result_size) +
         Digest(result_sha256);
}

// Makes kResult from kBase.
inline std::string GoodOperations() {
  // 6 + 4 + 14 + 6 + 6 bytes make the 36 of kResult. Offset 11 is the comma after "world" and
  // offset 29 the space before "file".
  return Copy(0, 6) + Data("mods") + Copy(11, 14) + Data("result") + Copy(29, 6);
}

}  // namespace launcher
