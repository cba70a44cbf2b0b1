/*
 * Turns a base file and a patch into one new file, trusting neither until checked. ApplyPatch
 * parses the header, compares the base's size and digest with it, then has Applier run the
 * operations. Patch bytes come in through PatchStream, copied ranges are read straight from the
 * base, and both leave through ResultStream, which hashes what it writes. The result goes to a
 * temporary name and is renamed over the target only after its digest matched and the file closed
 * without an error.
 */
#include "launcher/mods/patch.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <future>
#include <span>
#include <vector>

#include "common/byte_order.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sha256.h"

namespace launcher {
namespace {

using platform::File;
using platform::Path;
using platform::Sha256;

constexpr std::string_view kMagic = "QZPFDLT1";
// Unit of all buffered reading and writing, and so also the longest stretch of work between two
// progress calls, where a cancel is noticed.
constexpr size_t kChunk = 1 << 20;

// The fields lie back to back: 8 magic bytes, 8 of size at 8, 32 of digest at 16, 8 of size at 48
// and 32 of digest at 56, which ends at 88, kPatchHeaderSize.
constexpr size_t kBaseSizeOffset = 8;
constexpr size_t kBaseDigestOffset = 16;
constexpr size_t kResultSizeOffset = 48;
constexpr size_t kResultDigestOffset = 56;

enum Opcode : uint8_t { kCopy = 0, kData = 1 };

struct Header {
  uint64_t base_size;
  Sha256::Digest base_digest;
  uint64_t result_size;
  Sha256::Digest result_digest;
};

// Does not check anything: callers test the magic themselves, and the sizes are whatever the patch
// claims.
Header ParseHeader(const std::array<uint8_t, kPatchHeaderSize>& bytes) {
  Header header;
  header.base_size = common::LoadLittle<uint64_t>(bytes.data() + kBaseSizeOffset);
  header.result_size = common::LoadLittle<uint64_t>(bytes.data() + kResultSizeOffset);
  std::copy_n(bytes.begin() + kBaseDigestOffset, 32, header.base_digest.begin());
  std::copy_n(bytes.begin() + kResultDigestOffset, 32, header.result_digest.begin());
  return header;
}

bool HasMagic(const std::array<uint8_t, kPatchHeaderSize>& bytes) {
  return std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

std::string Hex(const Sha256::Digest& digest) {
  std::string text;
  for (const uint8_t byte : digest) text += fmt::format("{:02x}", byte);
  return text;
}

// For trouble that says nothing lasting about the patch or the game file, such as a cancel or a
// failed write. Both flags stay false, so a caller can tell it from the two verdicts below.
PatchResult Failure(std::string error) {
  return {.error = std::move(error)};
}
PatchResult BadPatch(std::string error) {
  return {.bad_patch = true, .error = std::move(error)};
}
PatchResult OtherGameFile(std::string error) {
  return {.game_file_differs = true, .error = std::move(error)};
}

// The patch, read front to back through one buffer.
class PatchStream {
 public:
  explicit PatchStream(File file) : file_(std::move(file)), buffer_(kChunk) {}

  // Up to `most` bytes, and none only at the end of the file or on an error.
  std::span<const uint8_t> Take(uint64_t most) {
    // Refilling only once the buffer is used up keeps a returned span valid until a later call has
    // to refill. It also means short answers: with 300 bytes left in the buffer, a request for
    // 1000 gives 300, and the next call reads on.
    if (next_ == end_ && !Refill()) return {};
    const size_t count = static_cast<size_t>(std::min<uint64_t>(most, end_ - next_));
    const std::span<const uint8_t> taken(buffer_.data() + next_, count);
    next_ += count;
    return taken;
  }

  // All of `out`, or false.
  bool ReadExactly(std::span<uint8_t> out) {
    // Loops because a field may straddle two refills, for example 3 bytes of a length at the end
    // of one buffer and 5 at the start of the next.
    while (!out.empty()) {
      const auto taken = Take(out.size());
      if (taken.empty()) return false;
      std::copy(taken.begin(), taken.end(), out.begin());
      out = out.subspan(taken.size());
    }
    return true;
  }

  template <typename T>
  std::optional<T> Little() {
    std::array<uint8_t, sizeof(T)> bytes;
    if (!ReadExactly(bytes)) return std::nullopt;
    return common::LoadLittle<T>(bytes.data());
  }

  bool AtEnd() { return next_ == end_ && !Refill(); }

 private:
  // An error and the end of the file look the same here: both leave the buffer empty and give
  // false.
  bool Refill() {
    const auto read = file_.Read(buffer_);
    next_ = 0;
    end_ = read ? *read : 0;
    return end_ > 0;
  }

  File file_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
  size_t end_ = 0;
};

// The result, gathered into chunks that are hashed and written whole. A chunk is hashed on another
// thread while it is written and the next one is filled: the digest costs about as much as all the
// rest of the work.
class ResultStream {
 public:
  ResultStream(File file, Sha256 hash) : file_(std::move(file)), hash_(std::move(hash)) {
    for (std::vector<uint8_t>& buffer : buffers_) buffer.resize(kChunk);
  }

  // Room for at most `most` bytes, to be filled and then handed to Commit. Never empty.
  std::span<uint8_t> Space(uint64_t most) {
    // A full buffer is flushed only when more room is asked for. With 100 bytes free, a request
    // for 300 gets 100; after their Commit the next request flushes and gets 200 at the start of
    // the other buffer.
    if (used_ == kChunk) Flush();
    return std::span(buffers_[current_]).subspan(used_, std::min<uint64_t>(most, kChunk - used_));
  }
  void Commit(size_t count) { used_ += count; }

  bool Write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
      const std::span<uint8_t> space = Space(bytes.size());
      std::copy_n(bytes.begin(), space.size(), space.begin());
      Commit(space.size());
      bytes = bytes.subspan(space.size());
    }
    // A write error shows up only at a Flush, so true here does not yet mean that these bytes
    // reached the file.
    return ok_;
  }

