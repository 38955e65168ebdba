#!/usr/bin/env python3
"""Writes the Unicode data that rule names are compared by (capabilities/name_fold.h):
each character's full canonical decomposition, and the canonical combining class
of each character that has one, from Python's own unicodedata.

Usage: make_name_fold_table.py OUTPUT.cpp

Hangul syllables are left out: they decompose by arithmetic, in name_fold.cpp.
"""
import sys
import unicodedata

HANGUL = range(0xAC00, 0xD7A4)


def main(output):
    decompositions = []
    pieces = []
    classes = []
    for code in range(0x110000):
        if 0xD800 <= code <= 0xDFFF:
            continue
        char = chr(code)
        combining = unicodedata.combining(char)
        if combining:
            classes.append((code, combining))
        if code in HANGUL:
            continue
        decomposed = unicodedata.normalize("NFD", char)
        if decomposed != char:
            decompositions.append((code, len(pieces), len(decomposed)))
            pieces.extend(ord(c) for c in decomposed)
    lines = [
        "// Made by capabilities/make_name_fold_table.py from Python's unicodedata",
        f"// (Unicode {unicodedata.unidata_version}); do not edit.",
        '#include "capabilities/name_fold_table.h"',
        "",
        "namespace brasq::capabilities::fold {",
        "",
        "const Decomposition kDecompositions[] = {",
    ]
    lines += [f"    {{0x{code:X}, {first}, {count}}}," for code, first, count in decompositions]
    lines += ["};", f"const std::size_t kDecompositionCount = {len(decompositions)};", "",
              "const char32_t kPieces[] = {"]
    for start in range(0, len(pieces), 8):
        lines.append("    " + " ".join(f"0x{p:X}," for p in pieces[start:start + 8]))
    lines += ["};", "", "const CombiningClass kCombiningClasses[] = {"]
    lines += [f"    {{0x{code:X}, {value}}}," for code, value in classes]
    lines += ["};", f"const std::size_t kCombiningClassCount = {len(classes)};", "",
              "}  // namespace brasq::capabilities::fold", ""]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
