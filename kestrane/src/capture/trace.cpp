/*
 * Counts hooked calls for each frame and, while a dump runs, turns finished calls into lines of
 * text. CallBegin pushes a record on the thread's own stack and CallEnd pops it, so the two must
 * pair up on one thread. Both can run on several threads at once and share one State with
 * OnFrameEnd, which logs the counts and lines and is where a dump starts and counts down.
 * Initialize must have returned true before these run, because they dereference the State without
 * a check.
 */
#include "kestrane/src/capture/trace.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrane/src/capture/call_site.h"
#include "kestrane/src/capture/trace_text.h"
#include "platform/threads.h"
#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "qor/ui/key_binds.h"
#include "qorlith-sdk/src/memory/guest_memory.h"

QOR_DEFINE_BOOL(kestrane_trace, false, "Kestrane",
                "Count the game's D3D calls per frame and log a summary; the trace key or "
                "kestrane_trace_dump_at dumps whole frames, call by call");
QOR_DEFINE_INT32(kestrane_trace_interval, 300, "Kestrane",
                 "Trace: log the call counts of one frame every this many frames (0 = never)");
QOR_DEFINE_INT32(kestrane_trace_dump_frames, 1, "Kestrane",
                 "Trace: how many consecutive frames one dump covers");
QOR_DEFINE_INT32(kestrane_trace_dump_at, 0, "Kestrane",
                 "Trace: dump the frame with this number without pressing the key (0 = off)");

namespace kestrane::trace {
namespace {

constexpr std::string_view kBindName = "bind_kestrane_trace";

// One call in progress.
struct CallRecord {
  CallRecord* outer = nullptr;  // The call that it is nested in.
  Arguments arguments;
  uint32_t call_site = 0;
  uint32_t caller_site = 0;
  bool other_thread = false;
  // Filled only during a dump.
  uint32_t write_pointer = 0;
  std::string device_state{};
};

// Of one kind of call in the current frame.
struct CallCounts {
  std::atomic<int32_t> engine;
  std::atomic<int32_t> nested;
  std::atomic<int32_t> other_threads;
};

// Holds atomics and a mutex, so it can't be moved and has to be built in place. The profile is
// kept by reference and must outlive it.
struct State {
  explicit State(const Profile& game) : profile(game) {}

  const Profile& profile;
  std::array<CallCounts, kCallCount> counts{};
  std::atomic<uint32_t> last_device = 0;
  // Set by the calls, cleared once per frame, so several changes within a frame give one warning.
  std::atomic<bool> device_changed = false;
  std::atomic<bool> dump_requested = false;
  std::atomic<int32_t> dump_frames_left = 0;

