/*
 * Bounds-checked access to a span of bytes at offsets that the caller names. The typed reads and
 * the text comparison all get their bytes through one range check, and only then convert them. The
 * reader keeps no position, so reads can come in any order.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/byte_order.h"

namespace common {

// Reads fields of bytes that cannot be trusted. A read that does not fit gives nothing, whatever
// its offset and size add up to. It does not own the bytes.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }

  std::optional<std::span<const uint8_t>> Bytes(uint64_t offset, uint64_t count) const {
    // The offset is checked first, so the subtraction cannot wrap. With 10 bytes, offset 8 and
    // count 4 fail because 4 > 2; offset 10 with count 0 gives an empty span.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return std::nullopt;
    return bytes_.subspan(offset, count);
  }

  template <typename T>
  std::optional<T> Little(uint64_t offset) const {
    const auto field = Bytes(offset, sizeof(T));
    if (!field) return std::nullopt;
    return LoadLittle<T>(field->data());
  }

  template <typename T>
  std::optional<T> Big(uint64_t offset) const {
    const auto field = Bytes(offset, sizeof(T));
    if (!field) return std::nullopt;
    return LoadBig<T>(field->data());
  }

  std::optional<uint8_t> U8(uint64_t offset) const { return Little<uint8_t>(offset); }
  std::optional<uint16_t> BigU16(uint64_t offset) const { return Big<uint16_t>(offset); }
  std::optional<uint32_t> BigU32(uint64_t offset) const { return Big<uint32_t>(offset); }
  std::optional<uint64_t> BigU64(uint64_t offset) const { return Big<uint64_t>(offset); }
  std::optional<uint16_t> LittleU16(uint64_t offset) const { return Little<uint16_t>(offset); }
  std::optional<uint32_t> LittleU32(uint64_t offset) const { return Little<uint32_t>(offset); }
  std::optional<uint64_t> LittleU64(uint64_t offset) const { return Little<uint64_t>(offset); }

  bool HasText(uint64_t offset, std::string_view text) const {
    const auto field = Bytes(offset, text.size());
    return field && AsText(*field) == text;
  }

 private:
  // Spans returned by Bytes point into this same memory and must not outlive it.
  std::span<const uint8_t> bytes_;
};

}  // namespace common
