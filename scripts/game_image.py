"""What the game program says of the translated game's image, read from its sources: where the code
lies (src/game_image.h) and the guest function that each override replaces (src/halvorn_app.cpp,
with the D3D ones of src/rendering/d3d_overrides.h). The program checks the guest function table
against the same when it starts; scripts/check_game_code and scripts/game_code_load.py read them
here, so that neither keeps a copy."""

import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
IMAGE = ROOT / "src" / "game_image.h"
APP = ROOT / "src" / "halvorn_app.cpp"
D3D_OVERRIDES = ROOT / "src" / "rendering" / "d3d_overrides.h"
INSTRUCTION_BYTES = 4


def code_range():
    """(code base, code size) of the image, in bytes of guest address."""
    text = IMAGE.read_text(encoding="utf-8")
    base, size = (re.search(rf"\.{field} = (0x[0-9A-Fa-f]+)", text) for field in ("code_base",
                                                                              "code_size"))
    if not base or not size:
        raise SystemExit(f"{IMAGE} gives no .code_base and .code_size")
    return int(base[1], 16), int(size[1], 16)


def overrides():
    """The guest address that each override replaces, by the override's name."""
    d3d = re.findall(r"X\((\w+), ([0-9A-F]{8})\)", D3D_OVERRIDES.read_text(encoding="utf-8"))
    # The others are rows of the program's list itself: {0x82228A38, FmodMixOnAudioWorker, "..."}.
    others = re.findall(r"^\s*\{0x([0-9A-F]{8}), (\w+), \"\2\"\},$",
                        APP.read_text(encoding="utf-8"), re.M)
    found = {f"Halvorn{name}Override": int(address, 16) for name, address in d3d}
    found |= {name: int(address, 16) for address, name in others}
    if not d3d or not others:
        raise SystemExit(f"{D3D_OVERRIDES} or {APP} lists no override")
    return found
