#!/usr/bin/env python3
"""Makes the windowing system's skin archive data/nxws.zip.

Everything in it is drawn here: the pointer shapes, the title-bar and dialog buttons, the
menu, scroll bar, message box, file dialog and spin box images and the world editor's tool bar,
as PNG files whose canvases are powers of two. Pixels of the key colour (0, 255, 255) are
transparent (grey 204 in the tool bar). The archive holds the member "world" (an empty world, so
that the archive opens as a level), the skin file "sys/nxws.cfg" and the images under "img/NXWS/"
and "img/Roomsmith/". Run it from anywhere; it rewrites the archive byte for byte.
"""
import math
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
STAMP = (2026, 1, 1, 0, 0, 0)  # fixed, so that the archive does not change between runs

KEY = (0, 255, 255)
KEY_OPTION = "TRANSPARENT (0,1,1)"
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
GREY, LIGHT, DARK = (204, 204, 204), (255, 255, 255), (128, 128, 128)
BLUE, RED, YELLOW, GREEN = (0, 64, 255), (176, 0, 0), (255, 192, 64), (44, 176, 44)


def png(width, height, pixels):
    """An 8-bit RGB PNG of a row-major list of (r, g, b)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixels[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height):
        assert width & (width - 1) == 0 and height & (height - 1) == 0, "canvases are powers of two"
        self.width, self.height = width, height
        self.pixels = [KEY] * (width * height)

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def box(self, x, y, w, h, colour):
        for j in range(h):
            for i in range(w):
                self.put(x + i, y + j, colour)

    def bevel(self, x, y, w, h, light, dark):
        for i in range(w):
            self.put(x + i, y, light)
            self.put(x + i, y + h - 1, dark)
        for j in range(h):
            self.put(x, y + j, light)
            self.put(x + w - 1, y + j, dark)

    def mask(self, x0, y0, w, h, inside, fill, outline):
        """Fills the cells where inside(i, j) holds; cells next to the outside get the outline."""
        for j in range(h):
            for i in range(w):
                if not inside(i, j):
                    continue
                edge = any(not inside(i + di, j + dj) for di, dj in ((1, 0), (-1, 0), (0, 1), (0, -1)))
                self.put(x0 + i, y0 + j, outline if edge else fill)

    def png(self):
        return png(self.width, self.height, self.pixels)


# --- pointer shapes: 16 x 16 cells, in a row --------------------------------------------------

def arrow(i, j):
    return 0 <= i <= j and j <= 14 and i + j <= 20 and (j <= 11 or i <= 2 or 2 * i + j <= 25)


def cross(i, j):
    return (6 <= i <= 9 and 1 <= j <= 14) or (6 <= j <= 9 and 1 <= i <= 14)


def diagonal(flip):
    return lambda i, j: 1 <= i <= 14 and 1 <= j <= 14 and abs((15 - i if flip else i) - j) <= 1.5


def vertical(i, j):
    return 1 <= j <= 14 and (6 <= i <= 9 or (abs(i - 7.5) <= 5 - min(j, 15 - j) and min(j, 15 - j) <= 4))


def horizontal(i, j):
    return vertical(j, i)


def hourglass(i, j):
    return 1 <= j <= 14 and abs(i - 7.5) <= abs(j - 7.5) + 1 and 1 <= i <= 14


# Pointer id: (mask, hot spot). Ids 0 arrow, 4 move, 5 and 6 diagonal sizing, 7 vertical, 8
# horizontal, 10 busy.
POINTERS = [(0, arrow, (0, 0)), (4, cross, (8, 8)), (5, diagonal(False), (8, 8)),
            (6, diagonal(True), (8, 8)), (7, vertical, (8, 8)), (8, horizontal, (8, 8)),
            (10, hourglass, (8, 8))]


def pointer_image():
    canvas = Canvas(256, 16)
    for cell, (_, inside, _) in enumerate(POINTERS + editor_pointers()):
        canvas.mask(cell * 16, 0, 16, 16, inside, WHITE, BLACK)
    return canvas


# --- title-bar buttons: 16 x 16, normal in row 0 and pressed in row 1 -------------------------

def title_glyphs():
    def sysmenu(c, x, y):
        c.box(x + 3, y + 7, 10, 2, BLACK)

    def close(c, x, y):
        for k in range(8):
            c.box(x + 4 + k, y + 4 + k, 1, 1, BLACK)
            c.box(x + 11 - k, y + 4 + k, 1, 1, BLACK)

    def hide(c, x, y):
        c.box(x + 4, y + 10, 8, 2, BLACK)

    def maximize(c, x, y):
        c.bevel(x + 3, y + 3, 10, 10, BLACK, BLACK)
        c.box(x + 3, y + 4, 10, 1, BLACK)

    def restore(c, x, y):
        c.bevel(x + 5, y + 3, 8, 7, BLACK, BLACK)
        c.box(x + 3, y + 6, 8, 7, GREY)
        c.bevel(x + 3, y + 6, 8, 7, BLACK, BLACK)

    return [("SYSMNU", sysmenu), ("CLOSE", close), ("HIDE", hide), ("MAX", maximize),
            ("MAXOFF", restore)]


def title_image():
    canvas = Canvas(128, 32)
    defs = []
    for cell, (name, glyph) in enumerate(title_glyphs()):
        for row, suffix in ((0, "N"), (1, "P")):
            x, y = cell * 16, row * 16
            canvas.box(x, y, 16, 16, GREY)
            if row == 0:
                canvas.bevel(x, y, 16, 16, LIGHT, BLACK)
                glyph(canvas, x, y)
            else:
                canvas.bevel(x, y, 16, 16, BLACK, LIGHT)
                glyph(canvas, x + 1, y + 1)
            defs.append((name + suffix, x, y, 16, 16))
    return canvas, defs


# --- dialog buttons (check boxes and radio buttons): 13 x 13 in 16 x 16 cells -----------------

def dialog_image():
    canvas = Canvas(128, 32)
    defs = []

    def check_box(x, y, state, pressed):
        canvas.box(x, y, 13, 13, GREY if pressed else WHITE)
        canvas.bevel(x, y, 13, 13, DARK, LIGHT)
        canvas.bevel(x + 1, y + 1, 11, 11, BLACK, GREY)
        if state == "ON":
            for k, (i, j) in enumerate([(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)]):
                canvas.box(x + i, y + j, 1, 2, BLACK)
        elif state == "3S":
            canvas.box(x + 3, y + 3, 7, 7, DARK)

    def radio(x, y, state, pressed):
        def disc(i, j):
            return (i - 6) ** 2 + (j - 6) ** 2 <= 36

        canvas.mask(x, y, 13, 13, disc, GREY if pressed else WHITE, BLACK)
        if state == "ON":
            canvas.mask(x, y, 13, 13, lambda i, j: (i - 6) ** 2 + (j - 6) ** 2 <= 6, BLACK, BLACK)

    cells = [("CHKOFF", check_box, "OFF"), ("CHKON", check_box, "ON"), ("CHK3S", check_box, "3S"),
             ("RADOFF", radio, "OFF"), ("RADON", radio, "ON")]
    for cell, (name, draw, state) in enumerate(cells):
        for row, suffix in ((0, "N"), (1, "P")):
            x, y = cell * 16, row * 16
            draw(x, y, state, row == 1)
            defs.append((name + suffix, x, y, 13, 13))
    return canvas, defs


# --- custom textures ---------------------------------------------------------------------------

def triangle(canvas, x, y, size, direction, colour):
    """A solid arrow head in a size x size cell pointing up, down, left or right."""
    half = size // 2
    for k in range(half):
        for t in range(half - k, half + k + 1):
            row = {"up": (t, 2 + k), "down": (t, size - 3 - k), "left": (2 + k, t), "right": (size - 3 - k, t)}
            i, j = row[direction]
            canvas.put(x + i, y + j, colour)


def menu_image():
    canvas = Canvas(32, 16)
    for i, j in [(1, 4), (2, 5), (3, 6), (4, 5), (5, 4), (6, 3), (7, 2)]:
        canvas.box(i, j, 1, 2, BLACK)
    triangle(canvas, 9, 0, 9, "right", BLACK)
    return canvas


def scrollbar_image():
    canvas = Canvas(128, 16)
    arrows = [("up", BLACK, GREY), ("down", BLACK, GREY), ("up", DARK, GREY), ("down", DARK, GREY),
              ("up", BLACK, DARK), ("down", BLACK, DARK), ("left", BLACK, GREY), ("right", BLACK, GREY),
              ("left", DARK, GREY), ("right", DARK, GREY), ("left", BLACK, DARK), ("right", BLACK, DARK)]
    for n, (direction, colour, face) in enumerate(arrows):
        canvas.box(n * 9, 0, 9, 9, face)
        triangle(canvas, n * 9, 0, 9, direction, colour)
    for k in range(0, 8, 2):
        canvas.box(108, k, 7, 1, DARK)
        canvas.box(108, k + 1, 7, 1, LIGHT)
        canvas.box(115 + k, 0, 1, 7, DARK)
        canvas.box(116 + k, 0, 1, 7, LIGHT)
    return canvas


def msgicons_image():
    canvas = Canvas(256, 32)
    # x 0: icon 5, 32: icon 2, 64: icon 1, 96: icon 3, 128: icon 4
    colours = [GREEN, YELLOW, RED, BLUE, DARK]
    for n, colour in enumerate(colours):
        canvas.mask(n * 32, 0, 32, 32, lambda i, j: (i - 15.5) ** 2 + (j - 15.5) ** 2 <= 196, colour, BLACK)
        canvas.box(n * 32 + 14, 7, 4, 12, WHITE)
        canvas.box(n * 32 + 14, 21, 4, 4, WHITE)
    return canvas


def filedlg_image():
    canvas = Canvas(32, 16)
    for x, colour in ((0, YELLOW), (16, GREEN)):
        canvas.mask(x, 0, 16, 13, lambda i, j: (1 <= i <= 14 and 3 <= j <= 12) or (1 <= i <= 6 and 1 <= j <= 3),
                    colour, BLACK)
    return canvas


def spinbox_image():
    canvas = Canvas(64, 16)
    for cell in range(3):
        x = cell * 16
        canvas.box(x, 0, 16, 16, GREY)
        for half, direction in ((0, "up"), (1, "down")):
            y = half * 8
            pressed = cell == half + 1
            canvas.bevel(x, y, 16, 8, BLACK if pressed else LIGHT, LIGHT if pressed else BLACK)
            triangle(canvas, x + 4, y, 8, direction, BLACK)
    return canvas


IMAGES = {
    "pointer": "img/NXWS/pointer.png",
    "title": "img/NXWS/titlebtn.png",
    "dialog": "img/NXWS/dlgbtn.png",
}
CUSTOM = [("img/NXWS/menu.png", menu_image), ("img/NXWS/scrollbar.png", scrollbar_image),
          ("img/NXWS/msgicons.png", msgicons_image), ("img/NXWS/filedlg.png", filedlg_image),
          ("img/NXWS/spinbox.png", spinbox_image)]


def skin_file(title_defs, dialog_defs):
    lines = ["MOUSECURSORIMAGEFILE '%s' (%s)" % (IMAGES["pointer"], KEY_OPTION)]
    for cell, (pointer_id, _, (hx, hy)) in enumerate(POINTERS + editor_pointers()):
        lines.append("MOUSECURSOR '%d' (%d,%d,16,16,%d,%d)" % (pointer_id, cell * 16, 0, hx, hy))
    lines.append("TITLEBUTTONIMAGEFILE '%s' ()" % IMAGES["title"])
    lines += ["TITLEBUTTON '%s' (%d,%d,%d,%d)" % d for d in title_defs]
    lines.append("DIALOGBUTTONIMAGEFILE '%s' (%s)" % (IMAGES["dialog"], KEY_OPTION))
    lines += ["DIALOGBUTTON '%s' (%d,%d,%d,%d)" % d for d in dialog_defs]
    lines += ["CUSTOMTEXTURE '%s' (%s)" % (name, KEY_OPTION) for name, _ in CUSTOM]
    return "\n".join(lines) + "\n"


# --- the world editor's members ------------------------------------------------------------------

def editor_pointers():
    """Pointer ids 1-3 of the editor's draft views: a cross-hair, a square target and a diamond."""
    def crosshair(i, j):
        return (i in (7, 8) and j != 7 and j != 8 and 1 <= j <= 14) or (j in (7, 8) and i != 7 and i != 8 and 1 <= i <= 14)

    def target(i, j):
        return 3 <= i <= 12 and 3 <= j <= 12 and not (5 <= i <= 10 and 5 <= j <= 10)

    def diamond(i, j):
        return abs(i - 7.5) + abs(j - 7.5) <= 7

    return [(1, crosshair, (8, 8)), (2, target, (8, 8)), (3, diamond, (8, 8))]


