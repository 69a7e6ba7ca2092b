#!/usr/bin/env python3
"""Reads clang-tidy's naming warnings on stdin and prints each once, as path:line:col: kind 'name',
leaving out the names of scripts/naming-kept.txt (the names the design gives, kept as they are).
Exits 1 when any warning is left.

Usage: clang-tidy ... | scripts/naming-filter.py ROOT
"""
import os
import re
import sys

ANSI = re.compile(r"\x1b\[[0-9;]*m")
WARNING = re.compile(
    r"^(?P<path>[^\s:][^:]*):(?P<line>\d+):(?P<col>\d+): warning: invalid case style for "
    r"(?P<kind>[a-z ]+) '(?P<name>[^']+)' \[readability-identifier-naming\]")


def kept_names(root):
    with open(os.path.join(root, "scripts", "naming-kept.txt"), encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def main():
    root = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else ".")
    kept = kept_names(root)
    seen = set()
    for raw in sys.stdin:
        match = WARNING.match(ANSI.sub("", raw))
        if not match or match["name"] in kept:
            continue
        path = os.path.relpath(os.path.normpath(match["path"]), root)
        seen.add((path, int(match["line"]), int(match["col"]), match["kind"], match["name"]))
    for path, line, col, kind, name in sorted(seen):
        print(f"{path}:{line}:{col}: {kind} '{name}'")
    return 1 if seen else 0


if __name__ == "__main__":
    sys.exit(main())
