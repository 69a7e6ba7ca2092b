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


# ---- models --------------------------------------------------------------------------------

def le(fmt, *values):
    return struct.pack("<" + fmt, *values)


def tds_chunk(tag, body):
    return le("HI", tag, len(body) + 6) + body


def tds_model():
    points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1)]
    faces = [(0, 1, 2), (0, 2, 3), (0, 1, 4)]
    point_body = le("H", len(points)) + b"".join(le("fff", *p) for p in points)
    face_body = le("H", len(faces)) + b"".join(le("HHHH", *f, 7) for f in faces)
    uv_body = le("H", len(points)) + b"".join(le("ff", p[0], p[1]) for p in points)
    mesh = tds_chunk(0x4100, tds_chunk(0x4110, point_body) + tds_chunk(0x4140, uv_body)
                     + tds_chunk(0x4120, face_body))
    material = tds_chunk(0xAFFF, tds_chunk(0xA000, b"stone\0")
                         + tds_chunk(0xA010, tds_chunk(0x0011, bytes([200, 100, 50]))))
    editor = tds_chunk(0x3D3E, le("I", 3)) + material + tds_chunk(0x4000, b"pyramid\0" + mesh)
    return tds_chunk(0x4D4D, tds_chunk(0x0002, le("I", 3)) + tds_chunk(0x3D3D, editor))


def md2_model():
    skins = b"skin.pcx".ljust(64, b"\0")
    tex = le("hhhh", 0, 0, 255, 255)
    tris = le("hhhhhh", 0, 1, 2, 0, 1, 0) + le("hhhhhh", 0, 2, 3, 0, 1, 1)
    frames = b""
    for n, scale in enumerate((1.0, 0.5, 2.0)):
        frames += le("ffffff", scale, scale, scale, -1, -1, 0) + (b"frame%d" % n).ljust(16, b"\0")
        for v in ((0, 0, 0), (255, 0, 0), (255, 255, 0), (0, 255, 128)):
            frames += bytes(v) + b"\0"
    gl = le("i", 0)
    ofs = [68]
    for part in (skins, tex, tris, frames, gl):
        ofs.append(ofs[-1] + len(part))
    header = b"IDP2" + le("16i", 8, 256, 256, 40 + 4 * 4, 1, 4, 2, 2, 1, 3, *ofs)
    return header + skins + tex + tris + frames + gl


def stl_binary():
    facets = [((0, 0, 1), (0, 0, 0), (1, 0, 0), (1, 1, 0)), ((0, 0, 1), (0, 0, 0), (1, 1, 0), (0, 1, 0))]
    body = b"".join(b"".join(le("fff", *v) for v in f) + le("H", 0) for f in facets)
    return b"binary solid".ljust(80, b" ") + le("I", len(facets)) + body


ASE = """*3DSMAX_ASCIIEXPORT\t200
*COMMENT "made by hand"
*MATERIAL_LIST {
  *MATERIAL_COUNT 1
  *MATERIAL 0 {
    *MATERIAL_NAME "stone"
    *MATERIAL_DIFFUSE 0.5 0.4 0.3
    *MAP_DIFFUSE { *BITMAP "stone.bmp" }
  }
}
*GEOMOBJECT {
  *NODE_NAME "obj"
  *NODE_TM {
    *NODE_NAME "obj"
    *TM_ROW0 1.0 0.0 0.0
    *TM_ROW1 0.0 1.0 0.0
    *TM_ROW2 0.0 0.0 1.0
    *TM_ROW3 1 2 3
  }
  *MESH {
    *TIMEVALUE 0
    *MESH_NUMVERTEX 4
    *MESH_NUMFACES 2
    *MESH_VERTEX_LIST {
      *MESH_VERTEX 0 0 0 0
      *MESH_VERTEX 1 1 0 0
      *MESH_VERTEX 2 1 1 0
      *MESH_VERTEX 3 0 1 0
    }
    *MESH_FACE_LIST {
      *MESH_FACE 0:    A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0
      *MESH_FACE 1:    A: 0 B: 2 C: 3 AB: 1 BC: 1 CA: 1
    }
    *MESH_NUMTVERTEX 3
    *MESH_TVERTLIST {
      *MESH_TVERT 0 0 0 0
      *MESH_TVERT 1 1 0 0
      *MESH_TVERT 2 1 1 0
    }
    *MESH_NUMTVFACES 1
    *MESH_TFACELIST {
      *MESH_TFACE 0 0 1 2
    }
    *MESH_NORMALS {
      *MESH_FACENORMAL 0 0 0 1
      *MESH_VERTEXNORMAL 0 0 0 1
      *MESH_VERTEXNORMAL 1 0 0 1
      *MESH_VERTEXNORMAL 2 0 0 1
    }
  }
  *MATERIAL_REF 0
}
"""

