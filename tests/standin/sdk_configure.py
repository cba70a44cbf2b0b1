"""sdk_configure.py TARGET TREE SDK WORK: configures TREE against doctored copies of the installed
SDK, and fails when configure takes one that it must refuse, refuses one that it must take, or
leaves bin/ otherwise than the SDK's bin/ says: the runtime's SONAME, the GPU plug-in builds, the
SDK's files winning over the build's own (and named where programs of ours besides the game load
them), a file that the SDK no longer ships leaving bin/ at the next configure and, on Windows, the
runtime's C run-time library; and what the system's loader would refuse only when the program
starts: a library that nobody ships, a runtime older than what the program links, and on Windows a
file whose name is the build's in another letter case. It also gives the game code's settings in
combinations that would leave one unused or overridden, or change the C++ library's layout or what
else crosses between the game code and the program (in each of GCC's spellings), which configure
must refuse, and reads the compile line of the game code that it takes: its own standard, its
options after the program's, and no third-party headers on its include path but spdlog's and
fmt's. Configure alone: nothing is built. WORK is scratch space, emptied first."""

import collections
import json
import pathlib
import re
import shutil
import subprocess
import sys

EMPTY_LIBRARY = "int halvorn_sdk_configure_probe(void) { return 0; }\n"
# One that needs EMPTY_LIBRARY's function, and one that has a function more.
CALLING_LIBRARY = ("int halvorn_sdk_configure_probe(void);\n"
                   "int halvorn_sdk_configure_call(void) { return halvorn_sdk_configure_probe(); }\n")
NEWER_LIBRARY = EMPTY_LIBRARY + "int halvorn_sdk_configure_newer(void) { return 1; }\n"
# A runtime on the UCRT: it opens a stream, as the real one does for the program.
# One of the licence texts that configure puts in bin/ itself.
LICENCE = "licences/sdl.txt"
UCRT_LIBRARY = ("#include <stdio.h>\n"
                "__declspec(dllexport) FILE* Open(const char* name) { return fopen(name, \"r\"); }\n")

# A doctored copy of the SDK: what `doctor` does to its bin/, configured after a first configure
# of the same build against the copy as `earlier` left it, where that is given; without a `doctor`,
# the second configure is given no SDK. `refusal` is the
# message that configure must stop with (None: it must succeed), `said` what it must say all the
# same, and `expected` what the build's bin/ must then hold: for each path, a test of it.
Case = collections.namedtuple("Case", "name doctor refusal said expected earlier",
                              defaults=(None, (), {}, None))


def present(path):
    return path.is_file()


def gone(path):
    return not path.exists()


def starting(start):
    return lambda path: path.is_file() and path.read_bytes().startswith(start)


def ours(path):
    return path.is_file() and not path.read_bytes().startswith(b"the SDK's")


def library(target, name):
    return f"{name}.dll" if target == "windows" else f"lib{name}.so"


def compile_library(target, folder, file, source, *options):
    """A shared library made from `source`, in place of one of the SDK's."""
    compiler = "x86_64-w64-mingw32-gcc" if target == "windows" else "gcc"
    (folder / "probe.c").write_text(source)
    subprocess.run([compiler, "-shared", "-fPIC", "-o", str(folder / file), str(folder / "probe.c"),
                    *options], check=True, stderr=subprocess.DEVNULL)
    (folder / "probe.c").unlink()


