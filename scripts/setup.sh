#!/usr/bin/env bash
# Installs the Debian packages Nubrix builds with, when any is missing. clang and its runtime
# build the fuzz targets as libFuzzer programs (scripts/fuzz.sh); imagemagick, sox and zip also
# remake their seed corpora (tests/fuzz/make_corpus.py). assimp-utils reads and writes the model
# formats of the mesh converter from outside in its interop tests, and libassimp-dev lets the
# converter's benchmark load the same files through that library in process; admesh, python3-ezdxf,
# inventor-clients and povray (with povray-includes) read its STL, DXF, Inventor and POV files.
# libegl-mesa0 and libgl1-mesa-dri give the rasterizer benchmarks their reference, Mesa's llvmpipe
# drawing off-screen. clang-tidy (with python3-yaml for its fixes) checks and renames the names
# (scripts/format.sh). The window's driver takes the X library's header for its handler of the X
# server's refusals (plugins/soft3d/sdl/xerrors.cpp).
set -eu
packages="g++ cmake ninja-build ccache pkg-config zlib1g-dev libpng-dev libjpeg-dev libsdl2-dev
          libx11-dev libfreetype-dev fonts-dejavu-core googletest libgtest-dev libbenchmark-dev python3 xvfb xdotool
          clang libclang-rt-14-dev imagemagick netpbm sox zip clang-format clang-tidy python3-yaml assimp-utils
          libassimp-dev admesh python3-ezdxf inventor-clients povray povray-includes libegl-mesa0
          libgl1-mesa-dri"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
