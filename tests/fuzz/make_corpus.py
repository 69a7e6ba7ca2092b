#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets under tests/fuzz/corpus/<target>/.

Seeds come from the repository's own data (data/worlds, data/libs/standard.zip), small texts
written here, and files made by independent tools: ImageMagick's convert for the images, sox
for the sounds, zip and Python's zipfile for archives. The corpus is committed, so replaying
it needs none of these tools; run this script again only to remake it. Every file stays small
(a few kilobytes) so that the replay tests stay fast.
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(HERE, "corpus")
STAMP = (2026, 1, 1, 0, 0, 0)  # fixed, so that the archives do not change between runs
MAX_SEED = 8192


def data(relative):
    with open(os.path.join(ROOT, "data", relative), "rb") as f:
        return f.read()


def put(target, name, content):
    if isinstance(content, str):
        content = content.encode("latin-1")
    if len(content) > MAX_SEED:
        sys.exit(f"seed {target}/{name} is {len(content)} bytes; keep seeds small")
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(content)


def make_zip(members, method=zipfile.ZIP_STORED, comment=b""):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, body in members:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = method
            z.writestr(info, body)
        z.comment = comment
    return out.getvalue()


def tool(*command, cwd=None):
    subprocess.run(command, check=True, cwd=cwd, stdout=subprocess.DEVNULL)


# ---- configuration texts -------------------------------------------------------------------

def config_corpus():
    with zipfile.ZipFile(os.path.join(ROOT, "data", "worlds", "sample.zip")) as z:
        put("cfgfile", "level.cfg", z.read("nubrx.cfg"))
    put("cfgfile", "sections.cfg",
        "; the top comment\n\n[Video]\nWIDTH = 640\nHEIGHT=480\nFULLSCREEN = yes\n"
        "; a key's comment\nGAMMA = 1.25\n\n[Sound]\nRATE = 22050\nSTEREO = off\n")
    put("cfgfile", "raw.cfg",
        "[Keys]\nRAW =\nAAECAwQFBgcICQ==\n;/RAW\nEMPTY =\nNEXT = after\n")
    put("cfgfile", "odd.cfg",
        "KEY = before any section\n[Open\n= no name\n  [ Spaced ]  \nA=1\nA=2\n"
        "TAB\t=\tvalue with spaces  \n;/NOTAKEY\n[Video]\nWIDTH=-2147483648\n")
    put("cfgfile", "hash.cfg", "# not this file's comment char\r\n[s]\r\nk = v\r\n")


# ---- zip archives --------------------------------------------------------------------------

def zip_corpus():
    put("ziparchive", "standard.zip", data("libs/standard.zip"))
    put("ziparchive", "stored.zip",
        make_zip([("a", b"alpha"), ("b", b"bravo" * 4), ("dir/", b""), ("dir/c.txt", b"charlie\n")]))
    put("ziparchive", "deflated.zip",
        make_zip([("a", b"alpha " * 40), ("world", b"WORLD 'w' ( )\n")], zipfile.ZIP_DEFLATED,
                 b"an archive comment"))
    put("ziparchive", "empty.zip", make_zip([]))
    with tempfile.TemporaryDirectory() as tmp:
        for name, body in (("a", b"from the zip tool\n" * 8), ("b", b"bravo\n")):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(body)
            os.utime(os.path.join(tmp, name), (1767225600, 1767225600))
        tool("zip", "-q", "-X", "tool.zip", "a", "b", cwd=tmp)
        # From standard input the zip tool writes sizes after the data (a data descriptor).
        with open(os.path.join(tmp, "a"), "rb") as src, open(os.path.join(tmp, "pipe.zip"), "wb") as out:
            subprocess.run(["zip", "-q", "-X", "-", "-"], stdin=src, stdout=out, check=True)
        for name in ("tool.zip", "pipe.zip"):
            with open(os.path.join(tmp, name), "rb") as f:
                put("ziparchive", name, f.read())
    # Only local headers: the end record and directory are cut off.
    whole = make_zip([("a", b"alpha"), ("b", b"bravo")])
    put("ziparchive", "truncated.zip", whole[: whole.index(b"PK\x01\x02")])