def cases(target):
    runtime, plugin = library(target, "qorruntime"), library(target, "qorgpu-xenos")
    variant = library(target, "qorgpu-xenosd")
    sdl = "SDL3.dll" if target == "windows" else "libSDL3.so.0"
    # The build's own files that the SDK may ship too, with the programs of ours that load them.
    own = {sdl: "Halvorn Launcher loads it too"}
    if target == "windows":
        own["libstdc++-6.dll"] = "Halvorn Launcher and qorsteam load it too"

    def no_plugin(bin):
        (bin / plugin).unlink()

    def variant_only(bin):
        (bin / plugin).rename(bin / variant)

    def own_files(bin):
        for name in own:
            (bin / name).write_bytes(b"the SDK's " + name.encode())
        (bin / "data").mkdir()
        (bin / "data" / "table.bin").write_bytes(b"the SDK's data")
        # A name that configure gives a file of its own in bin/ too.
        (bin / "licences").mkdir()
        (bin / LICENCE).write_bytes(b"the SDK's licence")

    def fewer_files(bin):
        variant_only(bin)
        shutil.rmtree(bin / "data")
        shutil.rmtree(bin / "licences")
        for name in own:
            (bin / name).unlink()

    yield Case("no plug-in", no_plugin, "holds none of the GPU plug-ins")
    yield Case("only a variant of the plug-in", variant_only, expected={variant: present})
    yield Case("its own libraries and data", own_files,
               said=[f"The SDK's bin/ has a {name} of its own, which takes the place of the "
                     f"build's in bin/: {programs}" for name, programs in own.items()],
               expected={**{name: starting(b"the SDK's") for name in own},
                         "data/table.bin": starting(b"the SDK's data"),
                         LICENCE: starting(b"the SDK's licence")})
    yield Case("a plug-in, libraries and data that it no longer ships", fewer_files,
               said=[f"Removed bin/{plugin}, which the SDK no longer ships"],
               expected={plugin: gone, variant: present, "data": gone, LICENCE: ours,
                         **{name: ours for name in own}},
               earlier=own_files)
    yield Case("none, after one with files of its own", None,
               said=["Removed bin/data/table.bin, which came from the SDK"],
               expected={plugin: gone, "data": gone, LICENCE: ours,
                         **{name: ours for name in own}},
               earlier=own_files)
    if target == "windows":
        yield Case("a runtime on the UCRT",
                   lambda bin: compile_library(target, bin, runtime, UCRT_LIBRARY, "-nostdlib",
                                               "-lucrt", "-lkernel32"),
                   "The SDK's runtime uses the UCRT, and this toolchain's programs use msvcrt.dll")
    else:
        versioned = "libqorruntime.so.1"
        yield Case("a versioned SONAME without its file",
                   lambda bin: compile_library(target, bin, runtime, EMPTY_LIBRARY,
                                               f"-Wl,-soname,{versioned}"),
                   f"names itself {versioned} (its SONAME)")

        def versioned_with_file(bin):
            compile_library(target, bin, versioned, EMPTY_LIBRARY, f"-Wl,-soname,{versioned}")
            (bin / runtime).unlink()
            (bin / runtime).symlink_to(versioned)

        yield Case("a versioned SONAME with its file", versioned_with_file,
                   expected={versioned: present})


# An SDK whose bin/ the system's loader would refuse only when the game program starts: a plug-in
# that needs a library that nobody ships, a runtime older than the library that the program links
# (on Windows its DLL beside a newer import library, on Linux the file of its SONAME), and on
# Windows an SDL3 whose name is the build's in another letter case, which takes the build's name.
def load_cases(target):
    runtime, plugin = library(target, "qorruntime"), library(target, "qorgpu-xenos")
    nowhere = library(target, "halvorn_nowhere")

    def needs_nowhere(bin):
        elsewhere = bin.parent / "elsewhere"
        elsewhere.mkdir()
        compile_library(target, elsewhere, nowhere, EMPTY_LIBRARY)
        compile_library(target, bin, plugin, CALLING_LIBRARY, f"-L{elsewhere}", "-lhalvorn_nowhere")

    yield Case("a plug-in that needs a library that nobody ships", needs_nowhere,
               f"bin/{plugin} needs {nowhere}, which neither the SDK's bin/, the build nor")
    if target == "windows":
        yield Case("a runtime DLL older than its import library",
                   lambda bin: compile_library(target, bin, runtime, EMPTY_LIBRARY),
                   f"bin/{runtime}, which the game program loads, lacks",
                   said=["names that", "lib/libqorruntime.dll.a, which it links, has"])
        yield Case("an sdl3.dll of its own",
                   lambda bin: (bin / "sdl3.dll").write_bytes(b"the SDK's"),
                   said=["The SDK's bin/ has a sdl3.dll of its own, which takes the place of the "
                         "build's SDL3.dll in bin/, under that name"],
                   expected={"SDL3.dll": starting(b"the SDK's"), "sdl3.dll": gone})
    else:
        versioned = "libqorruntime.so.1"

        def older_under_soname(bin):
            compile_library(target, bin, runtime, NEWER_LIBRARY, f"-Wl,-soname,{versioned}")
            compile_library(target, bin, versioned, EMPTY_LIBRARY, f"-Wl,-soname,{versioned}")

        yield Case("an older runtime under its SONAME", older_under_soname,
                   f"bin/{versioned}, which the game program loads, lacks 1 of the names that",
                   said=[f"bin/{runtime}, which it links, has (halvorn_sdk_configure_newer)"])


