// Finding a known pipeline among 5,000, against hashing its key and comparing it once.

#include <xxhash.h>

#include <algorithm>
#include <random>
#include <vector>

#include "benchmarks/harness.h"
#include "kestrane/src/device/device.h"
#include "kestrane/src/pipelines/pipeline_cache.h"
#include "kestrane/src/spirv/glsl.h"

using namespace kestrane;

int main() {
  constexpr int32_t kPipelines = 5000;

  Device device;
  benchmarks::Require(device.Create(nullptr, /*fsr=*/false, /*threads=*/0), "there is a device");
  const gpu::Ref<gpu::Shader> host =
      CreateGlslShader(device.render_device(), gpu::ShaderStage::kVertex,
                       "#version 450\nvoid main() { gl_Position = vec4(0); }", "nothing");
  const qor::graphics::SpirvShader guest(qor::graphics::ShaderKind::kVertex, 0, {}, false);
  PipelineCache cache;
  cache.Initialize(device.render_device(), {}, /*link_from_parts=*/false);

  std::vector<PipelineKey> keys;
  for (int32_t i = 0; i < kPipelines; ++i) {
    // Only the depth bias differs between the keys, which is enough to make 5,000 separate
    // pipelines.
    keys.push_back({.vertex_shader = host.get(),
                    .depth_format = gpu::Format::kD32Float,
                    .sample_count = 1,
                    .topology = gpu::Topology::kTriangleList,
                    .cull_mode = gpu::CullMode::kNone,
                    .depth_func = gpu::CompareFunc::kAlways,
                    .depth_bias = i});
    benchmarks::Require(cache.Get(keys.back(), guest, nullptr), "every pipeline is made");
  }
  // Compilation left running would compete with the measured look-ups.
  device.render_device().WaitForCompilation();
  // The look-ups then don't follow the order of creation, which the processor could predict. The
  // fixed seed keeps the order the same from run to run.
  std::ranges::shuffle(keys, std::mt19937(1));

  const double ours = benchmarks::SecondsPerCall([&] {
    for (const PipelineKey& key : keys) benchmark::DoNotOptimize(cache.Get(key, guest, nullptr));
  });
  // A miss during the measurement would have added a pipeline, so an unchanged count proves that
  // there was none.
  benchmarks::Require(cache.pipeline_count() == kPipelines, "every look-up is a hit");

  // Equal keys at other addresses: each comparison has to read both to the end.
  const std::vector<PipelineKey> copies = keys;
  const double baseline = benchmarks::SecondsPerCall([&] {
    for (size_t i = 0; i < keys.size(); ++i) {
      benchmark::DoNotOptimize(XXH3_64bits(&keys[i], sizeof(PipelineKey)));
      benchmark::DoNotOptimize(std::memcmp(&keys[i], &copies[i], sizeof(PipelineKey)));
    }
  });
  // One measured call goes through all the keys, so both figures are divided to give the time for
  // one.
  benchmarks::Report("pipeline_lookup", ours / kPipelines, baseline / kPipelines, 4);
}
