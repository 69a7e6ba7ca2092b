#!/usr/bin/env python3
"""Makes the sample worlds, textures and the texture library under data/.

Everything here is drawn by this script: small BMP textures, a world as plain text, the same
world as a zip level (member "world", its textures and a "nubrx.cfg"), and a texture library
(member "library"). Run it from anywhere; it rewrites the files next to it byte for byte.
"""
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2026, 1, 1, 0, 0, 0)  # fixed, so that the archives do not change between runs


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y counted from the top."""
    row_size = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def checker(size, a, b, cell):
    return bmp24(size, size, lambda x, y: a if ((x // cell) + (y // cell)) % 2 == 0 else b)


def stripes(size, a, b):
    return bmp24(size, size, lambda x, y: a if (y // 2) % 2 == 0 else b)


TEXTURES = {
    "stone.bmp": checker(16, (160, 160, 160), (96, 96, 96), 4),
    "wood.bmp": stripes(16, (150, 100, 50), (110, 70, 30)),
    "floor.bmp": checker(16, (40, 120, 40), (20, 80, 20), 8),
}
LIBRARY_TEXTURES = {
    "marble.bmp": checker(8, (230, 230, 220), (200, 200, 190), 2),
    "glass.bmp": bmp24(8, 8, lambda x, y: (255, 0, 255) if (x + y) % 3 == 0 else (80, 160, 220)),
}

# Two rooms joined by a portal in a split wall, and a free sector reached through a portal.
WORLD = """\
; Sample world: two rooms and a free sector.
WORLD 'sample' (
  TEXTURES (
    MAX_TEXTURES (8)
    TEXTURE 'stone.bmp' ()
    TEXTURE 'wood.bmp' ()
    TEXTURE 'floor.bmp' (TRANSPARENT (0,0,0))
  )
  PLANE 'floorplane' (ORIG (0,0,0) FIRST (1,0,0) FIRST_LEN (2) SECOND (0,0,1) SECOND_LEN (2))
  START ('hall',0,0,0)
  ROOM 'hall' (
    DIM (4,2,6)
    TEXTURE ('stone.bmp')
    TEXTURE_SCALE (2)
    FLOOR_TEXTURE ('floor.bmp')
    TEX 'northB' (TEXTURE ('wood.bmp'))
    SPLIT ('north',HOR(1,1))
    PORTAL (POLYGON ('northB') SECTOR ('annex'))
  )
  ROOM 'annex' (
    MOVE (MATRIX (IDENTITY) V (0,0,6))
    DIM (4,2,6)
    TEXTURE ('wood.bmp')
    CEIL_TEXTURE ('stone.bmp')
    TEX 'down' (PLANE ('floorplane'))
    SPLIT ('south',HOR(2,1))
    PORTAL (POLYGON ('southB') SECTOR ('hall'))
    PORTAL (POLYGON ('east') SECTOR ('shed'))
  )
  SECTOR 'shed' (
    TEXNR ('stone.bmp')
    TEXLEN (2)
    VERTEX (2,1,7) VERTEX (4,1,7) VERTEX (4,-1,7) VERTEX (2,-1,7)
    VERTEX (2,1,5) VERTEX (4,1,5) VERTEX (4,-1,5) VERTEX (2,-1,5)
    POLYGON 'door' (VERTICES (0,4,7,3) PORTAL ('annex'))
    POLYGON 'back' (VERTICES (5,1,2,6))
    POLYGON 'north' (VERTICES (1,0,3,2) TEXNR ('wood.bmp'))
    POLYGON 'south' (VERTICES (4,5,6,7))
    POLYGON 'up' (VERTICES (4,0,1,5) TEXTURE (PLANE ('floorplane')))
    POLYGON 'down' (VERTICES (3,7,6,2) TEXTURE (MATRIX (1) V (0,0,0)))
  )
)
"""

LIBRARY = """\
LIBRARY 'standard' (
  TEXTURES (
    TEXTURE 'marble.bmp' ()
    TEXTURE 'glass.bmp' (TRANSPARENT (1,0,1))
  )
)
"""

NUBRX_CFG = """\
; lightmap settings of the sample level
[TextureMapper]
LIGHTMAP_SIZE=8
"""

# A thing template that worlds find in the standard library: a square marble column two units
# high, its foot at y = -2, its faces seen from outside (corner order as in SIXFACE).
THINGS_LIBRARY_ENTRIES = """\
  THING 'column' (
    TEXNR ('marble.bmp')
    VERTEX (-0.3,0,0.3) VERTEX (0.3,0,0.3) VERTEX (-0.3,-2,0.3) VERTEX (0.3,-2,0.3)
    VERTEX (-0.3,0,-0.3) VERTEX (0.3,0,-0.3) VERTEX (-0.3,-2,-0.3) VERTEX (0.3,-2,-0.3)
    POLYGON 'north' (VERTICES (2,3,1,0))
    POLYGON 'east' (VERTICES (3,7,5,1))
    POLYGON 'south' (VERTICES (7,6,4,5))
    POLYGON 'west' (VERTICES (6,2,0,4))
    POLYGON 'up' (VERTICES (0,1,5,4))
  )