# ---- statements ----------------------------------------------------------------------------

SECTOR = ("SECTOR 's' ( TEXNR ('a.bmp') TEXLEN (2)\n"
          "  VERTEX (0,0,0) VERTEX (4,0,0) VERTEX (4,4,0) VERTEX (0,4,0)\n"
          "  VERTEX (0,0,4) VERTEX (4,0,4) VERTEX (4,4,4) VERTEX (0,4,4)\n"
          "  POLYGON 'f' (VERTICES (0,1,2,3) TEXTURE (ORIG (0,0,0) FIRST (1,0,0) FIRST_LEN (2)))\n"
          "  POLYGON 'b' (VERTICES (7,6,5,4) TEXNR ('b.bmp') LIGHTING (no) MIPMAP (no))\n"
          "  POLYGON 'u' (VERTICES (4,5,1,0) UV (0,0,1,0,1,1) GOURAUD ())\n"
          "  POLYGON 'd' (VERTICES (3,2,6,7) TEXTURE (MATRIX (1,0,0,0,1,0,0,0,1) V (0,0,0)))\n"
          "  POLYGON 'l' (VERTICES (0,3,7,4) FLATCOL (1,0.5,0) COSFACT (0.5))\n"
          "  POLYGON 'r' (VERTICES (1,5,6,2) PORTAL ('room') ALPHA (50) TEXTURE (PLANE ('p')))\n"
          "  LIGHT (2,2,2:6,1,1,1,0) FOG (1,0,0,0.1) BSP ()\n)\n")
ROOM = ("ROOM 'room' ( MOVE (MATRIX (ROT_X (1) ROT_Y (2) ROT_Z (3)) V (0,0,6)) DIM (4,2,6)\n"
        "  TEXTURE ('a.bmp') TEXTURE_SCALE (2) FLOOR_TEXTURE ('b.bmp') CEIL_TEXTURE ('a.bmp')\n"
        "  TEX 'northB' (TEXTURE ('b.bmp')) SPLIT ('north',HOR(1,1)) SPLIT ('south',VER(0.5))\n"
        "  PORTAL (POLYGON ('northB') SECTOR ('s') WARP (MIRROR))\n"
        "  LIGHT (0,0,0:3,1,1,1,1) )\n")
ROOM_FLOOR = ("ROOM 'fc' ( FLOOR_CEIL ((-1,2) (1,2) (1,-2) (-1,-2)) HEIGHT (3) FLOOR_HEIGHT (1)\n"
              "  TEXTURE_LIGHTING (no) TEXTURE_MIPMAP (no) THING 't' () SIXFACE 'x' () )\n")
CIRCLE = ("SECTOR 'c' ( TEXNR ('b.bmp') CIRCLE (0,0,0:10,0,10,-8)\n"
          "  SKYDOME 'sky' (RADIUS (10) VERTICES (0,1,2,3,4,5,6,7)) )\n")
TEXTURES = ("TEXTURES ( MAX_TEXTURES (8) TEXTURE 'a.bmp' () TEXTURE 'b.bmp' (TRANSPARENT (0,0,0))\n"
            "  TEXTURE 'stone.bmp' (FILTER (1)) )\n")


def world(body):
    return "WORLD 'w' (\n" + TEXTURES + body + ")\n"


