"""runtime_exports.py LIBRARY PRIVATE_LIST HEADER...: fails when the runtime library exports a symbol
that its installed headers (HEADER: files, or folders of them) do not declare, or one of its
dependencies' or the program's code.

A symbol counts as declared when each name on its path (`qor`, `ui`, `Window`, `Open`) is a name that
the headers' code, without its comments, spells out. Instances of the standard library's templates
are the standard library's. PRIVATE_LIST names the exports that no header declares, each with why.
On Linux the exports are the library's dynamic symbols; on Windows, the DLL's export table."""

import pathlib
import re
import subprocess
import sys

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


def path_of(symbol):
    """`bool qor::cvar::Query<bool>(std::string_view)` -> ["qor", "cvar", "Query"]."""
    text = re.sub(r"\[abi:\w+\]", "", symbol)
    text = re.sub(r"\boperator\s*(\(\)|\[\]|[^\w\s(]+|\w[\w\s:*&<>]*?(?=\())", "operator", text)
    text = strip_brackets(text, "<", ">")
    text = strip_brackets(text, "(", ")").strip()
    text = re.sub(r"\s+const$", "", text)
    name = text.split(" ")[-1]  # A function template's result type comes first.
    return [part.lstrip("~") for part in name.split("::") if part]


def undeclared(symbol, words):
    for prefix in PREFIXES:
        if symbol.startswith(prefix):
            symbol = symbol[len(prefix):]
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
    return f"no header declares {', '.join(missing)}" if missing else None


def main(library, private_list, *headers):
    private = {line.split("  #")[0].strip() for line in
               pathlib.Path(private_list).read_text(encoding="utf-8").splitlines()
               if line.strip() and not line.startswith("#")}
    words = header_words(headers)
    symbols = exports(library)
    if not any(symbol.startswith("qor::runtime::ResolveIndirectFunction") for symbol in symbols):
        sys.exit(f"no qor::runtime::ResolveIndirectFunction among the exports of {library}")
    wrong = []
    for symbol in symbols:
        if any(symbol.startswith(name) for name in private):
            continue
        reason = undeclared(symbol, words)
        if reason:
            wrong.append(f"{library} exports {symbol}: {reason}")
    for line in sorted(set(wrong)):
        print(line)
    sys.exit(1 if wrong else 0)


main(*sys.argv[1:])
