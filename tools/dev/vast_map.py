#!/usr/bin/env python3
"""Writes data/generate/maps/Vast.txt, the sample map at the largest size a map file
takes (256 x 256 cells): the world of the game at its largest, for measuring.

Two teams face each other across a river that runs north into the sea (colours 0 and 1
in the west, 2 and 3 in the east), two roads cross it on bridges, a road runs north on
each side; each colour has its bunker, flag towers, fuel, ammunition, power and radar
chains, turrets behind walls, SAM sites and gun towers; the sea holds a buoy chain for
each colour's carrier. The kinds (tiles, buildings, complexes) are Sun's.

Run it from the repository's root: python3 tools/dev/vast_map.py
"""
import math
import os

W = H = 256
RIVER = (127, 129)  # the river's columns
SEA = 232  # first sea row; the beach and shallows below it
ROADS_Z = (96, 160)
ROADS_X = (44, 212)


def grid():
    g = [['.'] * W for _ in range(H)]
    # Dirt fields and rock outcrops, spread as on Sun.
    for (x0, z0, w, h) in [(10, 10, 24, 14), (60, 20, 20, 10), (90, 120, 16, 20), (150, 30, 22, 12),
                           (200, 12, 30, 14), (170, 120, 18, 18), (20, 200, 26, 12), (190, 196, 28, 12)]:
        for z in range(z0, z0 + h):
            for x in range(x0, x0 + w):
                g[z][x] = '%'
    for (x, z) in [(70, 60), (186, 60), (60, 180), (196, 180), (100, 210), (156, 210)]:
        for dz in range(-1, 2):
            for dx in range(-1, 2):
                g[z + dz][x + dx] = 'R'
        g[z][x] = '^'
    # Roads: two across the map (broken by the river, where the bridges go), one north
    # on each side.
    for z in ROADS_Z:
        for x in range(8, W - 8):
            if RIVER[0] - 1 <= x <= RIVER[1] + 1:
                continue
            g[z][x] = 'o'
    for x in ROADS_X:
        for z in range(16, SEA - 8):
            g[z][x] = 'o'
    # The river, and the coast: beach, shallows, sea.
    for z in range(SEA - 4, H):
        row = ':' if z < SEA - 2 else '-' if z < SEA else '~'
        for x in range(W):
            g[z][x] = row
    for z in range(0, SEA):
        for x in range(RIVER[0], RIVER[1] + 1):
            g[z][x] = '~'
    return g


# Sun's chains around a base point (west side; the east side mirrors x and turns).
CHAIN = [("refinery", 0, 0), ("fueldepot", 3, 2), ("fuelstation", 6, 0), ("ammofac", 16, 0),
         ("ammodepot", 18, 2), ("ammostation", 20, 0), ("plant", 0, 8), ("substation", 3, 8),
         ("switch", 6, 8), ("gate", 6, 10), ("radarbig", 15, 9), ("radarshed", 18, 9), ("radarpad", 21, 9)]


# Where the bunkers, chains, towers and defences stand: no rock or tree there.
RESERVED = [(4, 26, 30, 46), (4, 126, 30, 146), (226, 26, 252, 46), (226, 126, 252, 146), (18, 72, 32, 88),
            (18, 168, 32, 184), (224, 72, 238, 88), (224, 168, 238, 184), (96, 52, 160, 204)]


def free(x, z):
    if abs(x - 128) < 8 or abs(z - ROADS_Z[0]) < 2 or abs(z - ROADS_Z[1]) < 2 or x in ROADS_X:
        return False
    return not any(x0 <= x <= x1 and z0 <= z <= z1 for (x0, z0, x1, z1) in RESERVED)


