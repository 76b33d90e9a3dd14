#!/usr/bin/env python3
"""Include graph between the source layers of Kestrelbatch.

Reads the translation units of a build's compile_commands.json, follows their
quoted includes (headers included), and prints how many include lines go from
each folder of src/ to each other one, plus the lines of code per folder.

    scripts/layer-graph.py [build/compile_commands.json]           # the graph
    scripts/layer-graph.py --check [build/compile_commands.json]   # fail on an upward include

The layers, lowest first; a file may include its own layer and those below it:
  platform < db (db/odbc, db/sandbox beside each other) < files < run
  < requests (dispatch above requests) < main
The programs kestrel-sandbox (sandbox_tool) and the login dialog (login) sit
beside main. A folder with a door is entered through that one header from
outside: the ODBC back end through db/odbc/odbc_backend.h.
"""
import json
import os
import re
import sys
from collections import Counter, defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Folder (relative to src/) -> (layer rank, folder it may not include although
# the rank allows it).
RANKS = {
    "platform": 0, "platform/posix": 0, "platform/windows": 0,
    "db": 1, "db/odbc": 1, "db/sandbox": 1,
    "files": 2,
    "run": 3,
    "requests": 4, "dispatch": 4,
    "main": 5,
    "login": 5, "login/qt": 5, "login/win32": 5,
    "sandbox_tool": 5,
}
# Same-rank folders that must not include each other (the pair is forbidden
# in the direction given).
SIDEWAYS = {("db/odbc", "db/sandbox"), ("db/sandbox", "db/odbc"),
            ("db", "db/odbc"), ("db", "db/sandbox"), ("requests", "dispatch"),
            ("platform", "platform/posix"), ("platform", "platform/windows"),
            ("platform/posix", "platform/windows"), ("platform/windows", "platform/posix")}
# Folder -> the one header of it that other folders may include.
DOORS = {"db/odbc": "db/odbc/odbc_backend.h"}


def folder_of(path, src):
    rel = os.path.relpath(path, src)
    return os.path.dirname(rel)


def resolve(name, including, src):
    for base in (src, os.path.dirname(including)):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if not a.startswith("--")]
    db_path = args[0] if args else "build/compile_commands.json"
    with open(db_path) as f:
        units = json.load(f)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    src = os.path.join(root, "src")

    pending = [os.path.normpath(os.path.join(u["directory"], u["file"])) for u in units]
    pending = [p for p in pending if p.startswith(src + os.sep)]
    seen = set()
    edges = Counter()
    offenders = defaultdict(list)
    while pending:
        path = pending.pop()
        if path in seen or not os.path.isfile(path):
            continue
        seen.add(path)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        here = folder_of(path, src)
        for name in INCLUDE.findall(text):
            target = resolve(name, path, src)
            if target is None or not target.startswith(src + os.sep):
                continue
            there = folder_of(target, src)
            pending.append(target)
            if there == here:
                continue
            edges[(here, there)] += 1
            upward = RANKS.get(there, 99) > RANKS.get(here, -1) or (here, there) in SIDEWAYS
            side_door = there in DOORS and os.path.relpath(target, src) != DOORS[there]
            if upward or side_door:
                offenders[(here, there)].append(os.path.relpath(path, src) + " -> " + name)

    folders = sorted({folder_of(p, src) for p in seen}, key=lambda d: (RANKS.get(d, 99), d))
    if not check:
        print("includes between folders (from -> to: include lines)")
        for (a, b), n in sorted(edges.items(), key=lambda e: (RANKS.get(e[0][0], 99), e[0])):
            mark = "  AGAINST" if (a, b) in offenders else ""
            print(f"  {a:18} -> {b:18} {n:4}{mark}")
        print("lines per folder (.h and .cc reached from the build)")
        lines = Counter()
        files = Counter()
        for p in seen:
            with open(p, encoding="utf-8", errors="replace") as f:
                lines[folder_of(p, src)] += sum(1 for _ in f)
            files[folder_of(p, src)] += 1
        for d in folders:
            print(f"  {d:18} {files[d]:4} files {lines[d]:6} lines")
        print(f"  {'total':18} {sum(files.values()):4} files {sum(lines.values()):6} lines")
    for (a, b), where in sorted(offenders.items()):
        kind = "upward include" + (f" or not through {DOORS[b]}" if b in DOORS else "")
        print(f"{kind} {a} -> {b}:", file=sys.stderr)
        for w in where:
            print(f"  {w}", file=sys.stderr)
    return 1 if (check and offenders) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
