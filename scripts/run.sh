#!/usr/bin/env bash
# Sets up, builds and runs the walk-through demo on its built-in world.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
bin="$root/build/bin"
if [ ! -x "$bin/strollview" ]; then
  programs=$(find "$bin" -maxdepth 1 -type f -perm -u+x ! -name 'test_*' ! -name '*.so' -printf '  %f\n' | sort)
  echo "Built. Programs in $bin:"
  echo "${programs:-  (none yet; scripts/test.sh builds and runs the tests)}"
  exit 0
fi
cd "$root/data"
export NX_COM="$bin/nxCOM.cfg"
tour=no
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Nobody could see a window: unless the arguments name a script, take the short tour.
  tour=yes
  for arg in "$@"; do
    case "$(printf '%s' "$arg" | tr '[:upper:]' '[:lower:]')" in
      -exec|-help) tour=no ;;
    esac
  done
fi
[ "$tour" = yes ] || exec "$bin/strollview" "$@"

echo "No display: strollview runs headless with data/headless.exec; its files go to $root/data."
log=$(mktemp "${TMPDIR:-/tmp}/strollview.XXXXXX")
trap 'rm -f "$log"' EXIT
rm -f coord
set +e
"$bin/strollview" -exec headless.exec "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
shot=$(sed -n 's/^Screenshot: //p' "$log" | tail -n 1)
fps=$(sed -n 's/.*secs to render 100 frames: \([0-9.]*\) fps.*/\1/p' "$log" | tail -n 1)
echo "--------------------------------------"
echo "Screenshot:        ${shot:+$root/data/$shot}"
echo "Frames per second: ${fps:-(not measured)}"
if [ -f coord ]; then
  echo "Position reached:  $(head -n 1 coord)"
else
  echo "Position reached:  (not saved)"
fi
exit "$status"
