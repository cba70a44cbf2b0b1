"""program_side_symbols.py NM LIBRARY LIST: fails when the runtime library defines or needs one of
the names in LIST, which are the program's to define: a runtime built apart has neither."""

import re
import subprocess
import sys

# Defined by the runtime whatever else moves: a library whose symbols nm cannot list fails on it.
KNOWN = "qor::runtime::ResolveIndirectFunction"


def listed(path):
    with open(path, encoding="utf-8") as file:
        return {line.strip() for line in file if line.strip() and not line.startswith("#")}


def bare_name(text):
    """`bool qor::cvar::Query<bool>(std::string_view) const` -> `qor::cvar::Query<bool>`."""
    text = re.sub(r"\[abi:\w+\]", "", text)
    depth = 0
    for end, char in enumerate(text):
        depth += {"<": 1, ">": -1}.get(char, 0)
        if char == "(" and depth == 0 and end > 0:
            text = text[:end]
            break
    # A template function's result comes first, separated by a space outside the brackets.
    depth, start = 0, 0
    for index, char in enumerate(text):
        depth += {"<": 1, ">": -1}.get(char, 0)
        if char == " " and depth == 0 and not text.startswith(("vtable for ", "typeinfo ")):
            start = index + 1
    return text[start:].strip()


def symbols(nm, library, which):
    output = subprocess.run([nm, "-C", which, library], check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    # Defined symbols have an address, undefined ones only their type and name.
    return {bare_name(line.split(maxsplit=2)[-1] if which == "--defined-only" else
                      line.split(maxsplit=1)[-1])
            for line in output.splitlines() if len(line.split()) >= 2}


def main(nm, library, names):
    defined = symbols(nm, library, "--defined-only")
    if KNOWN not in defined:
        sys.exit(f"{nm} lists no {KNOWN} in {library}: its symbols cannot be read")
    program = listed(names)
    wrong = [f"defines {name}" for name in sorted(program & defined)]
    wrong += [f"needs {name}" for name in sorted(program & symbols(nm, library, "--undefined-only"))]
    for what in wrong:
        print(f"{library} {what}, which is the program's")
    sys.exit(1 if wrong else 0)


main(*sys.argv[1:])
