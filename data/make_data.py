#!/usr/bin/env python3
"""Makes the sample worlds, textures and the texture library under data/.

Everything here is drawn by this script: small BMP textures, a world as plain text, the same
world as a zip level (member "world", its textures and a "nubrx.cfg"), and a texture library
(member "library"). Run it from anywhere; it rewrites the files next to it byte for byte.

The zip levels also carry their lightmaps, as a run of strollview from data/ computes them, so
that such a run reads them instead of lighting the level anew and leaves the archive as it is.
They are lit by the strollview of the build (build/bin, or the folder NX_BIN_DIR names): build
it first (scripts/build.sh release demo).

The start world data/world is a plain world file, whose lightmaps a run keeps in data/precalc.zip
(not tracked: a product of the build). "make_data.py --start-world" makes only that cache, as
the first run of strollview from data/ would; the build's target "demo" runs it, so that the
demo's first start reads the lightmaps instead of lighting the world.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("NX_BIN_DIR") or os.path.join(os.path.dirname(HERE), "build", "bin")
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

# Two rooms joined by a portal in a split wall, and a free sector reached through a portal. A
# PLANE is the plane of the polygons that share it as well as their texture space, so only
# polygons in one plane share one: the annex's floor and the shed's roof have a plane each.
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
  PLANE 'roofplane' (ORIG (0,1,0) FIRST (1,1,0) FIRST_LEN (2) SECOND (0,1,1) SECOND_LEN (2))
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
    POLYGON 'up' (VERTICES (4,0,1,5) TEXTURE (PLANE ('roofplane')))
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


# A hall with a dome-shaped curved surface on a thing and an arm of three stacked prisms bent
# by a skeleton of nested limbs.
def curves_world():
    controls = []
    for a in range(3):
        for b in range(3):
            lift = (0.8 if a == 1 else 0) + (0.8 if b == 1 else 0)
            controls.append("    CURVECONTROL (%g,%g,%g:%g,%g)" % ((b - 1) * 1.5, (a - 1) * 1.5,
                                                                 -lift, b * 0.5, a * 0.5))
    vertices, triangles, limbs = [], [], []
    for level in range(3):
        first = len(vertices)
        for y in (level * 0.8, level * 0.8 + 0.7):
            vertices += [(-0.25, y, 0.2), (0.25, y, 0.2), (0, y, -0.25)]
        limbs.append(list(range(first, first + 6)))
        a, b = first, first + 3
        faces = [(a, a + 1, a + 2), (b, b + 2, b + 1), (a, b, b + 1), (a, b + 1, a + 1),
                 (a + 1, b + 1, b + 2), (a + 1, b + 2, a + 2), (a + 2, b + 2, b), (a + 2, b, a)]
        # Both windings: the arm is seen from every side as it bends.
        for t in faces:
            triangles += [t, (t[0], t[2], t[1])]
    frame = " ".join("V (%g,%g,%g:%g,%g)" % (x, y, z, x + 0.5, y / 2.2) for x, y, z in vertices)
    tris = " ".join("TRIANGLE (%d,%d,%d)" % t for t in triangles)
    skeleton = "VERTICES (%s) LIMB 'middle' ( VERTICES (%s) TRANSFORM ( V (0.3,0,0) ) " \
               "LIMB 'top' ( VERTICES (%s) TRANSFORM ( V (0.3,0,0) ) ) )" % tuple(
                   ",".join(str(i) for i in limb) for limb in limbs)
    return """\