def world_corpus():
    sample = data("worlds/sample.txt")
    put("worldfile", "sample.txt", sample)
    put("worldfile", "sample.zip", data("worlds/sample.zip"))
    put("worldfile", "sector.txt",
        world("PLANE 'p' (ORIG (0,0,0) FIRST (1,0,0) FIRST_LEN (2) SECOND (0,0,1) SECOND_LEN (2))\n"
              + SECTOR + "START ('s',1,1,1)\n"))
    put("worldfile", "room.txt", world(ROOM + ROOM_FLOOR + SECTOR.replace("PLANE ('p')", "LEN (3)")))
    put("worldfile", "circle.txt", world(CIRCLE))
    put("worldfile", "misc.txt",
        "; comments first\nWORLD 'm' ( LIBRARY 'standard' ('standard.zip')\n"
        "  SOUNDS ( SOUND 'beep.wav' () SOUND 'none.wav' () )\n"
        "  PLANE 'q' (MATRIX (2) V (1,0,0))\n"
        "  COLLECTION 'c' () SCRIPT 's' () LIGHTX 'l' () THING 't' () SPRITE 'sp' ()\n"
        "  ROOM 'r' ( DIM (2,2,2) TEXTURE ('marble.bmp') TEX 'down' (PLANE ('q')) )\n"
        "  START ('r',0,0,0) )\n")
    put("worldfile", "unclosed.txt", "WORLD 'w' ( ROOM 'r' ( DIM (2,2,2)\n")
    config = "; level settings\n[TextureMapper]\nLIGHTMAP_SIZE=4\n"
    put("worldfile", "stored.zip",
        make_zip([("world", world(ROOM + CIRCLE)), ("nubrx.cfg", config),
                  ("a.bmp", data("worlds/wood.bmp"))]))


def library_corpus():
    put("libraryfile", "standard.zip", data("libs/standard.zip"))
    with zipfile.ZipFile(os.path.join(ROOT, "data", "libs", "standard.zip")) as z:
        text = z.read("library")
    put("libraryfile", "standard.txt", text)
    put("libraryfile", "sounds.txt",
        "LIBRARY 'l' ( TEXTURES ( TEXTURE 'glass.bmp' (TRANSPARENT (1,0,1)) TEXTURE 'gone.bmp' () )\n"
        "  SOUNDS ( SOUND 'beep.wav' () ) THING 't' () SPRITE 's' () )\n")
    put("libraryfile", "stored.zip",
        make_zip([("library", "LIBRARY 'x' ( TEXTURES ( TEXTURE 'x.bmp' () ) )\n"),
                  ("x.bmp", data("worlds/stone.bmp"))]))


def token_corpus():
    put("tokenparser", "sample.txt", data("worlds/sample.txt"))
    put("tokenparser", "sector.txt", SECTOR)
    put("tokenparser", "args.txt",
        "V (1,-2.5,3e2) DIM (4,2,6) TEXTURE 'x' = value\nPOLYGON 'p' (VERTICES (0,1,2,3))\n"
        "; a comment\nSECTOR 'n' ( VERTEX (1,2,3) )\n")
    put("tokenparser", "format.txt", "%s,%f(%D)\nname,1.5(1,2,3,4)\n")
    put("tokenparser", "script.txt", "if x > 10 then say \"far\" 12 -3.5e1 end\n")


# ---- images and sounds ---------------------------------------------------------------------

