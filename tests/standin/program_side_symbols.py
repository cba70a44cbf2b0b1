"""program_side_symbols.py NM LIBRARY PROGRAM LIST GAME_CODE_LIST: fails when the runtime library
defines or needs one of the names in LIST, or a hook or override of GAME_CODE_LIST, which are the
program's to define (a runtime built apart has neither), or when the game program does not define
one."""

import re
import subprocess
import sys

# Defined by the runtime whatever else moves: a library whose symbols nm cannot list fails on it.
KNOWN = "qor::runtime::ResolveIndirectFunction"


def listed(path):
    with open(path, encoding="utf-8") as file:
        return {line.strip() for line in file if line.strip() and not line.startswith("#")}


def hooks_and_overrides(path):
    """The names of the [hooks] and [overrides] sections of scripts/game_code.txt."""
    names, section = set(), None
    with open(path, encoding="utf-8") as file:
        lines = [line.strip() for line in file if line.strip() and not line.startswith("#")]
    for line in lines:
        if line.startswith("["):
            section = line
        elif section in ("[hooks]", "[overrides]"):
            names.add(line.split("(")[0])
    return names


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


def names_of(nm, path, which):
    """The bare names that PATH defines or needs; a template's instances also under its own name."""
    output = subprocess.run([nm, "-C", which, path], check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    names = set()
    for line in output.splitlines():
        # Defined symbols have an address, undefined ones only their type and name.
        fields = line.split(maxsplit=2 if which == "--defined-only" else 1)
        if len(fields) >= 2:
            name = bare_name(fields[-1])
            names |= {name, re.sub(r"<.*>$", "", name)}
    return names


def main(nm, library, program, names, game_code_list):
    names = listed(names) | hooks_and_overrides(game_code_list)
    in_library = names_of(nm, library, "--defined-only")
    if KNOWN not in in_library:
        sys.exit(f"{nm} lists no {KNOWN} in {library}: its symbols cannot be read")
    wrong = [f"{library} defines {name}" for name in sorted(names & in_library)]
    wrong += [f"{library} needs {name}"
              for name in sorted(names & names_of(nm, library, "--undefined-only"))]
    for what in wrong:
        print(f"{what}, which is the program's")
    # A name that the program lacks is misspelt here, or no longer the program's: either way this
    # test could not see the runtime define it.
    missing = sorted(names - names_of(nm, program, "--defined-only"))
    for name in missing:
        print(f"{program} does not define {name}")
    sys.exit(1 if wrong or missing else 0)


main(*sys.argv[1:])
