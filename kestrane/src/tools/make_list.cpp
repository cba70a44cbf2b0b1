// Making the pipeline list that ships beside the game program, from the storage files of runs.
#include "kestrane/src/pipelines/list_making.h"
#include "kestrane/src/tools/tool_modes.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"

// Both options are defined in tool_modes.cpp; the declarations only make them readable here.
QOR_DECLARE_STRING(kestrane_make_pipeline_list);
QOR_DECLARE_STRING(kestrane_pipeline_list_inputs);

namespace kestrane {

// Checks the inputs, loads the game's shaders, makes the list and only then opens the output, so
// that a failure in the first three steps leaves an existing list alone.
int MakeList(const Profile& profile, const platform::Path& game_data) {
  const std::vector<platform::Path> inputs = SplitInputs(QOR_FLAG(kestrane_pipeline_list_inputs));
  const platform::Path output = platform::PathFromUtf8(QOR_FLAG(kestrane_make_pipeline_list));
  // Shaders can come from the profile's archive files or from extra_shaders, so a profile is
  // refused only when it has neither.
  if (inputs.empty() || profile.title_id == 0 ||
      (profile.shader_archives.empty() && !profile.extra_shaders)) {
    QOR_LOG_ERROR(
        "[kestrane] make_pipeline_list: no inputs, or the profile names no title, no shader files "
        "and no archive reader");
    return 1;
  }
  GameShaders game;
  if (!game.Load(game_data, profile)) {
    QOR_LOG_ERROR("[kestrane] make_pipeline_list: no shader found in the game's files");
    return 1;
  }
  PipelineList list;
  PipelineListStats stats;
  if (!MakePipelineList(game, profile.title_id, inputs, list, stats)) return 1;
  if (!list.Write(output)) {
    QOR_LOG_ERROR("[kestrane] make_pipeline_list: cannot write {}", platform::Utf8FromPath(output));
    return 1;
  }
  // list.shaders.size() is what went into the list and stats.shaders what it was chosen from.
  // Left-out shaders take their translations and pipelines with them, which the last two numbers
  // count.
  QOR_LOG_INFO(
      "[kestrane] make_pipeline_list: {} from {} storages: {} of {} shaders ({} pixel, {} vertex "
      "of which {} with their exports linked to a pixel shader; {} not in the game's files, {} of "
      "them vertex shaders patched beyond their vertex layout and exports), {} translations and "
      "{} pipelines ({} and {} left out with their shaders)",
      platform::Utf8FromPath(output), stats.storages, list.shaders.size(), stats.shaders,
      stats.pixel_listed, stats.vertex_listed, stats.vertex_with_exports, stats.left_out,
      stats.vertex_beyond_layout, stats.translations, stats.pipelines, stats.translations_left_out,
      stats.pipelines_left_out);
  return 0;
}

}  // namespace kestrane
