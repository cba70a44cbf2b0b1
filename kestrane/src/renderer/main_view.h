// The main 3D view: the part of a game frame drawn with its 3D camera into targets of the output's
// size, before the game's own post effects and its HUD. The renderer improves that part only; this
// finds it and follows it through a frame, and over two frames where the game splits it.
//
// The view begins at a BeginView event, or at the first draw into the output's size whose constants
// hold the camera. It ends at an EndView event, or at the resolve that the profile names as its
// upscale point; then ambient occlusion runs, and a view drawn at a reduced scene scale is scaled
// up. At the scene resolve the copy of the finished scene is antialiased. At each present the frame
// boundary hands what one frame learnt to the next: a frame that had a view draws its output-size
// targets reduced from its first draw.
//
// Renderer thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "kestrane/src/renderer/core.h"
#include "kestrane/src/renderer/edram.h"

namespace kestrane::renderer {

class MainView {
 public:
  // Read and zeroed by the frame report.
  struct Statistics {
    uint32_t left_mid_scene = 0;    // Scene copies made from one of the profile's mid-scene callers.
    uint32_t left_after_first = 0;  // Scene copies after the frame's first.
    uint32_t occluded = 0;          // Views ended with ambient occlusion.
    uint32_t last_camera = 0;       // ... with the camera of the view before.
    uint32_t without_camera = 0;
    uint32_t scaled = 0;  // Views scaled up on their own.
    uint32_t pauses = 0;
    uint32_t taken_up = 0;       // Paused views taken up at the next frame's copy.
    uint32_t in_pairs = 0;       // Applications in the second frame of a pair.
    uint32_t within_frame = 0;   // ... in a frame that drew the whole view.
    // Views begun at a draw of a pair's second frame: one that wrote depth, one that only tested.
    uint32_t second_frame_starts_writing = 0;
    uint32_t second_frame_starts_testing = 0;
    uint32_t second_frame_draws = 0;  // 3D draws of a pair's second frame before its view.
    uint32_t surface_copies = 0;  // For ambient occlusion, before translucent draws.
    uint32_t jittered_late = 0;   // Draws given the view's jitter after the upscale point.
    // The camera vote at the view's end: views, those with a winner, the winners' votes, and the
    // draws counted in all; then how far the vote's camera motion was from the view hook's.
    uint32_t vote_views = 0;
    uint32_t voted_views = 0;
    uint32_t votes = 0;
    uint32_t vote_offers = 0;
    uint32_t shift_count = 0;
    double shift_sum = 0;  // Pixels.
    double shift_max = 0;
  };

  // What a resolve's tests found.
  struct ResolveTests {
    bool pause = false;
    bool aa_by_scaling = false;  // The view was antialiased before its scaling.
  };

  MainView(Core& core, Edram& edram) : core_(core), edram_(edram) {}

  void OnBeginView(const Command& command);
  void OnEndView();

  // Around each draw.
  void FillInputs(DrawInputs& inputs) const;
  // Whether a draw after the view's end gets its jitter.
  void FillLateJitter(const Command& command, DrawInputs& inputs);
  void BeforeDraw(const DrawTargets& targets);
  void AfterDraw(const Command& command, const DrawTargets& targets);

  // At a resolve of `source`, after the tiled-area rule and before the copy; then, once it is
  // copied into `copied`, the scene resolve's work; and last of all PauseView.
  ResolveTests TestResolve(const Command& command, const GuestSurface& source);
  void AfterSceneCopy(const Command& command, ResolvedTexture& copied, bool aa_by_scaling);
  void PauseView(bool pause);

  // At each present, before the picture is shown.
  void FrameBoundary();

  bool in_view() const { return in_view_; }
  bool ended() const { return ended_; }
  // The frame just presented paused the view: the next one finishes it.
  bool second_frame() const { return second_frame_; }

  Statistics TakeStatistics() { return std::exchange(statistics_, {}); }

 private:
  struct Camera {
    Perspective perspective;
    std::array<float, 2> depth_range{};
  };

  // The record of ScaleView.
  struct ViewScaling {
    gpu::Ref<gpu::Texture> reduced;
    gpu::Ref<gpu::TextureView> reduced_shader_view;
    gpu::Ref<gpu::TextureView> reduced_target_view;
    gpu::Ref<gpu::TextureView> full_target_view;
    GuestSize reduced_size;
    GuestSize full_size;
    bool antialias_first = false;
  };

  bool ViewFeatures() const;
  void StartView();
  void RememberTargets(const Command& command, const DrawTargets& targets);
  void CountSecondFrameDraw(const DrawViewReport& report);
  void EndView();
  void NoteLateJitter(const DrawViewReport& report);
  // The target that it wrote at full size, if it did.
  RenderTarget* UpscaleScene();
  // The camera vote's result for this view.
  struct Vote {
    std::optional<Upscaler::Reprojection> winner;
    uint32_t votes = 0;   // The winner's.
    uint32_t offers = 0;  // The draws counted in all.
  };
  // Empty without a vote. The next view's vote starts afresh.
  std::optional<Vote> EndVote();
  // A view that goes to the upscaler.
  void CountVote(const Vote& vote);
  void ApplyAmbientOcclusion();
  std::optional<Camera> ViewCamera();
  // The target that it wrote at full size, if it did.
  RenderTarget* ScaleUpView();
  void ScaleView(const ViewScaling& scaling);
  void CopyUpReducedTargets(const RenderTarget* written);
  void CountApplication();
  void KeepFrameGenerationInputs(const DrawViewReport& report);
  void CopyHudless(const Command& command, ResolvedTexture& copied);
  void Antialias(const Command& command, ResolvedTexture& copied);
  // Tells the EDRAM rules whether output-size surfaces get their reduced targets now.
  void UpdateReduced();

  Core& core_;
  Edram& edram_;

  bool in_view_ = false;
  bool ended_ = false;
  bool done_ = false;
  bool start_reduced_ = false;
  bool had_view_ = false;
  bool second_frame_ = false;
  bool paused_ = false;
  uint32_t pause_count_ = 0;
  bool paused_reduced_ = false;
  bool paused_pending_ = false;
  RenderTarget* color_target_ = nullptr;
  RenderTarget* depth_target_ = nullptr;
  GuestSurface color_surface_;
  GuestSurface depth_surface_;
  GuestSurface paused_depth_surface_;
  std::optional<std::array<float, 16>> view_matrix_;
  bool scaled_aa_done_ = false;
  bool scene_aa_done_ = false;
  std::optional<Camera> last_camera_;
  uint32_t ao_copies_ = 0;
  bool ao_copied_ = false;
  bool ao_copy_stale_ = false;
  uint64_t ao_frame_ = 0;
  bool jitter_latch_ = false;  // A draw of this frame was jittered.
  std::array<bool, 64> late_jitter_logged_{};  // By primitive type.

  bool logged_camera_ = false;
  bool logged_generation_camera_ = false;
  bool logged_split_generation_ = false;
  uint32_t logged_second_frame_draws_ = 0;
  Statistics statistics_;
};

}  // namespace kestrane::renderer