"""


def add_library_entries(library, entries):
    """The LIBRARY statement with more entries before its closing parenthesis."""
    head, tail = library.rstrip().rsplit(")", 1)
    return head + entries + ")" + tail + "\n"


LIBRARY = add_library_entries(LIBRARY, THINGS_LIBRARY_ENTRIES)

THINGS_TEXTURES = {
    "paint.bmp": checker(16, (200, 40, 40), (170, 30, 30), 4),
}

# A yard with things: six-faced crates, a box from a world template, a column from the library,
# a moveable cart, a fogged cloud, a static tree over what does not move, and two lights (one
# with a halo).
THINGS_WORLD = """\
; Things world: a yard of crates.
WORLD 'things' (
  TEXTURES (
    TEXTURE 'stone.bmp' ()
    TEXTURE 'wood.bmp' ()
    TEXTURE 'floor.bmp' ()
    TEXTURE 'paint.bmp' ()
  )
  LIBRARY 'standard' ('standard.zip')
  START ('yard',0,0,-5)
  SIXFACE 'cube' (DIM (1,1,1) TEXTURE ('wood.bmp'))
  THING 'plinth' (
    TEXNR ('stone.bmp')
    VERTEX (-0.5,0,0.5) VERTEX (0.5,0,0.5) VERTEX (-0.5,-1,0.5) VERTEX (0.5,-1,0.5)
    VERTEX (-0.5,0,-0.5) VERTEX (0.5,0,-0.5) VERTEX (-0.5,-1,-0.5) VERTEX (0.5,-1,-0.5)
    POLYGON 'north' (VERTICES (2,3,1,0))
    POLYGON 'east' (VERTICES (3,7,5,1))
    POLYGON 'south' (VERTICES (7,6,4,5))
    POLYGON 'west' (VERTICES (6,2,0,4))
    POLYGON 'up' (VERTICES (0,1,5,4))
    MOVE (MATRIX (IDENTITY) V (0,-1,0))
  )
  ROOM 'yard' (
    DIM (8,4,12)
    TEXTURE ('stone.bmp')
    TEXTURE_SCALE (2)
    FLOOR_TEXTURE ('floor.bmp')
    LIGHT (0,1.5,-2:14,1,1,1,0)
    LIGHT (CENTER (2.5,0.5,5) RADIUS (5) COLOR (1,0.9,0.6) HALO)
    SIXFACE 'crate1' (MOVE (V (-2,-1.5,1)) DIM (1,1,1) TEXTURE ('wood.bmp'))
    SIXFACE 'crate2' (MOVE (V (2,-1.5,1)) DIM (1,1,1) TEXTURE ('wood.bmp') CONVEX)
    THING 'box' (TEMPLATE ('cube') MOVE (V (0,-1.5,3)))
    THING 'stand' (TEMPLATE ('plinth') MOVE (V (2.5,0,4)))
    THING 'column' (TEMPLATE ('column') MOVE (V (-2.5,0,4)))
    SIXFACE 'cart' (MOVEABLE MOVE (V (1,-1.6,-1)) DIM (0.8,0.8,0.8) TEXTURE ('paint.bmp'))
    SIXFACE 'mist' (FOG (0.7,0.7,0.8,0.6) MOVE (V (-1,-1,4.5)) DIM (1.5,2,1.5) TEXTURE ('stone.bmp'))
    STATBSP
  )
)
"""


def write_things_world():
    """The things world as plain text and as a zip level with its textures."""
    for name, data in THINGS_TEXTURES.items():
        write(os.path.join("worlds", name), data)
    write("worlds/things.txt", THINGS_WORLD.encode())
    textures = sorted(list(TEXTURES.items()) + list(THINGS_TEXTURES.items()))
    write_zip("worlds/things.zip", [("world", THINGS_WORLD.encode())] + textures)


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_zip(name, members):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w") as z:
        for member, data in members:
            info = zipfile.ZipInfo(member, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def main():
    for name, data in TEXTURES.items():
        write(os.path.join("worlds", name), data)
    write("worlds/sample.txt", WORLD.encode())
    level = [("world", WORLD.encode()), ("nubrx.cfg", NUBRX_CFG.encode())]
    level += sorted(TEXTURES.items())
    write_zip("worlds/sample.zip", level)
    write_zip("libs/standard.zip", [("library", LIBRARY.encode())] + sorted(LIBRARY_TEXTURES.items()))
    write_things_world()


if __name__ == "__main__":
    main()
