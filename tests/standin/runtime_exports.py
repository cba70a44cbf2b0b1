"""runtime_exports.py LIBRARY PRIVATE_LIST HEADER... -- CLANG ARG...: fails when the runtime library
exports a symbol that its installed headers (HEADER: files, or folders of them) do not declare, or
one of its dependencies' or the program's code.

A name counts as declared as scripts/runtime_declarations.py judges it: a function or variable by
its whole signature, as clang (CLANG ARG..., for the library's target) names the headers'
declarations. Instances of the standard library's templates are the standard library's.
PRIVATE_LIST names the exports that no header declares, each with why. On Linux the exports are the
library's dynamic symbols; on Windows, the DLL's export table."""

import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
from runtime_declarations import (declared_signatures, demangled, header_words, path_of,
                                  undeclared, without_prefix)

# Namespaces that are never the runtime's to export, whatever the headers mention of them.
FOREIGN = {"common", "platform", "halvorn", "kestrane", "launcher", "standin", "spdlog", "fmt",
           "toml", "SDL", "stbi", "XXH"}
# Put there by the linker; and in a sanitized build by the sanitizers, and the dlclose of
# tests/support/keep_libraries_loaded.cpp, which is linked into everything there.
LINKER = {"_init", "_fini", "__bss_start", "_edata", "_end", "dlclose"}
SANITIZERS = ("__odr_asan", "__asan", "__tsan", "__ubsan", "__sanitizer")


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


def export_fault(symbol, words, signatures):
    bare = without_prefix(symbol)[0]
    if bare in LINKER or bare.startswith(SANITIZERS):
        return None
    # The type information of a function or pointer type, which no namespace holds.
    if re.match(r"^(void|bool|char|int|unsigned|long|float|double)\b", bare):
        return None
    path = path_of(bare)
    if path and path[0] in ("std", "__gnu_cxx"):
        return None
    if path and (path[0] in FOREIGN or "standin" in path):
        return f"{path[0]} is not the runtime's"
    return undeclared(symbol, words, signatures)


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
        reason = export_fault(symbol, words, signatures)
        if reason:
            wrong.append(f"{library} exports {symbol}: {reason}")
    for line in sorted(set(wrong)):
        print(line)
    sys.exit(1 if wrong else 0)


main(*sys.argv[1:])
