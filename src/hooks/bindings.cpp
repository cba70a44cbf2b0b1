#include "src/hooks/bindings.h"

#include <type_traits>

#include "src/hooks/keyboard.h"
#include "src/hooks/players.h"
#include "src/hooks/quit_prompt.h"
#include "src/hooks/widescreen.h"

namespace halvorn {
namespace {

template <typename Result, typename... Cells>
bool Invoke(Result (*hook)(Cells&...), Cells&... cells) {
  if constexpr (std::is_void_v<Result>) {
    hook(cells...);
    return false;
  } else {
    return hook(cells...);
  }
}

// `cells` are the arguments of the hook, in brackets, with `c` for the register file.
#define ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
#define BIND(function, place, hook, cells)                                           \
  HookBinding {                                                                      \
#hook, function, place,                                                          \
        []([[maybe_unused]] PPCContext & c) { return Invoke(hook ARGUMENTS cells); } \
  }

constexpr HookBinding kBindings[] = {
    BIND(0x82137F18, "entry", HalvornTapGateStampHook, ()),
    BIND(0x822E4588, "after 822E45D0", HalvornQuitPromptHook, ()),
    BIND(0x8239DFB8, "entry", HalvornControllerPortHook, (c.r3)),

    BIND(0x82421B60, "before 82421D7C", HalvornSpriteHook, (c.r6, c.r7)),
    BIND(0x82465228, "before 8246571C", HalvornOverlayQuadHook, (c.r6, c.r7)),
    BIND(0x821B79F8, "before 821B7B48", HalvornVertexListHook, (c.r5, c.r6, c.r7)),
    BIND(0x82454990, "before 82454A6C", HalvornVertexList2Hook, (c.r5, c.r6, c.r7)),
    BIND(0x82420A20, "before 82420B88", HalvornRectSpanHook, (c.r4)),
    BIND(0x821B4FB0, "before 821B5A78", HalvornVertexArrayHook, (c.r5, c.r6, c.r7)),
    BIND(0x821B69B0, "after 821B70DC", HalvornPointListHook, (c.r1)),
    BIND(0x821B5EC8, "after 821B66A0", HalvornScreenXHook, (c.f0)),
    BIND(0x821B5EC8, "after 821B674C", HalvornVocalWaveHook, (c.r30)),
    BIND(0x821B2ED8, "before 821B349C", HalvornSongHudHook, (c.r3)),
    BIND(0x82356538, "entry", HalvornFrustumHook, (c.f1, c.f2, c.f3, c.f4)),
};

#undef BIND
#undef ARGUMENTS

}  // namespace

std::span<const HookBinding> HookBindings() {
  return kBindings;
}

}  // namespace halvorn