; Curves world: a dome on a thing and a bent arm.
WORLD 'curves' (
  TEXTURES (
    TEXTURE 'stone.bmp' ()
    TEXTURE 'wood.bmp' ()
    TEXTURE 'paint.bmp' ()
  )
  START ('hall',0,0,-5)
  THING 'dome' (
    TEXNR ('paint.bmp')
    CURVECENTER (0,0,0)
    CURVESCALE (40)
%s
    BEZIER 'cap' (VERTICES (0,1,2,3,4,5,6,7,8))
  )
  SPRITE 'arm' ( TEXNR ('wood.bmp') FRAME 'rest' ( %s ) %s
    ACTION 'default' ( F (rest,1000) ) SKELETON ( %s ) )
  ROOM 'hall' (
    DIM (8,4,12)
    TEXTURE ('stone.bmp')
    TEXTURE_SCALE (2)
    LIGHT (0,1,-3:12,1,1,1,0)
    THING 'cap' (TEMPLATE ('dome') MOVE (V (-1.5,0,2)))
    SPRITE 'arm1' ( TEMPLATE ('arm','default') MOVE ( V (1.5,-1.5,1) ) )
  )
)
""" % ("\n".join(controls), frame, tris, skeleton)


def write_curves_world():
    write("worlds/curves.txt", curves_world().encode())
    textures = sorted(list(TEXTURES.items()) + list(THINGS_TEXTURES.items()))
    write_zip("worlds/curves.zip", [("world", curves_world().encode())] + textures)


def gif8(width, height, palette, index):
    """A GIF of 8-bit palette indices; index(x, y) gives the entry, y counted from the top.

    The LZW stream sends every pixel as a literal and restarts the code table before it would
    need wider codes, so each code stays 9 bits wide: larger than packed, but any reader
    decodes it."""
    clear, end = 256, 257
    codes = []
    run = 0
    for y in range(height):
        for x in range(width):
            if run == 0:
                codes.append(clear)
            codes.append(index(x, y))
            run = (run + 1) % 254
    codes.append(end)
    packed = bytearray()
    bits = nbits = 0
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        packed.append(bits & 0xFF)
    blocks = b"".join(bytes((len(packed[i:i + 255]),)) + bytes(packed[i:i + 255])
                      for i in range(0, len(packed), 255))
    colours = b"".join(bytes(c) for c in palette) + bytes(3 * (256 - len(palette)))
    screen = struct.pack("<6sHHBBB", b"GIF89a", width, height, 0xF7, 0, 0)
    image = struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
    return screen + colours + image + bytes((8,)) + blocks + b"\x00;"


def stone_texture(size):
    """Grey-brown stone: smooth value noise over two octaves with darker cracks."""
    def lattice(x, y, seed):
        h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
        h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
        return (h & 0xFFFF) / 65535.0

    def noise(x, y, cell, seed):
        gx, gy = x / cell, y / cell
        x0, y0 = int(gx), int(gy)
        fx, fy = gx - x0, gy - y0
        cells = size // cell
        corner = lambda i, j: lattice((x0 + i) % cells, (y0 + j) % cells, seed)
        top = corner(0, 0) * (1 - fx) + corner(1, 0) * fx
        bottom = corner(0, 1) * (1 - fx) + corner(1, 1) * fx
        return top * (1 - fy) + bottom * fy

    palette = [(int(40 + 180 * i / 255), int(36 + 165 * i / 255), int(30 + 140 * i / 255))
               for i in range(256)]

    def index(x, y):
        v = 0.65 * noise(x, y, 16, 1) + 0.35 * noise(x, y, 4, 2)
        if abs(noise(x, y, 8, 3) - 0.5) < 0.03:
            v *= 0.5
        return max(0, min(255, int(v * 255)))

    return gif8(size, size, palette, index)


def blobdance_data():
    """The metaballs demo's default texture, beside where the demo is run from."""
    write("blobdance/stone4.gif", stone_texture(64))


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


def restamp_zip(source, name):
    """The archive at source, written to name with every member under the fixed time stamp and
    in its order, so that the lit levels do not change between runs of this script."""
    with zipfile.ZipFile(source) as z:
        members = [(info.filename, z.read(info)) for info in z.infolist()]
    write_zip(name, members)