TOOLBAR = "img/Roomsmith/ToolBar.png"
TOOLBAR_KEY = (204, 204, 204)  # the editor loads it with TRANSPARENT (0.8, 0.8, 0.8)


class Icon:
    """Drawing in one 32 x 32 cell of the tool bar, in the cell's own coordinates."""

    def __init__(self, canvas, x, y):
        self.canvas, self.x, self.y = canvas, x, y

    def dot(self, x, y, colour=BLACK):
        if 0 <= x < 32 and 0 <= y < 32:
            self.canvas.put(self.x + x, self.y + y, colour)

    def line(self, x0, y0, x1, y1, colour=BLACK):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for k in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * k / steps), round(y0 + (y1 - y0) * k / steps), colour)

    def path(self, points, colour=BLACK, closed=True):
        ends = list(zip(points, points[1:] + (points[:1] if closed else [])))
        for (x0, y0), (x1, y1) in ends:
            self.line(x0, y0, x1, y1, colour)

    def fill(self, inside, colour):
        for j in range(32):
            for i in range(32):
                if inside(i, j):
                    self.dot(i, j, colour)

    def ring(self, cx, cy, r, colour=BLACK, fill=None, start=0.0, end=360.0):
        if fill:
            self.fill(lambda i, j: (i - cx) ** 2 + (j - cy) ** 2 <= r * r, fill)
        for k in range(int(start * 2), int(end * 2) + 1):
            a = math.radians(k / 2)
            self.dot(round(cx + r * math.cos(a)), round(cy - r * math.sin(a)), colour)

    def arrow(self, x0, y0, x1, y1, colour=BLACK):
        """A line with a head at (x1, y1)."""
        self.line(x0, y0, x1, y1, colour)
        a = math.atan2(y1 - y0, x1 - x0)
        for side in (-1, 1):
            b = a + math.pi - side * 0.6
            self.line(x1, y1, round(x1 + 5 * math.cos(b)), round(y1 + 5 * math.sin(b)), colour)

    def regular(self, n, r=11, colour=BLACK, cx=16, cy=16):
        points = [(round(cx + r * math.sin(2 * math.pi * k / n)), round(cy - r * math.cos(2 * math.pi * k / n)))
                  for k in range(n)]
        self.path(points, colour)
        return points

    def vertex(self, x, y, colour=BLACK):
        self.line(x - 2, y - 2, x + 2, y + 2, colour)
        self.line(x + 2, y - 2, x - 2, y + 2, colour)

    def box3d(self, colour=BLACK):
        self.path([(5, 11), (21, 11), (21, 27), (5, 27)], colour)
        self.path([(5, 11), (11, 5), (27, 5), (21, 11)], colour)
        self.path([(21, 27), (27, 21), (27, 5)], colour, closed=False)

    def bulb(self, cx=16, cy=12):
        self.ring(cx, cy, 7, BLACK, YELLOW)
        self.box(cx - 3, cy + 8, 7, 5, DARK)
        for k in range(3):
            self.line(cx - 3, cy + 9 + 2 * k, cx + 3, cy + 9 + 2 * k, BLACK)

    def box(self, x, y, w, h, colour):
        for j in range(h):
            for i in range(w):
                self.dot(x + i, y + j, colour)

    def cross_out(self):
        for d in (0, 1):
            self.line(3 + d, 3, 28 + d, 28, RED)
            self.line(28 + d, 3, 3 + d, 28, RED)

    def band(self, colour=BLUE):
        """A dashed selection rectangle."""
        for i in range(3, 29, 2):
            for x, y in ((i, 3), (i, 28), (3, i), (28, i)):
                self.dot(x, y, colour)

    def layout(self, cells):
        self.path([(3, 5), (28, 5), (28, 26), (3, 26)])
        self.line(3, 8, 28, 8)
        for x0, y0, x1, y1 in cells:
            self.path([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], BLUE)


