"""game_code_symbols.py NM LIST HEADERS ARCHIVE...: fails when the translated game's code, compiled
into the archives, needs a symbol from outside itself that generated code may not use, or does not
call every hook of LIST by name with the signature that LIST gives it.

LIST names, in sections, what generated code may need: [hooks] (each needed, parameters and all),
[overrides] (the same), [runtime] (the runtime's exports, each declared in the headers below
HEADERS), [c library] (names of C linkage that the C library and the compiler's support define)
and [libraries] (prefixes: the C++ standard library, the spdlog behind the runtime's loggers, and
the sanitizers' instrumentation). A name of C linkage is not taken on trust: the program links
C libraries of its own (SDL, xxHash, Vulkan's loader) that generated code may not call."""

import pathlib
import re
import subprocess
import sys

# What nm prints before a name that it is not itself: the kinds of data the compiler makes for a
# class, and the import thunks of a DLL's exports.
DATA_PREFIXES = ("typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ",
                 "construction vtable for ", "guard variable for ")
IMPORT_PREFIX = "__imp_"


def sections(path):
    current, lists = None, {}
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            current = lists.setdefault(line.strip("[]"), [])
        else:
            current.append(line)
    return lists


def symbols(nm, archives, which):
    output = subprocess.run([nm, which, *archives], check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    names = set()
    for line in output.splitlines():
        fields = line.split()
        # "archive.a:" and "member.o:" lines, and empty ones, have no type letter.
        if len(fields) >= 2 and not line.endswith(":"):
            names.add(fields[-1])
    return names


def demangled(names):
    names = sorted(names)
    stripped = [name[len(IMPORT_PREFIX):] if name.startswith(IMPORT_PREFIX) else name
                for name in names]
    output = subprocess.run(["c++filt"], input="\n".join(stripped), check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    return output.splitlines()


def without_parameters(name):
    """`qor::cvar::Query<bool>(std::string_view) const` -> `qor::cvar::Query<bool>`."""
    for prefix in DATA_PREFIXES:
        if name.startswith(prefix):
            return name[len(prefix):]
    name = re.sub(r"\[abi:\w+\]", "", name)
    depth = 0
    for end, char in enumerate(name):
        depth += {"<": 1, ">": -1}.get(char, 0)
        if char == "(" and depth == 0 and end > 0:
            return name[:end]
    return name


def declared(texts, name):
    """Whether one of the headers' `texts` names every part of `name`: its namespaces, its class and
    itself. (A private export of the runtime may share its last part with a declared one.)"""
    parts = re.sub(r"<.*>", "", name).replace("~", "").split("::")
    patterns = [re.compile(rf"\b{re.escape(part)}\b") for part in parts]
    return any(all(pattern.search(text) for pattern in patterns) for text in texts)


def main(nm, list_path, headers, *archives):
    lists = sections(list_path)
    hooks, overrides = set(lists["hooks"]), set(lists["overrides"])
    runtime, libraries = set(lists["runtime"]), tuple(lists["libraries"])
    c_library = set(lists["c library"])
    texts = [header.read_text(encoding="utf-8") for header in pathlib.Path(headers).rglob("*.h")]
    faults = [f"{name} is in the list but no header below {headers} declares it"
              for name in sorted(runtime) if not declared(texts, name)]

    needed = symbols(nm, archives, "--undefined-only") - symbols(nm, archives, "--defined-only")
    names = set(demangled(needed))
    if not names & hooks:
        sys.exit(f"{nm} lists no hook that {' '.join(archives)} calls: its symbols cannot be read")
    for name in sorted(names):
        bare = without_parameters(name)
        if (name in hooks or bare in overrides or bare in runtime or name in c_library or
                bare.startswith(libraries)):
            continue
        faults.append(f"the game's code needs {name}, which generated code may not use")
    for name in sorted(hooks - names):
        faults.append(f"the game's code does not call the hook {name}")
    for name in sorted(overrides - {without_parameters(name) for name in names}):
        faults.append(f"the game's code does not name the override {name}")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


main(*sys.argv[1:])