  bool ok() const { return ok_; }
  bool Close() { return Flush() && !file_.Close(); }

  std::optional<Sha256::Digest> Digest() {
    // The last, partly filled chunk must be written and its hash task finished before the digest
    // can be closed. To be called once, after the last byte; nothing is returned for a write error
    // as well as for a hash error, and ok() tells them apart.
    Flush();
    WaitForHash();
    if (!ok_ || !hashed_) return std::nullopt;
    return hash_.Finish();
  }

 private:
  bool Flush() {
    if (used_ == 0) return ok_;
    // The chunk before this one must be in the digest first, and its buffer is filled next.
    WaitForHash();
    const std::span<const uint8_t> bytes(buffers_[current_].data(), used_);
    // The task uses this object's hash and buffer, so the stream must not be moved while one is
    // running.
    hashing_ = std::async(std::launch::async, [this, bytes] { return hash_.Add(bytes); });
    ok_ = ok_ && !file_.Write(bytes);
    current_ ^= 1;
    used_ = 0;
    return ok_;
  }

  void WaitForHash() {
    // get() stands first so that the task is waited for even after an earlier hash failure. It
    // also leaves the future invalid, which makes a second call do nothing.
    if (hashing_.valid()) hashed_ = hashing_.get() && hashed_;
  }

  File file_;
  Sha256 hash_;
  bool hashed_ = true;
  bool ok_ = true;
  std::array<std::vector<uint8_t>, 2> buffers_;
  size_t current_ = 0;
  size_t used_ = 0;
  std::future<bool> hashing_;  // Last, so that it is waited for before the rest goes.
};

// One call's work once the header and the game file have passed.
class Applier {
 public:
  Applier(PatchStream& patch, File& game_file, const Header& header, const PatchProgress& progress,
          uint64_t progress_base)
      : patch_(patch),
        game_file_(game_file),
        header_(header),
        progress_(progress),
        processed_(progress_base) {}

  // Writes every operation's bytes to `out`; the result's digest is checked by the caller.
  std::optional<PatchResult> Run(ResultStream& out, const std::string& temporary_name) {
    out_ = &out;
    write_error_ = "cannot write " + temporary_name;
    // A result size of 0 runs no operation at all. Otherwise each one adds at least a byte, as
    // zero lengths are refused, and none may pass the declared size, so the loop ends with exactly
    // result_size bytes.
    while (written_ < header_.result_size) {
      const auto opcode = patch_.Little<uint8_t>();
      if (!opcode) return BadPatch("truncated patch: the operations end early");
      std::optional<PatchResult> failure;
      if (*opcode == kData) {
        failure = Data();
      } else if (*opcode == kCopy) {
        failure = Copy();
      } else {
        failure = BadPatch(fmt::format("unknown operation {}", *opcode));
      }
      if (failure) return failure;
    }
    if (!patch_.AtEnd()) return BadPatch("bytes after the last operation");
    return std::nullopt;
  }