# Settings that configure must refuse, each with whether the SDK is given too, and the refusal:
# those that would go unused, and those that would be overridden or break the C++ library's layout.
REFUSED_SETTINGS = [
    (["-DHALVORN_GAME_LIBRARY=vendor_game"], False, "HALVORN_SDK_DIR is not set"),
    (["-DHALVORN_GAME_LIBRARY=vendor_game", "-DHALVORN_GAME_CODE_DIR=generated"], True,
     "give the archive or the sources, not both"),
    (["-DHALVORN_GAME_CODE_HEADER=other.h"], False, "HALVORN_GAME_CODE_DIR, which is not set"),
    (["-DHALVORN_GAME_LIBRARY=vendor_game", "-DHALVORN_GAME_CODE_HEADER=other.h"], True,
     "HALVORN_GAME_LIBRARY takes them compiled"),
    (["-DHALVORN_GAME_LIBRARY=vendor_game", "-DHALVORN_GAME_CODE_OPTIONS=-O3"], True,
     "HALVORN_GAME_LIBRARY takes them compiled"),
    (["-DHALVORN_GAME_CODE_OPTIONS=-std=c++17;-std=gnu++20"], True,
     "gives the game code two standards, -std=c++17 and -std=gnu++20"),
    (["-DHALVORN_GAME_CODE_OPTIONS=-std=c++19"], True, "-std=c++19, which names no C++ standard"),
    (["-DHALVORN_GAME_CODE_OPTIONS=-std=c++1."], True, "-std=c++1., which names no C++ standard"),
    (["-DHALVORN_GAME_CODE_DEFINITIONS=_GLIBCXX_DEBUG"], True,
     "HALVORN_GAME_CODE_DEFINITIONS defines _GLIBCXX_DEBUG, which gives the C++ library's "
     "containers their debug layout"),
    (["-DHALVORN_GAME_CODE_OPTIONS=-O2;-Wp,-D_GLIBCXX_DEBUG"], True,
     "HALVORN_GAME_CODE_OPTIONS defines _GLIBCXX_DEBUG"),
    (["-DHALVORN_GAME_CODE_DEFINITIONS=_GLIBCXX_USE_CXX11_ABI=0"], True,
     "defines _GLIBCXX_USE_CXX11_ABI=0, which gives std::string and std::list the layout of the "
     "C++ library's old ABI"),
    (["-DHALVORN_GAME_CODE_OPTIONS=-D;_GLIBCXX_USE_CXX11_ABI=0"], True,
     "HALVORN_GAME_CODE_OPTIONS defines _GLIBCXX_USE_CXX11_ABI=0"),
]

