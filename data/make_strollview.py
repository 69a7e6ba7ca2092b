#!/usr/bin/env python3
"""Makes the walk-through demo's working directory: everything strollview reads from data/.

  nubrx.cfg      the configuration (drivers, lighting, walker sizes)
  world          the start world as plain text: a hall, a stair corridor of rising sectors up to
                 a gallery with a mirror, and a foggy pool room, all lit by static lights; in
                 the hall two urns, a shell with a curved surface, a flame and a lamp
  stone4.gif, mystone2.gif, nxlogo.gif   the world's textures (the last one is the on-screen logo)
  urn.obj        the model of the urns, read by the mesh converter
  urn.gif, shell.gif, flame.gif   the textures of the urns, the shell and the flame
  standard.zip   the standard library: textures white.gif and green.gif, the sounds tada.wav,
                 boom.wav and whoosh.wav, and the actors' sprite templates bot, missile1 and
                 missile2
  autoexec.cfg   the key bindings

Every byte is made here: GIFs by a small LZW encoder, sounds as 8-bit PCM with a fixed random
seed. Run it from anywhere; it rewrites the files byte for byte. The headless tour headless.exec
is written by hand.
"""
import math
import os
import random
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2026, 1, 1, 0, 0, 0)  # fixed, so that the archive does not change between runs


# --- images ------------------------------------------------------------------------------------

def gif(width, height, palette, pixel):
    """A GIF87a of 8-bit indices; pixel(x, y) gives the index, y counted from the top.

    The LZW stream keeps 9-bit codes by sending a clear code before the table would grow to
    10 bits: larger than a real encoder's output, but simple and valid for every decoder.
    """
    palette = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    out = bytearray(b"GIF87a")
    out += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    for r, g, b in palette:
        out += bytes((r, g, b))
    out += b","
    out += struct.pack("<HHHHB", 0, 0, width, height, 0)
    out += bytes((8,))
    clear, end = 256, 257
    codes = [clear]
    run = 0
    for y in range(height):
        for x in range(width):
            codes.append(pixel(x, y))
            run += 1
            if run == 254:  # 258 + 254 entries stay below 512
                codes.append(clear)
                run = 0
    codes.append(end)
    bits = 0
    count = 0
    stream = bytearray()
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            stream.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        stream.append(bits & 0xFF)
    for i in range(0, len(stream), 255):
        block = stream[i:i + 255]
        out += bytes((len(block),)) + block
    out += b"\x00;"
    return bytes(out)


