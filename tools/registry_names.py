#!/usr/bin/env python3
"""Pins the names content and scripts use: every registered type with its fields, operations,
statics and sequences, as `prairie --list-types` prints them without the source file.

    python3 tools/registry_names.py --check  PRAIRIE   # exit 1 with a diff when they changed
    python3 tools/registry_names.py --update PRAIRIE   # write tests/data/registry_names.txt

Renaming C++ code must leave this file alone. A diff means a name that content, scripts or
saved progress rely on has changed; update the file only when that change is intended.
"""
import difflib
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GOLDEN = ROOT / "tests" / "data" / "registry_names.txt"
HEADER = "# Names content and scripts use; written by tools/registry_names.py --update\n"


def names(exe):
    """The type list without its source column, members sorted within each type."""
    out = subprocess.run([exe, "--list-types"], check=True, capture_output=True, text=True).stdout
    types = []
    for line in out.splitlines():
        if not line.strip():
            continue
        if line.startswith("  "):
            if not types:
                sys.exit(f"registry_names: member before any type in --list-types: {line!r}")
            types[-1][1].append(line)
        else:
            # "Name (kind[, from Base]; path/of/source.cpp)" -> "Name (kind[, from Base])"
            types.append((re.sub(r"; [^;()]*\)$", ")", line), []))
    types.sort(key=lambda t: t[0])
    return "".join(head + "\n" + "".join(m + "\n" for m in sorted(members))
                   for head, members in types)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("--check", "--update"):
        sys.exit(__doc__)
    now = HEADER + names(argv[2])
    if argv[1] == "--update":
        GOLDEN.write_text(now)
        print(f"wrote {GOLDEN.relative_to(ROOT)}")
        return 0
    pinned = GOLDEN.read_text() if GOLDEN.exists() else ""
    if now == pinned:
        return 0
    sys.stdout.writelines(difflib.unified_diff(
        pinned.splitlines(keepends=True), now.splitlines(keepends=True),
        fromfile=str(GOLDEN.relative_to(ROOT)), tofile="prairie --list-types"))
    print("\nThe names content and scripts use have changed (- pinned, + now).\n"
          "A C++ rename must keep the bound string (bind it under the old name, or register the\n"
          "type with PRAIRIE_TYPE_NAMED). If the change is intended, write the file again:\n"
          f"    python3 tools/registry_names.py --update {argv[2]}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
