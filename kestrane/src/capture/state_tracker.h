// Turns the game's D3D calls into GPU state by reading the packets that each call wrote.
//
// The call capture brackets every tracked call with BeginCall and EndCall. The tracker takes no
// lock: only the thread that makes the outermost hooked calls may touch it. Every `base` is the
// host address of guest address 0, every `device` the guest address of the D3D device.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kestrane/src/capture/calls.h"
#include "kestrane/src/capture/packets.h"
#include "kestrane/src/capture/profile.h"
#include "kestrane/src/capture/program_cache.h"
#include "kestrane/src/capture/register_shadow.h"

namespace kestrane {

class StateTracker {
 public:
  using Packets = kestrane::Packets;
  using Program = kestrane::Program;

  // What one call did. It and its packets are valid until the next tracked call begins.
  struct Call {
    CallId call_id{};
    bool draw = false;
    uint32_t device = 0;
    // The physical addresses of the packets it wrote; they wrap when the command buffer did.
    uint32_t physical_begin = 0;
    uint32_t physical_end = 0;
    const Packets* packets = nullptr;
  };

  struct Consumers {
    bool observer = false;  // Wants Registers(), and a record even of calls that wrote nothing.
    bool renderer = false;  // Takes the write list.
  };

  StateTracker(const Profile& profile, Consumers consumers);

  void BeginCall(CallId id, uint32_t device, uint8_t* base, bool nested);
  // Null for nested and empty calls, and for an inline draw, which is handed over later.
  const Call* EndCall(CallId id, uint8_t* base, bool nested);

  // The lean path for state setters, most of which write no packets. BeginSetter only returns the
  // command buffer's position. A setter that makes a nested call continues as an ordinary call
  // through EndSetter and EndCall; any other ends with EndLeanSetter.
  uint32_t BeginSetter(uint32_t device, uint8_t* base);
  void EndSetter(uint32_t device, uint32_t position);
  const Call* EndLeanSetter(CallId id, uint32_t device, uint32_t position, uint8_t* base);

  // The game's EndVertices is inlined and cannot be hooked, so an inline draw is known to be
  // complete only at the next device call. Returns it then, labelled as EndVertices.
  const Call* TakeCommittedInlineDraw(uint8_t* base);

  // Exchanges the register changes since the last take for the storage of `words`.
  void TakeWriteList(std::vector<uint32_t>& words);
  // The last value that the current call's unpredicated packets wrote to the register.
  std::optional<uint32_t> FindWrite(uint32_t reg) const;
  // Vertex, then pixel; null until the first load.
  const std::array<const Program*, 2>& current_programs() const { return current_programs_; }
  // In host byte order. Kept up to date only for the observer.
  std::span<const uint32_t> Registers() const { return registers_; }

 private:
  struct CallFrame {
    bool valid = false;           // An outermost call that yields a record.
    bool segment_switch = false;  // A KickSegment or NewSegment inside such a call.
    bool switched = false;        // It has made such a call.
    bool draw = false;
    uint32_t device = 0;
    uint32_t begin = 0;
    uint32_t read_position = 0;
    DirtyMasks dirty{};
  };

  struct InlineDraw {
    DirtyMasks dirty{};
    uint32_t device = 0;
    uint32_t end_address = 0;  // Its last reserved dword; 0 until it is committed.
  };

  uint32_t WritePointer(uint8_t* base, uint32_t device) const;
  uint32_t Position(uint8_t* base, uint32_t device) const;
  DirtyMasks MasksFor(const CallInfo& info, uint8_t* base, uint32_t device);
  void BeginSegmentSwitch(uint8_t* base);
  bool ReserveInlineDraw(uint8_t* base, uint32_t device, uint32_t position);
  void ReadUpTo(uint32_t end, CallFrame& frame, uint8_t* base, bool copy_microcode);
  void Commit(CallId id, const CallFrame& frame, uint8_t* base);
  void LoadPrograms(CallId id, uint8_t* base);

  const Profile& profile_;
  const Consumers consumers_;

  std::vector<CallFrame> frames_;
  uint32_t last_device_ = 0;
  std::optional<InlineDraw> inline_draw_;
  Packets packets_;
  Call record_;

  bool initialised_ = false;
  RegisterShadow shadow_;
  std::vector<uint32_t> registers_;
  size_t observer_position_ = 0;  // How much of the write list `registers_` has seen.

  ProgramCache programs_;
  std::array<const Program*, 2> current_programs_{};
};

}  // namespace kestrane
