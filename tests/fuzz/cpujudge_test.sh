#!/bin/sh
# The fuzz script's judge of slow inputs goes by processor time: a command that only waits past
# the limit is quick however long the clock ran, one that works up to the limit is a timeout,
# and one that has neither ended nor used the limit when the clock bound comes is unjudged.
# Usage: cpujudge_test.sh PATH-TO-cpujudge.sh
judge=$1
failed=0
expect() {
  want=$1
  shift
  got=$("$@" | cut -d' ' -f1)
  if [ "$got" != "$want" ]; then
    echo "FAILED: $* gave '$got', expected '$want'"
    failed=1
  fi
}
# Five seconds of waiting: five times a limit of one second on the clock, none of processor time.
expect quick "$judge" 1 sleep 5
expect timeout "$judge" 1 sh -c 'while :; do :; done'
expect unjudged env CPUJUDGE_WALL=2 "$judge" 1 sleep 30
exit $failed