def icon_triangle(c): c.path([(16, 5), (28, 26), (4, 26)])
def icon_square(c): c.path([(6, 6), (26, 6), (26, 26), (6, 26)])
def icon_hexagon(c): c.regular(6)
def icon_octagon(c): c.regular(8)


def icon_ngon(c):
    for p in c.regular(12):
        c.dot(*p, BLUE)
    c.line(13, 14, 13, 19)
    c.line(13, 14, 19, 19)
    c.line(19, 14, 19, 19)


def icon_box(c): c.box3d()


def icon_prism(c):
    c.path([(4, 26), (20, 26), (12, 14)])
    c.path([(12, 14), (20, 5), (28, 17), (20, 26)], closed=False)
    c.line(4, 26, 12, 17)
    c.line(12, 17, 28, 17)
    c.line(12, 17, 20, 5)


def icon_pyramid(c):
    c.path([(4, 24), (20, 28), (28, 20), (12, 17)])
    for base in ((4, 24), (20, 28), (28, 20), (12, 17)):
        c.line(16, 3, *base)


def icon_torus(c):
    c.ring(16, 16, 12)
    c.ring(16, 16, 5)
    c.ring(16, 16, 8.5, BLUE, start=200, end=340)


def icon_sphere(c):
    c.ring(16, 16, 12)
    for r in (4, 8):
        c.ring(16, 16 - 12 + 12, r, DARK, start=90, end=270)
    c.line(4, 16, 28, 16, DARK)
    c.line(16, 4, 16, 28, DARK)


