#!/usr/bin/env python3
"""Checks that the game's folders call only downwards.

The layers, lowest first:
  common/, interface/, platform/    the base: includes nothing of game/
  game/core/<area>/                 the engine's areas: the base and each other
  game/world, vehicles, players, net, frontend
                                    the game: the base, game/core and each other
  game/app/, game/main.cpp          start-up and the main loop: everything

  check_layers.py ROOT includes   every #include "game/..." in the sources that
                                  crosses upward fails, unless the list of known
                                  crossings (tools/dev/layer_crossings.txt) holds it.
  check_layers.py ROOT symbols NM ARCHIVE...
                                  the game/core archives (named libtarvex_core_*.a)
                                  may use no symbol that an archive above them
                                  defines, unless the known list holds the symbol.
A known crossing that is gone is reported, so that its line can be taken out.
"""
import os
import re
import subprocess
import sys

BASE = ("common", "interface", "platform")
GAME = ("world", "vehicles", "players", "net", "frontend")


def layer(path):
    parts = path.split("/")
    if parts[0] in BASE:
        return 0
    if parts[0] != "game" or len(parts) < 2:
        return None
    if parts[1] == "core":
        return 1
    if parts[1] in GAME:
        return 2
    if parts[1] == "app" or parts[1] == "main.cpp":
        return 3
    return None


def known(root):
    entries = set()
    with open(os.path.join(root, "tools", "dev", "layer_crossings.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                entries.add(line)
    return entries


def check_includes(root):
    allowed = known(root)
    seen = set()
    bad = []
    include_re = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
    for top in BASE + ("game",):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith((".cpp", ".h", ".inc")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                own = layer(path)
                if own is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in include_re.findall(text):
                    to = layer(target)
                    if to is None or to <= own:
                        continue
                    entry = f"{path} {target}"
                    if entry in allowed:
                        seen.add(entry)
                    else:
                        bad.append(entry)
    return bad, {e for e in allowed if " " in e and not e.startswith("symbol ")} - seen


def check_symbols(root, nm, archives):
    allowed = known(root)
    def symbols(archive, defined):
        args = [nm, "--format=posix"]
        args += ["--defined-only"] if defined else ["--undefined-only"]
        out = subprocess.run(args + [archive], capture_output=True, text=True, check=True).stdout
        result = set()
        for line in out.splitlines():
            fields = line.split()
            if len(fields) >= 2 and not line.endswith(":") and not fields[0].endswith("]:"):
                if defined and fields[1] in "UuVvWw":
                    continue
                result.add(fields[0])
        return result
    core = [a for a in archives if os.path.basename(a).startswith("libtarvex_core_")]
    upper = [a for a in archives if a not in core]
    core_defined = set()
    for a in core:
        core_defined |= symbols(a, True)
    upper_defined = {}
    for a in upper:
        for s in symbols(a, True):
            upper_defined.setdefault(s, os.path.basename(a))
    bad = []
    seen = set()
    for a in core:
        for s in sorted(symbols(a, False)):
            if s in core_defined or s not in upper_defined:
                continue
            entry = f"symbol {os.path.basename(a)} {s}"
            if entry in allowed:
                seen.add(entry)
            else:
                bad.append(f"{entry}  (defined in {upper_defined[s]})")
    return bad, {e for e in allowed if e.startswith("symbol ")} - seen


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in ("includes", "symbols"):
        print(__doc__)
        return 2
    root = sys.argv[1]
    if sys.argv[2] == "includes":
        bad, gone = check_includes(root)
        what = "include crossing upward"
    else:
        bad, gone = check_symbols(root, sys.argv[3], sys.argv[4:])
        what = "game/core uses a symbol of the game above it"
    for entry in sorted(gone):
        print(f"note: known crossing no longer there (take its line out): {entry}")
    for entry in bad:
        print(f"ERROR: {what}: {entry}")
    if bad:
        print("Call downwards only: a core area asks the game through a hook the owner fills at"
              " start-up, or the code moves to its owner. See tools/dev/layer_crossings.txt.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