 private:
  uint64_t Remaining() const { return header_.result_size - written_; }

  std::optional<PatchResult> Data() {
    const auto length = patch_.Little<uint64_t>();
    if (!length) return BadPatch("truncated patch: DATA");
    if (*length == 0) return BadPatch("DATA of length 0");
    if (*length > Remaining()) return BadPatch("DATA passes the result's size");
    for (uint64_t left = *length; left > 0;) {
      // The bytes may come in several pieces, whatever is left in the patch's buffer first; each
      // is handed on before the next Take can overwrite it.
      const auto chunk = patch_.Take(std::min<uint64_t>(left, kChunk));
      if (chunk.empty()) return BadPatch("truncated patch: DATA");
      if (auto failure = Emit(chunk)) return failure;
      left -= chunk.size();
    }
    return std::nullopt;
  }

  std::optional<PatchResult> Copy() {
    const auto offset = patch_.Little<uint64_t>();
    const auto length = offset ? patch_.Little<uint64_t>() : std::nullopt;
    if (!length) return BadPatch("truncated patch: COPY");
    if (*length == 0) return BadPatch("COPY of length 0");
    // Compared by subtraction because offset + length could wrap around in 64 bits. With a base of
    // 100, offset 90 and length 20, the 10 bytes left are fewer than 20 and the copy is refused;
    // testing the offset first keeps the subtraction from wrapping.
    if (*offset > header_.base_size || header_.base_size - *offset < *length) {
      return BadPatch("COPY outside the base");
    }
    if (*length > Remaining()) return BadPatch("COPY passes the result's size");
    uint64_t at = *offset;
    for (uint64_t left = *length; left > 0;) {
      // Straight into the result's buffer: the largest patches are mostly copies.
      const std::span<uint8_t> chunk = out_->Space(left);
      const auto read = game_file_.ReadAt(at, chunk);
      if (!read || *read != chunk.size()) return Failure("cannot read the game file");
      out_->Commit(chunk.size());
      if (auto failure = Advance(chunk.size())) return failure;
      at += chunk.size();
      left -= chunk.size();
    }
    return std::nullopt;
  }

  std::optional<PatchResult> Emit(std::span<const uint8_t> chunk) {
    // The return value can be ignored, since Advance looks at ok() before it counts the bytes.
    out_->Write(chunk);
    return Advance(chunk.size());
  }

  std::optional<PatchResult> Advance(size_t count) {
    if (!out_->ok()) return Failure(write_error_);
    written_ += count;
    processed_ += count;
    if (!progress_(processed_)) return Failure("cancelled");
    return std::nullopt;
  }

  PatchStream& patch_;
  File& game_file_;
  const Header& header_;
  const PatchProgress& progress_;
  // Starts at the base size, so progress runs on from the hashing of the game file: with a base of
  // 100 and a result of 40 it goes up to 100, then on to 140.
  uint64_t processed_;
  uint64_t written_ = 0;
  ResultStream* out_ = nullptr;
  std::string write_error_;
};

// Reads the whole game file once for its digest; nothing when it was read and matched.
std::optional<PatchResult> CheckGameFile(File& game_file, const Header& header,
                                         const PatchProgress& progress) {
  auto hash = Sha256::Start();
  if (!hash) return Failure("SHA-256 failed");
  // Released on return, before ApplyPatch allocates the buffers of the two streams.
  std::vector<uint8_t> buffer(kChunk);
  bool hashed = true;
  for (uint64_t done = 0; done < header.base_size;) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(header.base_size - done, kChunk));
    const auto read = game_file.ReadAt(done, std::span(buffer.data(), count));
    // The size was compared beforehand, so a short read means the file changed or failed
    // meanwhile. That is no proof of another game file and is reported as a plain failure.
    if (!read || *read != count) return Failure("cannot read the game file");
    hashed = hashed && hash->Add(std::span(buffer.data(), count));
    done += count;
    if (!progress(done)) return Failure("cancelled");
  }
  const auto digest = hashed ? hash->Finish() : std::nullopt;
  if (!digest) return Failure("SHA-256 failed");
  if (*digest != header.base_digest) return OtherGameFile("the game file's SHA-256 differs");
  return std::nullopt;
}

