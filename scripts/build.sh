#!/usr/bin/env bash
# Configures and builds Nubrix. Usage: scripts/build.sh [release|sanitize] [targets...]
# release  -> build/       (optimised, the programs)
# sanitize -> build-asan/  (AddressSanitizer and UndefinedBehaviorSanitizer, the tests)
# NX_JOBS sets the number of parallel compile jobs (default: every core).
# A warning stops the build (the tree has none, so a new one is seen at once, in CI too);
# NX_WERROR=OFF lets warnings through, for a compiler newer than the tree knows.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
[ $# -gt 0 ] && shift
case "$kind" in
  release)  dir="$root/build";      flags="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNX_SANITIZE=OFF" ;;
  sanitize) dir="$root/build-asan"; flags="-DCMAKE_BUILD_TYPE=Debug -DNX_SANITIZE=ON" ;;
  *) echo "unknown build kind '$kind' (release or sanitize)" >&2; exit 2 ;;
esac
jobs=${NX_JOBS:-$(nproc 2>/dev/null || echo 2)}
case "${NX_WERROR:-ON}" in
  ON|OFF) flags="$flags -DNX_WERROR=${NX_WERROR:-ON}" ;;
  *) echo "NX_WERROR is ON or OFF" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -G Ninja $flags >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$dir" -j "$jobs" --target "$@"
else
  cmake --build "$dir" -j "$jobs"
fi
