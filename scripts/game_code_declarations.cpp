// The program's declarations of the hooks and overrides, compiled after the game code's own, which
// come first with -include (scripts/check_game_code). A hook's result type is not part of its
// linkage name, so a game code that declared a bool hook void, or the reverse, would link and then
// ignore, or invent, the hook's answer: here it does not compile. Nor does a hook that the
// generator's header gives another calling convention (__attribute__((ms_abi)) on Linux), which the
// program's declaration would take on without a word. (A hook whose parameters differ is another
// name, which the check of the symbols catches.)
#include "src/hooks/audio_mix.h"
#include "src/hooks/button_catch_up.h"
#include "src/hooks/crowd.h"
#include "src/hooks/debug_menu.h"
#include "src/hooks/drums.h"
#include "src/hooks/fence_stamps.h"
#include "src/hooks/frame_pacing.h"
#include "src/hooks/gameplay.h"
#include "src/hooks/hook_signatures.h"
#include "src/hooks/hud_layout.h"
#include "src/hooks/instrument_sounds.h"
#include "src/hooks/intro.h"
#include "src/hooks/keyboard.h"
#include "src/hooks/mods.h"
#include "src/hooks/note_effects.h"
#include "src/hooks/online.h"
#include "src/hooks/players.h"
#include "src/hooks/quit_prompt.h"
#include "src/hooks/screen_fx.h"
#include "src/hooks/thread_waits.h"
#include "src/hooks/timer.h"
#include "src/hooks/widescreen.h"
#include "src/rendering/d3d_overrides.h"

HALVORN_HOOK_SIGNATURES(HALVORN_HOOK_FITS)
