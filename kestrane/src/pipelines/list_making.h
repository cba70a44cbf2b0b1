// Both directions between pipeline storage files and a pipeline list: MakePipelineList matches the
// stored shaders with the game's programs and keeps their differences as patches, and
// RebuildListedShaders applies the patches to the game's programs again.
//
// Pixel shaders must be the exact end of a game program. Vertex shaders may differ in their vertex
// fetches (the vertex layout) and in the ALU instructions that export; nothing else.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrane/src/pipelines/game_shaders.h"
#include "kestrane/src/pipelines/pipeline_list.h"

namespace kestrane {

// The caller zeroes them; MakePipelineList only adds.
struct PipelineListStats {
  uint32_t storages = 0;
  uint32_t shaders = 0;  // Distinct ones in the storages.
  uint32_t pixel_listed = 0;
  uint32_t vertex_listed = 0;
  uint32_t vertex_with_exports = 0;  // Listed with an ALU patch.
  uint32_t left_out = 0;
  // Of those, vertex shaders that some program matched but for vertex-fetch bits no patch changes.
  uint32_t vertex_beyond_layout = 0;
  uint32_t translations = 0;
  uint32_t pipelines = 0;
  uint32_t translations_left_out = 0;
  uint32_t pipelines_left_out = 0;
};

struct RebuildStats {
  uint32_t rebuilt = 0;
  uint32_t not_found = 0;   // No such program in the game's files.
  uint32_t other_hash = 0;  // The patched program is not the listed shader.
  uint32_t translations = 0;
  uint32_t pipelines = 0;
};

// False, logged, when an input is missing or of another version; `list` then holds only its title.
[[nodiscard]] bool MakePipelineList(GameShaders& game, uint32_t title,
                                    const std::vector<platform::Path>& inputs, PipelineList& list,
                                    PipelineListStats& stats);

// Appends what could be made again from the game's files.
void RebuildListedShaders(const PipelineList& list, GameShaders& game, StoredRecords& records,
                          RebuildStats& stats);

// The indices of the vertex-fetch and ALU instructions that the control flow executes, ascending.
void CollectInstructions(const uint32_t* ucode, uint32_t dword_count,
                         std::vector<uint32_t>& vertex_fetches, std::vector<uint32_t>& alus);

}  // namespace kestrane