# Options that would change what crosses between the game code and the program, in GCC's other
# spellings too, refused with one verdict on both targets; and standards that are no C++ standard,
# or that the program's would override.
ABI = "the game code would no longer agree with the program and the runtime"
ABI_REFUSED_SETTINGS = [
    ([f"-DHALVORN_GAME_CODE_OPTIONS={options}"], True, refusal) for options, refusal in [
        ("-O2;-mabi=ms",
         f"gives -mabi=ms, which changes the calling convention of every function: {ABI}"),
        ("-mabi=sysv", "gives -mabi=sysv, which changes the calling convention"),
        ("--machine-abi=ms", "gives --machine-abi=ms, which changes the calling convention"),
        ("--machine;abi=ms", "gives --machine abi=ms, which changes the calling convention"),
        ("@options.txt", "gives @options.txt, a file of options, which configure cannot hold"),
        ("-Wp,-mabi=ms", "gives -mabi=ms, which changes the calling convention"),
        ("-m32", "gives -m32, which changes the data model"),
        ("--short-wchar", "gives --short-wchar, which changes the type of wchar_t"),
        ("-fpack-struct=4", "gives -fpack-struct=4, which changes the layout of every structure"),
        ("-mms-bitfields", "gives -mms-bitfields, which changes the layout of bit-fields"),
        ("-fabi-version=11", "gives -fabi-version=11, which changes the C++ ABI"),
        ("-funsigned-char", "gives -funsigned-char, which changes the type of char"),
        ("--unsigned-bitfields", "gives --unsigned-bitfields, which changes the sign of plain bit"),
        ("-fno-reg-struct-return",
         "gives -fno-reg-struct-return, which changes how functions return structures"),
        ("--define-macro=_GLIBCXX_DEBUG", "HALVORN_GAME_CODE_OPTIONS defines _GLIBCXX_DEBUG"),
        ("--define-macro;_GLIBCXX_DEBUG", "HALVORN_GAME_CODE_OPTIONS defines _GLIBCXX_DEBUG"),
        ("-Xpreprocessor;-D_GLIBCXX_DEBUG", "HALVORN_GAME_CODE_OPTIONS defines _GLIBCXX_DEBUG"),
        ("-std=c17", "gives -std=c17, which names no C++ standard"),
        ("-Wp,-std=c++17",
         "passes -std=c++17 through the preprocessor, where the program's standard"),
        ("-ansi;-std=c++17", "gives the game code two standards, -ansi and -std=c++17"),
    ]]

# Settings that configure takes as given, and what the game code's compile line must then show.
TAKEN_SETTINGS = ["-DHALVORN_GAME_CODE_OPTIONS=-std=c++17;-O3",
                  "-DHALVORN_GAME_CODE_DEFINITIONS=_GLIBCXX_ASSERTIONS;_GLIBCXX_USE_CXX11_ABI=1"]
# Of the libraries beside the runtime, what generated code may include.
GAME_CODE_LIBRARIES = {"spdlog", "fmt"}


