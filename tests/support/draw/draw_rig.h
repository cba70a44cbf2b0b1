// The title's D3D library wired straight to a draw path, without the rest of the renderer: each
// draw of d3d() is made at once, into one small colour target and one depth target.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "kestrane/src/device/device.h"
#include "kestrane/src/renderer/draw/draw_path.h"
#include "kestrane/src/resources/resolved_textures.h"
#include "tests/support/d3d/d3d_machine.h"
#include "tests/support/d3d/null_recorder.h"
#include "tests/support/runtime/scoped_flag.h"

namespace test {

class DrawRig final : private NullRecorder {
 public:
  static constexpr uint32_t kSize = 4;  // Of the targets' sides, in the game's pixels.

  struct Options {
    kestrane::Scale scale{};
    platform::Path storage_base{};
  };

  // Throws when the draw path cannot be set up.
  DrawRig(kestrane::Device& device, const Options& options);

  sample::d3d::Device& d3d() { return *d3d_; }
  qor::memory::Memory& memory() { return machine_->memory(); }
  qor::graphics::RegisterFile& registers() { return *registers_; }
  kestrane::ResolvedTextures& resolved() { return resolved_; }
  kestrane::DrawPath& path() { return path_; }

  // Applies the command's register writes and draws it. Registers written otherwise must be told
  // to path().NoteRegisterWrites first.
  void Execute(const kestrane::renderer::Command& command);
  // In turn, asking for each next one's memory as the command ring's consumer does.
  void Execute(std::span<const kestrane::renderer::Command> commands);
  // To transparent black, depth 1 and stencil 0.
  void Clear();
  void EndFrame();

  kestrane::DrawTargets targets{};
  kestrane::DrawInputs inputs{.wait_pipelines = true, .output_size = {kSize, kSize}};
  // When set, it gets the commands in place of Execute.
  std::function<void(kestrane::renderer::Command&)> on_draw;

 private:
  void RecordTrackedCall(const kestrane::StateTracker::Call& call, kestrane::StateTracker& tracker,
                         PPCContext& context, uint8_t* base) override;

  ScopedFlag no_map_ahead_{"kestrane_map_guest_memory", "false"};
  kestrane::Device& device_;
  std::unique_ptr<D3dMachine> machine_ = std::make_unique<D3dMachine>();
  std::unique_ptr<qor::graphics::RegisterFile> registers_ =
      std::make_unique<qor::graphics::RegisterFile>();
  kestrane::RenderTargets render_targets_;
  kestrane::ResolvedTextures resolved_;
  kestrane::DrawPath path_;
  std::optional<sample::d3d::Device> d3d_;
};

}  // namespace test
