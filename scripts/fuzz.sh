#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz as libFuzzer programs (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer, into build-fuzz/) and fuzzes each for a while.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   SECONDS  time per target (default 60); scripts/fuzz.sh 600 fuzzes every target ten minutes
#   TARGET   names as in tests/fuzz (worldfile, png, ...); default every target
# Environment: FUZZ_JOBS targets at once, one core each (default and most: the core count),
#              FUZZ_RSS_MB memory limit per target (default 2048),
#              FUZZ_TIMEOUT seconds of processor time an input may take (default 10),
#              NX_WERROR=OFF lets the build's warnings through (default ON: a warning stops it).
#
# Seeds are read from tests/fuzz/corpus/<target>/ and tests/fuzz/regressions/<target>/ and never
# written; new inputs go to build-fuzz/corpus/<target>/, findings (crash-*, timeout-*, oom-*,
# leak-*) and the log to build-fuzz/findings/<target>/. A finding, once mended, is copied into
# tests/fuzz/regressions/<target>/ so that the test fuzz_<target> replays it from then on.
#
# The summary gives per target the inputs run, inputs per second of processor time, the share
# of a core the target got, the coverage (edges) reached and the findings of this run; findings
# of earlier runs left in build-fuzz/findings are not counted again. libFuzzer's time limit is
# one of the clock, which a busy machine stretches: an input that ran past it is run again
# alone afterwards (scripts/cpujudge.sh) and counts as a timeout only when it takes the limit in
# processor time. One that ends sooner was slow because the machine was busy, and is kept as
# slow-* and listed apart; one that neither ends nor uses the limit within 30 times the limit of
# clock time could not be judged on a machine that busy, and is kept as unjudged-* and listed
# apart. The exit status is 1 when a target found something or did not run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac
build="$root/build-fuzz"
cores=$(nproc 2>/dev/null || echo 2)
jobs=${FUZZ_JOBS:-$cores}
case "$jobs" in
  ''|*[!0-9]*|0) echo "FUZZ_JOBS must be a number of at least 1" >&2; exit 2 ;;
esac
[ "$jobs" -gt "$cores" ] && jobs=$cores
rss=${FUZZ_RSS_MB:-2048}
limit=${FUZZ_TIMEOUT:-10}
case "$limit" in
  ''|*[!0-9]*|0) echo "FUZZ_TIMEOUT must be a number of seconds of at least 1" >&2; exit 2 ;;
esac

all=$(cd "$root/tests/fuzz" && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||')
targets=${*:-$all}
for t in $targets; do
  [ -f "$root/tests/fuzz/${t}_fuzz.cpp" ] || { echo "no fuzz target '$t' (targets: $(echo $all))" >&2; exit 2; }
done

command -v clang++ >/dev/null || { echo "clang++ is missing: scripts/setup.sh installs it" >&2; exit 2; }
# A warning stops the build, as in scripts/build.sh (NX_WERROR=OFF lets warnings through).
case "${NX_WERROR:-ON}" in
  ON|OFF) ;;
  *) echo "NX_WERROR is ON or OFF" >&2; exit 2 ;;
esac
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNX_SANITIZE=ON -DNX_FUZZ=ON -DNX_BUILD_TESTS=ON -DNX_WERROR="${NX_WERROR:-ON}" \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
# shellcheck disable=SC2046
cmake --build "$build" -j "$jobs" --target $(for t in $targets; do echo "fuzz_$t"; done)

# Longest input per target: large enough for the seeds and what they grow into, small enough to
# keep each run quick.
max_len() {
  case "$1" in
    camerafile) echo 1024 ;;
    cfgfile|tokenparser|skin|commandscript|strollcommands|netpeer|raster|fogpaths|rasterworld) echo 4096 ;;
    worldfile|libraryfile|ziparchive|worldimport) echo 8192 ;;
    *) echo 16384 ;;
  esac
}

# Configuration saves sync their file: on a memory file system that costs nothing.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
# Leaks count as findings, as in the tests, with the same suppressions for outside libraries.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  local t=$1
  local out="$build/findings/$t" work="$build/corpus/$t"
  mkdir -p "$out" "$work"
  local seeds=("$root/tests/fuzz/corpus/$t")
  [ -d "$root/tests/fuzz/regressions/$t" ] && seeds+=("$root/tests/fuzz/regressions/$t")
  local dict=()
  case "$t" in
    worldfile|libraryfile|tokenparser|worldimport) dict=(-dict="$root/tests/fuzz/statements.dict") ;;
    skin|commandscript|strollcommands) dict=(-dict="$root/tests/fuzz/$t.dict") ;;
  esac
  # One process fuzzes the whole time, so that what a target makes once (a program, a world) is
  # made once; a finding ends it, and another takes up the corpus for the time left, so that a
  # fault already known does not hide the next one. The targets' own messages are dropped
  # (-close_fd_mask=3); libFuzzer's and the sanitizers' reports still reach the log. Newly
  # covered functions are not named (-print_funcs=0): naming them reads the debug information of
  # the whole program, seconds in which nothing runs. Inputs are mutated the less the longer
  # they take (-entropic_scale_per_exec_time=1): a seed that builds thousands of polygons from a
  # few hundred bytes would otherwise take most of the run, while quick inputs reach more code.
  # The processor time of each process (user and system) goes to cpu.txt, for the rate.
  local start now left
  start=$(date +%s)
  : >"$out/log.txt"
  : >"$out/cpu.txt"
  for _ in $(seq 1 1000); do
    now=$(date +%s)
    left=$((seconds - (now - start)))
    [ "$left" -gt 0 ] || break
    { TIMEFORMAT='%U %S'
      time (cd "$out" && "$build/bin/fuzz_$t" -max_total_time="$left" -timeout="$limit" \
        -rss_limit_mb="$rss" -max_len="$(max_len "$t")" -print_funcs=0 -print_final_stats=1 \
        -close_fd_mask=3 -entropic_scale_per_exec_time=1 \
        -artifact_prefix="$out/" "${dict[@]}" "$work" "${seeds[@]}" >>"$out/log.txt" 2>&1 \
        || true) ; } 2>>"$out/cpu.txt"
  done
  echo "fuzzed for $(($(date +%s) - start)) s" >>"$out/log.txt"
}