DXF = ("  0\nSECTION\n  2\nENTITIES\n"
       "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
       "  0\n3DFACE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n"
       " 12\n1\n 22\n1\n 32\n0\n 13\n0\n 23\n1\n 33\n0\n"
       "  0\nPOLYLINE\n  8\n0\n 66\n1\n  0\nVERTEX\n 10\n2\n 20\n2\n 30\n0\n"
       "  0\nVERTEX\n 10\n3\n 20\n2\n 30\n1\n  0\nSEQEND\n"
       "  0\nENDSEC\n  0\nEOF\n")

HRC = """HRCH: Softimage 4D Creative Environment v3.00

model
{
  name         "cube"
  scaling      1.000 1.000 1.000
  rotation     0.000 0.000 0.000
  translation  0.000 0.000 0.000
  mesh
  {
    flag    ( PROCESS )
    vertices 4
    {
      [0] position 0.0 0.0 0.0
      [1] position 2.0 0.0 0.0
      [2] position 2.0 1.5 0.0
      [3] position 0.0 1.5 -1.0
    }
    polygons 2
    {
      [0] nodes 3
      {
        [0] vertex 0
            normal 0.0 0.0 1.0
            uvTexture  0.000  0.000
        [1] vertex 1
            normal 0.0 0.0 1.0
        [2] vertex 2
            normal 0.0 1.0 0.0
      }
      material 4
      [1] nodes 3
      {
        [0] vertex 0
        [1] vertex 2
        [2] vertex 3
      }
    }
    edges 2
    {
      [0] vertices 0 1
      [1] vertices 1 2
    }
  }
  model
  {
    name "child"
    spline
    {
      name     "spl1"
      controlpoints
      {
        [0] position 5.0 5.0 5.0
        [1] position 2.0 0.0 0.0
      }
    }
  }
}
"""

IV = """#Inventor V2.0 ascii
# colours, two coordinate nodes with their face sets, normals and a line set
Separator {
  Info { string "hand made" }
  BaseColor { rgb [ 1 0 0, 0 0.5 0 ] }
  Material { diffuseColor [ 0.2 0.3 0.4 ] }
  Texture2 { filename "stone.bmp" }
  Coordinate3 {
    point [0,0,0,1,0,0,1,1,0,0,1,0]
  }
  TextureCoordinate2 { point [ 0 0, 1 0, 1 1 ] }
  Normal { vector [ 0 0 1, 0 1 0 ] }
  IndexedFaceSet {
    coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]
    materialIndex [ 1, 1, 0, -1,
                    0, 0, 1, -1 ]
    normalIndex [ 0, 0, 1, -1, 1, 1, 1, -1 ]
    textureCoordIndex [ 0, 1, 2, -1, 0, 2, 1, -1 ]
  }
  Coordinate3 {
    point [
      5 5 5,
      6 5 5,
      6 6 5
    ]
  }
  IndexedFaceSet { coordIndex [ 0, 1, 2 ] }
  IndexedLineSet { coordIndex [ 0, 1, -1, 2, 0 ] materialIndex [ 3, 3 ] }
}
"""

SMF = ("#$SMF 1.0\n$ another comment\n\nbegin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nn 0 0 1\n"
       "c 1 0 0\nr 0 0 0 1\nf 1 2 3\nend\nBEGIN\nrot 90 0 0\ntrans 5 5 5\nscale 2 2 2\n"
       "V 0 0 1\nV 1 0 1\nV 0 1.5 1\nF 1 2 3\nbind c vertex\nEND\n")

STLA = ("solid two\n! a note\n\n  FACET NORMAL 0 0 1\n    outer loop\n      vertex 0 0 0\n"
        "      vertex 1 0 0\n      vertex 1 1 0\n    endloop\n  endfacet\n"
        "  facet normal 0 0 1\n    outer loop\n      VERTEX 0 0 0\n      vertex 1 1 0\n"
        "      vertex 0 1 0\n    endloop\n  endfacet\nendsolid two\n")

VLA = ("set comment hand made\n; a comment\n\nP 0 0 0 1.00\nL 1 0 0 1.00\nl 1 1 0\n"
       "p 5 5 5\nL 0 0 0\n")


