/*
 * Walks the commands queued behind the current one, replays their register writes on a scratch
 * copy and uploads the memory that their draws will read in one go. Prepared then answers from the
 * window by ring index, and CloseWindowIfPassed ends it.
 */
#include "kestrane/src/renderer/look_ahead.h"

#include <algorithm>

#include "kestrane/src/capture/write_list.h"

namespace kestrane::renderer {

void LookAhead::UploadComingDraws() {
  const uint64_t next = ring_.executing_index() + 1;
  // No new window while the last still covers the next command: with an end of 111, executing 109
  // returns here and 110 may go on.
  if (upload_ahead_limit_ == 0 || next < WindowEnd() || !ring_.Peek(1)) return;

  const PassTimer::Scope pass(core_.pass_timer, {.kind = PassKind::kUploads});
  CopyGeometryRegisters();
  ranges_.clear();
  prepared_.clear();
  window_start_ = next;
  uint32_t draws = 0;
  while (draws < upload_ahead_limit_) {
    const Command* command = ring_.Peek(prepared_.size() + 1);
    if (!command || command->kind == CommandKind::kPresent ||
        command->kind == CommandKind::kFrameEnd) {
      break;
    }
    // Writes of commands that aren't draws count too, since later draws depend on them.
    ApplyRegisterWrites(command->writes, scratch_.values);
    const bool draw = command->kind == CommandKind::kDraw && command->vertex_program;
    // One entry per command, draw or not, keeps prepared_ aligned with the ring's indices.
    prepared_.push_back(draw &&
                        core_.draw_path->AheadRanges(command->vertex_program, scratch_, ranges_));
    draws += draw;
  }
  core_.draw_path->UploadAhead(ranges_, draws);
  window_open_ = true;
}

void LookAhead::CloseWindowIfPassed() {
  if (!window_open_ || ring_.executing_index() < WindowEnd()) return;
  core_.draw_path->EndUploadAhead();
  window_open_ = false;
}

bool LookAhead::Prepared() const {
  const uint64_t index = ring_.executing_index();
  return index >= window_start_ && index < WindowEnd() && prepared_[index - window_start_];
}

// Only those that say where a draw's vertices and indices are.
void LookAhead::CopyGeometryRegisters() {
  namespace reg = qor::graphics::reg;
  namespace xenos = qor::graphics::xenos;
  std::copy_n(&core_.registers[reg::SHADER_CONSTANT_FETCH_00_0],
              xenos::kVertexFetchConstantCount * xenos::kVertexFetchConstantWords,
              &scratch_[reg::SHADER_CONSTANT_FETCH_00_0]);
  for (const uint32_t index : {reg::VGT_DRAW_INITIATOR, reg::VGT_DMA_BASE}) {
    scratch_[index] = core_.registers[index];
  }
}

}  // namespace kestrane::renderer