def icon_light(c):
    c.bulb()
    for a in range(0, 360, 45):
        if 200 < a < 340:
            continue
        t = math.radians(a)
        c.line(round(16 + 9 * math.cos(t)), round(12 - 9 * math.sin(t)), round(16 + 12 * math.cos(t)),
               round(12 - 12 * math.sin(t)), YELLOW)


def icon_move_light(c):
    c.bulb(11, 11)
    c.arrow(20, 26, 29, 26)
    c.arrow(24, 30, 24, 19)


def icon_delete_light(c):
    c.bulb()
    c.cross_out()


def icon_connect(c):
    points = [(6, 24), (12, 6), (26, 10), (24, 26)]
    c.path(points, BLUE)
    for p in points:
        c.vertex(*p)


def icon_fan(c):
    rim = [(4, 20), (8, 8), (18, 4), (28, 10), (28, 22)]
    c.path(rim, closed=False)
    for p in rim:
        c.line(16, 28, *p, BLUE)
    c.vertex(16, 28)


def icon_strip(c):
    top = [(3, 8), (13, 8), (23, 8)]
    bottom = [(8, 24), (18, 24), (28, 24)]
    c.path(top + bottom[::-1])
    for (x0, y0), (x1, y1) in zip(top, bottom):
        c.line(x0, y0, x1, y1, BLUE)
    for (x0, y0), (x1, y1) in zip(bottom, top[1:]):
        c.line(x0, y0, x1, y1, BLUE)


