#!/usr/bin/env bash
# Lists the mutable state of libs/ and plugins/: every variable that lives in a writable data
# section (.data, .bss, thread-local ones too) of the release build's object files, demangled,
# one a line as "library  kind  name", then the counts per library. kind is "global" for a
# variable at namespace or class scope, "local" for a static local of a function.
# Usage: scripts/globals.sh [build-dir]   (default build/, made by scripts/build.sh release)
# The list is the one CONTRIBUTING.md gives with a reason for each entry.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -d "$build/libs" ] || { echo "no release build in $build (scripts/build.sh release)" >&2; exit 2; }
cd "$build"
find libs plugins -name '*.o' -path '*CMakeFiles*' | sort | while read -r object; do
  top=${object%%/*}
  rest=${object#*/}
  lib="$top/${rest%%/*}"
  # Columns: address, flags, section, size, name (which may hold blanks once demangled).
  objdump -t -C "$object" | awk -v lib="$lib" '
    $3 == "O" || $2 == "O" {
      # flags take one or two columns: find the section column after the "O"
      for (i = 2; i <= NF; i++) if ($i == "O") break
      section = $(i + 1)
      if (section !~ /^\.(data|bss|tdata|tbss)/ || section ~ /^\.data\.rel\.ro/) next
      name = $(i + 3)
      for (j = i + 4; j <= NF; j++) name = name " " $j
      sub(/^\.hidden /, "", name)
      # what the compiler and the C++ library add: no state of ours
      if (name ~ /^(guard variable|vtable|typeinfo|VTT|construction vtable|DW\.ref\.|std::__ioinit)/) next
      plain = name
      gsub(/\(anonymous namespace\)::/, "", plain)
      kind = (plain ~ /\)( const)?::/) ? "local" : "global"
      print lib "  " kind "  " name
    }'
done | sort -u |
  # A static local of an inline function is one variable however many libraries use it: it is
  # listed once, under "inline".
  awk '{ line[NR] = $0; lib[NR] = $1; $1 = ""; key[NR] = $0; libs[$0]++ }
       END { for (i = 1; i <= NR; i++)
               if (libs[key[i]] == 1 || key[i] ~ /anonymous namespace/) print line[i]
               else if (!(key[i] in shown)) { shown[key[i]] = 1; print "inline" key[i] } }' |
  sed 's/^\([^ ]*\)  *\(global\|local\)  */\1  \2  /' | sort > /tmp/nx-globals.$$
cat /tmp/nx-globals.$$
echo
awk '{n[$1]++; k[$1 " " $2]++} END {
  for (l in n) printf "%-24s %3d  (%d global, %d local)\n", l, n[l], k[l " global"], k[l " local"]
}' /tmp/nx-globals.$$ | sort
awk '{t++; k[$2]++} END {printf "total %d (%d global, %d local)\n", t, k["global"], k["local"]}' /tmp/nx-globals.$$
rm -f /tmp/nx-globals.$$
