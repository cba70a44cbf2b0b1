"""What compiling a game's worth of translated code costs: writes a folder shaped like the
recompiler's output, at the real game's size by default, and compiles it as the game program's build
compiles game code (HALVORN_GAME_CODE_DIR, against the stand-in runtime), with the same compiler,
options and precompiled header. Run by hand; docs/architecture.md has the figures.

  /usr/bin/python3 scripts/game_code_load.py linux|windows [--functions N] [--jobs J]
      [--functions-per-file K] [--files-only F] [--relink]

Each function is generated PowerPC code as the recompiler writes it: loads and stores through
`base` with byte swaps, register cells moved in the `PPCContext&`, condition fields in locals,
branches as gotos and calls of other functions with lr set; 71 of them call a hook each, so that
every hook is called, as in the game. Their lengths follow the real game's:
0x0072BFF4 bytes of code over 35,491 functions, 53 instructions on average, a few thousand at most.
The game's functions that the program replaces lie at their own addresses, their table rows naming
the overrides, as the recompiler leaves them: so the folder links into the game program.
--files-only compiles only the first F source files, for a measured fraction of a whole build.
--relink builds the game program with the folder instead (the rest of the program from the
compiler cache), and measures a relink of it: the check of the game code that the build runs
before each link, and the link.
The compiler cache is off, so every file is compiled."""

import argparse
import concurrent.futures
import json
import os
import pathlib
import random
import re
import shlex
import statistics
import subprocess
import sys
import time

import game_image

ROOT = pathlib.Path(__file__).resolve().parent.parent
CODE_BASE, CODE_SIZE = game_image.code_range()
GAME_FUNCTIONS = 35491
HEADER = "guest_code.h"
# A hook's line of src/hooks/hook_signatures.h: X(result, name, (parameters)).
HOOK_SIGNATURE = re.compile(r"X\((\w+), (\w+), \(([^)]*)\)\)")
# Instructions of a replaced function that lies beyond the end of a smaller folder than the game's.
BEYOND_LENGTH = 8


def overrides():
    """Guest address to the name of the program's override of the function there."""
    return {address: name for name, address in game_image.overrides().items()}