def icon_quads(c):
    c.path([(3, 8), (29, 8), (29, 24), (3, 24)])
    for x in (12, 20):
        c.line(x, 8, x, 24, BLUE)


def select_icon(c, polygons, mode):
    c.band()
    if polygons:
        c.path([(9, 22), (16, 8), (23, 22)], BLACK)
        if mode == "invert":
            c.fill(lambda i, j: 11 <= i <= 15 and 16 <= j <= 20 and j >= 22 - (i - 9) * 2, BLUE)
    else:
        for p in ((10, 10), (22, 12), (15, 22)):
            c.vertex(*p, BLUE if mode == "invert" and p[0] > 16 else BLACK)
    if mode == "select":
        c.line(20, 24, 23, 27, GREEN)
        c.line(23, 27, 29, 19, GREEN)
    elif mode == "deselect":
        c.line(20, 20, 28, 28, RED)
        c.line(28, 20, 20, 28, RED)


def icon_polygon_info(c):
    c.band()
    c.ring(16, 16, 8, BLACK, WHITE)
    c.dot(16, 11)
    c.line(16, 14, 16, 21)


def icon_auto_portal(c):
    c.path([(4, 8), (14, 8), (14, 26), (4, 26)])
    c.path([(18, 8), (28, 8), (28, 26), (18, 26)])
    c.arrow(10, 17, 22, 17, BLUE)


