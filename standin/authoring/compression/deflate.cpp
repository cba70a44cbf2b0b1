/*
 * Compresses a buffer with a single zlib call, into an output that deflateBound sizes beforehand.
 */
#include "standin/authoring/compression/deflate.h"

#include <zlib.h>

#include <stdexcept>

namespace authoring {

std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes, DeflateWrapping wrapping) {
  // Negative window bits tell zlib to leave out its header and trailer.
  const int window_bits = wrapping == DeflateWrapping::kRaw ? -MAX_WBITS : MAX_WBITS;
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // The bound is a worst case, so the output is cut to what was written.
  out.resize(stream.total_out);
  // Freed before the result is tested, so that the throw below does not leak zlib's state.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace authoring
