/*
 * Keeps a file of shaders, translations and pipelines that grows as a title runs. Open reads it,
 * remembers the key of every whole record, and repairs the file so that records can be appended.
 * The Record methods then drop what is already known and collect the rest in `pending_`, which
 * reaches the disk only with Flush. Appending depends on the file ending exactly at a record's
 * end, since ParseAll finds each record from the length of the one before. Storing stops once the
 * file cannot be repaired or appended to.
 */
#include "kestrane/src/pipelines/pipeline_storage.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "common/byte_reader.h"
#include "common/replace_file.h"
#include "platform/files.h"
#include "qorlith-sdk/src/base/log.h"

namespace kestrane {
namespace {

using qor::graphics::ShaderKind;

// Written and compared as raw bytes. The comparison stops at `reserved`, so it covers the first 12
// of the 16 bytes.
struct FileHeader {
  std::array<char, 4> magic = {'K', 'S', 'P', 'S'};
  uint32_t version = 2;
  uint32_t key_size = sizeof(PipelineKey);
  uint32_t reserved = 0;  // Not checked.
};
constexpr FileHeader kHeader;

enum class Tag : uint8_t { kShader = 'S', kTranslation = 'T', kPipeline = 'P' };

// What follows each tag. A shader's microcode comes after its head.
#pragma pack(push, 1)
struct ShaderHead {
  // Packed, the head takes 13 bytes; with natural alignment it would take 16, and the microcode
  // would be looked for in the wrong place.
  uint8_t type;
  uint32_t dword_count;
  uint64_t hash;
};

struct TranslationBody {
  uint8_t type;
  uint64_t hash;
  uint64_t modification;
};
#pragma pack(pop)

// Gives a view, not a copy, so the values must outlive it.
template <typename T>
std::span<const uint8_t> BytesOf(std::span<const T> values) {
  return {reinterpret_cast<const uint8_t*>(values.data()), values.size_bytes()};
}

// For single values, taken as their bytes in memory. A span prefers the overload above and yields
// its elements, but a vector would land here and yield the bytes of the vector object: pass a span
// of it instead.
template <typename T>
std::span<const uint8_t> BytesOf(const T& value) {
  return BytesOf(std::span(&value, 1));
}

template <typename... Parts>
void Append(std::vector<uint8_t>& bytes, const Parts&... parts) {
  for (const std::span<const uint8_t> part : {BytesOf(parts)...}) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
}

// Host shader pointers differ from run to run. Left in, they would make the same pipeline look new
// each time.
StoredPipeline WithoutHostShaders(StoredPipeline pipeline) {
  pipeline.key.vertex_shader = pipeline.key.pixel_shader = nullptr;
  return pipeline;
}

void DropOutOfRange(StoredRecords& records) {
  const auto out_of_range = [](const auto& record) { return !IsInRange(record); };
  std::erase_if(records.shaders, out_of_range);
  std::erase_if(records.translations, out_of_range);
  std::erase_if(records.pipelines, out_of_range);
}

// Each of these reads what follows a tag and gives its length; nothing when it is cut short.

std::optional<size_t> ParseShader(common::ByteReader body, StoredRecords& records) {
  const auto head = body.Little<ShaderHead>(0);
  if (!head) return std::nullopt;
  // The product is taken in 64 bits: a count of 0x40000000 asks for 2^32 bytes and does not wrap
  // to 0. Reading the bytes before the vector is made also keeps a damaged count from causing a
  // huge allocation.
  const auto microcode = body.Bytes(sizeof *head, uint64_t{head->dword_count} * sizeof(uint32_t));
  if (!microcode) return std::nullopt;
  StoredShader shader{ShaderKind{head->type}, head->hash, std::vector<uint32_t>(head->dword_count)};
  // Copied as bytes because microcode behind a 13-byte head need not be aligned for uint32_t. The
  // words keep the byte order they were recorded in.
  std::ranges::copy(*microcode, reinterpret_cast<uint8_t*>(shader.ucode.data()));
  records.shaders.push_back(std::move(shader));
  return sizeof *head + microcode->size();
}

std::optional<size_t> ParseTranslation(common::ByteReader body, StoredRecords& records) {
  const auto read = body.Little<TranslationBody>(0);
  if (!read) return std::nullopt;
  records.translations.push_back({ShaderKind{read->type}, read->hash, read->modification});
  return sizeof *read;
}

std::optional<size_t> ParsePipeline(common::ByteReader body, StoredRecords& records) {
  const auto read = body.Little<StoredPipeline>(0);
  if (!read) return std::nullopt;
  records.pipelines.push_back(WithoutHostShaders(*read));
  return sizeof *read;
}

std::optional<size_t> ParseRecord(Tag tag, common::ByteReader body, StoredRecords& records) {
  switch (tag) {
    case Tag::kShader:
      return ParseShader(body, records);
    case Tag::kTranslation:
      return ParseTranslation(body, records);
    case Tag::kPipeline:
      return ParsePipeline(body, records);
  }
  // An unknown tag counts like a record cut short: its length is unknown, so nothing behind it can
  // be found.
  return std::nullopt;
}

std::error_code CutFile(const platform::Path& path, uint64_t length) {
  auto file = platform::File::Open(path, platform::File::Mode::kUpdate);
  if (!file) return file.error();
  if (const std::error_code error = file->Resize(length)) return error;
  // Closing can fail as well, so its result is passed on.
  return file->Close();
}

std::error_code AppendToFile(const platform::Path& path, std::span<const uint8_t> bytes) {
  auto file = platform::File::Open(path, platform::File::Mode::kAppend);
  if (!file) return file.error();
  if (const std::error_code error = file->Write(bytes)) return error;
  return file->Close();
}

// Leaves a file of `size` bytes with a header and whole records only.
bool Mend(const platform::Path& path, size_t size, std::optional<size_t> valid_length) {
  // An empty or missing file gets its header without a message.
  if (size != 0) {
    QOR_LOG_INFO(
        "[kestrane] pipeline storage {}: {}", platform::Utf8FromPath(path),
        valid_length ? "a record cut short at the end, dropped" : "another version, started again");
  }
  // With a valid length, only the tail is cut off and the records before it stay. Without one the
  // header did not match, and the whole file is replaced by a bare header.
  const std::error_code error =
      valid_length ? CutFile(path, *valid_length) : common::ReplaceFile(path, BytesOf(kHeader));
  if (error)
    QOR_LOG_WARN("[kestrane] pipeline storage: cannot write {}", platform::Utf8FromPath(path));
  return !error;
}

template <typename Record>
void MoveTo(std::vector<Record>& from, std::vector<Record>& to) {
  std::ranges::move(from, std::back_inserter(to));
}

}  // namespace

platform::Path PipelineStorage::PathFor(const platform::Path& cache_root, uint32_t title_id) {
  // Title 0x1A becomes 0000001A.pipelines.
  return cache_root / "kestrane" / fmt::format("{:08X}.pipelines", title_id);
}

std::optional<size_t> PipelineStorage::Parse(std::span<const uint8_t> bytes,
                                             StoredRecords& records) {
  // Parsed into a list of its own, so that only the new records are filtered and those already in
  // `records` are left alone.
  StoredRecords in_file;
  const std::optional<size_t> length = ParseAll(bytes, in_file);
  DropOutOfRange(in_file);
  MoveTo(in_file.shaders, records.shaders);
  MoveTo(in_file.translations, records.translations);
  MoveTo(in_file.pipelines, records.pipelines);
  return length;
}

// Returns the offset behind the last whole record, or nothing when the header does not match. A
// header and one translation end at 16 + 1 + 17 = 34; if the file has 40 bytes, the result is
// still 34, and the difference tells Open that a tail must go.
std::optional<size_t> PipelineStorage::ParseAll(std::span<const uint8_t> bytes,
                                                StoredRecords& records) {
  if (bytes.size() < sizeof kHeader ||
      std::memcmp(bytes.data(), &kHeader, offsetof(FileHeader, reserved)) != 0) {
    return std::nullopt;
  }
  size_t offset = sizeof kHeader;
  while (offset < bytes.size()) {
    // `offset` is below the size here, so the body starts at the end at the latest and may be
    // empty.
    const common::ByteReader body(bytes.subspan(offset + sizeof(Tag)));
    const std::optional<size_t> length = ParseRecord(Tag{bytes[offset]}, body, records);
    if (!length) break;
    offset += sizeof(Tag) + *length;
  }
  return offset;
}

bool PipelineStorage::Read(const platform::Path& path, StoredRecords& records) {
  const auto bytes = platform::ReadFileBytes(path);
  // Also true when the end was cut short; unlike Open, this does not repair the file.
  return bytes && Parse(*bytes, records);
}

bool PipelineStorage::Open(const platform::Path& path, StoredRecords& records) {
  path_ = path;
  (void)platform::CreateFolders(path.parent_path());  // A failure shows when the file is written.
  auto contents = platform::ReadFileBytes(path);
  // A missing file is the normal first run. After any other error Open stops here, since going on
  // with empty contents would make Mend replace a file that may still hold records.
  if (!contents && !platform::IsMissing(contents.error())) {
    QOR_LOG_WARN("[kestrane] pipeline storage: cannot read {}: {}", platform::Utf8FromPath(path),
                 platform::ErrorMessage(contents.error()));
    return false;
  }
  const std::vector<uint8_t> bytes = std::move(contents).value_or({});

  StoredRecords in_file;
  const std::optional<size_t> valid_length = ParseAll(bytes, in_file);
  // A record this build cannot use stays in the file, and is not appended to it again.
  RememberKeys(in_file);
  DropOutOfRange(in_file);
  MoveTo(in_file.shaders, records.shaders);
  MoveTo(in_file.translations, records.translations);
  MoveTo(in_file.pipelines, records.pipelines);
  // Mend runs only when the lengths differ; an empty optional equals no size, so a wrong header
  // leads there too. If it fails, the caller still has the records that were read.
  storing_ = valid_length == bytes.size() || Mend(path, bytes.size(), valid_length);
  return storing_;
}

void PipelineStorage::RememberKeys(const StoredRecords& records) {
  for (const StoredShader& shader : records.shaders) {
    shader_keys_.insert(ShaderRecordKey(shader.type, shader.hash));
  }
  for (const StoredTranslation& translation : records.translations) {
    translation_keys_.insert(TranslationRecordKey(translation));
  }
  for (const StoredPipeline& pipeline : records.pipelines) {
    pipeline_keys_.insert(PipelineRecordKey(pipeline));
  }
}

void PipelineStorage::RecordShader(ShaderKind type, uint64_t hash,
                                   std::span<const uint32_t> microcode) {
  // The insertion is both the test and the note: a second call with the same type and hash finds
  // the key and adds nothing, even before the first was flushed.
  if (!storing_ || !shader_keys_.insert(ShaderRecordKey(type, hash)).second) return;
  const ShaderHead head{static_cast<uint8_t>(type), static_cast<uint32_t>(microcode.size()), hash};
  Append(pending_, Tag::kShader, head, microcode);
}

void PipelineStorage::RecordTranslation(ShaderKind type, uint64_t hash, uint64_t modification) {
  if (!storing_ ||
      !translation_keys_.insert(TranslationRecordKey({type, hash, modification})).second)
    return;
  Append(pending_, Tag::kTranslation,
         TranslationBody{static_cast<uint8_t>(type), hash, modification});
}

void PipelineStorage::RecordPipeline(StoredPipeline pipeline) {
  // Cleared before the key is made, so that it matches the keys Open took from the file, where
  // these pointers are null as well.
  pipeline = WithoutHostShaders(pipeline);
  if (!storing_ || !pipeline_keys_.insert(PipelineRecordKey(pipeline)).second) return;
  Append(pending_, Tag::kPipeline, pipeline);
}

void PipelineStorage::Flush() {
  if (pending_.empty()) return;
  // True means an error. A failed write may leave part of a record at the end, and records
  // appended behind it could not be found again, so storing ends; the next Open cuts such a tail
  // off.
  if (AppendToFile(path_, pending_)) {
    QOR_LOG_WARN("[kestrane] pipeline storage: cannot append to {}; not stored any more",
                 platform::Utf8FromPath(path_));
    storing_ = false;
  }
  // Emptied after a failure too: the bytes are given up, not tried again.
  pending_.clear();
}

}  // namespace kestrane