def with_replaced(functions, replaced):
    """FUNCTIONS, laid end to end, split so that a function begins at each address of REPLACED that
    one of them holds."""
    starts = {function.address for function in functions}
    result = []
    for function in functions:
        end = function.address + function.length * 4
        cuts = sorted(address for address in replaced
                      if function.address < address < end and address not in starts)
        for start, stop in zip([function.address, *cuts], [*cuts, end]):
            result.append(Function(start, (stop - start) // 4))
    return result


def lengths(count, rng):
    """Instruction counts whose mean is the game's code size over its functions."""
    mean = CODE_SIZE / 4 / GAME_FUNCTIONS
    # A lognormal spread of 1.1 has a mean of 1.83.
    return [min(6000, max(3, int(rng.lognormvariate(0, 1.1) * mean / 1.83))) for _ in range(count)]


class Function:
    def __init__(self, address, length):
        self.address, self.length = address, length

    @property
    def name(self):
        return f"sub_{self.address:08X}"


def instruction(rng, function, index, callees, labels):
    """One guest instruction's statements."""
    r = lambda: f"r{rng.choice((3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 28, 29, 30, 31))}"
    f = lambda: f"f{rng.randrange(0, 14)}"
    offset = rng.randrange(-64, 512, 4)
    address = function.address + index * 4
    kind = rng.random()
    if kind < 0.14:
        return [f"ctx.{r()}.u64 = LoadBig32(base, ctx.{r()}.u32 + {offset});"]
    if kind < 0.19:
        return [f"ctx.{r()}.u64 = LoadBig16(base, ctx.{r()}.u32 + {offset});"]
    if kind < 0.22:
        return [f"ctx.{r()}.u64 = base[ctx.{r()}.u32 + {offset}];"]
    if kind < 0.32:
        return [f"StoreBig32(base, ctx.{r()}.u32 + {offset}, ctx.{r()}.u32);"]
    if kind < 0.35:
        return [f"StoreBig16(base, ctx.{r()}.u32 + {offset}, uint16_t(ctx.{r()}.u32));"]
    if kind < 0.42:
        return [f"ctx.{r()}.u64 = ctx.{r()}.u64;"]
    if kind < 0.52:
        return [f"ctx.{r()}.s64 = int64_t(ctx.{r()}.s32) + {rng.randrange(-32768, 32767)};"]
    if kind < 0.57:
        return [f"ctx.{r()}.u64 = std::rotl(ctx.{r()}.u32, {rng.randrange(32)}) & "
                f"0x{rng.getrandbits(32):08X}u;"]
    if kind < 0.61:
        return [f"ctx.{r()}.u64 = ctx.{r()}.u32 | ctx.{r()}.u32;"]
    if kind < 0.63:
        return [f"ctx.{r()}.s64 = int64_t(ctx.{r()}.s32) * ctx.{r()}.s32;"]
    if kind < 0.72:
        field = f"cr{rng.choice((0, 6, 7))}"
        return [f"{field}.Compare(ctx.{r()}.s32, {rng.randrange(-8, 64)});"]
    if kind < 0.82 and index + 2 < function.length:
        target = rng.randrange(index + 1, function.length)
        labels.add(target)
        field = f"cr{rng.choice((0, 6, 7))}"
        return [f"if ({field}.{rng.choice(('lt', 'gt', 'eq'))}) goto loc_{target};"]
    if kind < 0.89 and callees:
        callee = rng.choice(callees)
        return [f"ctx.lr.u64 = 0x{address + 4:08X};", f"{callee.name}(ctx, base);"]
    if kind < 0.93:
        return [f"ctx.{f()}.f64 = double(LoadBigFloat(base, ctx.{r()}.u32 + {offset}));"]
    if kind < 0.97:
        return [f"ctx.{f()}.f64 = std::fma(ctx.{f()}.f64, ctx.{f()}.f64, ctx.{f()}.f64);"]
    return [f"StoreBigFloat(base, ctx.{r()}.u32 + {offset}, float(ctx.{f()}.f64));"]


def hooks():
    """The hooks that generated code calls by name, with the program's own results and parameters
    (src/hooks/hook_signatures.h), each as its result, its name and its number of register cells."""
    text = (ROOT / "src" / "hooks" / "hook_signatures.h").read_text(encoding="utf-8")
    return [(result, name, parameters.count("PPCRegister&"))
            for result, name, parameters in HOOK_SIGNATURE.findall(text)]


def body(function, rng, callees, hook=None):
    lines, labels = [], set()
    statements = [instruction(rng, function, index, callees, labels)
                  for index in range(function.length)]
    # The prologue and epilogue of a function that calls others.
    lines += ["  ctx.r12.u64 = ctx.lr.u64;", "  StoreBig32(base, ctx.r1.u32 - 8, ctx.r12.u32);",
              "  ctx.r1.s64 = int64_t(ctx.r1.s32) - 96;"]
    if hook:
        _, name, cells = hook
        lines.append(f"  {name}({', '.join(f'ctx.r{3 + cell}' for cell in range(cells))});")
    for index, group in enumerate(statements):
        if index in labels:
            lines.append(f"loc_{index}:")
        lines += [f"  {line}" for line in group]
    lines += ["  ctx.r1.s64 = int64_t(ctx.r1.s32) + 96;",
              "  ctx.r12.u64 = LoadBig32(base, ctx.r1.u32 - 8);", "  ctx.lr.u64 = ctx.r12.u64;"]
    return [f"extern \"C\" void {function.name}(PPCContext& ctx, uint8_t* base) {{",
            "  ConditionField cr0, cr6, cr7;", *lines, "}", ""]


def write_folder(folder, count, per_file, seed=1):
    rng = random.Random(seed)
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("*.cpp"):
        old.unlink()
    functions, address = [], CODE_BASE + 0x10
    for length in lengths(count, rng):
        functions.append(Function(address, length))
        address += length * 4
    replaced = overrides()
    # A folder smaller than the game's ends before some of them: each gets a short function there.
    functions = with_replaced(functions, replaced) + [
        Function(start, BEYOND_LENGTH) for start in sorted(replaced) if start >= address]
    # Each hook called once, by functions spread over the folder.
    called = hooks()
    callers = {functions[index * (len(functions) // len(called))].address: hook
               for index, hook in enumerate(called)}
    (folder / HEADER).write_text("\n".join([
        "// The recompiler's precompiled header: what every generated file uses.",
        "#pragma once", "#include <bit>", "#include <cmath>", "#include <cstdint>",
        "#include <cstring>", '#include "qor/ppc/context.h"', '#include "qor/ppc/image_info.h"', "",
        "struct ConditionField {", "  bool lt = false, gt = false, eq = false;",
        "  void Compare(int32_t a, int32_t b) { lt = a < b; gt = a > b; eq = a == b; }", "};",
        "inline uint32_t LoadBig32(uint8_t* base, uint32_t address) {",
        "  uint32_t value; std::memcpy(&value, base + address, 4); return __builtin_bswap32(value);",
        "}",
        "inline uint16_t LoadBig16(uint8_t* base, uint32_t address) {",
        "  uint16_t value; std::memcpy(&value, base + address, 2); return __builtin_bswap16(value);",
        "}",
        "inline float LoadBigFloat(uint8_t* base, uint32_t address) {",
        "  return std::bit_cast<float>(LoadBig32(base, address));", "}",
        "inline void StoreBig32(uint8_t* base, uint32_t address, uint32_t value) {",
        "  value = __builtin_bswap32(value); std::memcpy(base + address, &value, 4);", "}",
        "inline void StoreBig16(uint8_t* base, uint32_t address, uint16_t value) {",
        "  value = __builtin_bswap16(value); std::memcpy(base + address, &value, 2);", "}",
        "inline void StoreBigFloat(uint8_t* base, uint32_t address, float value) {",
        "  StoreBig32(base, address, std::bit_cast<uint32_t>(value));", "}",
        "",
        *[f"{result} {name}({', '.join(['PPCRegister&'] * cells)});"
          for result, name, cells in called],
        *[f'extern "C" void {function.name}(PPCContext& ctx, uint8_t* base);'
          for function in functions],
        *[f'extern "C" void {name}(PPCContext& ctx, uint8_t* base);'
          for name in sorted(replaced.values())], ""]))
    files = 0
    for start in range(0, len(functions), per_file):
        chunk = functions[start:start + per_file]
        lines = [f'#include "{HEADER}"', ""]
        for function in chunk:
            lines += body(function, rng, functions, callers.get(function.address))
        (folder / f"functions_{files:03d}.cpp").write_text("\n".join(lines))
        files += 1
    rows = [f"    {{0x{function.address:08X}, {replaced.get(function.address, function.name)}}},"
            for function in functions]
    (folder / "function_table.cpp").write_text("\n".join([
        f'#include "{HEADER}"', "",
        f'extern "C" const qor::GuestFunctionEntry qor_guest_function_table[{len(rows) + 1}] = {{',
        *rows, "    {0, nullptr}};", ""]))
    instructions = sum(function.length for function in functions)
    return files, instructions, len(functions)


def configure(target, folder, build):
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "--preset", target,
                    f"-DHALVORN_GAME_CODE_DIR={folder}", f"-DHALVORN_GAME_CODE_HEADER={HEADER}",
                    "--log-level=WARNING"], check=True, stdout=subprocess.DEVNULL)


def timed(command, cwd):
    """Runs a compiler command under /usr/bin/time: (seconds, peak kilobytes)."""
    report = subprocess.run(["/usr/bin/time", "-f", "%e %M", *command], cwd=cwd, check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    seconds, kilobytes = report.strip().splitlines()[-1].split()
    return float(seconds), int(kilobytes)


def compiler_part(command):
    """The command without the compiler cache's launcher in front of it."""
    words = shlex.split(command)
    for index, word in enumerate(words):
        if word.endswith(("g++", "c++", "g++-posix")):
            return words[index:]
    sys.exit(f"no compiler in {command}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target", choices=("linux", "windows"))
    parser.add_argument("--functions", type=int, default=GAME_FUNCTIONS)
    parser.add_argument("--functions-per-file", type=int, default=250)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--files-only", type=int)
    parser.add_argument("--relink", action="store_true")
    arguments = parser.parse_args()

    work = ROOT / "build" / "game_code_load" / arguments.target
    folder, build = work / "generated", work / "build"
    files, instructions, count = write_folder(folder, arguments.functions,
                                              arguments.functions_per_file)
    lines = sum(path.read_text().count("\n") for path in folder.glob("*.cpp"))
    print(f"{count} functions, {instructions} guest instructions, "
          f"{files} files of functions and the table, {lines} lines")
    configure(arguments.target, folder, build)
    if arguments.relink:
        relink(build, arguments.jobs)
        return
    os.environ["CCACHE_DISABLE"] = "1"

    # The precompiled header first, as the build makes it, then every source at once.
    pch = subprocess.run(["ninja", "-C", str(build), "-t", "commands",
                          "CMakeFiles/game_code.dir/cmake_pch.hxx.gch"], check=True, text=True,
                         stdout=subprocess.PIPE).stdout.splitlines()[-1]
    pch_seconds, pch_kilobytes = timed(compiler_part(pch), build)
    print(f"precompiled header: {pch_seconds:.1f} s, {pch_kilobytes // 1024} MiB")
    entries = [entry for entry in json.loads((build / "compile_commands.json").read_text())
               if pathlib.Path(entry["file"]).parent == folder]
    entries.sort(key=lambda entry: entry["file"])
    if arguments.files_only:
        entries = entries[:arguments.files_only]
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        results = list(pool.map(lambda entry: timed(compiler_part(entry["command"]),
                                                    entry["directory"]), entries))
    wall = time.monotonic() - start
    seconds = [result[0] for result in results]
    peaks = [result[1] // 1024 for result in results]
    print(f"{len(entries)} files with {arguments.jobs} jobs: {wall:.0f} s, "
          f"{sum(seconds):.0f} s of compiling in all, the longest file {max(seconds):.0f} s")
    print(f"peak memory of one job: {max(peaks)} MiB at most, {statistics.median(peaks)} MiB "
          f"for the median file")


def relink(build, jobs):
    """Builds the game program, then links it again."""
    ninja = ["ninja", "-C", str(build), "-j", str(jobs), "HalvornRecomp"]
    subprocess.run(ninja, check=True, stdout=subprocess.DEVNULL)
    program = next((build / "bin").glob("HalvornRecomp*"))
    # What the build runs before the link (src/CMakeLists.txt).
    check = ["/usr/bin/python3", "-B", str(ROOT / "scripts" / "check_game_code"), "--build",
             str(build), "--defined-twice-only", "--", str(build / "libgame_code.a")]
    start = time.monotonic()
    subprocess.run(check, cwd=build, check=True)
    checked = time.monotonic() - start
    program.unlink()
    start = time.monotonic()
    subprocess.run(ninja, check=True, stdout=subprocess.DEVNULL)
    print(f"relinking the game program: {time.monotonic() - start:.2f} s, the check of the game "
          f"code before the link among it (alone: {checked:.2f} s)")


main()
