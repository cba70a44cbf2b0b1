// Preparing 500 distinct pipelines with the tool mode, from a storage file, against asking the
// pipeline cache for the same 500 one by one and waiting for each. Both go through the same device
// layer; the tool mode also makes its own device and writes its files.

#include <cstdlib>
#include <string_view>
#include <vector>

#include "benchmarks/harness.h"
#include "kestrane/src/device/device.h"
#include "kestrane/src/device/options.h"
#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/pipelines/pipeline_storage.h"
#include "kestrane/src/pipelines/shader_cache.h"
#include "kestrane/src/tools/tool_modes.h"
#include "standin/authoring/microcode/assembler.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

using namespace kestrane;
using benchmarks::Require;

namespace {

constexpr int32_t kPipelines = 500;
constexpr uint32_t kTitle = 0x48560001;
constexpr std::string_view kVertexShader =
    "vfetch_full r1.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3; mov oPos, r1";
constexpr std::string_view kPixelShader = "mul oC0, r0, c0";

StoredPipeline Pipeline(int32_t index, uint64_t vertex_hash, uint64_t pixel_hash) {
  return {.vertex_hash = vertex_hash,
          .pixel_hash = pixel_hash,
          .key = {.color_formats = {gpu::Format::kRgba8Unorm},
                  .color_count = 1,
                  .sample_count = 1,
                  .topology = gpu::Topology::kTriangleList,
                  .cull_mode = gpu::CullMode::kNone,
                  .depth_clip = 1,
                  .depth_func = gpu::CompareFunc::kAlways,
                  .depth_bias = index,
                  .blend = {{{.write_mask = gpu::kColorMaskAll}}}}};
}

void WriteStorage(const platform::Path& path) {
  PipelineStorage storage;
  StoredRecords ignored;
  Require(storage.Open(path, ignored), "the storage is written");
  const std::vector<uint32_t> vertex = authoring::AssembleGuestShader(kVertexShader);
  const std::vector<uint32_t> pixel = authoring::AssembleGuestShader(kPixelShader);
  storage.RecordShader(ShaderKind::kVertex, MicrocodeHash(vertex), vertex);
  storage.RecordShader(ShaderKind::kPixel, MicrocodeHash(pixel), pixel);
  for (int32_t i = 0; i < kPipelines; ++i) {
    storage.RecordPipeline(Pipeline(i, MicrocodeHash(vertex), MicrocodeHash(pixel)));
  }
  storage.Flush();
  Require(storage.storing(), "the storage is written");
}

double PrepareSeconds() {
  const test::TempFolder cache;
  const platform::Path storage = PipelineStorage::PathFor(cache.path(), kTitle);
  const Profile profile{.title_id = kTitle};
  return benchmarks::BestSeconds(
      2, [&] { Require(Prepare(profile, {}, cache.path()) == 0, "the pipelines are prepared"); },
      [&] {
        (void)platform::RemoveTree(cache.path() / "kestrane");
        WriteStorage(storage);
      });
}

double OneByOneSeconds() {
  Device device;
  Require(device.Create(nullptr, /*fsr=*/false, /*threads=*/0), "there is a device");
  ShaderCache shaders;
  shaders.Initialize(device.render_device(), {1, 1}, true);
  PipelineCache pipelines;
  pipelines.Initialize(device.render_device(), {}, device.pipeline_library());
  GuestShader* vertex =
      shaders.GetByMicrocode(ShaderKind::kVertex, authoring::AssembleGuestShader(kVertexShader));
  GuestShader* pixel =
      shaders.GetByMicrocode(ShaderKind::kPixel, authoring::AssembleGuestShader(kPixelShader));
  const auto host = [&](GuestShader& shader) {
    Require(test::Eventually([&] { return !shaders.HostShader(shader, 0).pending; }),
            "the shaders are translated");
    return shaders.HostShader(shader, 0).shader;
  };
  PipelineKey key = Pipeline(0, 0, 0).key;
  key.vertex_shader = host(*vertex);
  key.pixel_shader = host(*pixel);
  int32_t next = 0;
  return benchmarks::BestSeconds(1, [&] {
    for (int32_t i = 0; i < kPipelines; ++i) {
      key.depth_bias = next++;
      PipelineCache::Pipeline* made = pipelines.Get(key, *vertex, pixel);
      device.render_device().WaitForCompilation();
      Require(made && pipelines.Ready(*made), "every pipeline is made");
    }
  });
}

}  // namespace

int main() {
  // The driver's own cache would make every run but the first a warm one.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  cvars::FLAGS_kestrane_storage_().Set(true);
  const double ours = PrepareSeconds();
  const double baseline = OneByOneSeconds();
  benchmarks::Report("prepare_pipelines", ours, baseline, 0.5);
}
