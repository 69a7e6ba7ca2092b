#!/usr/bin/env bash
# Sets up, builds and runs the walk-through demo on its built-in world.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
bin="$root/build/bin"
if [ -x "$bin/strollview" ]; then
  cd "$root/data"
  NX_COM="$bin/nxCOM.cfg" exec "$bin/strollview" "$@"
fi
programs=$(find "$bin" -maxdepth 1 -type f -perm -u+x ! -name 'test_*' ! -name '*.so' -printf '  %f\n' | sort)
echo "Built. Programs in $bin:"
echo "${programs:-  (none yet; scripts/test.sh builds and runs the tests)}"
