"""sdk_configure.py TARGET TREE SDK WORK: configures TREE against doctored copies of the installed
SDK, and fails when configure takes one that it must refuse, refuses one that it must take, or
leaves bin/ otherwise than the SDK's bin/ says: the runtime's SONAME, the GPU plug-in builds, the
SDK's files winning over the build's own and, on Windows, the runtime's C run-time library. It also
gives the game code's settings in combinations that would leave one unused, which configure must
refuse. Configure alone: nothing is built. WORK is scratch space, emptied first."""

import pathlib
import shutil
import subprocess
import sys

EMPTY_LIBRARY = "int halvorn_sdk_configure_probe(void) { return 0; }\n"
# A runtime on the UCRT: it opens a stream, as the real one does for the program.
UCRT_LIBRARY = ("#include <stdio.h>\n"
                "__declspec(dllexport) FILE* Open(const char* name) { return fopen(name, \"r\"); }\n")


def library(target, name):
    return f"{name}.dll" if target == "windows" else f"lib{name}.so"


def compile_library(target, folder, file, source, *options):
    """A shared library made from `source`, in place of one of the SDK's."""
    compiler = "x86_64-w64-mingw32-gcc" if target == "windows" else "gcc"
    (folder / "probe.c").write_text(source)
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(folder / file), str(folder / "probe.c"),
                    *options], check=True, stderr=subprocess.DEVNULL)
    (folder / "probe.c").unlink()


# Each case: what it does to the copy's bin/, the message that configure must stop with (None: it
# must succeed), and what the build's bin/ must then hold, as file names and their first bytes.
def cases(target):
    runtime, plugin = library(target, "qorruntime"), library(target, "qorgpu-xenos")
    sdl = "SDL3.dll" if target == "windows" else "libSDL3.so.0"

    def no_plugin(bin):
        (bin / plugin).unlink()

    def variant_only(bin):
        (bin / plugin).rename(bin / library(target, "qorgpu-xenosd"))

    def own_files(bin):
        (bin / sdl).write_bytes(b"the SDK's SDL3")
        (bin / "data").mkdir()
        (bin / "data" / "table.bin").write_bytes(b"the SDK's data")

    yield ("no plug-in", no_plugin, "holds none of the GPU plug-ins", {})
    yield ("only a variant of the plug-in", variant_only, None,
           {library(target, "qorgpu-xenosd"): None})
    yield ("its own SDL3 and data", own_files, None,
           {sdl: b"the SDK's SDL3", "data/table.bin": b"the SDK's data"})
    if target == "windows":
        yield ("a runtime on the UCRT",
               lambda bin: compile_library(target, bin, runtime, UCRT_LIBRARY, "-nostdlib", "-lucrt",
                                           "-lkernel32"),
               "The SDK's runtime uses the UCRT, and this toolchain's programs use msvcrt.dll", {})
    else:
        versioned = "libqorruntime.so.1"
        yield ("a versioned SONAME without its file",
               lambda bin: compile_library(target, bin, runtime, EMPTY_LIBRARY,
                                           f"-Wl,-soname,{versioned}"),
               f"names itself {versioned} (its SONAME)", {})

        def versioned_with_file(bin):
            compile_library(target, bin, versioned, EMPTY_LIBRARY, f"-Wl,-soname,{versioned}")
            (bin / runtime).unlink()
            (bin / runtime).symlink_to(versioned)

        yield ("a versioned SONAME with its file", versioned_with_file, None, {versioned: None})


# Settings that would go unused, each with whether the SDK is given too, and the refusal.
UNUSED_SETTINGS = [
    (["-DHALVORN_GAME_LIBRARY=vendor_game"], False, "HALVORN_SDK_DIR is not set"),
    (["-DHALVORN_GAME_LIBRARY=vendor_game", "-DHALVORN_GAME_CODE_DIR=generated"], True,
     "give the archive or the sources, not both"),
    (["-DHALVORN_GAME_CODE_HEADER=other.h"], False, "HALVORN_GAME_CODE_DIR, which is not set"),
    (["-DHALVORN_GAME_LIBRARY=vendor_game", "-DHALVORN_GAME_CODE_HEADER=other.h"], True,
     "HALVORN_GAME_LIBRARY takes them compiled"),
    (["-DHALVORN_GAME_LIBRARY=vendor_game", "-DHALVORN_GAME_CODE_OPTIONS=-O3"], True,
     "HALVORN_GAME_LIBRARY takes them compiled"),
]


def configure(target, tree, build, *settings):
    return subprocess.run(["cmake", "-S", tree, "-B", str(build), "--preset", target, *settings],
                          text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def main(target, tree, sdk, work):
    work = pathlib.Path(work)
    wrong = []
    for settings, with_sdk, refusal in UNUSED_SETTINGS:
        name = " ".join(settings)
        shutil.rmtree(work, ignore_errors=True)
        given = [f"-DHALVORN_SDK_DIR={sdk}"] if with_sdk else []
        run = configure(target, tree, work / "build", *given, *settings)
        if run.returncode == 0 or refusal not in " ".join(run.stdout.split()):
            wrong.append(f"{name}: configure did not stop with \"{refusal}\"")
    for name, doctor, refusal, expected in cases(target):
        copy, build = work / "sdk", work / "build"
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(sdk, copy, symlinks=True)
        doctor(copy / "bin")
        run = configure(target, tree, build, f"-DHALVORN_SDK_DIR={copy}")
        said = " ".join(run.stdout.split())
        if refusal and (run.returncode == 0 or refusal not in said):
            wrong.append(f"{name}: configure did not stop with \"{refusal}\"")
        elif not refusal and run.returncode != 0:
            last = "\n".join(run.stdout.splitlines()[-12:])
            wrong.append(f"{name}: configure failed:\n{last}")
        for file, start in expected.items():
            shipped = build / "bin" / file
            if not shipped.is_file():
                wrong.append(f"{name}: bin/ has no {file}")
            elif start and not shipped.read_bytes().startswith(start):
                wrong.append(f"{name}: bin/{file} is not the SDK's")
    shutil.rmtree(work, ignore_errors=True)
    for line in wrong:
        print(line, file=sys.stderr)
    sys.exit(1 if wrong else 0)


main(*sys.argv[1:])
