#!/usr/bin/env python3
"""Lists the names that two sources of one unity batch both define at file scope (in an anonymous namespace or
static), which stop that batch compiling or, for overloads, can make a call ambiguous.

    scripts/unity-clashes.py [build folder]     (default: build/default, configured)

Reads the batches the configure wrote (unity/<target>/batch_*.cpp, each source named below src/). The scan is
textual: overloads with other parameters are listed too, and a clash through a header's name is not seen. Rename
the helper, or add the later source to CORVELIN_UNITY_ALONE in CMakeLists.txt. Exits 1 when it finds any.
"""

import glob
import os
import re
import sys

KEYWORDS = {"if", "for", "while", "switch", "return", "operator", "sizeof", "decltype", "noexcept", "const",
            "override", "final"}


def without_literals(text: str) -> str:
    """The source without comments, string and character literals or preprocessor lines."""
    text = re.sub(r'R"(\w*)\((.|\n)*?\)\1"', '""', text)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    return re.sub(r"^\s*#[^\n]*(\\\n[^\n]*)*", "", text, flags=re.M)


def declared_name(statement: str, scopes: list) -> str | None:
    """The qualified name a file-scope statement defines, when it has internal linkage."""
    statement = " ".join(statement.split())
    static = re.match(r"((inline|constexpr)\s+)*static\b", statement)
    internal = static or any(kind == "anonymous" for kind, _ in scopes)
    if not statement or not internal or re.match(r"(using|namespace|friend)\b", statement):
        return None
    namespace = "::".join(name for kind, name in scopes if kind == "named")
    kind = re.match(r"(template\s*<.*?>\s*)?(struct|class|union|enum(\s+class)?)\s+(\w+)", statement)
    if kind:
        return f"{namespace}::{kind.group(4)}"
    words = re.findall(r"[A-Za-z_]\w*", re.split(r"[(=\[{]", statement, maxsplit=1)[0])
    if len(words) >= 2 and words[-1] not in KEYWORDS:
        return f"{namespace}::{words[-1]}"
    return None


def names(path: str) -> set:
    """The names a source defines at file scope with internal linkage."""
    found = set()
    scopes = []  # ("named" | "anonymous" | "block", name), outermost first
    statement = ""
    for c in without_literals(open(path, errors="replace").read()):
        at_file_scope = all(kind != "block" for kind, _ in scopes)
        if c == "{":
            namespace = re.search(r"namespace\s*([\w:]*)\s*$", statement)
            if namespace:
                scopes.append(("named", namespace.group(1)) if namespace.group(1) else ("anonymous", ""))
            else:
                if at_file_scope and (name := declared_name(statement, scopes)):
                    found.add(name)
                scopes.append(("block", ""))
            statement = ""
        elif c == "}":
            if scopes:
                scopes.pop()
            statement = ""
        elif c == ";":
            if at_file_scope and (name := declared_name(statement, scopes)):
                found.add(name)
            statement = ""
        else:
            statement += c
    return found


def main() -> int:
    build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    batches = glob.glob(os.path.join(build, "unity", "*", "batch_*.cpp"))
    src = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "src")
    if not batches:
        print(f"unity-clashes: no unity batches under {build}; configure it first", file=sys.stderr)
        return 2
    found = 0
    for batch in sorted(batches):
        first = {}
        for included in re.findall(r'#include "([^"]+)"', open(batch).read()):
            source = os.path.join(src, included)
            if not os.path.exists(source):
                continue  # removed since the configure wrote the batch
            for name in sorted(names(source)):
                if name in first:
                    print(f"{os.path.relpath(source)}: {name} (also {os.path.relpath(first[name])})")
                    found += 1
                else:
                    first[name] = source
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
