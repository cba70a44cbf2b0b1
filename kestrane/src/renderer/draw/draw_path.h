// Turns the game's recorded draws into host draws, and owns everything that takes: the GPU's copy
// of guest memory, guest textures, index buffers, shaders, pipelines and their files.
//
//   DrawPath path;
//   if (!path.Initialize(device, registers, memory, resolved, scale, storage_base)) ...
//   Each draw, with its register writes applied:  path.Draw(command, targets, inputs);
//   Each frame:  path.TakeStatistics(); path.EndFrame(view_continues);
//
// A draw that cannot be made is counted and skipped. Every draw sets all of the context's state
// that it needs, so other code may bind what it likes in between. Renderer thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kestrane/src/capture/profile.h"
#include "kestrane/src/capture/register_groups.h"
#include "kestrane/src/renderer/draw/camera_vote.h"
#include "kestrane/src/renderer/draw/draw_inputs.h"
#include "kestrane/src/renderer/draw/draw_statistics.h"
#include "kestrane/src/renderer/draw/vertex_constants.h"
#include "kestrane/src/resources/guest_memory.h"
#include "kestrane/src/resources/textures/guest_textures.h"
#include "platform/paths.h"
#include "qorlith-sdk/src/graphics/register_file.h"

namespace kestrane {

class Device;
class DrawTranslator;
struct DrawParts;

class DrawPath {
 public:
  using Statistics = DrawStatistics;
  using MemoryRange = qor::graphics::MemoryRange;
  using RegisterFile = qor::graphics::RegisterFile;

  DrawPath();
  // Runs what is still recorded, and finishes a save of the pipeline cache. The device, the guest's
  // memory and the resolved textures must still be there.
  ~DrawPath();
  // For a process that is about to be ended at once, from any thread once draws have stopped for
  // good: the shader workers, and then a save of the pipeline cache, finish what is under way and
  // end. Each is false when it still runs at `deadline`; then nothing may be destroyed.
  [[nodiscard]] bool HaltShaderWorkers(std::chrono::steady_clock::time_point deadline);
  [[nodiscard]] bool HaltCacheSave(std::chrono::steady_clock::time_point deadline);

  // Comes first, once; after a failure the object is fit only to destroy. The title's pipeline
  // files are `storage_base` with an extension, and an empty path does without them.
  [[nodiscard]] bool Initialize(Device& device, RegisterFile& registers,
                                qor::memory::Memory& memory, ResolvedTextures& resolved_textures,
                                Scale render_scale, const platform::Path& storage_base);
  // Called in the middle of a draw that had to upload guest memory: the moment for UploadAhead.
  void SetLookAhead(std::function<void()> look_ahead);
  // Takes the profile's two lists of float constants to correct. It must outlive the draw path.
  void SetConstantCorrections(const Profile& profile);

  // Every write to the registers outside of Draw must be told here, before the next draw: a draw
  // derives again only what follows from registers that may have changed.
  void NoteRegisterWrites(RegisterGroups written);
  // True when a host draw was recorded. The registers are changed meanwhile, and put back.
  bool Draw(const renderer::Command& command, const DrawTargets& targets, const DrawInputs& inputs);
  // The address of the depth resolve that a draw last read as packed words, or 0; then 0.
  uint32_t TakeBoundResolveAddress();
  // Of the last draw made. Empty unless it had DrawInputs::keep_vertex_constants.
  const VertexConstants& vertex_constants() const;
  // What the last draw answered of the main view's questions; see DrawInputs.
  DrawViewReport& view_report();
  // Filled during the main view, read and reset at its end.
  CameraVote& camera_vote();
  // Draws the kept draws of objects that moved into the upscaler's `motion` target, against the
  // view's `depth`, and drops them; `camera_motion` is the camera vote's winner, if it has one.
  // Returns how many it drew.
  uint32_t DrawKeptMotion(gpu::TextureView* motion, gpu::TextureView* depth,
                          const std::optional<Matrix>& camera_motion,
                          renderer::GuestSize output);
  // The next draw looks its textures up again. Due after a present, and whenever a resolved texture
  // changes behind the back of ResolvedTextures::generation.
  void ForgetBoundState();

  // Uploading the data of many queued draws at once saves the barriers between them. AheadRanges
  // appends what one of them will read, given the registers as they will be then; false when that
  // is not known yet. EndUploadAhead is due at the first command after those draws.
  bool AheadRanges(const Program* vertex_program, const RegisterFile& scratch,
                   std::vector<MemoryRange>& ranges);
  void UploadAhead(std::span<const MemoryRange> ranges, uint32_t draws);
  void EndUploadAhead();

  // Once for each of the game's frames. While the main view continues into the next frame, object
  // motion keeps the draws of the frame before to match against.
  void EndFrame(bool view_continues);

  // The counts since the last call.
  Statistics TakeStatistics();
  GuestMemory::WatchStatistics TakeGuestMemoryCounters();
  GuestTextures::Statistics TextureStatistics() const;
  uint64_t ShaderCount() const;
  uint64_t PipelineCount() const;
  uint64_t SpecializedShaderCount() const;
  uint32_t SpecializedPipelineCount() const;

 private:
  void BeginTextureFrame();
  void DropExcessBindingSets(uint64_t frame);
  void ReleaseUnusedTextures(uint64_t frame);

  std::unique_ptr<DrawParts> parts_;
  std::unique_ptr<DrawTranslator> translator_;
  bool binding_sets_logged_ = false;
};

// Whether the draw in the registers is blended over what its depth test finds, without writing
// depth.
bool DrawIsTranslucent(const qor::graphics::RegisterFile& registers);
// Whether it writes colour target 0 with a blend other than a plain copy.
bool DrawBlendsIntoFirstTarget(const qor::graphics::RegisterFile& registers);

}  // namespace kestrane
