"""What the runtime's headers declare, read as a compiler reads them: the test of the runtime's
exports (tests/standin/runtime_exports.py) and the check of the game code (check_game_code) judge a
name by it.

A function or variable counts as declared when the headers declare it with that very signature:
clang (for the library's target) reads them, and gives the name that each of their declarations
would have in a library. What clang cannot name from a declaration alone (instances of templates,
the members that a class has without declaring them, and the vtables and type information of
classes) counts as declared when each name on its path (`qor`, `ui`, `Window`) is a name that the
headers' code, without its comments, spells out."""

import json
import pathlib
import re
import subprocess
import tempfile

# What nm and c++filt print before a name that it is not itself: the data that the compiler makes
# for a class, and the thunks of its virtual functions.
PREFIXES = ("vtable for ", "typeinfo name for ", "typeinfo for ", "VTT for ",
            "construction vtable for ", "guard variable for ", "non-virtual thunk to ",
            "virtual thunk to ", "covariant return thunk to ")

# The parts of the headers' declarations to read (all of them would be the standard library's too,
# some hundreds of megabytes): the runtime's namespace, ImGui's names, the register file's types and
# the flags' storage at global scope.
DUMPED = ("qor", "Im", "PPC", "FLAGS_")


def demangled(names):
    output = subprocess.run(["c++filt"], input="\n".join(names), check=True, text=True,
                            stdout=subprocess.PIPE).stdout
    return output.splitlines()


def header_files(paths):
    """Each header as a translation unit would include it: `qor/ui/window.h`, or a file by path."""
    for path in map(pathlib.Path, paths):
        if path.is_dir():
            yield from sorted(str(header.relative_to(path)) for header in path.rglob("*.h"))
        else:
            yield str(path)


def header_words(paths):
    """Every name that the headers' code spells out, outside comments and texts."""
    words = set()
    headers = [header for path in map(pathlib.Path, paths)
               for header in (path.rglob("*.h") if path.is_dir() else [path])]
    for header in headers:
        code = header.read_text(encoding="utf-8", errors="replace")
        code = re.sub(r"/\*.*?\*/|//[^\n]*|\"(\\.|[^\"\\])*\"", " ", code, flags=re.S)
        words |= set(re.findall(r"[A-Za-z_]\w*", code))
    return words


def declared_signatures(paths, clang):
    """The demangled names of every function and variable that the headers declare, clang being
    the command (CLANG ARG...) that reads them as the library's users compile them."""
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


def without_prefix(symbol):
    """`vtable for qor::ui::Window` -> (`qor::ui::Window`, True)."""
    for prefix in PREFIXES:
        if symbol.startswith(prefix):
            return symbol[len(prefix):], True
    return symbol, False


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
    text = operators_named(without_tags(without_prefix(symbol)[0]))
    text = strip_brackets(text, "<", ">")
    text = strip_brackets(text, "(", ")").strip()
    text = re.sub(r"\s+const$", "", text)
    name = text.split(" ")[-1]  # A function template's result type comes first.
    return [part.lstrip("~") for part in name.split("::") if part]


def not_named_by_declarations(symbol, path):
    """An instance of a template, or a constructor, destructor or assignment that the class may have
    without declaring it."""
    name = operators_named(without_tags(symbol)).split("(", 1)[0]
    implicit = (len(path) >= 2 and path[-1] == path[-2]) or "::operator=(" in symbol
    return "<" in name or implicit


def undeclared(symbol, words, signatures):
    """Why the headers, whose names are `words` and whose declarations are `signatures`, do not
    declare `symbol` (demangled), or None when they do."""
    bare, prefixed = without_prefix(symbol)
    path = path_of(bare)
    if not path:
        return "no name"
    missing = [part for part in path if part not in words]
    if missing:
        return f"no header declares {', '.join(missing)}"
    if prefixed or without_tags(bare) in signatures or not_named_by_declarations(bare, path):
        return None
    return "no header declares it with this signature"
