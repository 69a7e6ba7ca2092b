#!/usr/bin/env bash
# Sets up, builds and runs the walk-through demo on its built-in world.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
bin="$root/build/bin"
if [ -x "$bin/strollview" ]; then
  cd "$root/data"
  if [ $# -eq 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # Nobody could see a window: take the short tour of headless.exec instead.
    echo "No display: strollview runs headless with data/headless.exec; its files go to $root/data."
    set -- -exec headless.exec
  fi
  NX_COM="$bin/nxCOM.cfg" exec "$bin/strollview" "$@"
fi
programs=$(find "$bin" -maxdepth 1 -type f -perm -u+x ! -name 'test_*' ! -name '*.so' -printf '  %f\n' | sort)
echo "Built. Programs in $bin:"
echo "${programs:-  (none yet; scripts/test.sh builds and runs the tests)}"
