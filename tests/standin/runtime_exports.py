"""runtime_exports.py LIBRARY PRIVATE_LIST HEADER... -- CLANG ARG...: fails when the runtime library
exports a symbol that its installed headers (HEADER: files, or folders of them) do not declare, or
one of its dependencies' or the program's code.

A function or variable counts as declared when the headers declare it with that very signature:
clang (CLANG ARG..., for the library's target) reads them, and gives the name that each of their
declarations would have in a library. What clang cannot name from a declaration alone (instances
of templates, the members that a class has without declaring them, and the vtables and type
information of classes) counts as declared when each name on its path (`qor`, `ui`, `Window`) is
a name that the headers' code, without its comments, spells out. Instances of the standard
library's templates are the standard library's. PRIVATE_LIST names the exports that no header
declares, each with why. On Linux the exports are the library's dynamic symbols; on Windows, the
DLL's export table."""

import json
import pathlib
import re
import subprocess
import sys
import tempfile

# Namespaces that are never the runtime's to export, whatever the headers mention of them.
FOREIGN = {"common", "platform", "halvorn", "kestrane", "launcher", "standin", "spdlog", "fmt",
           "toml", "SDL", "stbi", "XXH"}
# Put there by the linker; and in a sanitized build by the sanitizers, and the dlclose of
# tests/support/keep_libraries_loaded.cpp, which is linked into everything there.
LINKER = {"_init", "_fini", "__bss_start", "_edata", "_end", "dlclose"}
SANITIZERS = ("__odr_asan", "__asan", "__tsan", "__ubsan", "__sanitizer")
PREFIXES = ("vtable for ", "typeinfo name for ", "typeinfo for ", "VTT for ", "guard variable for ",
            "non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ")


def demangled(names):
    output = subprocess.run(["c++filt"], input="\n".join(names), check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    return output.splitlines()


def exports(library):
    if library.endswith(".dll"):
        output = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", library], check=True,
                                text=True, stdout=subprocess.PIPE).stdout
        table = output.split("[Ordinal/Name Pointer] Table", 1)[-1]
        names = re.findall(r"^\s+\[\s*\d+\] (\S+)$", table, re.M)
        return demangled(names)
    output = subprocess.run(["nm", "-D", "-C", "--defined-only", library], check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    return [line.split(maxsplit=2)[2] for line in output.splitlines() if len(line.split()) >= 3]


def header_words(paths):
    words = set()
    headers = [header for path in map(pathlib.Path, paths)
               for header in (path.rglob("*.h") if path.is_dir() else [path])]
    for header in headers:
        code = header.read_text(encoding="utf-8", errors="replace")
        code = re.sub(r"/\*.*?\*/|//[^\n]*|\"(\\.|[^\"\\])*\"", " ", code, flags=re.S)
        words |= set(re.findall(r"[A-Za-z_]\w*", code))
    return words


def header_files(paths):
    """Each header as a translation unit would include it: `qor/ui/window.h`, or a file by path."""
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            yield from sorted(str(header.relative_to(path)) for header in path.rglob("*.h"))
        else:
            yield str(path)


# The parts of the headers' declarations to read (all of them would be the standard library's too,
# some hundreds of megabytes): the runtime's namespace, ImGui's names, the register file's types and
# the flags' storage at global scope. An export of another name at global scope is reported.
DUMPED = ("qor", "Im", "PPC", "FLAGS_")


def declared_signatures(paths, clang):
    """The demangled names of every function and variable that the headers declare."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp") as unit:
        unit.write("".join(f'#include "{header}"\n' for header in header_files(paths)))
        unit.flush()
        mangled = set()
        for prefix in DUMPED:
            dump = subprocess.run([*clang, "-fsyntax-only", "-Xclang", "-ast-dump=json", "-Xclang",
                                   f"-ast-dump-filter={prefix}", unit.name], check=True,
                                  text=True, stdout=subprocess.PIPE).stdout
            mangled |= set(mangled_names(dump))
    return {without_tags(name) for name in demangled(sorted(mangled))}


def mangled_names(dump):
    decoder, position = json.JSONDecoder(), 0
    while (position := dump.find("{", position)) != -1:
        node, position = decoder.raw_decode(dump, position)
        stack = [node]
        while stack:
            node = stack.pop()
            if "mangledName" in node:
                yield node["mangledName"]
            stack.extend(node.get("inner", []))


def without_tags(symbol):
    return re.sub(r"\[abi:\w+\]", "", symbol)


def strip_brackets(text, open_char, close_char):
    out, depth = [], 0
    for char in text:
        if char == open_char:
            depth += 1
        elif char == close_char:
            depth -= 1
        elif depth == 0:
            out.append(char)
    return "".join(out)


def operators_named(text):
    """Each operator's name as `operator`, so that `<` and `(` in it open no brackets."""
    return re.sub(r"\boperator\s*(\(\)|\[\]|[^\w\s(]+|\w[\w\s:*&<>]*?(?=\())", "operator", text)


def path_of(symbol):
    """`bool qor::cvar::Query<bool>(std::string_view)` -> ["qor", "cvar", "Query"]."""
    text = operators_named(without_tags(symbol))
    text = strip_brackets(text, "<", ">")
    text = strip_brackets(text, "(", ")").strip()
    text = re.sub(r"\s+const$", "", text)
    name = text.split(" ")[-1]  # A function template's result type comes first.
    return [part.lstrip("~") for part in name.split("::") if part]


def undeclared(symbol, words, signatures):
    prefixed = False
    for prefix in PREFIXES:
        if symbol.startswith(prefix):
            symbol, prefixed = symbol[len(prefix):], True
            break
    if symbol in LINKER or symbol.startswith(SANITIZERS):
        return None
    # The type information of a function or pointer type, which no namespace holds.
    if re.match(r"^(void|bool|char|int|unsigned|long|float|double)\b", symbol):
        return None
    path = path_of(symbol)
    if not path:
        return "no name"
    if path[0] in ("std", "__gnu_cxx"):
        return None
    if path[0] in FOREIGN or "standin" in path:
        return f"{path[0]} is not the runtime's"
    missing = [part for part in path if part not in words]
    if missing:
        return f"no header declares {', '.join(missing)}"
    if prefixed or without_tags(symbol) in signatures or not_named_by_declarations(symbol, path):
        return None
    return "no header declares it with this signature"


def not_named_by_declarations(symbol, path):
    """An instance of a template, or a constructor, destructor or assignment that the class may have
    without declaring it."""
    name = operators_named(without_tags(symbol)).split("(", 1)[0]
    implicit = (len(path) >= 2 and path[-1] == path[-2]) or "::operator=(" in symbol
    return "<" in name or implicit


def main(library, private_list, *arguments):
    split = arguments.index("--")
    headers, clang = arguments[:split], arguments[split + 1:]
    private = {line.split("  #")[0].strip() for line in
               pathlib.Path(private_list).read_text(encoding="utf-8").splitlines()
               if line.strip() and not line.startswith("#")}
    words = header_words(headers)
    signatures = declared_signatures(headers, clang)
    symbols = exports(library)
    if not any(symbol.startswith("qor::runtime::ResolveIndirectFunction") for symbol in symbols):
        sys.exit(f"no qor::runtime::ResolveIndirectFunction among the exports of {library}")
    wrong = []
    for symbol in symbols:
        if any(symbol.startswith(name) for name in private):
            continue
        reason = undeclared(symbol, words, signatures)
        if reason:
            wrong.append(f"{library} exports {symbol}: {reason}")
    for line in sorted(set(wrong)):
        print(line)
    sys.exit(1 if wrong else 0)


main(*sys.argv[1:])
