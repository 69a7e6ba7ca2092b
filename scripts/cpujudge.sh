#!/usr/bin/env bash
# Runs a command alone and judges by processor time, not by the clock, whether it takes a time
# limit: a busy machine stretches the clock time of whatever runs on it, never its processor
# time.
#
# Usage: scripts/cpujudge.sh LIMIT COMMAND [ARG...]
#   LIMIT  seconds of processor time (user and system, the command's children included)
# Prints one line, "<verdict> <processor seconds> <clock seconds>":
#   timeout   the command used LIMIT seconds of processor time (it is stopped soon after)
#   quick     it ended having used less
#   unjudged  it had not ended after CPUJUDGE_WALL seconds of clock time (default 30 times
#             LIMIT) though it had used less than LIMIT of processor time: the machine was too
#             busy to tell (or the command waited on something other than the processor)
# The command's own output is dropped. The exit status is 0 whatever the verdict.
set -eu
limit=${1:-}
case "$limit" in
  ''|*[!0-9]*|0) echo "usage: $0 LIMIT COMMAND [ARG...] (LIMIT in whole seconds, at least 1)" >&2
                 exit 2 ;;
esac
shift
[ $# -gt 0 ] || { echo "usage: $0 LIMIT COMMAND [ARG...]" >&2; exit 2; }
bound=${CPUJUDGE_WALL:-$((30 * limit))}

# The processor limit stops the command one second past LIMIT (so that what it used shows that
# it got there); the clock bound only ends one that neither works nor ends.
TIMEFORMAT='%R %U %S'
took=$( { time ( ulimit -t $((limit + 1)); timeout -s KILL "$bound" "$@" >/dev/null 2>&1 ) \
            || true ; } 2>&1 | tail -1 )
echo "$took" | awk -v limit="$limit" -v bound="$bound" '{
  cpu = $2 + $3
  if (cpu >= limit) verdict = "timeout"
  else if ($1 >= bound) verdict = "unjudged"
  else verdict = "quick"
  printf "%s %.2f %.2f\n", verdict, cpu, $1
}'