def placements():
    out = []

    def place(kind, x, z, colour=None, heading=None, only=None):
        line = f"place {kind} at={x},{z}"
        if colour is not None:
            line += f" colour={colour}"
        if heading is not None:
            line += f" heading={heading}"
        if only:
            line += f" only={only}"
        out.append(line)

    out.append("# Bunkers: colour 0 with its signal building.")
    place("bunkersig", 24, 80, 0, only="ps")
    place("bunker", 24, 176, 1, only="p")
    place("bunker", 232, 80, 2, 4, only="ps")
    place("bunker", 232, 176, 3, 4, only="p")
    out.append("# Two flag towers per colour.")
    for c, (x, z) in enumerate([(34, 70), (34, 186), (222, 70), (222, 186)]):
        place("tower", x, z, c)
        place("tower", x + (30 if x < 128 else -30), z + (20 if z < 128 else -20), c)
    out.append("# The chains of each colour: fuel, ammunition, power with its gate, radar.")
    for c, (bx, bz) in enumerate([(8, 30), (8, 130), (247, 30), (247, 130)]):
        east = bx > 128
        for kind, dx, dz in CHAIN:
            place(kind, bx - dx if east else bx + dx, bz + dz, c, 4 if east else 0)
        gx = bx - 6 if east else bx + 6
        place("gatewall", gx, bz + 9, c, 2)
        place("gatewall", gx, bz + 11, c, 2)
    out.append("# Defences along the river: turrets behind walls, SAM sites, gun towers.")
    for c, east in [(0, False), (1, False), (2, True), (3, True)]:
        for z in ([60, 84, 108] if c in (0, 2) else [140, 168, 196]):
            tx = 136 + 10 if east else 127 - 10
            place("turret", tx, z, c)
            place("wallbeside", tx, z, c, 6 if east else 2)
            place("sam", tx + (8 if east else -8), z + 8, c)
            place("gunt", tx + (12 if east else -12), z - 6, c)
            place("gunn", tx + (16 if east else -16), z + 4, c)
    out.append("# The bridges: a base on each bank and three road pieces over the river.")
    for z in ROADS_Z:
        place("bridgebase", RIVER[0] - 1, z, heading=2)
        for x in range(RIVER[0], RIVER[1] + 1):
            place("bridgetop", x, z, heading=2)
        place("bridgebase", RIVER[1] + 1, z, heading=2)
    out.append("# Rocks and trees; solid rocks that no vehicle drives through.")
    for i in range(40):
        x = 12 + (i * 53) % 232
        z = 12 + (i * 97) % 210
        if not free(x, z):
            continue
        place("tree" if i % 3 else "rock", x, z)
    for i in range(16):
        x = 20 + (i * 71) % 216
        z = 20 + (i * 43) % 200
        if not free(x, z):
            continue
        place("solidrock", x, z)
    return out


def buoys():
    out = ["# The carriers' buoys: each colour's chain in its own part of the sea, the west",
           "# and east chains far beyond a carrier cannon's reach of each other."]
    chains = [("w", 0, 30), ("v", 1, 80), ("e", 2, 226), ("f", 3, 176)]
    for name, owner, cx in chains:
        pts = [(cx - 12, 240), (cx, 250), (cx + 12, 240)]
        for i, (x, z) in enumerate(pts):
            nxt = f" next={name}{(i + 1) % 3 + 1}"
            flags = " flags=1" if i == 0 else ""
            out.append(f"buoy {name}{i + 1} at={x},{z} owner={owner}{nxt}{flags}")
    return out


def main():
    g = grid()
    lines = [
        "# Vast: the sample map at the largest size a map file takes, 256 x 256 cells of 32",
        "# units, made by tools/dev/vast_map.py (edit that, not this file). Two teams across a",
        "# river that runs north into the sea (colours 0 and 1 in the west, team 1; 2 and 3 in",
        "# the east, team 2), two roads over it on bridges, a road north on each side, every",
        "# colour's bunker, towers, chains and defences, and a buoy chain for each carrier.",
        'title "Vast" only=p',
        'title "Vast Single" only=s',
        'title "Vast Jet Duel" only=j',
        f"size {W} {H} 32",
        "altitudes -8 1",
        "param flag_percent=0 season=0 tanks=-1 asvs=-1 jeeps=-1 jets=-1 helicopters=-1 ptboats=-1 bombs=0 "
        "torpedoes=0 extra_mines=0 mines=0 level=2",
        "players 4 only=p",
        "players 2 only=sj",
        "teamorder 0",
        "colour 0 heading=0 team=1 three=1 four=1",
        "colour 1 heading=0 team=1 three=1 four=1 only=p",
        "colour 2 heading=2 team=2 three=1 four=1",
        "colour 3 heading=2 team=2 three=1 four=1 only=p",
        "",
        "kinds maps/Sun.txt",
        "hill 70 60 12 20",
        "hill 186 60 12 20",
        "hill 60 180 12 20",
        "hill 196 180 12 20",
        "",
        "# The grid, row z = 0 first.",
    ]
    lines += ["row " + "".join(r) for r in g]
    lines.append("")
    lines += placements()
    lines.append("")
    lines += buoys()
    path = os.path.join("data", "generate", "maps", "Vast.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
