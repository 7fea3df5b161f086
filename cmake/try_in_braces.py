# Run by the try_in_braces test (python3 try_in_braces.py <folder>...).
#
# TRY is a statement expression. When one returns early from inside a braced list, g++ 12 and clang 16 leave the
# elements already built undestroyed, so `Pair{TRY(read_name()), TRY(read_size())}` leaks the name when the size
# fails. A TRY may only be the first thing a braced list builds; later values are read into locals, or members
# assigned one statement at a time. Calls in parentheses clean up properly and are fine.
#
# The scan is textual: comments and literals are blanked, then from each TRY it walks outwards through the
# brackets that hold it. A brace that opens a block (after ")", "else", "override", a trailing return type...)
# ends the walk, as does a ";" at the same level; a "," seen before reaching a braced list's brace means something
# was built before it.

import pathlib
import re
import sys

BLOCK_OPENER = re.compile(
    r"(->[\w\s:<>,&*]*|\)|\belse|\bdo|\btry|\bmutable|\bnoexcept|\bconst|\boverride|\bfinal|;|\{|\}|:)\s*$"
)
BRACED_AFTER = re.compile(r"(\breturn|=|\(|,)\s*$")
LITERAL_OR_COMMENT = re.compile(
    r"//[^\n]*|/\*.*?\*/"  # comments
    r'|\bR"(?P<delimiter>[^(\s]{0,16})\(.*?\)(?P=delimiter)"'  # raw strings
    r'|"(?:\\.|[^"\\\n])*"'  # strings
    r"|'(?:\\.|[^'\\\n])*'",  # characters (and the digit separators' runs, which are harmless to blank)
    re.S,
)


def blank(source: str) -> str:
    """The source with comments and string and character literals replaced by spaces, line breaks kept."""
    return LITERAL_OR_COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group()), source)


def after_earlier_element(text: str, at: int) -> bool:
    """Whether the TRY at `at` sits in a braced list after an element that list built before it."""
    depth, first, i = 0, True, at - 1
    while i >= 0:
        c = text[i]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth > 0:
                depth -= 1
                i -= 1
                continue
            if c == "{":
                before = text[max(0, i - 200) : i]
                if BLOCK_OPENER.search(before) and not BRACED_AFTER.search(before):
                    return False
                if not first:
                    return True
            first = True  # out into the list or call that holds this one
        elif depth == 0 and c == ",":
            first = False
        elif depth == 0 and c == ";":
            return False
        i -= 1
    return False


def main(folders: list[str]) -> int:
    found = []
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            source = path.read_text(errors="replace")
            if "TRY(" not in source:
                continue
            text = blank(source)
            for match in re.finditer(r"\bTRY\(", text):
                if after_earlier_element(text, match.start()):
                    found.append(f"{path}:{text.count(chr(10), 0, match.start()) + 1}")
    for place in found:
        print(f"{place}: TRY after another element of a braced list; read it into a local first")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
