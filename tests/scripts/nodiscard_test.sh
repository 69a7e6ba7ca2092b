#!/bin/sh
# A failure that cannot be dropped: for each kind of result a caller must look at (the result
# records of the loaders, and functions that answer false, null or a failure code), a caller that
# drops it does not compile, while one that looks at it does. The build turns a dropped result
# into an error (-Werror=unused-result), so a mark that goes missing lets the dropping caller
# through here.
# Usage: nodiscard_test.sh C++-COMPILER PATH-TO-libs
cxx=$1
libs=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# header | parameters | the call whose result must be looked at. A virtual function answers a
# [[nodiscard]] type (nxSuccess), which every compiler holds at a call through the base class and
# through an override alike; a mark on the function itself GCC does not hold there.
cases='loader/worldfile.h|nxWorld* world, const char* name|OpenWorldFile(world, nullptr, name)
loader/worldfile.h|char* text, nxMat3\& matrix|ParseMatrix(text, matrix)
loader/worldfile.h|nxLibrary* library, nxWorld* world, const char* name|OpenLibraryFile(library, world, name, nullptr)
meshconv/modelconverter.h|nxModelConverter\& converter, const char* name|converter.LoadModel(name)
meshconv/modelconverter.h|nxModelConverter\& converter, const char* name|converter.WriteModel(name)
system/module.h|const char* name|SystemLoadModule(name)
system/systemcore.h|nxSystemCore\& core, const char* mode|core.SetMode(mode)
system/comreg.h|const char* name, nxCLSID* id|nxComRegistry::ClassIdFromName(name, id)
demokit/camerafile.h|const nxCamera* camera, const char* name|SaveCamera(camera, name)
demokit/pcxwriter.h|const char* name, const uint8_t* pixels|WritePCX(name, pixels, pixels, 1, 1)
engine/lightmap.h|const nxPolygonLightmap\& map, nxZipArchive* zip|map.WriteCacheEntries(zip, "a", nullptr)
media/rgbimage.h|nxRGBImage\& image|image.SetSize(2, 2)
util/atomicfile.h|const char* name|nxAtomicFile::Replace(name, "", 0)
util/cfgfile.h|nxConfigFile\& config, const char* name|config.Save(name)
platform/platform.h|const char* name|platform::MakeFolder(name)
meshconv/modelformat.h|const nxModelFormat\& format, nxModelFile\& file|format.Read(file, stdin)
meshconv/modelformat.h|const nxModelFormat\& format, nxModelFile\& file|format.Write(file, stdout)
system/keyboardinput.h|nxKeyboardInput\& keyboard, nxEventRing* ring|keyboard.Open(ring)
system/mouseinput.h|nxMouseInput\& mouse, nxEventRing* ring|mouse.Open(nullptr, ring)
system/systemcore.h|nxSystemCore\& core, const char* const* argv|core.Initialize(1, argv, nullptr)
system/systemcore.h|nxSystemCore\& core|core.Open("title")
nxws/wssystemdriver.h|nxWsSystemDriver\& driver, const char* const* argv|driver.Initialize(1, argv, nullptr)'

compile() {  # compile FILE: type-checks it as the build compiles the tree
  "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Werror=unused-result -I "$libs" "$1" \
      >"$dir/out" 2>&1
}

echo "$cases" | while IFS='|' read -r header parameters call; do
  parameters=$(printf '%s' "$parameters" | sed 's/\\&/\&/g')
  printf '#include <cstdio>\n#include "%s"\nbool Use(%s) {\n  auto result = %s;\n  return bool(result);\n}\n' \
      "$header" "$parameters" "$call" >"$dir/use.cpp"
  printf '#include <cstdio>\n#include "%s"\nvoid Drop(%s) { %s; }\n' \
      "$header" "$parameters" "$call" >"$dir/drop.cpp"
  if ! compile "$dir/use.cpp"; then
    echo "FAILED: a caller that looks at $call did not compile:"
    cat "$dir/out"
    echo 1 >"$dir/failed"
  fi
  if compile "$dir/drop.cpp" || ! grep -q 'unused-result' "$dir/out"; then
    echo "FAILED: a caller that drops $call ($header) compiled, or failed for another cause:"
    cat "$dir/out"
    echo 1 >"$dir/failed"
  fi
done
[ -e "$dir/failed" ] && failed=1

# A mark on a virtual function or an override is one GCC lets a call drop: such a function answers
# a [[nodiscard]] type instead.
marks=$(cd "$libs/.." && grep -rn --include='*.h' --include='*.cpp' '\[\[nodiscard\]\]' libs plugins apps |
        grep -vE '^[^:]+:[0-9]+: *//' | grep -E '\bvirtual\b|\boverride\b|\bfinal\b')
if [ -n "$marks" ]; then
  echo "FAILED: a virtual function marked [[nodiscard]] (answer nxSuccess or another marked type):"
  echo "$marks"
  failed=1
fi
exit $failed
