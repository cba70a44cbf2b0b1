// The compiled shaders in the game's own files: the programs from which a pipeline list's shaders
// are made again, since the list carries no microcode of the game.
//
// Load reads the files that the profile names, undoes their chunked compression and keeps each
// distinct program once. Used by one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestrane/src/capture/profile.h"
#include "kestrane/src/pipelines/stored_records.h"
#include "platform/paths.h"

namespace kestrane {

struct GameProgram {
  qor::graphics::ShaderKind type{};
  std::vector<uint32_t> ucode;  // As the file holds it: big-endian words.
};

class GameShaders {
 public:
  // The profile's archives, then what its extra source gives. True when any program was found.
  bool Load(const platform::Path& game_data, const Profile& profile);
  // Adds the new programs of the containers in `bytes`; returns how many containers it saw.
  uint64_t Scan(std::span<const uint8_t> bytes);

  // The last `dword_count` words of the first program of that type whose last `dword_count` words
  // have this hash; null when there is none. The words live as long as this object.
  const uint32_t* Find(qor::graphics::ShaderKind type, uint32_t dword_count, uint64_t hash);
  // The last `dword_count` words of every program of that type that is as long, in the order found.
  std::vector<const uint32_t*> Candidates(qor::graphics::ShaderKind type,
                                          uint32_t dword_count) const;

  const std::vector<GameProgram>& programs() const { return programs_; }

 private:
  std::vector<GameProgram> programs_;
  std::unordered_set<uint64_t> keys_;
  // By type and length: the programs' tails by their hash. Made when first asked for.
  std::unordered_map<uint64_t, std::unordered_map<uint64_t, const uint32_t*>> index_;
};

// The decompressed bytes of a file of "CHNK" chunks; nothing when it is damaged or holds no chunk.
std::optional<std::vector<uint8_t>> DecompressChunks(std::span<const uint8_t> file);

}  // namespace kestrane
