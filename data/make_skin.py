#!/usr/bin/env python3
"""Makes the windowing system's skin archive data/nxws.zip.

Everything in it is drawn here: the pointer shapes, the title-bar and dialog buttons, the
menu, scroll bar, message box, file dialog and spin box images and the world editor's tool bar,
as PNG files whose canvases are powers of two. Pixels of the key colour (0, 255, 255) are
transparent (grey 204 in the tool bar). The archive holds the member "world" (an empty world, so
that the archive opens as a level), the skin file "sys/nxws.cfg" and the images under "img/NXWS/"
and "img/Roomsmith/". Run it from anywhere; it rewrites the archive byte for byte.
"""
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
# Command n (code 0x80000000 + n) of each 32 x 32 cell, by column and then row.
TOOLBAR_CELLS = {
    0: [0x0f, 0x10, 0x11, 0x12, 0x13, 0x14],
    1: [0x15, 0x16, 0x17, 0x18, 0x19, 0x1a],
    2: [0x1b],
    3: [0x1c, 0x1d, 0x1e, 0x1f, 0x20],
    4: [0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27],
    5: [0x31, 0x32, 0x33, 0x34, 0x35],
    8: [0x36, 0x37, 0x38, 0x39, 0x3a, 0x3b],
    9: [0x09, 0x0a, 0x0b, 0x0c, 0x0d],
    10: [0x3c, 0x3d, 0x3e, 0x40, 0x41, 0x3f],
}
TOOLBAR_BIT = 6  # side of one bit square of a cell's code


def toolbar_image():
    """Each used cell: a blue frame around the low eight bits of its command as squares of 6 x 6
    (bit 0 top left, four to a row; black 1, white 0), so that a program or a test reading the
    pixels of a tool button can tell which cell it shows."""
    canvas = Canvas(512, 256)
    canvas.pixels = [TOOLBAR_KEY] * (canvas.width * canvas.height)
    for column, commands in TOOLBAR_CELLS.items():
        for row, command in enumerate(commands):
            x, y = column * 32, row * 32
            canvas.bevel(x + 2, y + 2, 28, 28, BLUE, BLUE)
            canvas.bevel(x + 3, y + 3, 26, 26, BLUE, BLUE)
            for bit in range(8):
                colour = BLACK if command >> bit & 1 else WHITE
                canvas.box(x + 4 + (bit % 4) * TOOLBAR_BIT, y + 10 + (bit // 4) * TOOLBAR_BIT,
                           TOOLBAR_BIT, TOOLBAR_BIT, colour)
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
