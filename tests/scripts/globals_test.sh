#!/bin/sh
# The ledger of CONTRIBUTING.md's "What stays global" against the release build: every variable
# that scripts/globals.sh finds is named there, and the counts it gives are the ones written.
# Usage: globals_test.sh SOURCE-DIR BUILD-DIR
root=$1
build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

bash "$root/scripts/globals.sh" "$build" >"$dir/globals" || { cat "$dir/globals"; exit 1; }
# The section, up to the next one of its level.
awk '/^## What stays global/ { on = 1; print; next } /^## / { on = 0 } on' \
    "$root/CONTRIBUTING.md" >"$dir/ledger"

# Each variable by the last part of its name ("counter" of "UniqueSuffix()::counter"), which
# ends a name in backticks there.
awk 'NF >= 3 && ($2 == "global" || $2 == "local") { name = $0; sub(/^[^ ]+  [a-z]+  /, "", name); print name }' \
    "$dir/globals" | while IFS= read -r name; do
  last=$(printf '%s\n' "$name" | sed 's/([^()]*)//g; s/<[^<>]*>//g; s/.*:://; s/[^A-Za-z0-9_].*//')
  if ! grep -q "\`[^\`]*\\b$last\`" "$dir/ledger"; then
    echo "FAILED: $name is global, and CONTRIBUTING.md's \"What stays global\" does not name it"
    echo 1 >"$dir/failed"
  fi
done
[ -e "$dir/failed" ] && failed=1

# total 128 (73 global, 55 local), 14 of them in apps/
set -- $(sed -n 's/^total \([0-9]*\) (\([0-9]*\) global, \([0-9]*\) local), \([0-9]*\) of them in apps\/$/\1 \2 \3 \4/p' "$dir/globals")
total=$1 global=$2 local=$3 apps=$4
copies=$(sed -n 's/^copies \([0-9]*\) in [0-9]* plug-ins$/\1/p' "$dir/globals")
counted="$total variables, $global at namespace scope and $local static locals; $((total - apps)) of them in libs/ and plugins/, $apps in apps/"
written=$(tr '\n' ' ' <"$dir/ledger" | sed 's/  */ /g')
case "$written" in
  *"$counted."*) ;;
  *) echo "FAILED: CONTRIBUTING.md does not say \"$counted\""; failed=1 ;;
esac
case "$written" in
  *"($copies copies)"*) ;;
  *) echo "FAILED: CONTRIBUTING.md does not say \"($copies copies)\" of the plug-ins"; failed=1 ;;
esac
exit $failed
