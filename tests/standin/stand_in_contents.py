"""stand_in_contents.py NM LIBRARY...: fails when a stand-in library (the runtime, its GPU plug-in)
defines code of the program's own, hidden or not. They are built over the OS layer, `platform`,
and carry nothing else of the product: what they need besides is theirs, in standin/."""

import re
import subprocess
import sys

# The product's namespaces, as the tree lays them out; `platform` is the OS layer that the
# stand-ins link privately (docs/architecture.md). The relay's lies inside the runtime's own.
PRODUCT = ("common", "halvorn", "kestrane", "launcher", "profile_store",
           "qor::system::online::steam_helper")
# Defined by every library here whatever else moves: one whose symbols nm cannot list fails on it.
KNOWN = "qor::"


def defined(nm, library):
    output = subprocess.run([nm, "-C", "--defined-only", library], check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    return [line.split(maxsplit=2)[2] for line in output.splitlines() if len(line.split()) >= 3]


def main(nm, *libraries):
    pattern = re.compile(rf"(?<![\w:])(?:{'|'.join(PRODUCT)})::")
    faults = []
    for library in libraries:
        symbols = defined(nm, library)
        if not any(KNOWN in symbol for symbol in symbols):
            faults.append(f"{nm} lists no {KNOWN} symbol of {library}: its symbols cannot be read")
        faults += sorted({f"{library} defines {symbol}" for symbol in symbols
                          if pattern.search(symbol)})
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


main(*sys.argv[1:])
