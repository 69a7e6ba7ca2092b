#!/usr/bin/env python3
"""Renames what the naming check finds in some folders of the tree, with every use across the tree.

Usage: scripts/naming-fix.py BUILD_DIR FIXES_YAML PATH...
FIXES_YAML is what `run-clang-tidy -export-fixes` wrote for the whole tree. Only the names declared
under one of the PATHs (files or folders, relative to the tree's top) are renamed, except the names
of scripts/naming-kept.txt. The replacements are applied with clang-apply-replacements; run
clang-format afterwards.
"""
import os
import re
import subprocess
import sys
import tempfile

import yaml

try:
    Loader = yaml.CSafeLoader
    Dumper = yaml.CSafeDumper
except AttributeError:
    Loader = yaml.SafeLoader
    Dumper = yaml.SafeDumper

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
NAME = re.compile(r"invalid case style for [a-z ]+ '([^']+)'")
# clang-tidy keeps a library prefix the constant style does not know (NX_ZIP_STORED becomes
# kNxZipStored, NXMB_OK kNxmbOk, nxevKeyDown kNxevKeyDown); the k says enough, and a family's
# letters stay: kZipStored, kMbOk, kEvKeyDown.
NX_CONSTANT = re.compile(r"^kNx([a-z]+)?([A-Z0-9].*)$")


def kept_names():
    with open(os.path.join(ROOT, "scripts", "naming-kept.txt"), encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def relative(path):
    return os.path.relpath(os.path.normpath(path), ROOT)


def under(path, prefixes):
    return any(path == p or path.startswith(p.rstrip("/") + "/") for p in prefixes)


def constant_name(text):
    match = NX_CONSTANT.match(text)
    if not match:
        return text
    family = match.group(1)
    return "k" + (family.capitalize() if family else "") + match.group(2)


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    fixes_path, prefixes = sys.argv[2], [p.rstrip("/") for p in sys.argv[3:]]
    kept = kept_names()
    with open(fixes_path, encoding="utf-8") as f:
        fixes = yaml.load(f, Loader=Loader) or {}
    chosen, renamed = [], {}
    for diag in fixes.get("Diagnostics") or []:
        message = diag.get("DiagnosticMessage", {})
        match = NAME.search(message.get("Message", ""))
        if not match or match.group(1) in kept:
            continue
        declared = relative(message.get("FilePath", ""))
        if declared.startswith("..") or not under(declared, prefixes):
            continue
        replacements = message.get("Replacements") or []
        for r in replacements:
            r["ReplacementText"] = constant_name(r["ReplacementText"])
            if relative(r["FilePath"]).startswith(".."):
                break
        else:
            chosen.append(diag)
            if replacements:
                renamed[match.group(1)] = replacements[0]["ReplacementText"]
    for old in sorted(renamed):
        print(f"{old} -> {renamed[old]}")
    if not chosen:
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "fixes.yaml"), "w", encoding="utf-8") as f:
            yaml.dump({"MainSourceFile": "", "Diagnostics": chosen}, f, Dumper=Dumper)
        subprocess.run(["clang-apply-replacements", tmp], check=True)
    rename_in_comments(renamed)
    return 0


def rename_in_comments(renamed):
    """Comments that name a renamed name (four letters or more) follow it."""
    words = {old: new for old, new in renamed.items() if len(old) >= 4}
    if not words:
        return
    pattern = re.compile(r"\b(" + "|".join(map(re.escape, sorted(words))) + r")\b")
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True,
                           capture_output=True, text=True).stdout.split()
    for name in files:
        path = os.path.join(ROOT, name)
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            lines = f.read().split("\n")
        changed = False
        for i, line in enumerate(lines):
            at = line.find("//")
            if at < 0 or '"' in line[:at]:
                continue
            comment = pattern.sub(lambda m: words[m.group(1)], line[at:])
            if comment != line[at:]:
                lines[i] = line[:at] + comment
                changed = True
        if changed:
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write("\n".join(lines))


if __name__ == "__main__":
    sys.exit(main())