def configure(target, tree, build, *settings):
    return subprocess.run(["cmake", "-S", tree, "-B", str(build), "--preset", target, *settings],
                          text=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def refused_settings(target, tree, sdk, work):
    for settings, with_sdk, refusal in [*REFUSED_SETTINGS, *ABI_REFUSED_SETTINGS]:
        shutil.rmtree(work, ignore_errors=True)
        given = [f"-DHALVORN_SDK_DIR={sdk}"] if with_sdk else []
        run = configure(target, tree, work / "build", *given, *settings)
        if run.returncode == 0 or refusal not in " ".join(run.stdout.split()):
            yield f"{' '.join(settings)}: configure did not stop with \"{refusal}\""


def game_code_line_faults(command, sdk):
    """What is off in a compile line of the game code that TAKEN_SETTINGS configured."""
    words = command.split()
    standards = [word for word in words if word.startswith("-std=")]
    if standards != ["-std=c++17"]:
        yield f"its standards are {standards}, not the -std=c++17 of its options alone"
    optimisations = [word for word in words if re.fullmatch(r"-O\d", word)]
    if optimisations[-1:] != ["-O3"]:
        yield f"its options do not come after the program's: {optimisations}"
    if "-D_GLIBCXX_ASSERTIONS" not in words:
        yield "it does not define _GLIBCXX_ASSERTIONS"
    allowed = {sdk / "include", sdk / "include" / "imgui", sdk / "generated"}
    for word, folder in zip(words, words[1:] + [""]):
        if word.startswith("-I") and word != "-I":
            folder = word[2:]
        elif word not in ("-I", "-isystem"):
            continue
        held = {entry.name for entry in pathlib.Path(folder).iterdir()}
        if pathlib.Path(folder) not in allowed and not held <= GAME_CODE_LIBRARIES:
            yield f"its include path has {folder}, which holds {', '.join(sorted(held))}"


# Standards in GCC's other spellings, taken as the game code's own, with options that look as if
# they changed the ABI but change nothing on either target: each compile line of the game code must
# give the standard alone, and the options.
TAKEN_STANDARDS = [
    ("--std;c++14;-mregparm=3;-malign-double;-fno-short-wchar;-fsigned-char;-freg-struct-return;"
     "-fno-pcc-struct-return;-fsigned-bitfields", "-std=c++14"),
    ("-ansi", "-std=c++98"),
]


def taken_standards(target, tree, sdk, work):
    for options, standard in TAKEN_STANDARDS:
        shutil.rmtree(work, ignore_errors=True)
        build = work / "build"
        run = configure(target, tree, build, f"-DHALVORN_SDK_DIR={sdk}",
                        f"-DHALVORN_GAME_CODE_OPTIONS={options}")
        if run.returncode != 0:
            yield f"{options}: configure failed:\n{run.stdout[-2000:]}"
            continue
        taken = [word for word in options.split(";")[2:] if word.startswith("-m") or
                 word.startswith("-f")]
        for entry in json.loads((build / "compile_commands.json").read_text()):
            if "/game_code.dir/" not in entry["command"]:
                continue
            words = entry["command"].split()
            standards = [word for word in words if word.startswith("-std=") or word == "-ansi"]
            missing = sorted(set(taken) - set(words))
            if standards != [standard] or missing:
                yield (f"{options}: the game code's compile line gives the standards {standards}, "
                       f"where it must give {standard} alone, and lacks the options {missing}")
                break


def taken_settings(target, tree, sdk, work):
    shutil.rmtree(work, ignore_errors=True)
    build = work / "build"
    run = configure(target, tree, build, f"-DHALVORN_SDK_DIR={sdk}", *TAKEN_SETTINGS)
    if run.returncode != 0:
        yield f"{' '.join(TAKEN_SETTINGS)}: configure failed:\n{run.stdout[-2000:]}"
        return
    commands = [entry["command"] for entry in json.loads((build / "compile_commands.json").read_text())
                if "/game_code.dir/" in entry["command"]]
    if not commands:
        yield "the build compiles no game code"
    faults = sorted({fault for command in commands for fault in game_code_line_faults(command, sdk)})
    yield from (f"{' '.join(TAKEN_SETTINGS)}: the game code's compile line: {fault}"
                for fault in faults)


def doctored_sdks(target, tree, sdk, work):
    for case in [*cases(target), *load_cases(target)]:
        copy, build = work / "sdk", work / "build"
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(sdk, copy, symlinks=True)
        if case.earlier:
            case.earlier(copy / "bin")
            run = configure(target, tree, build, f"-DHALVORN_SDK_DIR={copy}")
            if run.returncode != 0:
                yield f"{case.name}: the first configure failed"
                continue
        if case.doctor:
            case.doctor(copy / "bin")
        run = configure(target, tree, build, f"-DHALVORN_SDK_DIR={copy if case.doctor else ''}")
        said = " ".join(run.stdout.split())
        if case.refusal and (run.returncode == 0 or case.refusal not in said):
            yield f"{case.name}: configure did not stop with \"{case.refusal}\""
        elif not case.refusal and run.returncode != 0:
            last = "\n".join(run.stdout.splitlines()[-12:])
            yield f"{case.name}: configure failed:\n{last}"
        for text in case.said:
            if text not in said:
                yield f"{case.name}: configure did not say \"{text}\""
        for file, holds in case.expected.items():
            shipped = build / "bin" / file
            if not holds(shipped):
                state = ("still there" if holds is gone else
                         "not the build's" if holds is ours else
                         "not the SDK's" if shipped.exists() else "missing")
                yield f"{case.name}: bin/{file} is {state}"


def main(target, tree, sdk, work):
    work, sdk = pathlib.Path(work), pathlib.Path(sdk)
    wrong = [*refused_settings(target, tree, sdk, work), *taken_settings(target, tree, sdk, work),
             *taken_standards(target, tree, sdk, work),
             *doctored_sdks(target, tree, sdk, work)]
    shutil.rmtree(work, ignore_errors=True)
    for line in wrong:
        print(line, file=sys.stderr)
    sys.exit(1 if wrong else 0)


main(*sys.argv[1:])