def grey_ramp(r0, g0, b0, r1, g1, b1, n=16):
    return [(r0 + (r1 - r0) * i // (n - 1), g0 + (g1 - g0) * i // (n - 1),
             b0 + (b1 - b0) * i // (n - 1)) for i in range(n)]


def stone4():
    """Grey blocks in courses with dark mortar lines."""
    rng = random.Random(4)
    ramp = grey_ramp(70, 70, 78, 190, 185, 175)
    shade = [[rng.randrange(6, 14) for _ in range(8)] for _ in range(8)]

    def pixel(x, y):
        course = y // 8
        shift = 8 if course % 2 else 0
        block = ((x + shift) // 16) % 8
        if y % 8 == 7 or (x + shift) % 16 == 15:
            return 1
        return min(15, shade[course][block] + rng.randrange(0, 3))
    return gif(64, 64, ramp, pixel)


def mystone2():
    """Warm flagstones: a coarse checker with speckles."""
    rng = random.Random(2)
    ramp = grey_ramp(90, 60, 40, 200, 160, 110)

    def pixel(x, y):
        base = 10 if ((x // 16) + (y // 16)) % 2 == 0 else 6
        return base + rng.randrange(0, 4)
    return gif(64, 64, ramp, pixel)


# A 5x7 pixel font for the logo's letters.
GLYPHS = {
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}


def nxlogo():
    """The word NUBRIX in white on a blue bar, 64 x 16."""
    palette = [(0, 0, 0), (30, 60, 160), (250, 250, 250), (120, 160, 240)]
    text = "NUBRIX"

    def pixel(x, y):
        gx, gy = x - 2, y - 4
        if 0 <= gy < 7 and 0 <= gx < 6 * 10:
            letter, col = divmod(gx, 10)
            if col < 5 * 2 and GLYPHS[text[letter]][gy][col // 2] == "1":
                return 2
        return 3 if y in (0, 15) else 1
    return gif(64, 16, palette, pixel)


def flat(colour):
    return gif(16, 16, [colour], lambda x, y: 0)


# --- sounds ------------------------------------------------------------------------------------

RATE = 11025


def wav(samples):
    """Mono 8-bit PCM; samples are floats in -1 .. 1."""
    data = bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\x00"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def tada():
    """A rising major arpeggio, each note fading out."""
    notes = [523.25, 659.25, 783.99, 1046.5]
    note_len = int(RATE * 0.12)
    out = []
    for i, f in enumerate(notes):
        length = note_len if i < len(notes) - 1 else note_len * 4
        for n in range(length):
            env = math.exp(-3.0 * n / length)
            out.append(0.6 * env * math.sin(2 * math.pi * f * n / RATE))
    return wav(out)


def boom():
    """Low-passed noise with an exponential decay."""
    rng = random.Random(7)
    out = []
    level = 0.0
    length = int(RATE * 0.8)
    for n in range(length):
        level += 0.08 * (rng.uniform(-1, 1) - level)
        out.append(min(1.0, 6 * level) * math.exp(-5.0 * n / length))
    return wav(out)


def whoosh():
    """Noise through a band whose centre sweeps up, swelling and fading."""
    rng = random.Random(11)
    out = []
    low = band = 0.0
    length = int(RATE * 0.6)
    for n in range(length):
        t = n / length
        f = 0.02 + 0.25 * t  # filter coefficient rises: the band sweeps up
        x = rng.uniform(-1, 1)
        low += f * band
        band += f * (x - low - 0.5 * band)
        out.append(max(-1.0, min(1.0, 1.5 * band * math.sin(math.pi * t))))
    return wav(out)


# --- the world ---------------------------------------------------------------------------------

def fmt(v):
    s = ("%.3f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Box:
    """An axis-aligned box sector whose walls may have one opening each (a portal or mirror)."""

    def __init__(self, name, x0, x1, y0, y1, z0, z1, texture):
        self.name = name
        self.lo = (x0, y0, z0)
        self.hi = (x1, y1, z1)
        self.texture = texture
        self.floor_texture = texture
        self.openings = {}  # wall -> (a0, a1, b0, b1, statement)
        self.extra = []

    # Each wall maps (a, b) -- a to the right and b up as seen from inside -- to a point, so that
    # a quad listed (a0,b1) (a1,b1) (a1,b0) (a0,b0) runs clockwise from inside, as walls must.
    def point(self, wall, a, b):
        (x0, y0, z0), (x1, y1, z1) = self.lo, self.hi
        return {
            "north": (a, b, z1), "south": (-a, b, z0), "east": (x1, b, -a), "west": (x0, b, a),
            "down": (a, y0, b), "up": (a, y1, -b),
        }[wall]

    def extent(self, wall):
        (x0, y0, z0), (x1, y1, z1) = self.lo, self.hi
        return {
            "north": (x0, x1, y0, y1), "south": (-x1, -x0, y0, y1), "east": (-z1, -z0, y0, y1),
            "west": (z0, z1, y0, y1), "down": (x0, x1, z0, z1), "up": (x0, x1, -z1, -z0),
        }[wall]

    def opening(self, wall, a0, a1, b0, b1, statement):
        self.openings[wall] = (a0, a1, b0, b1, statement)

    def text(self):
        verts = []
        polys = []

        def quad(wall, name, a0, a1, b0, b1, extra=""):
            if a1 - a0 < 1e-6 or b1 - b0 < 1e-6:
                return
            idx = []
            for a, b in ((a0, b1), (a1, b1), (a1, b0), (a0, b0)):
                p = self.point(wall, a, b)
                if p not in verts:
                    verts.append(p)
                idx.append(verts.index(p))
            tex = " TEXNR ('%s')" % self.floor_texture if wall == "down" else ""
            polys.append("    POLYGON '%s' (VERTICES (%s)%s%s)" % (
                name, ",".join(str(i) for i in idx), tex, extra))

        for wall in ("north", "east", "south", "west", "up", "down"):
            A0, A1, B0, B1 = self.extent(wall)
            if wall not in self.openings:
                quad(wall, wall, A0, A1, B0, B1)
                continue
            a0, a1, b0, b1, statement = self.openings[wall]
            quad(wall, wall + "_l", A0, a0, B0, B1)
            quad(wall, wall + "_r", a1, A1, B0, B1)
            quad(wall, wall + "_b", a0, a1, B0, b0)
            quad(wall, wall + "_t", a0, a1, b1, B1)
            quad(wall, wall + "_door", a0, a1, b0, b1, " " + statement)
        lines = ["  SECTOR '%s' (" % self.name, "    TEXNR ('%s')" % self.texture, "    TEXLEN (2)"]
        lines += ["    VERTEX (%s,%s,%s)" % tuple(fmt(c) for c in v) for v in verts]
        lines += polys + ["    " + e for e in self.extra] + ["  )"]
        return "\n".join(lines)


def connect(a, wall_a, b, wall_b, a_lo, a_hi, height=2.2):
    """A doorway between two boxes sharing a wall: wall_a of a faces wall_b of b. a_lo .. a_hi is
    the doorway's horizontal extent in a's wall coordinates (b's are the same, mirrored)."""
    bottom = max(a.lo[1], b.lo[1])
    top = min(a.hi[1], b.hi[1], bottom + height)
    a.opening(wall_a, a_lo, a_hi, bottom, top, "PORTAL ('%s')" % b.name)
    b.opening(wall_b, -a_hi, -a_lo, bottom, top, "PORTAL ('%s')" % a.name)


def light(x, y, z, radius, r, g, b, dynamic=0):
    """A static light; with dynamic set its part of the lightmaps is kept apart, so that its colour
    can change after the lighting pass."""
    return "LIGHT (%s,%s,%s:%s,%s,%s,%s,%d)" % (tuple(fmt(v) for v in (x, y, z, radius, r, g, b)) +
                                                (dynamic,))


# --- the hall's furniture -----------------------------------------------------------------------
#
# Two urns are things made from the thing template 'urn', which the mesh converter reads from the
# model file urn.obj; a shell on the north wall is a thing with a curved surface; a flame sprite
# flickers on the north-east urn; and the lamp above it is a light whose colour the script
# 'flicker' animates once the urn is activated (the collection 'lamp' ties the urn's trigger to
# the light).

# (radius, height), foot to mouth; the mouth stands above the eye, so that activating what is
# straight ahead reaches the urn.
URN_PROFILE = [(0.0, 0.0), (0.22, 0.0), (0.28, 0.1), (0.19, 0.35), (0.15, 0.68), (0.21, 0.97),
               (0.31, 1.19), (0.27, 1.3), (0.0, 1.3)]
URN_SIDES = 8
URN_HEIGHT = URN_PROFILE[-1][1]


def urn_obj():
    """The urn turned on a lathe as an OBJ model. Its points are the engine's (x right, y up,
    z ahead) times 20 with y and z exchanged, as the thing-template builder reads them; its
    triangles run counter-clockwise seen from outside, as the faces of every model the mesh
    converter reads do (the builder turns them round into the engine's clockwise polygons)."""
    points, rings = [], []
    for r, y in URN_PROFILE:
        ring = []
        for k in range(URN_SIDES if r > 0 else 1):
            a = 2 * math.pi * k / URN_SIDES
            ring.append(len(points))
            points.append((r * math.cos(a), y, r * math.sin(a)))
        rings.append(ring)

    def sub(a, b):
        return tuple(p - q for p, q in zip(a, b))

    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    faces = []

    def add(a, b, c, out):
        # With n . out > 0, a, b, c run clockwise seen from outside (in the engine's axes and
        # in the model's alike: exchanging y and z does not change what a viewer sees).
        pa, pb, pc = points[a], points[b], points[c]
        n = cross(sub(pb, pa), sub(pc, pa))
        faces.append((a, c, b) if sum(x * y for x, y in zip(n, out)) > 0 else (a, b, c))

    for i in range(len(rings) - 1):
        (r0, y0), (r1, y1) = URN_PROFILE[i], URN_PROFILE[i + 1]
        nr, ny = y1 - y0, -(r1 - r0)  # the profile's outward normal
        lower, upper = rings[i], rings[i + 1]
        for k in range(URN_SIDES):
            a = 2 * math.pi * (k + 0.5) / URN_SIDES
            out = (nr * math.cos(a), ny, nr * math.sin(a))
            k1 = (k + 1) % URN_SIDES
            if len(lower) == 1:
                add(lower[0], upper[k], upper[k1], out)
            elif len(upper) == 1:
                add(lower[k], lower[k1], upper[0], out)
            else:
                add(lower[k], lower[k1], upper[k1], out)
                add(lower[k], upper[k1], upper[k], out)
    lines = ["# An urn of %d triangles, made by data/make_strollview.py" % len(faces)]
    lines += ["v %s %s %s" % (fmt(20 * x), fmt(20 * z), fmt(20 * y)) for x, y, z in points]
    lines += ["f %d %d %d" % (a + 1, b + 1, c + 1) for a, b, c in faces]
    return ("\n".join(lines) + "\n").encode()


def urn_texture():
    """Terracotta: the builder gives a model's triangles the texel at (0, 0)."""
    return flat((176, 92, 52))


def shell_texture():
    """Fan ribs of a scallop shell, light and dark, radiating from the bottom middle."""
    palette = grey_ramp(120, 90, 70, 250, 225, 190)

    def pixel(x, y):
        a = math.atan2(31.5 - y, x - 15.5)
        rib = math.sin(a * 12)
        return max(0, min(15, int(9 + 6 * rib - (31 - y) // 8)))
    return gif(32, 32, palette, pixel)


def flame_texture():
    """Yellow-white at the top, orange to red below."""
    palette = [(255, 250, 200), (255, 220, 90), (255, 160, 40), (220, 80, 20)]
    return gif(16, 16, palette, lambda x, y: min(3, y // 4))


SHELL_SIZE = 1.1  # half the width and height of its control net
SHELL_LIFT = 0.9  # how far its middle controls stand out of the wall


def shell_template():
    """A quadratic Bezier patch standing in a wall plane and bulging towards -z."""
    controls = []
    for a in range(3):
        for b in range(3):
            lift = (SHELL_LIFT / 2 if a == 1 else 0) + (SHELL_LIFT / 2 if b == 1 else 0)
            controls.append("    CURVECONTROL (%s,%s,%s:%s,%s)" % tuple(
                fmt(v) for v in ((b - 1) * SHELL_SIZE, (a - 1) * SHELL_SIZE, -lift,
                                 b * 0.49, (2 - a) * 0.49)))
    # A plaque behind the patch gives the thing a polygon of its own, so a box around it (for
    # lighting and drawing order) can be found; it faces -z like the patch.
    p = fmt(SHELL_SIZE + 0.15)
    plaque = "\n".join("    VERTEX (%s,%s,0.01)" % c for c in ((
        "-" + p, p), (p, p), (p, "-" + p), ("-" + p, "-" + p)))
    return """\
  THING 'shell' (
    TEXNR ('shell.gif')
%s
    POLYGON 'plaque' (VERTICES (0,1,2,3) TEXNR ('mystone2.gif'))
    CURVECENTER (0,0,0)
    CURVESCALE (40)
%s
    BEZIER 'face' (VERTICES (0,1,2,3,4,5,6,7,8))
  )
""" % (plaque, "\n".join(controls))


def flame_template():
    """Four frames of a wavering double cone; the action 'flicker' runs through them."""
    frames = [octahedron(0.07, 0.15, 0.07, 0), octahedron(0.06, 0.19, 0.06, 0.5),
              octahedron(0.08, 0.13, 0.08, 1.0), octahedron(0.065, 0.17, 0.065, 1.4)]
    return sprite_template("flame", "flame.gif", frames, OCTAHEDRON_FACES, 110, "flicker")


LAMP = (2.3, 2.6)  # x, z of the urn with the flame and the lamp
# The lamp's colour, changed every few frames for ever.
FLICKER = ("prim: forever { dim 1,0.62,0.22 loop 7 { wait } dim 0.45,0.26,0.08 loop 4 { wait } "
           "dim 0.85,0.5,0.16 loop 9 { wait } dim 0.25,0.14,0.04 loop 5 { wait } }")


def furnish(hall):
    """Puts the urns, the shell, the flame and the lamp into the hall; the lamp is its light
    number len(hall.extra) before."""
    x, z = LAMP
    lamp_index = sum(1 for e in hall.extra if e.startswith("LIGHT"))
    hall.extra.append(light(x, URN_HEIGHT + 0.45, z, 3.5, 1, 0.62, 0.22, dynamic=1))
    # The triangles of a model come without a texture: the thing gives them its own, which
    # must be named before the template.
    hall.extra.append("THING 'urn1' (TEXNR ('urn.gif') TEMPLATE ('urn') MOVE (V (%s,0,%s)))" % (
        fmt(x), fmt(z)))
    hall.extra.append("THING 'urn2' (TEXNR ('urn.gif') TEMPLATE ('urn') MOVE (V (-3.2,0,-0.4)))")
    hall.extra.append("THING 'shell1' (TEMPLATE ('shell') MOVE (V (-2.5,1.5,3.97)))")
    hall.extra.append("SPRITE 'flame1' (TEMPLATE ('flame','flicker') MOVE (V (%s,%s,%s)))" % (
        fmt(x), fmt(URN_HEIGHT + 0.16), fmt(z)))
    return lamp_index


STAIR_STEPS = 6
STEP_RISE = 0.25
STEP_RUN = 0.8


def world_text():
    hall = Box("hall", -4, 4, 0, 3, -4, 4, "stone4.gif")
    hall.floor_texture = "mystone2.gif"
    hall.extra.append(light(0, 2.6, 0, 12, 1, 0.95, 0.85))
    hall.extra.append(light(-3, 1.5, -3, 5, 0.4, 0.4, 0.9))
    lamp_index = furnish(hall)

    pool = Box("pool", 4, 10, 0, 3, -3, 3, "stone4.gif")
    pool.extra.append("FOG (0.3,0.45,0.6,0.25)")
    pool.extra.append(light(8, 2.5, 0, 8, 0.5, 0.8, 1))
    connect(hall, "east", pool, "west", -1, 1)

    stairs = []
    for i in range(STAIR_STEPS):
        z0 = 4 + i * STEP_RUN
        floor = STEP_RISE * (i + 1)
        step = Box("stair%d" % (i + 1), -1, 1, floor, floor + 2.6, z0, z0 + STEP_RUN, "stone4.gif")
        step.floor_texture = "mystone2.gif"
        stairs.append(step)
    stairs[2].extra.append(light(0, stairs[2].hi[1] - 0.3, 6.2, 5, 1, 0.7, 0.4))
    connect(hall, "north", stairs[0], "south", -1, 1)
    for lower, upper in zip(stairs, stairs[1:]):
        connect(lower, "north", upper, "south", -1, 1)

    z0 = 4 + STAIR_STEPS * STEP_RUN
    floor = STEP_RISE * (STAIR_STEPS + 1)
    gallery = Box("gallery", -4, 4, floor, floor + 3.4, z0, z0 + 6, "stone4.gif")
    gallery.floor_texture = "mystone2.gif"
    gallery.extra.append(light(0, floor + 3, z0 + 3, 10, 0.9, 0.9, 1))
    connect(stairs[-1], "north", gallery, "south", -1, 1)
    # A mirror in the far wall: a portal into the gallery itself that reflects space.
    gallery.opening("north", -2, 2, floor + 0.6, floor + 2.8, "PORTAL ('gallery') WARP (MIRROR)")

    sectors = [hall, pool] + stairs + [gallery]
    head = """\
; The start world of strollview, made by data/make_strollview.py: a hall, a stair corridor of
; rising sectors up to a gallery with a mirror, and a foggy pool room east of the hall. In the
; hall stand two urns (things from a model file), a shell with a curved surface, and a flame
; (an animated sprite) under a lamp that flickers once the urn below it is activated.
WORLD 'strollview' (
  TEXTURES (
    MAX_TEXTURES (16)
    TEXTURE 'stone4.gif' ()
    TEXTURE 'mystone2.gif' ()
    TEXTURE 'nxlogo.gif' ()
    TEXTURE 'urn.gif' ()
    TEXTURE 'shell.gif' ()
    TEXTURE 'flame.gif' ()
  )
  START ('hall',0,1.1,-2)
  THING 'urn' (FILE ('urn.obj'))
""" + shell_template() + flame_template() + """\
  SCRIPT 'flicker' (%s)
""" % FLICKER
    tail = """\
  COLLECTION 'lamp' (THING ('urn1') LIGHT ('hall',%d) TRIGGER ('urn1',activate->'flicker'))
)
""" % lamp_index
    return head + "\n".join(s.text() for s in sectors) + "\n" + tail


LIBRARY = """\
LIBRARY 'standard' (
  TEXTURES (
    TEXTURE 'white.gif' ()
    TEXTURE 'green.gif' ()
  )
  SOUNDS (
    SOUND 'tada.wav' ()
    SOUND 'boom.wav' ()
    SOUND 'whoosh.wav' ()
  )
)
"""

# --- the actors' sprite templates ---------------------------------------------------------------

def sprite_template(name, texture, frames, triangles, delay, action="default"):
    """A SPRITE template statement; frames are lists of (x, y, z, u, v). Every triangle is given
    in both windings, so the small shapes show from any side."""
    lines = ["  SPRITE '%s' (" % name, "    TEXNR ('%s')" % texture]
    for i, vertices in enumerate(frames):
        body = " ".join("V (%s,%s,%s:%s,%s)" % tuple(fmt(c) for c in v) for v in vertices)
        lines.append("    FRAME 'f%d' (%s)" % (i + 1, body))
    steps = " ".join("F ('f%d',%d)" % (i + 1, delay) for i in range(len(frames)))
    lines.append("    ACTION '%s' (%s)" % (action, steps))
    for a, b, c in triangles:
        lines.append("    TRIANGLE (%d,%d,%d) TRIANGLE (%d,%d,%d)" % (a, b, c, c, b, a))
    lines.append("  )")
    return "\n".join(lines) + "\n"


def octahedron(rx, ry, rz, turn):
    """Six corners: top, bottom and a ring of four turned by turn radians about y."""
    ring = []
    for k in range(4):
        a = turn + k * math.pi / 2
        ring.append((rx * math.cos(a), 0, rz * math.sin(a)))
    corners = [(0, ry, 0), (0, -ry, 0)] + ring
    uv = [(0.5, 0), (0.5, 0.99), (0, 0.5), (0.99, 0.5), (0.5, 0.5), (0.25, 0.75)]
    return [c + t for c, t in zip(corners, uv)]


OCTAHEDRON_FACES = [(0, 2, 3), (0, 3, 4), (0, 4, 5), (0, 5, 2),
                    (1, 3, 2), (1, 4, 3), (1, 5, 4), (1, 2, 5)]


def actor_sprites():
    """bot: a spinning top of two frames; missile1: a dart along +z; missile2: a fat diamond."""
    bot = sprite_template("bot", "white.gif",
                          [octahedron(0.15, 0.2, 0.15, 0), octahedron(0.15, 0.2, 0.15, math.pi / 4)],
                          OCTAHEDRON_FACES, 150)
    dart = [(0, 0, 0.35, 0.5, 0), (0, 0, -0.15, 0.5, 0.99), (-0.06, 0, 0, 0, 0.5),
            (0, 0.06, 0, 0.99, 0.5), (0.06, 0, 0, 0.5, 0.5), (0, -0.06, 0, 0.25, 0.75)]
    missile1 = sprite_template("missile1", "white.gif", [dart], OCTAHEDRON_FACES, 100)
    missile2 = sprite_template("missile2", "green.gif", [octahedron(0.12, 0.12, 0.25, 0)],
                               OCTAHEDRON_FACES, 100)
    return bot + missile1 + missile2


def with_actor_sprites(library):
    """The library statement with the actors' templates before its closing parenthesis."""
    head, _, tail = library.rpartition(")")
    return head + actor_sprites() + ")" + tail


NUBRX_CFG = """\
; strollview's configuration
[VideoDriver]
DRIVER=nubrix.graphics3d.software
WIDTH=640
HEIGHT=480
DEPTH=8

[Sound]
SoundRender=nubrix.sound.render.sdl

[World]
WORLDFILE=world
AMBIENT_RED=40
AMBIENT_GREEN=40
AMBIENT_BLUE=40
AMBIENT_WHITE=40

[TextureMapper]
LIGHTMAP_SIZE=16

[Strollview]
FPS=yes
STATS=no
COLLDET=yes

[CD]
JUMPSPEED=0.08
WALKACCELERATE=0.007
WALKMAXSPEED=0.1
WALKBRAKE=0.014
ROTATEACCELERATE=0.005
ROTATEMAXSPEED=0.03
ROTATEBRAKE=0.015
LOOKACCELERATE=0.028
BODYHEIGHT=1.4
BODYWIDTH=0.5
BODYDEPTH=0.5
EYEOFFSET=-0.7
LEGSWIDTH=0.4
LEGSDEPTH=0.4
LEGSOFFSET=-1.1
"""

AUTOEXEC = """\
; Key bindings: Up/Down and W/S walk, Left/Right turn, A/D and Shift+Left/Right strafe,
; PgUp/PgDn look up and down, Space jumps, F fires, F12 takes a screenshot, E shows the
; polygon edges (again: hides them), Enter activates what stands just ahead, Esc quits.
bind status-up step_forward
bind status-down step_backward
bind status-left rotate_left
bind status-right rotate_right
bind status-w step_forward
bind status-s step_backward
bind status-a strafe_left
bind status-d strafe_right
bind status-pgup look_up
bind status-pgdn look_down
bind status-shift-left strafe_left
bind status-shift-right strafe_right
bind space jump
bind f fire
bind f12 capture
bind esc quit
bind enter activate
bind e edges toggle
"""

def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_zip(name, members):
    with zipfile.ZipFile(os.path.join(HERE, name), "w") as z:
        for member, data in members:
            info = zipfile.ZipInfo(member, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def main():
    write("stone4.gif", stone4())
    write("mystone2.gif", mystone2())
    write("nxlogo.gif", nxlogo())
    write("urn.obj", urn_obj())
    write("urn.gif", urn_texture())
    write("shell.gif", shell_texture())
    write("flame.gif", flame_texture())
    write("world", world_text().encode())
    write_zip("standard.zip", [
        ("library", with_actor_sprites(LIBRARY).encode()),
        ("white.gif", flat((255, 255, 255))),
        ("green.gif", flat((40, 200, 60))),
        ("tada.wav", tada()),
        ("boom.wav", boom()),
        ("whoosh.wav", whoosh()),
    ])
    write("nubrx.cfg", NUBRX_CFG.encode())
    write("autoexec.cfg", AUTOEXEC.encode())


if __name__ == "__main__":
    main()