echo "Fuzzing $(echo $targets | wc -w) targets for ${seconds}s each, $jobs at a time; findings in $build/findings"
# Findings newer than this mark are this run's.
mark="$build/findings/.started"
mkdir -p "$build/findings"
touch "$mark"
running=0
for t in $targets; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run "$t" &
  running=$((running + 1))
done
wait

# The verdict on an input that ran past libFuzzer's clock limit, run alone (timeout, quick or
# unjudged, then its processor and clock seconds).
judge() {
  local t=$1 input=$2
  (cd "$build/findings/$t" && "$root/scripts/cpujudge.sh" "$limit" "$build/bin/fuzz_$t" \
     -timeout=$((60 * limit)) -rss_limit_mb="$rss" "$input")
}

found=0
printf '%-15s %12s %10s %6s %8s  %s\n' target inputs inputs/s core coverage "new findings"
for t in $targets; do
  out="$build/findings/$t"
  log="$out/log.txt"
  # Each process starts with "INFO: Seed:" and reports its runs in "#<runs> ..." lines and, when
  # it ends without a finding, in "stat::number_of_executed_units: <runs>".
  runs=$(awk '/^INFO: Seed:/ { total += last; last = 0 }
              /^#[0-9]+[ \t]/ { last = substr($1, 2) + 0 }
              /^stat::number_of_executed_units:/ { last = $2 + 0 }
              END { if (NR > 0) print total + last }' "$log" 2>/dev/null)
  cover=$(grep -ao ' cov: [0-9]*' "$log" | tail -1 | sed 's/ cov: //')
  took=$(sed -n 's/^fuzzed for \([0-9]*\) s$/\1/p' "$log")
  cpu=$(awk '{ cpu += $1 + $2 } END { printf "%.1f", cpu }' "$out/cpu.txt" 2>/dev/null)
  # Inputs per second of processor time: what the target does on a core of its own, however
  # busy the machine was; the share of a core it got says how busy that was.
  rate=?
  share=?
  if [ -n "$runs" ] && [ -n "$cpu" ] && [ -n "$took" ] && [ "$took" -gt 0 ]; then
    rate=$(awk -v r="$runs" -v c="$cpu" 'BEGIN { if (c > 0) printf "%d", r / c; else print "?" }')
    share=$(awk -v c="$cpu" -v w="$took" 'BEGIN { printf "%d%%", 100 * c / w }')
  fi
  # A timeout stands when the input alone takes the limit in processor time.
  slow=
  unjudged=
  for f in $(find "$out" -maxdepth 1 -type f -newer "$mark" -name 'timeout-*' -printf '%f\n'); do
    read -r verdict used clock <<<"$(judge "$t" "$out/$f")"
    case "$verdict" in
      quick) mv "$out/$f" "$out/slow-${f#timeout-}"; slow="$slow ${used}s" ;;
      unjudged) mv "$out/$f" "$out/unjudged-${f#timeout-}"
                unjudged="$unjudged ${used}s in ${clock}s" ;;
    esac
  done
  new=$(find "$out" -maxdepth 1 -type f -newer "$mark" \( -name 'crash-*' -o -name 'timeout-*' \
          -o -name 'oom-*' -o -name 'leak-*' \) -printf '%f\n' | sort)
  if [ -n "$new" ]; then
    found=1
    kinds=$(echo "$new" | sed 's/-.*//' | sort | uniq -c | awk '{printf "%s %s ", $1, $2}')
    result="$kinds(in $out)"
  elif [ -z "$runs" ] || [ -z "$cover" ]; then
    found=1
    result="did not run: see $log"
  else
    result=none
  fi
  [ -n "$slow" ] && result="$result; slow under load, not timeouts alone:$slow of processor time"
  [ -n "$unjudged" ] && result="$result; too busy to judge (unjudged-*):$unjudged of clock time"
  printf '%-15s %12s %10s %6s %8s  %s\n' "$t" "${runs:-?}" "$rate" "$share" "${cover:-?}" "$result"
done
exit $found
