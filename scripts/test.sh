#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [release|sanitize]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$kind"
case "$kind" in
  sanitize) dir="$root/build-asan" ;;
  *)        dir="$root/build" ;;
esac
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# Leaks are looked for; the file names the few outside libraries whose leaks are not ours.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Tests never open a window.
export NX_HEADLESS=1
jobs=${NX_JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