def model_corpus():
    put("obj", "urn.obj", data("urn.obj"))
    put("obj", "features.obj",
        "# every statement\nmtllib none.mtl\no box\ng side\nusemtl stone\n"
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\n"
        "vn 0 0 1\nvn 0 1 0\ns 1\nf 1/1/1 2/2/1 3/3/1\nf -1 -2 -3 -4\nf 1//2 4//2 5//2\n"
        "l 1 2 3\np 5\ns off\nf 2 3 4\n")
    put("3ds", "pyramid.3ds", tds_model())
    put("ase", "quad.ase", ASE)
    put("dxf", "entities.dxf", DXF)
    put("hrc", "cube.hrc", HRC)
    put("iv", "scene.iv", IV)
    put("smf", "groups.smf", SMF)
    put("stl", "two.stl", STLA)
    put("stl", "binary.stl", stl_binary())
    put("vla", "lines.vla", VLA)
    put("md2", "frames.md2", md2_model())


# ---- the skin, camera files, command scripts and the editor's import -----------------------

def skin_corpus():
    with zipfile.ZipFile(os.path.join(ROOT, "data", "nxws.zip")) as z:
        skin = z.read("sys/nxws.cfg")
    put("skin", "shipped.cfg", skin)
    # Only the pointers, two of them reaching past the image: the rest of the skin is missing.
    put("skin", "pointers.cfg",
        "MOUSECURSORIMAGEFILE 'img/NXWS/pointer.png' (TRANSPARENT (0,1,1))\n"
        "MOUSECURSOR '0' (0,0,16,16,0,0)\nMOUSECURSOR '4' (150,0,16,16,8,8)\n"
        "MOUSECURSOR '5' (0,0,64,64,15,15)\n")
    put("skin", "unknown.cfg", b"MOUSECURSOR '0' (0,0,16,16,0,0)\nWALLPAPER 'x' ()\n")


CAMERA = ("1.500000e+00 2.000000e-01 -1.000000e+00\n1.000000e+00 0.000000e+00 0.000000e+00\n"
          "0.000000e+00 1.000000e+00 0.000000e+00\n0.000000e+00 0.000000e+00 1.000000e+00\n"
          "room\n0\n")


def camera_corpus():
    put("camerafile", "room.dat", CAMERA)
    put("camerafile", "hall_mirrored.dat",
        "0 0 5\n0 0 -1\n0 1 0\n1 0 0\nhall\n1\n")
    put("camerafile", "turned.dat",
        "-1 1 0.5\n0.7071 0 -0.7071\n0 1 0\n0.7071 0 0.7071\nroom\n")
    put("camerafile", "nosector.dat", "0 0 0\n1 0 0\n0 1 0\n0 0 1\nnowhere\n0\n")


def script_corpus():
    put("commandscript", "settings.txt",
        "; settings and toggles\nfov 60\nfov ++10\nlod 0.5\ncosfact -0.3\ntexture off\n"
        "texture toggle\nlighting on\ngouraud yes\nmipmap step16\nmipmap next\ninter smart\n"
        "portals off\nportals on\nthings 0\ndyncache on\nsubcache 8\nmaxpol 100\ntransp on\n")
    put("commandscript", "moves.txt",
        "coordset room,0,0,-1\nfacesouth\nfaceeast\nturn\nfacedown\nfaceup\nfacenorth\n"
        "coordset hall,0,1,5\ncoorddump\nactivate\n")
    put("commandscript", "messages.txt",
        "help\nabout\nversion\ncmessage hello\ndmessage there\ndnl\nnosuchcommand arg\n"
        "extension fullscreen\ncachedump\ncacheclr\n\r\nexec missing\nquit\n")
    put("commandscript", "exec.txt", "fov 80\nexec script\n")


def import_corpus():
    put("worldimport", "sample.txt", data("worlds/sample.txt"))
    put("worldimport", "edited.txt", data("worlds/edited.txt"))
    put("worldimport", "sector.txt",
        world("PLANE 'p' (ORIG (0,0,0) FIRST (1,0,0) FIRST_LEN (2) SECOND (0,0,1) SECOND_LEN (2))\n"
              + SECTOR + "START ('s',1,1,1)\n"))
    put("worldimport", "room.txt", world(ROOM + ROOM_FLOOR + SECTOR.replace("PLANE ('p')", "LEN (3)")))
    put("worldimport", "circle.txt", world(CIRCLE))

