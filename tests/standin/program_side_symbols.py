"""program_side_symbols.py NM LIBRARY PROGRAM LIST: fails when the runtime library defines one of the
names in LIST, which are the program's to define, or when the game program does not define one."""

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


def defined_names(nm, path):
    """The bare names that PATH defines; a template's instances also under the template's name."""
    output = subprocess.run([nm, "-C", "--defined-only", path], check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    names = set()
    for fields in (line.split(maxsplit=2) for line in output.splitlines()):
        if len(fields) == 3:
            name = bare_name(fields[2])
            names |= {name, re.sub(r"<.*>$", "", name)}
    return names


def main(nm, library, program, names):
    names = listed(names)
    in_library = defined_names(nm, library)
    if KNOWN not in in_library:
        sys.exit(f"{nm} lists no {KNOWN} in {library}: its symbols cannot be read")
    wrong = sorted(names & in_library)
    for name in wrong:
        print(f"{library} defines {name}, which is the program's")
    # A name that the program lacks is misspelt here, or no longer the program's: either way this
    # test could not see the runtime define it.
    missing = sorted(names - defined_names(nm, program))
    for name in missing:
        print(f"{program} does not define {name}")
    sys.exit(1 if wrong or missing else 0)


main(*sys.argv[1:])