def lit_copy_runs(names):
    """Runs strollview from a copy of data/ on each named world, as a run from data/ does (its
    configuration, its library), and yields (copy, name) after each run has lit its world. The
    copy keeps what the runs write away from data/."""
    strollview = os.path.join(BIN, "strollview")
    if not os.access(strollview, os.X_OK):
        sys.exit("make_data.py: the worlds are lit by %s, which is not there: build it first "
                 "(scripts/build.sh release demo)" % strollview)
    env = dict(os.environ, NX_COM=os.path.join(BIN, "nxCOM.cfg"), NX_HEADLESS="1",
               SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryDirectory() as temporary:
        copy = os.path.join(temporary, "data")
        shutil.copytree(HERE, copy, ignore=shutil.ignore_patterns("precalc.zip", "debug.txt"))
        with open(os.path.join(temporary, "quit.exec"), "w") as script:
            script.write("quit\n")
        for name in names:
            run = subprocess.run([strollview, "-exec", os.path.join(temporary, "quit.exec"), name],
                                 cwd=copy, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
            if run.returncode != 0 or "Recalculation of lightmaps forced" not in run.stdout:
                sys.exit("make_data.py: lighting %s failed:\n%s" % (name, run.stdout))
            yield copy, name


def light_start_world():
    """Makes data/precalc.zip, the lightmap cache of the start world, as the first run of
    strollview from data/ makes it. It is written whole and then moved in place, so that an
    interrupted build leaves no half archive."""
    for copy, name in lit_copy_runs(["world"]):
        target = os.path.join(HERE, "precalc.zip")
        shutil.copyfile(os.path.join(copy, "precalc.zip"), target + ".new")
        os.replace(target + ".new", target)


def light_levels(names):
    """Lights the zip levels as a run of strollview from data/ does and stores the lightmaps and
    their description in each level."""
    for copy, name in lit_copy_runs(names):
        restamp_zip(os.path.join(copy, name), name)


# A figure of seven boxes and a pointed nose (60 vertices), standing and running, on a texture
# of four flat-colour quadrants: each frame takes its texels from one quadrant, so that frames
# can be told apart by colour.
QUADRANTS = bmp24(16, 16, lambda x, y: ((220, 40, 40), (40, 200, 40), (40, 40, 220), (230, 220, 40))
                  [(1 if x >= 8 else 0) + (2 if y >= 8 else 0)])

FIGURE_BOXES = [  # centre, half sizes
    ((0, 0.9, 0), (0.25, 0.35, 0.15)),  # torso
    ((0, 1.45, 0), (0.15, 0.15, 0.15)),  # head
    ((-0.35, 0.95, 0), (0.08, 0.3, 0.08)),  # left arm
    ((0.35, 0.95, 0), (0.08, 0.3, 0.08)),  # right arm
    ((-0.13, 0.3, 0), (0.1, 0.3, 0.1)),  # left leg
    ((0.13, 0.3, 0), (0.1, 0.3, 0.1)),  # right leg
    ((0, 1.65, 0), (0.18, 0.04, 0.18)),  # hat
]
FIGURE_NOSE = [(-0.04, 1.48, -0.15), (0.04, 1.48, -0.15), (0, 1.40, -0.15), (0, 1.45, -0.3)]


def figure_triangles():
    """Triangles of the figure, each wound clockwise as seen from outside."""
    tris = []

    def add(a, b, c, centre, points):
        ab = [points[b][i] - points[a][i] for i in range(3)]
        ac = [points[c][i] - points[a][i] for i in range(3)]
        n = (ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0])
        out = [points[a][i] - centre[i] for i in range(3)]
        tris.append((a, b, c) if sum(n[i] * out[i] for i in range(3)) > 0 else (a, c, b))

    points = figure_pose(0, 0)
    for k, (centre, _) in enumerate(FIGURE_BOXES):
        base = 8 * k
        for quad in ((0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)):
            q = [base + i for i in quad]
            add(q[0], q[1], q[2], centre, points)
            add(q[0], q[2], q[3], centre, points)
    nose = 8 * len(FIGURE_BOXES)
    inside = (0, 1.46, -0.18)
    for a, b, c in ((0, 1, 2), (0, 1, 3), (1, 2, 3), (2, 0, 3)):
        add(nose + a, nose + b, nose + c, inside, points)
    return tris


def figure_pose(arm_swing, leg_swing):
    """The vertices of one frame: arms and legs swung forward (z) by the given amounts."""
    points = []
    for k, (centre, half) in enumerate(FIGURE_BOXES):
        cx, cy, cz = centre
        swing = {2: arm_swing, 3: -arm_swing, 4: -leg_swing, 5: leg_swing}.get(k, 0)
        for i in range(8):
            x = cx + (half[0] if i & 1 else -half[0])
            y = cy + (half[1] if i & 2 else -half[1])
            z = cz + (half[2] if i & 4 else -half[2])
            # The lower end of a limb moves the most.
            z += swing * (1 if y < cy else 0.3)
            points.append((x, y, z))
    return points + FIGURE_NOSE


def figure_frame(name, arm_swing, leg_swing, quadrant):
    u0 = 0.5 if quadrant in (1, 3) else 0.0
    v0 = 0.5 if quadrant in (2, 3) else 0.0
    lines = ["    FRAME '%s' (" % name]
    for i, (x, y, z) in enumerate(figure_pose(arm_swing, leg_swing)):
        u = u0 + 0.1 + 0.3 * ((i * 7) % 10) / 10
        v = v0 + 0.1 + 0.3 * ((i * 3) % 10) / 10
        lines.append("      V (%g,%g,%g:%g,%g)" % (x, y, z, u, v))
    lines.append("    )")
    return "\n".join(lines)


def figure_world():
    """A room with the figure standing in it, as a world file. A sprite's vertices are lit by
    the lights alone (no ambient light): the room has one before the figure."""
    frames = [figure_frame("stand1", 0, 0, 0), figure_frame("stand2", 0.03, 0, 0),
              figure_frame("run1", 0.2, 0.25, 1), figure_frame("run2", 0, 0, 2),
              figure_frame("run3", -0.2, -0.25, 3), figure_frame("run4", 0, 0, 2)]
    triangles = "\n".join("    TRIANGLE (%d,%d,%d)" % t for t in figure_triangles())
    return """\
; A room with an animated figure: actions 'stand' and 'run'.
WORLD 'figure' (
  TEXTURES (
    TEXTURE 'stone.bmp' ()
    TEXTURE 'quadrants.bmp' ()
  )
  START ('hall',0,-0.6,-3)
  SPRITE 'figure' (
    TEXNR ('quadrants.bmp')
%s
%s
    ACTION 'stand' (F (stand1,400) F (stand2,400))
    ACTION 'run' (F (run1,100) F (run2,100) F (run3,100) F (run4,100))
  )
  ROOM 'hall' (
    DIM (6,3,8)
    TEXTURE ('stone.bmp')
    TEXTURE_SCALE (2)
    LIGHT (0,1,-2.5:9,1,1,1,0)
    SPRITE 'walker' (TEMPLATE (figure,run) MOVE (V (0,-1.5,0)))
  )
)
""" % ("\n".join(frames), triangles)


def make_figure():
    write("worlds/quadrants.bmp", QUADRANTS)
    write("worlds/figure.txt", figure_world().encode())


# A level as the world editor saves it (its statement forms, spacing and number forms exactly),
# so that loading it into the editor and saving it again gives the same text: two sectors joined
# by a pair of portals, the start, the textures (their images in the archive), a static and a
# dynamic light, a thing template with one placed and moved thing, and a sprite of two frames.
def editor_world():
    def box(x0, x1, y0, y1, z0, z1):
        return [(x0, y1, z1), (x1, y1, z1), (x1, y0, z1), (x0, y0, z1),
                (x0, y1, z0), (x1, y1, z0), (x1, y0, z0), (x0, y0, z0)]

    def number(v):
        text = "%.2f" % v
        text = text.rstrip("0").rstrip(".")
        return text

    def vertices(points):
        return "".join("    VERTEX (%s)\n" % ",".join(number(c) for c in p) for p in points)

    def polygon(name, corners, texture, portal=None):
        text = "    POLYGON '%s' (\n        VERTICES (%s)\n" % (name, ",".join(map(str, corners)))
        if portal:
            text += "        PORTAL (%s)\n" % portal
        return text + "        TEXNR ('%s')\n    )\n" % texture

    faces = [("west", (0, 4, 7, 3)), ("east", (5, 1, 2, 6)), ("north", (1, 0, 3, 2)),
             ("south", (4, 5, 6, 7)), ("up", (4, 0, 1, 5)), ("down", (3, 7, 6, 2))]

    def sector(name, points, wall, portal_face, portal, things, lights):
        text = "  Sector '%s' (\n" % name + "    TEXLEN (4)\n" + vertices(points)
        for face, corners in faces:
            texture = "floor.bmp" if face == "down" else wall
            # The faces' corner order shows them from outside; a sector is seen from within.
            text += polygon(face, corners[::-1], texture, portal if face == portal_face else None)
        # The things placed in a sector read from a file come back after its lights, as read.
        return text + lights + things + "  )\n\n"

    crate = box(-0.25, 0.25, 0, 0.5, -0.25, 0.25)
    crate_text = "  THING 'crate' (\n    TEXLEN (4)\n" + vertices(crate)
    for face, corners in faces[:5]:
        crate_text += polygon(face, corners, "wood.bmp")
    crate_text += "  )\n\n"

    rest = [(0, 0, 0, 0, 0), (0.5, 0, 0, 1, 0), (0, 0.5, 0, 0, 1), (0, 0, 0.5, 0.5, 0.5)]
    bend = [(0, 0, 0, 0, 0), (0.5, 0.25, 0, 1, 0), (0, 0.75, 0.25, 0, 1), (0, 0, 0.5, 0.5, 0.5)]

    def frame(name, points):
        return "    FRAME '%s' (%s)\n" % (name, " ".join(
            "V(%s,%s,%s:%s,%s)" % tuple(number(c) for c in p) for p in points))

    sprite_text = ("  SPRITE 'blob' (\n    TEXNR ('wood.bmp')\n" + frame("rest", rest) +
                   frame("bend", bend) + "    ACTION 'wobble' (F(rest,200) F(bend,300))\n" +
                   "".join("    TRIANGLE (%d,%d,%d)\n" % t
                           for t in [(0, 2, 1), (0, 1, 3), (0, 3, 2), (1, 2, 3)]) + "  )\n\n")

    hall = sector("hall", box(-2, 2, -1, 1, -2, 2), "stone.bmp", "north", "annex",
                  "    THING 'box' ( TEMPLATE (crate) MOVE (V (1,-1,0.5)))\n",
                  "    LIGHT (0,0.5,0:6,1,1,1,0)\n")
    annex = sector("annex", box(-2, 2, -1, 1, 2, 6), "wood.bmp", "south", "hall", "",
                   "    LIGHT (0,0.5,4:5,1,0.8,0.6,1)\n")
    return ("WORLD\n(\nSTART(  'hall', 0.00, 0.00, -1.00)\n  TEXTURES (\n"
            "    TEXTURE 'stone.bmp' ()\n    TEXTURE 'floor.bmp' ()\n    TEXTURE 'wood.bmp' ()\n"
            "  )\n" + crate_text + sprite_text + hall + annex + ")\n")


def write_editor_world():
    text = editor_world().encode()
    write("worlds/edited.txt", text)
    write_zip("worlds/edited.zip", [("world", text)] + sorted(TEXTURES.items()))


def main():
    for name, data in TEXTURES.items():
        write(os.path.join("worlds", name), data)
    write("worlds/sample.txt", WORLD.encode())
    level = [("world", WORLD.encode()), ("nubrx.cfg", NUBRX_CFG.encode())]
    level += sorted(TEXTURES.items())
    write_zip("worlds/sample.zip", level)
    library = [("library", LIBRARY.encode())] + sorted(LIBRARY_TEXTURES.items())
    write_zip("libs/standard.zip", library)
    # The worlds that name the library find it beside them.
    write_zip("worlds/standard.zip", library)
    blobdance_data()
    make_figure()
    write_things_world()
    write_curves_world()
    write_editor_world()
    light_levels(["worlds/sample.zip", "worlds/things.zip", "worlds/curves.zip",
                  "worlds/edited.zip"])
    light_start_world()


if __name__ == "__main__":
    if sys.argv[1:] == ["--start-world"]:
        light_start_world()
    elif sys.argv[1:]:
        sys.exit("usage: make_data.py [--start-world]")
    else:
        main()