def icon_move(c):
    c.arrow(16, 16, 16, 3)
    c.arrow(16, 16, 16, 29)
    c.arrow(16, 16, 3, 16)
    c.arrow(16, 16, 29, 16)


def icon_scale2d(c):
    c.path([(4, 16), (16, 16), (16, 28), (4, 28)], DARK)
    c.path([(4, 4), (28, 4), (28, 28), (4, 28)])
    c.arrow(12, 20, 24, 8, BLUE)


def icon_scale3d(c):
    c.box3d()
    c.arrow(10, 22, 26, 6, BLUE)


def icon_rotate(c):
    c.ring(16, 16, 11, BLACK, start=30, end=330)
    c.arrow(26, 22, 26, 10)


def icon_axis(c):
    c.arrow(8, 24, 8, 4)
    c.arrow(8, 24, 29, 24)
    c.arrow(8, 24, 22, 12, DARK)
    c.ring(8, 24, 2, RED, RED)


def icon_layout(cells):
    return lambda c: c.layout(cells)


def icon_close_all(c):
    for d in (0, 6):
        c.path([(4 + d, 4 + d), (20 + d, 4 + d), (20 + d, 18 + d), (4 + d, 18 + d)])
    c.line(14, 14, 22, 22, RED)
    c.line(22, 14, 14, 22, RED)


def icon_reset_layout(c):
    c.layout([(5, 10, 15, 17), (17, 10, 26, 24), (5, 19, 15, 24)])
    c.arrow(26, 30, 8, 30, GREEN)


def icon_insert_vertex(c):
    c.vertex(12, 20)
    c.line(22, 4, 22, 14, GREEN)
    c.line(17, 9, 27, 9, GREEN)


def icon_delete_vertex(c):
    c.vertex(12, 20)
    c.line(17, 9, 27, 9, RED)


def icon_delete_selected_vertices(c):
    for p in ((8, 10), (20, 8), (12, 22)):
        c.vertex(*p, BLUE)
    c.cross_out()


def icon_delete_selected_polygons(c):
    c.path([(6, 24), (16, 6), (26, 24)], BLUE)
    c.cross_out()


def icon_rotate_view(c):
    c.ring(16, 16, 12, DARK)
    c.ring(16, 16, 12, BLACK, start=40, end=140)
    c.arrow(8, 8, 6, 14)
    c.line(4, 16, 28, 16, DARK)


def icon_zoom(c):
    c.ring(13, 13, 8, BLACK, WHITE)
    for d in (0, 1):
        c.line(19 + d, 19, 28 + d, 28)
    c.line(9, 13, 17, 13)
    c.line(13, 9, 13, 17)


def icon_toggle_grid(c):
    for k in range(5, 30, 6):
        c.line(k, 3, k, 29, DARK)
        c.line(3, k, 29, k, DARK)


def icon_zoom_rectangle(c):
    c.band()
    c.ring(15, 15, 5, BLACK, WHITE)
    c.line(19, 19, 24, 24)


def icon_slide(c):
    c.path([(10, 10), (26, 10), (26, 26), (10, 26)], DARK)
    c.path([(4, 4), (20, 4), (20, 20), (4, 20)])
    c.arrow(12, 12, 22, 22, BLUE)