# ---- drawing, the walk demo's commands and the network demo's peer ------------------------

def random_bytes(seed, size, first=b""):
    """Bytes of a fixed pseudo-random sequence (the same on every run), after the given ones."""
    state = seed * 2654435761 % 2**32 or 1
    out = bytearray(first)
    while len(out) < size:
        state = (state * 1103515245 + 12345) % 2**31
        out.append(state >> 16 & 0xFF)
    return bytes(out)


def raster_corpus():
    # The target reads operations whose every field comes from the bytes, so any bytes are a
    # drawing; these start with each kind of operation and grow to a frame full of them.
    for op, name in ((0, "regular"), (2, "fx_run"), (4, "state"), (5, "halo"), (6, "line")):
        put("raster", f"{name}.bin", random_bytes(op + 1, 96, bytes([0, op])))
    put("raster", "clipped_many.bin", random_bytes(11, 2048, bytes([200, 10, 7, 40, 30])))
    # A regular polygon of the record's hundred corners, all on one point.
    put("raster", "hundred_on_a_point.bin",
        bytes([0, 0, 201, 0, 100, 20, 110, 30]) + random_bytes(12, 64))
    # An FX run of Gouraud triangles of the first texture.
    put("raster", "gouraud_run.bin", random_bytes(13, 512, bytes([0, 2, 0, 1, 3])))


def fogpaths_corpus():
    # Walls of any bytes; these add walls at full fog, walls whose fog ramps through 0 and 1, and
    # walls whose fog sums outgrow 32 bits.
    full = bytes([0, 16, 64, 150, 200, 100, 100, 40, 40]) + bytes([255, 40, 230, 255] * 4)
    put("fogpaths", "full_fog.bin", full + bytes([9, 16, 30, 110, 80, 90, 90, 20, 30]) +
        bytes([40, 230, 40, 230] * 4))
    ramps = bytes([3, 8, 120, 128, 160, 120, 120, 32, 32, 0, 1, 64, 0, 255, 200, 128, 1, 1, 1,
                   1, 255, 30, 250, 90, 40])
    put("fogpaths", "ramps.bin", ramps + random_bytes(21, 160))
    put("fogpaths", "far_fog.bin", bytes([0x47, 8, 100, 128, 200, 90, 90, 40, 40]) +
        bytes([255, 7, 200, 255, 255] * 4) + random_bytes(22, 120))
    put("fogpaths", "lit.bin", bytes([0x21, 4, 160]) + random_bytes(23, 200))
    for seed in range(24, 28):
        put("fogpaths", f"walls_{seed}.bin", random_bytes(seed, 240))


def rasterworld_corpus():
    # The bytes are the numbers of a generated world: the first keep it near a cube, the later
    # ones reach further.
    put("rasterworld", "cube.bin", bytes(64))
    for seed, size in ((21, 128), (22, 384), (23, 1024)):
        put("rasterworld", f"world_{seed}.bin", random_bytes(seed, size))


def netpeer_corpus():
    question = b"Where do we want you to go for today?\n\0"
    # Server: accepted, the question in two pieces (a piece is 64 + its length), then the end.
    put("netpeer", "server_two_pieces.bin",
        bytes([1, 0, 0, 0, 0, 200, 100]) + bytes([64 + 10]) + question[:10] + bytes([0])
        + bytes([64 + 29]) + question[10:] + bytes([0, 60]))
    # Server: zero and high bytes, nothing yet, a broken connection, the next client.
    put("netpeer", "server_odd_bytes.bin",
        bytes([1, 0, 0, 0, 0, 200, 100, 0, 20, 0, 64 + 6]) + b"\0\xff\x80a\r\n"
        + bytes([0, 50, 129, 200, 100, 0, 63]))
    # Client: connected and sent, the echo in pieces with a gap.
    put("netpeer", "client_echo.bin",
        bytes([0, 0, 0, 0, 0, 0, 150, 0, 0, 0, 64 + 5]) + question[:5] + bytes([0, 10, 0])
        + bytes([64 + 34]) + question[5:] + bytes([0]))
    # Client: refused, then a server that resets the connection, then silence.
    put("netpeer", "client_refused.bin", bytes([0, 0, 0, 0, 0, 0, 150, 250, 150, 0, 0, 50, 230]))
    for seed in (31, 32):
        put("netpeer", f"random_{seed}.bin", random_bytes(seed, 300, bytes([seed & 1])))


