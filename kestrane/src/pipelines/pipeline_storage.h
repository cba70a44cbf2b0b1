// The file that remembers a title's shaders, translations and draw pipelines from one run to the
// next, so that they can be compiled before the game draws with them. docs/pipelines.md has the
// format.
//
// Records collect in memory, each only once, and Flush appends them. All calls come from one
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "kestrane/src/pipelines/stored_records.h"
#include "platform/paths.h"

namespace kestrane {

class PipelineStorage {
 public:
  // The driver's cache lies beside this file, with the extension ".vkcache".
  static platform::Path PathFor(const platform::Path& cache_root, uint32_t title_id);

  // Each of these three adds the file's records that are in range to `records`.

  // Starts a missing file and mends a damaged one. False, and logged, when the file cannot be read
  // or written; it is then left as it was, and nothing is recorded. Call it once.
  [[nodiscard]] bool Open(const platform::Path& path, StoredRecords& records);
  // Never writes. False unless the file has this version's header.
  [[nodiscard]] static bool Read(const platform::Path& path, StoredRecords& records);
  // The length of the header and the whole records after it; nothing without a valid header.
  static std::optional<size_t> Parse(std::span<const uint8_t> bytes, StoredRecords& records);

  void RecordShader(qor::graphics::ShaderKind type, uint64_t hash,
                    std::span<const uint32_t> microcode);
  void RecordTranslation(qor::graphics::ShaderKind type, uint64_t hash, uint64_t modification);
  // The key's shaders may still be set.
  void RecordPipeline(StoredPipeline pipeline);

  // A failure is logged, and ends the storing.
  void Flush();
  bool storing() const { return storing_; }

 private:
  // Parse without leaving out the records that are out of range.
  static std::optional<size_t> ParseAll(std::span<const uint8_t> bytes, StoredRecords& records);
  void RememberKeys(const StoredRecords& records);

  platform::Path path_;
  bool storing_ = false;
  std::vector<uint8_t> pending_;
  // Of every record in the file or pending.
  std::unordered_set<uint64_t> shader_keys_;
  std::unordered_set<uint64_t> translation_keys_;
  std::unordered_set<uint64_t> pipeline_keys_;
};

}  // namespace kestrane