def icon_toggle_axes(c):
    c.arrow(16, 28, 16, 4)
    c.arrow(4, 16, 28, 16)


def group(draw):
    """A tool group's own cell: its first tool's picture with a corner mark for the pad."""
    def picture(c):
        draw(c)
        c.fill(lambda i, j: i <= 30 and j <= 30 and i + j >= 55, BLACK)
    return picture


# The picture of each command n (code 0x80000000 + n), by cell column and then row; a group
# button shows the picture of its chosen tool, and its own cell that of the first.
TOOLBAR_ICONS = {
    0: [(0x0f, group(icon_triangle)), (0x10, icon_triangle), (0x11, icon_square), (0x12, icon_hexagon),
        (0x13, icon_octagon), (0x14, icon_ngon)],
    1: [(0x15, group(icon_box)), (0x16, icon_box), (0x17, icon_prism), (0x18, icon_pyramid),
        (0x19, icon_torus), (0x1a, icon_sphere)],
    2: [(0x1b, icon_light), (0x5d, icon_move_light), (0x5e, icon_delete_light)],
    3: [(0x1c, group(icon_connect)), (0x1d, icon_connect), (0x1e, icon_fan), (0x1f, icon_strip),
        (0x20, icon_quads)],
    4: [(0x21, group(lambda c: select_icon(c, False, "select"))),
        (0x22, lambda c: select_icon(c, False, "select")),
        (0x23, lambda c: select_icon(c, False, "deselect")),
        (0x24, lambda c: select_icon(c, False, "invert")),
        (0x25, lambda c: select_icon(c, True, "select")),
        (0x26, lambda c: select_icon(c, True, "deselect")),
        (0x27, lambda c: select_icon(c, True, "invert"))],
    5: [(0x31, icon_move), (0x32, icon_scale2d), (0x33, icon_scale3d), (0x34, icon_rotate),
        (0x35, icon_axis)],
    6: [(0x28, icon_polygon_info), (0x2f, icon_auto_portal)],
    8: [(0x36, icon_layout([(5, 10, 26, 24)])),
        (0x37, icon_layout([(5, 10, 14, 24), (17, 10, 26, 24)])),
        (0x38, icon_layout([(5, 10, 14, 24), (17, 10, 26, 16), (17, 18, 26, 24)])),
        (0x39, icon_layout([(5, 10, 14, 16), (17, 10, 26, 16), (5, 18, 14, 24), (17, 18, 26, 24)])),
        (0x3a, icon_close_all), (0x3b, icon_reset_layout)],
    9: [(0x09, group(icon_insert_vertex)), (0x0a, icon_insert_vertex), (0x0b, icon_delete_vertex),
        (0x0c, icon_delete_selected_vertices), (0x0d, icon_delete_selected_polygons)],
    10: [(0x3c, icon_rotate_view), (0x3d, icon_zoom), (0x3e, icon_toggle_grid),
         (0x40, icon_zoom_rectangle), (0x41, icon_slide), (0x3f, icon_toggle_axes)],
}


def toolbar_image():
    """Each used cell: the command's picture in black and a few colours on the transparent key."""
    canvas = Canvas(512, 256)
    canvas.pixels = [TOOLBAR_KEY] * (canvas.width * canvas.height)
    for column, cells in TOOLBAR_ICONS.items():
        for row, (_, draw) in enumerate(cells):
            draw(Icon(canvas, column * 32, row * 32))
    return canvas


def editor_members():
    return [(TOOLBAR, toolbar_image().png())]


def main():
    title, title_defs = title_image()
    dialog, dialog_defs = dialog_image()
    members = [
        ("world", b"WORLD ()\n"),
        ("sys/nxws.cfg", skin_file(title_defs, dialog_defs).encode()),
        (IMAGES["pointer"], pointer_image().png()),
        (IMAGES["title"], title.png()),
        (IMAGES["dialog"], dialog.png()),
    ] + [(name, make().png()) for name, make in CUSTOM] + editor_members()
    path = os.path.join(HERE, "nxws.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)


if __name__ == "__main__":
    main()
