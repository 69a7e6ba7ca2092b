#!/usr/bin/env bash
# Formats the C++ sources with the tree's .clang-format and checks their names with .clang-tidy.
# Usage: scripts/format.sh [--check] [files...]
#        scripts/format.sh --rename PATH...
# (no option) formats the files (every C++ file of the tree when none is given).
# --check changes nothing: it lists the files that are not formatted and the names that do not
#   follow CONTRIBUTING.md's scheme, and fails when there are any. The names are checked by
#   clang-tidy over the .cpp files given (every one of the tree when none is given); headers are
#   checked through the .cpp files that include them.
# --rename renames the names declared under the PATHs (files or folders) that do not follow the
#   scheme, with every use across the tree, then formats the tree. Commit the result on its own.
# The names of scripts/naming-kept.txt (the names the design gives) are never flagged or renamed.
# Names are checked with the compile commands of build-tidy/ (configured here, never built, with
# the benchmarks so that every source is in it). NX_JOBS sets the parallel jobs (default: every core).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=format
case "${1:-}" in
  --check) mode=check; shift ;;
  --rename) mode=rename; shift ;;
esac
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup.sh installs it)" >&2; exit 2; }
jobs=${NX_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Configures build-tidy/ so that its compile_commands.json lists every source of the tree.
compile_commands() {
  command -v run-clang-tidy >/dev/null || { echo "clang-tidy is missing (scripts/setup.sh installs it)" >&2; exit 2; }
  if ! cmake -S "$root" -B "$root/build-tidy" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNX_SANITIZE=OFF \
      -DNX_BUILD_TESTS=ON -DNX_BUILD_BENCH=ON >"$root/build-tidy/configure.log" 2>&1; then
    cat "$root/build-tidy/configure.log" >&2
    exit 2
  fi
}

# Runs clang-tidy over the given .cpp files (all when none); extra run-clang-tidy options first.
tidy() {
  local options=() sources=() f
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for f in "$@"; do
    case "$f" in *.cpp) sources+=("^$(realpath "$f" | sed 's/[.[\*^$+?(){}|]/\\&/g')\$") ;; esac
  done
  if [ $# -gt 0 ] && [ ${#sources[@]} -eq 0 ]; then return 0; fi
  run-clang-tidy -p "$root/build-tidy" -j "$jobs" -quiet -extra-arg=-fno-color-diagnostics \
    "${options[@]}" "${sources[@]}"
}

if [ $mode = rename ]; then
  [ $# -gt 0 ] || { echo "usage: scripts/format.sh --rename PATH..." >&2; exit 2; }
  mkdir -p "$root/build-tidy"
  compile_commands
  fixes="$root/build-tidy/naming-fixes.yaml"
  rm -f "$fixes"
  tidy -export-fixes "$fixes" -- >"$root/build-tidy/naming.log" 2>&1 || true
  [ -f "$fixes" ] || { echo "clang-tidy wrote no fixes (see build-tidy/naming.log)" >&2; exit 1; }
  python3 "$root/scripts/naming-fix.py" "$root/build-tidy" "$fixes" "$@"
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
  clang-format -i "${files[@]}"
  exit 0
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0
if [ $mode = format ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done

# Names: every .cpp of the tree when no file is given.
mkdir -p "$root/build-tidy"
compile_commands
log="$root/build-tidy/naming.log"
if [ $# -gt 0 ]; then tidy -- "${files[@]}" >"$log" 2>&1 || tidy_status=$?; else tidy -- >"$log" 2>&1 || tidy_status=$?; fi
if [ "${tidy_status:-0}" -ne 0 ]; then
  grep -E "error:" "$log" >&2 || tail -20 "$log" >&2
  echo "clang-tidy failed (see build-tidy/naming.log)" >&2
  bad=1
fi
if ! python3 "$root/scripts/naming-filter.py" "$root" <"$log" >"$root/build-tidy/naming.txt"; then
  sed 's/^/not named as CONTRIBUTING.md says: /' "$root/build-tidy/naming.txt"
  bad=1
fi
exit $bad
