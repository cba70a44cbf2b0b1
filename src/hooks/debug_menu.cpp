/*
 * Keeps a stack of the running scripts for each thread and uses it to decide what a script gets
 * when it refers to a global. The push and pop hooks maintain the stack, and the component hook
 * takes the reader's name from its top. A reference goes first to the script globals code; only if
 * that does not fill it may the debug menu answer 1 for its enabling global, and then only to the
 * listed scripts. The others are logged and left to the game.
 */
#include "src/hooks/debug_menu.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>

#include "qorlith-sdk/src/base/flags.h"
#include "qorlith-sdk/src/base/log.h"
#include "src/hooks/mods.h"
#include "src/hooks/script_data.h"
#include "src/hooks/script_globals.h"

namespace {

namespace script = halvorn::script;

QOR_DEFINE_BOOL(halvorn_debug_menu, false, "Halvorn",
                "The game's own debug menu (Duskwell's): an item in the main menu and the pause "
                "menu that opens it, without the development shortcuts that change the save; false "
                "= as on the console");

constexpr uint32_t kEnableButtonCheats = 0x2AF92804;
constexpr uint32_t kScriptsOfferingTheMenu[] = {0x01B68F5B, 0x09E116BF, 0x3562432C};
constexpr size_t kMostLoggedScripts = 32;

// Scripts nested too deeply are counted, so that the stack is right again once they return.
class ScriptStack {
 public:
  void Push(uint32_t address) {
    // An address beyond the 64th is dropped but still counted. At depth 65 Top() gives 0, and one
    // Pop() later it gives the 64th script again, which was never overwritten.
    if (depth_ < scripts_.size()) scripts_[depth_] = address;
    ++depth_;
  }
  // A pop on an empty stack leaves the depth at 0; the unsigned count would otherwise wrap around
  // to a huge number.
  void Pop() { depth_ -= depth_ > 0; }
  // 0 when it is not known.
  uint32_t Top() const {
    return depth_ > 0 && depth_ <= scripts_.size() ? scripts_[depth_ - 1] : 0;
  }

 private:
  std::array<uint32_t, 64> scripts_ = {};
  size_t depth_ = 0;
};

thread_local ScriptStack running_scripts;

bool DebugMenuOn() {
  static const bool on = QOR_FLAG(halvorn_debug_menu);
  return on;
}

bool ScriptTrackingOn() {
  // Decided once, after Configure() has run, and then kept for the whole process. Push and pop
  // must get the same answer, or a script entered under one setting and left under another would
  // put the stack out of step.
  static const bool on = [] {
    halvorn::mods::Configure();
    return script::TrackingWanted() || DebugMenuOn();
  }();
  return on;
}

void LogOnce(uint32_t reader, bool offers) {
  static std::mutex mutex;
  static std::set<uint32_t> logged;
  const std::lock_guard lock(mutex);
  // The size is tested before the insertion, so the set stops growing at 32 scripts, and the 33rd
  // is neither kept nor logged.
  if (logged.size() >= kMostLoggedScripts || !logged.insert(reader).second) return;
  QOR_LOG_INFO("[debug menu] script {:08X} {}", reader,
               offers ? "offers the debug menu (enable_button_cheats read as 1)"
                      : "reads enable_button_cheats: left at 0 (a development shortcut)");
}

}  // namespace

bool HalvornButtonCheatsHook(PPCRegister& component) {
  // Changes may be pending although tracking is off. The stack is empty in that case, and the
  // reference is handled below with an unknown reader.
  if (!ScriptTrackingOn() && !script::ChangesPending()) return false;
  const script::Type type = script::TypeOf(component.u32);
  if (type != script::Type::kName && type != script::Type::kAlias) return false;

  const uint32_t name = script::ReadGuest(component.u32 + script::kComponentSlot);
  const uint32_t running = running_scripts.Top();
  // Without a known script a queued change can still land, with 0 as the reader, but the debug
  // menu is not offered, since that depends on who is asking.
  if (running == 0) return script::OnGlobalReference(component.u32, name, 0);
  const uint32_t reader = script::ReadGuest(running + script::kScriptName);
  // A reference filled here is finished. Going on could overwrite that value with the debug menu's
  // 1.
  if (script::OnGlobalReference(component.u32, name, reader)) return true;
  if (name != kEnableButtonCheats || !DebugMenuOn()) return false;

  const bool offers = std::ranges::count(kScriptsOfferingTheMenu, reader) > 0;
  LogOnce(reader, offers);
  // The 1 goes into this component alone. The global itself is not written, so scripts outside the
  // list do not see it.
  if (offers) script::ResolveToInteger(component.u32, 1);
  return offers;
}

void HalvornDebugScriptPushHook(PPCRegister& script) {
  if (ScriptTrackingOn()) running_scripts.Push(script.u32);
}

void HalvornDebugScriptPopHook() {
  if (ScriptTrackingOn()) running_scripts.Pop();
}
