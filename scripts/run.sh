#!/usr/bin/env bash
# Sets up, builds and runs the walk-through demo on its built-in world. Only the demo and its
# plug-ins are built (the target "demo"); scripts/test.sh builds the rest.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release demo
bin="$root/build/bin"
cd "$root/data"
export NX_COM="$bin/nxCOM.cfg"

# A script named on the command line, or the help, runs as given.
for arg in "$@"; do
  case "$(printf '%s' "$arg" | tr '[:upper:]' '[:lower:]')" in
    -exec|-help) exec "$bin/strollview" "$@" ;;
  esac
done

log=$(mktemp "${TMPDIR:-/tmp}/strollview.XXXXXX")
trap 'rm -f "$log"' EXIT
why="No display"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # strollview tries the display itself: when no window opens there (a display that does not
  # answer, a window refused) it says why and ends at once, before it loads the world, and the
  # short tour is taken instead.
  set +e
  "$bin/strollview" "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 1 ] || ! grep -q "^No display to show the world in" "$log"; then
    exit "$status"
  fi
  why="No window on the display"
fi

echo "$why: strollview runs headless with data/headless.exec; its files go to $root/data."
rm -f coord
set +e
NX_HEADLESS=1 "$bin/strollview" -exec headless.exec "$@" 2>&1 | tee "$log"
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