IMAGES = {
    # target: [(file name, convert options before the output, output prefix)]
    "bmp": [("rgb24_3x2.bmp", ["-type", "TrueColor"], "BMP3:"),
            ("rgb24_5x5.bmp", ["-type", "TrueColor"], "BMP3:"),
            ("pal8_7x3.bmp", ["-type", "Palette", "-compress", "None"], "BMP3:"),
            ("pal8_16x16.bmp", ["-type", "Palette", "-compress", "None"], "BMP3:")],
    "gif": [("plain_7x3.gif", [], ""),
            ("interlaced_16x16.gif", ["-interlace", "GIF"], ""),
            ("transparent_5x5.gif", ["-transparent", "white"], ""),
            ("gray_1x1.gif", ["-colorspace", "Gray"], "")],
    "png": [("rgb_7x3.png", ["-type", "TrueColor"], "PNG24:"),
            ("rgba_5x5.png", ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"], "PNG32:"),
            ("pal_16x16.png", ["-type", "Palette"], "PNG8:"),
            ("gray_3x2.png", ["-colorspace", "Gray"], "PNG:"),
            ("deep_5x5.png", ["-depth", "16"], "PNG48:"),
            ("interlaced_7x3.png", ["-interlace", "PNG"], "PNG24:")],
    "jpeg": [("baseline_16x16.jpg", ["-quality", "50"], "JPEG:"),
             ("progressive_7x3.jpg", ["-interlace", "JPEG", "-quality", "50"], "JPEG:"),
             ("gray_5x5.jpg", ["-colorspace", "Gray", "-quality", "50"], "JPEG:"),
             ("tiny_1x1.jpg", ["-quality", "50"], "JPEG:")],
    "tga": [("rgb24_7x3.tga", ["-type", "TrueColor"], "TGA:"),
            ("rgba32_5x5.tga", ["-alpha", "set", "-type", "TrueColorAlpha"], "TGA:"),
            ("rle_16x16.tga", ["-compress", "RLE"], "TGA:"),
            ("pal8_3x2.tga", ["-type", "Palette"], "TGA:"),
            ("gray_5x5.tga", ["-type", "Grayscale"], "TGA:")],
}

SOUNDS = {
    "wav": [("u8_mono.wav", ["-b", "8", "-c", "1", "-e", "unsigned-integer"]),
            ("s16_stereo.wav", ["-b", "16", "-c", "2"]),
            ("s16_mono_11k.wav", ["-b", "16", "-c", "1", "-r", "11025"])],
    "au": [("s8_mono.au", ["-b", "8", "-c", "1", "-e", "signed-integer"]),
           ("s16_stereo.au", ["-b", "16", "-c", "2", "-e", "signed-integer"]),
           ("mulaw.au", ["-e", "mu-law", "-c", "1"])],
    # The AIFF reader takes 11025, 22050 and 44100 Hz only.
    "aiff": [("s8_mono.aiff", ["-b", "8", "-c", "1", "-r", "11025"]),
             ("s16_stereo.aiff", ["-b", "16", "-c", "2", "-r", "11025"]),
             ("s16_mono_22k.aiff", ["-b", "16", "-c", "1", "-r", "22050"])],
    "iff": [("mono.8svx", ["-c", "1"]),
            ("stereo.8svx", ["-c", "2"])],
}


def image_corpus():
    with tempfile.TemporaryDirectory() as tmp:
        for target, seeds in IMAGES.items():
            for name, options, prefix in seeds:
                size = name.rsplit("_", 1)[1].split(".")[0]
                out = os.path.join(tmp, name)
                # No time stamps or comments, so that a remade seed is the same file.
                tool("convert", "-seed", "7", "-size", size, "plasma:fractal", *options, "-strip",
                     prefix + out)
                with open(out, "rb") as f:
                    image = bytearray(f.read())
                if target == "bmp" and name.startswith("pal8"):
                    # The reader takes 8-bit bitmaps only with an important-colours count; convert
                    # writes 0 ("all"): give it the used-colours count.
                    image[50:54] = image[46:50]
                put(target, name, bytes(image))


def sound_corpus():
    with tempfile.TemporaryDirectory() as tmp:
        for target, seeds in SOUNDS.items():
            for name, options in seeds:
                rate = next((options[i + 1] for i, o in enumerate(options) if o == "-r"), "8000")
                rest = [o for i, o in enumerate(options)
                        if o != "-r" and (i == 0 or options[i - 1] != "-r")]
                out = os.path.join(tmp, name)
                # Repeatable and without dither: a remade seed is the same file.
                tool("sox", "-R", "-D", "-n", "-r", rate, *rest, out, "synth", "0.01", "sine", "440")
                with open(out, "rb") as f:
                    put(target, name, f.read())


def main():
    for tool_name in ("convert", "sox", "zip"):
        if not shutil.which(tool_name):
            sys.exit(f"{tool_name} is missing: scripts/setup.sh installs it")
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    config_corpus()
    zip_corpus()
    world_corpus()
    library_corpus()
    token_corpus()
    image_corpus()
    sound_corpus()
    total = sum(len(files) for _, _, files in os.walk(CORPUS))
    print(f"{total} seeds under {os.path.relpath(CORPUS, ROOT)}")


if __name__ == "__main__":
    main()