  std::mutex dump_mutex;
  int32_t next_line_number = 0;
  std::vector<std::string> dump_lines;
};

std::optional<State> state;
// The top of this thread's stack of calls, owned from CallBegin to CallEnd. Not a container:
// MinGW frees a thread's storage before it runs the destructors in it.
constinit thread_local CallRecord* innermost_call = nullptr;

// An outermost call has depth 0, a call made inside it depth 1. DumpLine indents by one space per
// level.
size_t NestingDepth(const CallRecord& call) {
  return call.outer ? NestingDepth(*call.outer) + 1 : 0;
}

uint32_t WritePointer(qor::GuestView guest, uint32_t device) {
  const uint32_t offset = state->profile.device.command_buffer_write;
  return offset == Profile::kAbsent ? 0 : guest.Read<uint32_t>(device + offset);
}

// Runs when the call is over, so the result and the memory behind pointers are the later values,
// while the arguments and the device state date from its start.
std::string DumpLine(CallId id, const CallRecord& call, uint32_t result, qor::GuestView guest) {
  std::string line = fmt::format("{}{} {}{}", std::string(NestingDepth(call), ' '), CallName(id),
                                 ArgumentText(id, call.arguments),
                                 PointeeText(id, call.arguments, guest, state->profile.objects));
  if (!call.device_state.empty()) line += " | " + call.device_state;
  line += fmt::format(" -> {:#x} from {:#x} < {:#x}", result, call.call_site, call.caller_site);
  // Zero when the call takes no device, the profile lacks the field or the call began before the
  // dump did. The second value is read now, so the pair shows how far the call moved the pointer:
  // 0x1000..0x1010 is 16 bytes.
  if (call.write_pointer != 0) {
    line += fmt::format(" cb {:#x}..{:#x}", call.write_pointer,
                        WritePointer(guest, call.arguments.r(3)));
  }
  if (call.other_thread) line += fmt::format(" thread={}", platform::CurrentThreadId());
  return line;
}

// Resets the counts, and logs them if `wanted`.
void LogCounts(uint32_t frame, bool wanted) {
  std::string text;
  for (size_t id = 0; id < kCallCount; ++id) {
    // Reads and clears in one step, so a call counted meanwhile on another thread falls in this
    // frame or the next but isn't lost. This comes before the test of `wanted`, because the counts
    // must restart after unlogged frames too.
    const int32_t engine = state->counts[id].engine.exchange(0);
    const int32_t nested = state->counts[id].nested.exchange(0);
    const int32_t other_threads = state->counts[id].other_threads.exchange(0);
    if (!wanted || (engine == 0 && nested == 0 && other_threads == 0)) continue;
    text += fmt::format(" {}={}", kCallTable[id].name, engine);
    // Five engine calls, two nested ones and one from another thread read "=5+2i+1t" after the
    // name.
    if (nested != 0) text += fmt::format("+{}i", nested);
    if (other_threads != 0) text += fmt::format("+{}t", other_threads);
  }
  if (wanted) {
    QOR_LOG_INFO("[kestrane] trace frame {} (engine+internal(i)+other threads(t)):{}", frame, text);
  }
}

void LogDumpedFrame(uint32_t frame) {
  std::vector<std::string> lines;
  {
    // Only the swap needs the lock. Logging comes after it, so calls ending on other threads don't
    // wait for the log.
    const std::lock_guard lock(state->dump_mutex);
    lines.swap(state->dump_lines);
  }
  for (const std::string& line : lines) QOR_LOG_INFO("[kestrane] {}", line);
  QOR_LOG_INFO("[kestrane] trace: end of dumped frame {} ({} calls)", frame, lines.size());
  --state->dump_frames_left;
}

void StartDump(uint32_t first_frame) {
  // Zero or a negative flag still dumps one frame. From frame 100, a value of 3 covers 100..102.
  const int32_t frames = std::max(QOR_FLAG(kestrane_trace_dump_frames), 1);
  {
    const std::lock_guard lock(state->dump_mutex);
    // Numbering restarts with each dump, not each frame, so it runs on through a dump of several
    // frames.
    state->next_line_number = 0;
  }
  QOR_LOG_INFO("[kestrane] trace: dumping frames {}..{} (device {:#x}, render thread {})",
               first_frame, first_frame + frames - 1, state->last_device.load(),
               platform::CurrentThreadId());
  // Comes last, because a value above zero lets CallEnd on other threads add lines, and those need
  // the numbering already reset.
  state->dump_frames_left = frames;
}

}  // namespace

bool Initialize(const Profile& profile) {
  if (!QOR_FLAG(kestrane_trace)) return false;
  // Must come before the key is registered, because its handler dereferences the state.
  state.emplace(profile);
  qor::ui::RegisterBind(
      kBindName, "F9", "Kestrane: dump the next frame's D3D calls",
      [] { state->dump_requested = true; }, /*debug_only=*/false);
  const int32_t dump_at = QOR_FLAG(kestrane_trace_dump_at);
  QOR_LOG_INFO(
      "[kestrane] trace on: summary every {} frames, F9 (bind_kestrane_trace) dumps {} frame(s){}",
      QOR_FLAG(kestrane_trace_interval), QOR_FLAG(kestrane_trace_dump_frames),
      dump_at > 0 ? fmt::format(", automatic dump at frame {}", dump_at) : "");
  return true;
}

void Shutdown() {
  qor::ui::UnregisterBind(kBindName);
}

void CallBegin(CallId id, const PPCContext& context, uint8_t* base, bool nested,
               bool other_thread) {
  CallCounts& counts = state->counts[static_cast<size_t>(id)];
  // Each call falls in one group. Being on another thread takes precedence over being nested.
  ++(other_thread ? counts.other_threads : nested ? counts.nested : counts.engine);

  const qor::GuestView guest(base);
  // The arguments are copied now, because the call may overwrite the registers before it returns.
  innermost_call = new CallRecord{
      .outer = innermost_call,
      .arguments = {IntegerArguments(context), context.f1.f64},
      .call_site = CallSite(context),
      .caller_site = CallerSite(context, guest),
      .other_thread = other_thread,
  };
  CallRecord& call = *innermost_call;
  if (!InfoOf(id).takes_device) return;

  const uint32_t device = context.r3.u32;
  const uint32_t previous = state->last_device.exchange(device);
  // Zero means that no device was seen yet, so the first one isn't a change.
  if (previous != 0 && previous != device) state->device_changed = true;

  if (state->dump_frames_left <= 0) return;
  call.write_pointer = WritePointer(guest, device);
  if (InfoOf(id).Has(kCallDraws)) {
    call.device_state = DeviceStateText(device, guest, state->profile);
  }
}

void CallEnd(CallId id, const PPCContext& context, uint8_t* base) {
  if (!innermost_call) return;
  const std::unique_ptr<const CallRecord> call(innermost_call);
  // The outer record lives until its own CallEnd, so DumpLine can still follow it to find the
  // depth. Lines are added as calls end, so a nested call is listed before the call that made it.
  innermost_call = call->outer;
  if (state->dump_frames_left <= 0) return;

  const std::string line = DumpLine(id, *call, context.r3.u32, qor::GuestView(base));
  const std::lock_guard lock(state->dump_mutex);
  // The number is taken under the same lock as the push, so numbers and lines keep the same order
  // across threads.
  state->dump_lines.push_back(fmt::format("#{} {}", state->next_line_number++, line));
}

void OnFrameEnd(uint32_t frame) {
  // Read before the counter is lowered or set below, so it tells whether the frame that ends now
  // was dumped.
  const bool dumping = state->dump_frames_left > 0;
  const int32_t interval = QOR_FLAG(kestrane_trace_interval);
  LogCounts(frame, dumping || (interval >= 1 && frame % interval == 0));
  if (state->device_changed.exchange(false)) {
    QOR_LOG_WARN("[kestrane] trace: the device pointer changed, now {:#x}",
                 state->last_device.load());
  }
  if (dumping) LogDumpedFrame(frame);

  // The exchange uses up a key press even while a dump goes on, so that press doesn't start
  // another one later. A flag of 100 matches at the end of frame 99, so that frame 100 is dumped
  // from its start.
  const bool requested = state->dump_requested.exchange(false) ||
                         std::cmp_equal(QOR_FLAG(kestrane_trace_dump_at), frame + 1);
  if (requested && state->dump_frames_left <= 0) StartDump(frame + 1);
}

}  // namespace kestrane::trace
