"""The names that the target's C and C++ run time defines, which generated code may need: read from
the libraries that the compiler links into every program (its own link line, `-###`), those of
the C library and its maths, of the compiler's support for C and C++, and on Windows of MinGW-w64's
additions to the C run-time library and its threads. Windows' own DLLs, which that line names too,
are no more for generated code to call than the libraries that the program links for itself (SDL,
xxHash, the Vulkan loader). scripts/check_game_code keeps what it read in the build folder, and
reads the libraries again only when one of them, or the compiler, has changed."""

import json
import os
import pathlib
import shlex
import shutil
import subprocess
import sys

LIBRARIES = ("c", "m", "gcc", "gcc_s", "gcc_eh", "stdc++", "supc++", "mingw32", "mingwex",
             "moldname", "msvcrt", "ucrt", "ucrtbase", "pthread", "winpthread")
# How the linker looks for -lNAME in each folder, on either target.
LIBRARY_FILES = ("lib{}.so", "lib{}.dll.a", "lib{}.a")
# A linker script (libc.so, libm.so and libgcc_s.so are ones) names the files in their place.
SCRIPT_WORDS = ("GROUP", "INPUT", "AS_NEEDED", "(", ")")
ELF, ARCHIVE = b"\x7fELF", b"!<arch>\n"
IMPORT_PREFIX = "__imp_"
# What the linker itself defines for the program.
LINKER_NAMES = {"_GLOBAL_OFFSET_TABLE_", "__ImageBase"}
CACHE = "game_code_run_time_names.json"


def link_line(compiler):
    """The linker's words, as COMPILER would run it to link a program."""
    output = subprocess.run([compiler, "-###", "program.o", "-o", "program"],
                            text=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE).stderr
    # The last command is the linker's (collect2), after the lines of the driver's settings.
    commands = [line for line in output.splitlines() if line.startswith(" ")]
    if not commands:
        sys.exit(f"{compiler} -### names no linker: {output.strip()}")
    return shlex.split(commands[-1])


def found(name, folders):
    """The file that the linker would take for NAME (a library's file name) from FOLDERS."""
    return next((folder / name for folder in folders if (folder / name).is_file()), None)


def linked(name, folders):
    """The file that the linker would take for -lNAME from FOLDERS."""
    return next(filter(None, (found(pattern.format(name), folders) for pattern in LIBRARY_FILES)),
                None)


def head(path):
    """The first bytes of PATH, which tell an ELF file and an archive from a linker script."""
    with open(path, "rb") as file:
        return file.read(len(ARCHIVE))


def library_files(words):
    """The run-time libraries of a link line, and the start-up objects of the compiler that it
    names by path: each file once, linker scripts read for the files that they name."""
    folders = [pathlib.Path(word[2:]) for word in words if word.startswith("-L")]
    files, queue = [], []
    for word in words[1:]:
        if word.startswith("-l") and word[2:] in LIBRARIES:
            queue.append(linked(word[2:], folders))
        elif word.endswith(".o") and os.path.isabs(word):
            queue.append(pathlib.Path(word))
    while queue:
        path = queue.pop(0)
        if path is None or path in files:
            continue
        if head(path).startswith((ELF, ARCHIVE)) or path.suffix == ".o":
            files.append(path)
            continue
        for word in path.read_text(errors="replace").split():
            if word in SCRIPT_WORDS or word.startswith("/*"):
                continue
            if word.startswith("-l"):
                queue.append(linked(word[2:], folders))
            else:
                queue.append(pathlib.Path(word) if os.path.isabs(word) else found(word, folders))
    return files


def defined_names(nm, files):
    """The names that FILES define for a program to link: the dynamic symbols of a shared library
    (without their versions), the global ones of an archive or an object, and an import library's
    under the export's name."""
    shared = [str(path) for path in files if head(path).startswith(ELF) and
              path.suffix != ".o" and ".so" in path.name]
    static = [str(path) for path in files if str(path) not in shared]
    names = set(LINKER_NAMES)
    for which, paths in (("--dynamic", shared), ("--extern-only", static)):
        if not paths:
            continue
        output = subprocess.run([nm, "--defined-only", which, *paths], check=True, text=True,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        for fields in (line.split() for line in output.splitlines()):
            if len(fields) == 3 and fields[1] not in "NU":
                name = fields[2].split("@", 1)[0]
                names.add(name[len(IMPORT_PREFIX):] if name.startswith(IMPORT_PREFIX) else name)
    return names


def stamp(path):
    status = os.stat(path)
    return [str(path), status.st_mtime_ns, status.st_size]


def run_time_names(nm, compiler, cache_folder=None):
    """The mangled names that the target's C and C++ run time defines: kept in CACHE_FOLDER, and
    read again when the compiler, nm or one of the libraries has changed."""
    cache = pathlib.Path(cache_folder) / CACHE if cache_folder else None
    tools = [stamp(tool) for tool in map(which, (compiler, nm))]
    if cache and cache.is_file():
        kept = json.loads(cache.read_text(encoding="utf-8"))
        try:
            if kept["tools"] == tools and all(stamp(path) == [path, *rest]
                                              for path, *rest in kept["files"]):
                return set(kept["names"])
        except OSError:
            pass  # A library that has gone: read them again.
    files = library_files(link_line(compiler))
    names = defined_names(nm, files)
    if cache:
        cache.write_text(json.dumps({"tools": tools, "files": [stamp(path) for path in files],
                                     "names": sorted(names)}), encoding="utf-8")
    return names


def which(tool):
    path = shutil.which(tool)
    if not path:
        sys.exit(f"{tool} is not installed")
    return path
