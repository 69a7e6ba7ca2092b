#!/bin/sh
# The include check on a small tree of three libraries, a plug-in and a program, with the list of
# targets that configuring would write for it. What it must let through: a target's own headers
# (by the include folders or beside the including file), a declared library's, a library that is
# a part of another's folder, headers a program's library owns, and includes of files outside the
# tree (quoted or in angle brackets). What it must name: a library reached only through a declared
# one, one a program's main file uses without declaring, one reached by an angle-bracket include
# (found in the include folders as a quoted one is), a file that belongs to no library, and
# declarations that go round in a circle.
# Usage: layering_test.sh PYTHON PATH-TO-layering.py
python=$1
check=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0

put() {  # put FILE LINE...: writes the lines to the tree's FILE
  file=$tree/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

put libs/low/low.h '#pragma once'
put libs/low/low.cpp '#include "low/low.h"'
put libs/low/part/part.h '#pragma once'
put libs/low/part/part.cpp '#include "low/part/part.h"' '#include "low/low.h"'
put libs/mid/mid.h '#pragma once' '#include "low/low.h"'
put libs/mid/detail/inner.h '#pragma once'
put libs/mid/mid.cpp '#include "mid/mid.h"' '#include "detail/inner.h"' '#include <vector>' \
    '#include "zlib.h"' '#include "../../tests/kit.h"'
put libs/top/top.h '#pragma once' '#include "mid/mid.h"'
put libs/top/top.cpp '#include "top/top.h"' '' '#include "low/low.h"' '#include "low/part/part.h"'
put libs/low/part/back.cpp '#include <low/low.h>' '#include <mid/mid.h>' '#include <stdio.h>'
put plugins/plug/plug.cpp '#  include "mid/mid.h"' '#include "low/low.h"'
put apps/prog/prog.h '#pragma once' '#include "mid/mid.h"'
put apps/prog/prog.cpp '#include "prog/prog.h"'
put apps/prog/main.cpp '#include "prog/prog.h"' '#include "low/low.h"'
put tests/kit.h '#pragma once'
put build/layering/targets.txt "source $tree" 'roots libs apps .' \
    'target nxlow STATIC_LIBRARY libs/low' 'sources libs/low/low.cpp' 'deps ' \
    'target nxpart STATIC_LIBRARY libs/low/part' \
    'sources libs/low/part/part.cpp libs/low/part/back.cpp' 'deps nxlow' \
    'target nxmid STATIC_LIBRARY libs/mid' 'sources libs/mid/mid.cpp' 'deps nxlow' \
    'target nxtop STATIC_LIBRARY libs/top' 'sources' 'deps nxmid nxpart' \
    'target plug MODULE_LIBRARY plugins/plug' 'sources plugins/plug/plug.cpp' 'deps nxmid nxlow' \
    'target nxprog STATIC_LIBRARY apps/prog' 'sources apps/prog/prog.cpp' 'deps nxmid' \
    'target prog EXECUTABLE apps/prog' 'sources apps/prog/main.cpp' 'deps nxprog'

expected='libs/low/part/back.cpp:2: #include <mid/mid.h> of nxpart: nxmid is not among its declared libraries (libs/low/part/CMakeLists.txt)
libs/mid/mid.cpp:5: #include "../../tests/kit.h" of nxmid: tests/kit.h belongs to no library
libs/top/top.cpp:3: #include "low/low.h" of nxtop: nxlow is not among its declared libraries (libs/top/CMakeLists.txt)
apps/prog/main.cpp:2: #include "low/low.h" of prog: nxlow is not among its declared libraries (apps/prog/CMakeLists.txt)'
got=$("$python" "$check" "$tree/build" 2>"$tree/stderr")
status=$?
if [ "$status" -ne 1 ] || [ "$got" != "$expected" ]; then
  echo "FAILED: the faulty tree gave status $status and"
  echo "$got"
  echo "expected status 1 and"
  echo "$expected"
  failed=1
fi
grep -q '^4 include(s) of a library not declared$' "$tree/stderr" || {
  echo "FAILED: no count of the faults on stderr:"
  cat "$tree/stderr"
  failed=1
}

# Declared, the same includes pass (the part of the low library no longer reaching up to mid);
# then a back edge declared (the low library declaring mid, which declares low) is named as a
# circle, though no include uses it; and a build with no list of targets is no pass.
sed -i -e 's/^deps nxmid nxpart$/deps nxmid nxpart nxlow/' -e 's/^deps nxprog$/deps nxprog nxlow/' \
    "$tree/build/layering/targets.txt"
put libs/mid/mid.cpp '#include "mid/mid.h"' '#include "detail/inner.h"'
put libs/low/part/back.cpp '#include <low/low.h>' '#include <stdio.h>'
got=$("$python" "$check" "$tree/build" 2>&1) || {
  echo "FAILED: the mended tree did not pass:"
  echo "$got"
  failed=1
}
cp "$tree/build/layering/targets.txt" "$tree/mended.txt"
sed -i -e '/^target nxlow /{n;n;s/^deps *$/deps nxmid/}' "$tree/build/layering/targets.txt"
expected='libs/low/CMakeLists.txt: declared libraries form a circle: nxlow -> nxmid -> nxlow'
got=$("$python" "$check" "$tree/build" 2>"$tree/stderr")
status=$?
if [ "$status" -ne 1 ] || [ "$got" != "$expected" ]; then
  echo "FAILED: the circle of declarations gave status $status and"
  echo "$got"
  echo "expected status 1 and"
  echo "$expected"
  failed=1
fi
grep -q '^1 circle(s) of declared libraries$' "$tree/stderr" || {
  echo "FAILED: no count of the circles on stderr:"
  cat "$tree/stderr"
  failed=1
}
cp "$tree/mended.txt" "$tree/build/layering/targets.txt"

"$python" "$check" "$tree/nowhere" >/dev/null 2>&1
if [ $? -ne 2 ]; then
  echo "FAILED: a build with no list of targets did not fail with 2"
  failed=1
fi
: >"$tree/build/layering/targets.txt"
"$python" "$check" "$tree/build" >/dev/null 2>&1
if [ $? -ne 2 ]; then
  echo "FAILED: an empty list of targets did not fail with 2"
  failed=1
fi
exit $failed
