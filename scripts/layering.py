#!/usr/bin/env python3
"""Checks the layering of libs/, plugins/ and apps/: every #include "..." or #include <...> of a
file of the tree must name a file of the including target itself or of a library that target
declares in its CMakeLists.txt (nx_library's or nx_plugin's DEPS, target_link_libraries). Only the
libraries a target names itself count: what a declared library links in turn must be declared too,
when the target includes it. The declarations themselves must form no circle: a library never
declares, directly or through others, one that declares it. The libraries at the foot (platform,
util, geom) stand below the system: none of their files includes a file under libs/system, and
none of them declares a library there, whatever else their declarations would let through.

Usage: scripts/layering.py [BUILD-DIR]   (default build/; any configured build will do)

It reads BUILD-DIR/layering/targets.txt, which configuring writes (nx_write_layering in
cmake/nubrix.cmake): each target's folder, its .cpp files and the libraries it declares, and the
folders includes are looked up in. A .cpp file belongs to the target that compiles it; any other
file (a header) to the libraries of the nearest folder above it that has a target of its own.
An include is looked up as the compiler does: a quoted one beside the including file first, then
in the include folders; an angle-bracket one in the include folders only (libs/ is on every
target's include path, so <engine/world.h> reaches the engine as surely as "engine/world.h").
Includes that are not files of the tree (system and outside headers) are not checked. Prints one
line per fault, "file:line: ..." or "folder/CMakeLists.txt: ... circle ...", and exits with 1 when
there is any.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
CHECKED = (".h", ".hpp", ".cpp", ".c", ".inl")
# The folders that stand below the system, and the system's: nothing of the first reaches the
# second (by an include or a declaration), so that the system can build on them.
FOOT = ("libs/platform", "libs/util", "libs/geom")
SYSTEM = "libs/system"


def within(path, folders):
    """The folder of folders that holds path, or None."""
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


class Target:
    def __init__(self, name, kind, folder):
        self.name = name
        self.kind = kind
        self.folder = folder
        self.sources = []
        self.deps = []


def read_targets(path):
    source, roots, targets = None, [], []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "source":
                source = line[len("source "):].rstrip("\n")
            elif words[0] == "roots":
                roots = words[1:]
            elif words[0] == "target":
                targets.append(Target(words[1], words[2], words[3]))
            elif words[0] == "sources":
                targets[-1].sources = words[1:]
            elif words[0] == "deps":
                targets[-1].deps = words[1:]
    return source, roots, targets


class Owners:
    """Which targets a file of the tree belongs to."""

    def __init__(self, targets):
        self.by_source = {}
        self.by_folder = {}
        for target in targets:
            for source in target.sources:
                self.by_source.setdefault(source, []).append(target)
            self.by_folder.setdefault(target.folder, []).append(target)

    def __call__(self, path):
        if path in self.by_source:
            return self.by_source[path]
        folder = os.path.dirname(path)
        while folder:
            if folder in self.by_folder:
                here = self.by_folder[folder]
                libraries = [t for t in here if t.kind != "EXECUTABLE"]
                return libraries or here
            folder = os.path.dirname(folder)
        return []


def resolve(source, path, name, roots, quoted):
    """The tree-relative path the compiler finds for the include of name in path, or None."""
    folders = ([os.path.dirname(path)] if quoted else []) + roots
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, name))
        if candidate.startswith(".."):
            continue
        if os.path.isfile(os.path.join(source, candidate)):
            return candidate
    return None


def check(source, roots, targets):
    owners = Owners(targets)
    faults = []
    files = []
    for top in ("libs", "plugins", "apps"):
        for folder, dirs, names in os.walk(os.path.join(source, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(CHECKED):
                    files.append(os.path.relpath(os.path.join(folder, name), source))
    for path in files:
        mine = owners(path)
        if not mine:
            continue  # in no target of this build (a plug-in left out for want of its library)
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted = match.group(1) is not None
            name = match.group(1) if quoted else match.group(2)
            spelled = f'"{name}"' if quoted else f"<{name}>"
            found = resolve(source, path, name, roots, quoted)
            if found is None:
                continue
            foot = within(path, FOOT)
            if foot and within(found, (SYSTEM,)):
                faults.append(f"{path}:{number}: #include {spelled} of {mine[0].name}: {found} is "
                              f"in {SYSTEM}, which stands above {foot}")
                continue
            theirs = owners(found)
            if not theirs:
                faults.append(f"{path}:{number}: #include {spelled} of {mine[0].name}: "
                              f"{found} belongs to no library")
                continue
            if any(t is m or t.name in m.deps for t in theirs for m in mine):
                continue
            owner = theirs[0]
            where = os.path.join(mine[0].folder, "CMakeLists.txt")
            faults.append(f"{path}:{number}: #include {spelled} of {mine[0].name}: "
                          f"{owner.name} is not among its declared libraries ({where})")
    return faults


def reaching_up(targets):
    """One line per declaration of a library at the foot that names a library of the system."""
    names = {t.name: t for t in targets}
    found = []
    for target in targets:
        foot = within(target.folder, FOOT)
        if not foot:
            continue
        for dep in target.deps:
            if dep in names and within(names[dep].folder, (SYSTEM,)):
                found.append(f"{target.folder}/CMakeLists.txt: {target.name} declares {dep} of "
                             f"{names[dep].folder}, which stands above {foot}")
    return found


def circles(targets):
    """One line per circle of declared libraries, each found once, from its first target listed."""
    names = {t.name: t for t in targets}
    order = {t.name: i for i, t in enumerate(targets)}
    state = {}  # name -> "open" while on the walk's path, "done" once every way out is walked
    found = []

    def walk(name, path):
        state[name] = "open"
        path.append(name)
        for dep in names[name].deps:
            if dep not in names:
                continue  # an outside library (zlib, SDL2): no circle can pass through it
            if state.get(dep) == "open":
                ring = path[path.index(dep):]
                start = min(range(len(ring)), key=lambda i: order[ring[i]])
                ring = ring[start:] + ring[:start]
                found.append(" -> ".join(ring + [ring[0]]))
            elif dep not in state:
                walk(dep, path)
        path.pop()
        state[name] = "done"

    for target in targets:
        if target.name not in state:
            walk(target.name, [])
    return [f"{names[line.split(' -> ')[0]].folder}/CMakeLists.txt: declared libraries form a "
            f"circle: {line}" for line in found]


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print("usage: scripts/layering.py [BUILD-DIR]", file=sys.stderr)
        return 2
    build = argv[1] if len(argv) == 2 else os.path.join(root, "build")
    listing = os.path.join(build, "layering", "targets.txt")
    if not os.path.isfile(listing):
        print(f"no {listing}: configure the build first (scripts/build.sh release)",
              file=sys.stderr)
        return 2
    source, roots, targets = read_targets(listing)
    if not targets:
        print(f"{listing} lists no targets", file=sys.stderr)
        return 2
    faults = check(source or root, roots, targets)
    upward = reaching_up(targets)
    rings = circles(targets)
    for fault in faults + upward + rings:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) of a library not declared", file=sys.stderr)
    if upward:
        print(f"{len(upward)} declaration(s) reaching up from the foot", file=sys.stderr)
    if rings:
        print(f"{len(rings)} circle(s) of declared libraries", file=sys.stderr)
    return 1 if faults or upward or rings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