// The temporary file goes unless it was moved into place.
struct TemporaryFile {
  ~TemporaryFile() {
    if (!path.empty()) (void)platform::Remove(path);
  }
  Path path;
};

}  // namespace

platform::Result<std::optional<PatchSizes>> ReadPatchSizes(const Path& patch) {
  auto file = File::Open(patch);
  if (!file) return file.error();
  std::array<uint8_t, kPatchHeaderSize> bytes;
  const auto read = file->Read(bytes);
  if (!read) return read.error();
  // A file too short for a header is an answer, not an error: the result holds an empty optional,
  // as for a wrong magic.
  if (*read != bytes.size() || !HasMagic(bytes)) return std::optional<PatchSizes>();
  const Header header = ParseHeader(bytes);
  return std::optional(PatchSizes{header.base_size, header.result_size});
}

PatchResult ApplyPatch(const Path& game_file, const Path& patch, const Path& target,
                       const PatchProgress& progress) {
  auto patch_file = File::Open(patch);
  if (!patch_file) return Failure("cannot read the patch");
  std::array<uint8_t, kPatchHeaderSize> header_bytes;
  const auto header_read = patch_file->Read(header_bytes);
  if (!header_read || *header_read != header_bytes.size()) {
    return BadPatch("truncated patch: header");
  }
  if (!HasMagic(header_bytes)) return BadPatch("not a patch (magic)");
  const Header header = ParseHeader(header_bytes);
  // Refused before the game file is hashed or anything is created on disk.
  if (header.result_size > kLargestPatchResult) {
    return BadPatch("the result would be over 16 GiB");
  }

  const auto game_info = platform::Stat(game_file);
  if (!game_info) return OtherGameFile("the game file is missing");
  // The cheap size test spares reading a whole file that cannot match.
  if (game_info->size != header.base_size) return OtherGameFile("the game file's size differs");
  // A game file that is there with the right size but cannot be opened now is locked, not
  // another file: nothing about it may be recorded.
  auto game = File::Open(game_file);
  if (!game) return Failure("cannot read the game file");
  if (auto failure = CheckGameFile(*game, header, progress)) return *failure;

  (void)platform::CreateFolders(target.parent_path());
  // Declared before the output file and stream, so it is destroyed after them: the file is closed
  // by the time it is removed.
  TemporaryFile temporary{target};
  temporary.path += platform::PathFromUtf8(fmt::format(".part{}", platform::CurrentProcessId()));
  const std::string temporary_name = platform::Utf8FromPath(temporary.path);
  auto out_file = File::Open(temporary.path, File::Mode::kCreate);
  if (!out_file) {
    // Nothing was created, so there is nothing for the destructor to remove.
    temporary.path.clear();
    return Failure("cannot write " + temporary_name);
  }
  auto result_hash = Sha256::Start();
  if (!result_hash) return Failure("SHA-256 failed");
  ResultStream out(std::move(*out_file), std::move(*result_hash));

  // The header has already been read from this file, so the stream begins at the first operation.
  PatchStream operations(std::move(*patch_file));
  Applier applier(operations, *game, header, progress, header.base_size);
  if (auto failure = applier.Run(out, temporary_name)) return *failure;
  const auto digest = out.Digest();
  // Asked again after Digest, whose flush wrote the last chunk; an error there could not have been
  // seen by Run.
  if (!out.ok()) return Failure("cannot write " + temporary_name);
  if (!digest) return Failure("SHA-256 failed");
  if (*digest != header.result_digest) return BadPatch("the result's SHA-256 differs");
  if (!out.Close()) return Failure("cannot write " + temporary_name);
  if (const auto error = platform::Rename(temporary.path, target)) {
    return Failure(
        fmt::format("cannot write {} ({})", platform::Utf8FromPath(target), error.value()));
  }
  // The name now belongs to no file of this call; clearing it turns the destructor's removal off.
  temporary.path.clear();
  return {.ok = true, .result_sha256 = Hex(*digest)};
}

}  // namespace launcher