# Every command the walk demo's help lists, with arguments of each kind they take.
STROLL_COMMANDS = [
    "help", "about", "version", "extension fullscreen", "maxpol 50", "cmessage hi",
    "dmessage there", "cosfact 0.2", "lod 0.5", "dnl", "transp on", "portals toggle",
    "texture on", "texelflt off", "things off", "lighting on", "gouraud toggle", "ilace off",
    "mmx off", "cls", "console on", "mipmap next", "inter smart", "cachedump", "cacheclr",
    "turn", "activate", "coordset hall,0,1,5", "facenorth", "facesouth", "facewest",
    "faceeast", "facedown", "faceup", "coorddump", "gamma 1.2", "fov ++10", "subcache 8",
    "dyncache on", "dblbuff on", "coordsave", "coordload", "dumpvis", "bind x fclear on",
    "fclear on", "addlight 1,0.5,0.2,3,1", "dellight", "dellights", "picklight", "droplight",
    "colldet off", "stats on", "hi north", "frustrum on", "fps off", "capture", "coordshow on",
    "zbuf toggle", "freelook on", "map overlay", "fire", "debug0", "debug1", "debug2",
    "edges on", "p_alpha 50", "s_fog 1,0,0,0.2", "snd_play beep.wav", "snd_volume 0.5",
    "do_gravity on", "cbuffer on", "addbot 2", "delbot", "loadsprite a.mdl,t,a.bmp",
    "addsprite missile1,0.5", "addskel 2,2", "addghost 2,3", "step_forward 1",
    "step_backward 1", "strafe_left 1", "strafe_right 0", "look_up 1", "look_down 0",
    "rotate_left 1", "rotate_right 0", "jump", "move3d on", "i_forward 1,2", "i_backward",
    "i_left", "i_right", "i_up", "i_down", "i_rotleftc", "i_rotleftw", "i_rotrightc",
    "i_rotrightw", "i_rotleftx", "i_rotleftz", "i_rotrightx", "i_rotrightz", "dump",
]


def stroll_corpus():
    # Each command once, with the camera moved between them.
    moves = ["step_forward 1", "faceeast", "coordset room,1,1,1", "rotate_left 1", "jump"]
    lines = []
    for i, command in enumerate(STROLL_COMMANDS):
        if command == "dump":
            continue  # a command of its own below
        lines.append(command)
        lines.append(moves[i % len(moves)])
    half = len(lines) // 2
    put("strollcommands", "every_command_a.txt", "\n".join(lines[:half]) + "\n")
    put("strollcommands", "every_command_b.txt", "\n".join(lines[half:]) + "\n")
    put("strollcommands", "walk.txt",
        "step_forward 1\ni_forward\ni_forward\nstep_forward 0\nfacewest\ni_rotleftz 2,4\n"
        "coordset hall,0,1,5\nfacesouth\nstep_forward 1\ni_forward 1,1\ni_forward\n"
        "step_forward 0\ndo_gravity off\nmove3d on\ni_up\ni_up\ncoorddump\n")
    put("strollcommands", "odd_arguments.txt",
        "coordset nowhere,1,2,3\ncoordset room,nan,inf,-1e38\nfov 1e38\nfov --2000\n"
        "s_fog nan,inf,-1,1e38\naddlight -1,-1,-1,-1,-1\naddlight 1e38,1,1,1e38,1\n"
        "p_alpha 200\nhi\np_alpha 10\naddbot 1e38\naddskel 2147483647,-1\n"
        "addghost -5,1000000\naddsprite ,-1\nloadsprite ,,\nmap 7\nsnd_volume -2\n"
        "bind\nbind ctrl-alt-shift-x exec script\nexec script\n")
    put("strollcommands", "sprites.txt",
        "addsprite missile1,1\nfire\nfire\nstep_forward 1\naddbot 3\naddbot 0\n"
        "addskel 3,3\naddghost 5,8\nfacenorth\ni_forward\ni_forward\ni_forward\ndelbot\n"
        "delbot\ndelbot\ndellights\n")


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
    model_corpus()
    skin_corpus()
    camera_corpus()
    script_corpus()
    import_corpus()
    raster_corpus()
    fogpaths_corpus()
    rasterworld_corpus()
    netpeer_corpus()
    stroll_corpus()
    total = sum(len(files) for _, _, files in os.walk(CORPUS))
    print(f"{total} seeds under {os.path.relpath(CORPUS, ROOT)}")


if __name__ == "__main__":
    main()
