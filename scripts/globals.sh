#!/usr/bin/env bash
# Lists the mutable state of libs/, plugins/ and apps/: every variable that lives in a writable
# data section (.data, .bss, thread-local ones too) of the release build's object files,
# demangled, one a line as "library  kind  name", then the counts per library (a program's
# folder under apps/ counts as one). kind is "global" for a variable at namespace or class scope,
# "local" for a static local of a function.
# Then the copies the plug-ins carry: each plug-in (bin/*.so) links its own copy of the library
# code it uses, with that code's variables, apart from the program's. Listed one a line as
# "plug-in  library  name", with the counts per plug-in.
# Usage: scripts/globals.sh [build-dir]   (default build/, made by scripts/build.sh release)
# The lists are the ones CONTRIBUTING.md gives with a reason for each entry.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ -d "$build/libs" ] || { echo "no release build in $build (scripts/build.sh release)" >&2; exit 2; }
cd "$build"
list=$(mktemp)
own=$(mktemp)
copies=$(mktemp)
trap 'rm -f "$list" "$own" "$copies"' EXIT

# Prints "name" for each writable variable of an object file or a linked library.
variables() {
  # Columns: address, flags, section, size, name (which may hold blanks once demangled). A
  # thread-local variable has no "O" among its flags.
  objdump -t -C "$1" | awk '
    {
      for (i = 2; i <= NF && i <= 4; i++) if ($i == "O" || $i ~ /^\.t(data|bss)/) break
      if (i > NF || i > 4) next
      if ($i == "O") i++
      section = $i
      if (section !~ /^\.(data|bss|tdata|tbss)/ || section ~ /^\.data\.rel\.ro/) next
      name = $(i + 2)
      for (j = i + 3; j <= NF; j++) name = name " " $j
      sub(/^\.hidden /, "", name)
      # what the compiler, the C++ library and the start-up code add: no state of ours
      if (name ~ /^(guard variable|vtable|typeinfo|VTT|construction vtable|DW\.ref\.|std::__ioinit)/) next
      if (name ~ /^(__tls_guard|__TMC_END__|__dso_handle|__cpu_model|__cpu_features2|completed\.[0-9]+)$/) next
      if (name == "" || name ~ /^\./) next
      print name
    }'
}

find libs plugins apps -name '*.o' -path '*CMakeFiles*' | sort | while read -r object; do
  top=${object%%/*}
  rest=${object#*/}
  lib="$top/${rest%%/*}"
  variables "$object" | awk -v lib="$lib" '{
      plain = $0
      gsub(/\(anonymous namespace\)::/, "", plain)
      kind = (plain ~ /\)( const)?::/) ? "local" : "global"
      print lib "  " kind "  " $0
    }'
done | sort -u |
  # A static local of an inline function is one variable however many libraries use it: it is
  # listed once, under "inline".
  awk '{ line[NR] = $0; lib[NR] = $1; $1 = ""; key[NR] = $0; libs[$0]++ }
       END { for (i = 1; i <= NR; i++)
               if (libs[key[i]] == 1 || key[i] ~ /anonymous namespace/) print line[i]
               else if (!(key[i] in shown)) { shown[key[i]] = 1; print "inline" key[i] } }' |
  sed 's/^\([^ ]*\)  *\(global\|local\)  */\1  \2  /' | sort > "$list"
cat "$list"
echo
awk '{n[$1]++; k[$1 " " $2]++} END {
  for (l in n) printf "%-24s %3d  (%d global, %d local)\n", l, n[l], k[l " global"], k[l " local"]
}' "$list" | sort
awk '{t++; k[$2]++; if ($1 ~ /^apps\//) a++} END {
  printf "total %d (%d global, %d local), %d of them in apps/\n", t, k["global"], k["local"], a
}' "$list"

# What a plug-in holds beyond the variables of its own objects is its copy of library state.
echo
for module in bin/*.so; do
  [ -e "$module" ] || continue
  name=${module#bin/}
  find plugins -path "*/CMakeFiles/${name%.so}.dir/*" -name '*.o' | while read -r object; do
    variables "$object"
  done | sort -u >"$own"
  variables "$module" | sort -u | awk -v module="$name" '
    FILENAME == ARGV[1] { lib = $1; $1 = ""; $2 = ""; sub(/^  /, ""); owner[$0] = lib; next }
    FILENAME == ARGV[2] { mine[$0] = 1; next }
    !($0 in mine) { print module "  " ($0 in owner ? owner[$0] : "?") "  " $0 }' "$list" "$own" -
done >"$copies"
cat "$copies"
echo
awk '{n[$1]++} END { for (m in n) printf "%-24s %3d copies\n", m, n[m] }' "$copies" | sort
awk '{t++; m[$1]++} END { printf "copies %d in %d plug-ins\n", t, length(m) }' "$copies"
