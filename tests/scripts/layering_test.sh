#!/bin/sh
# The include check on a small tree of three libraries, a plug-in and a program, with the list of
# targets that configuring would write for it. What it must let through: a target's own headers
# (by the include folders or beside the including file), a declared library's, a library that is
# a part of another's folder, headers a program's library owns, and includes of files outside the
# tree (quoted or in angle brackets). What it must name: a library reached only through a declared
# one, one a program's main file uses without declaring, one reached by an angle-bracket include
# (found in the include folders as a quoted one is), a file that belongs to no library, and
# declarations that go round in a circle, and the foot of the libraries (util, geom) reaching up
# into the system by an include or a declaration.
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

# The foot of the libraries (util, geom, platform) stands below the system: an include of a file
# under libs/system from there is named even where the library declares the system's, and so is
# the declaration itself; the system building on the foot passes.
put libs/system/iface/kinds.h '#pragma once' '#include "util/kinds.h"'
put libs/system/iface/iface.cpp '#include "system/iface/kinds.h"'
put libs/util/kinds.h '#pragma once'
put libs/util/message.h '#pragma once' '#include "util/kinds.h"'
put libs/util/message.cpp '#include "util/message.h"'
put libs/geom/vector.h '#pragma once'
put libs/geom/vector.cpp '#include "geom/vector.h"' '#include "util/message.h"'
printf '%s\n' 'target nxutil STATIC_LIBRARY libs/util' 'sources libs/util/message.cpp' 'deps ' \
    'target nxgeom STATIC_LIBRARY libs/geom' 'sources libs/geom/vector.cpp' 'deps nxutil' \
    'target nxiface STATIC_LIBRARY libs/system/iface' 'sources libs/system/iface/iface.cpp' \
    'deps nxutil' >>"$tree/build/layering/targets.txt"
got=$("$python" "$check" "$tree/build" 2>&1) || {
  echo "FAILED: the system building on the foot did not pass:"
  echo "$got"
  failed=1
}
put libs/system/iface/kinds.h '#pragma once'
put libs/util/message.h '#pragma once' '#include "system/iface/kinds.h"'
put libs/geom/vector.cpp '#include "geom/vector.h"' '#include <system/iface/kinds.h>'
sed -i -e '/^target nxutil /{n;n;s/^deps *$/deps nxiface/}' \
    -e '/^target nxgeom /{n;n;s/^deps nxutil$/deps nxutil nxiface/}' \
    -e '/^target nxiface /{n;n;s/^deps nxutil$/deps /}' "$tree/build/layering/targets.txt"
expected='libs/geom/vector.cpp:2: #include <system/iface/kinds.h> of nxgeom: libs/system/iface/kinds.h is in libs/system, which stands above libs/geom
libs/util/message.h:2: #include "system/iface/kinds.h" of nxutil: libs/system/iface/kinds.h is in libs/system, which stands above libs/util
libs/util/CMakeLists.txt: nxutil declares nxiface of libs/system/iface, which stands above libs/util
libs/geom/CMakeLists.txt: nxgeom declares nxiface of libs/system/iface, which stands above libs/geom'
got=$("$python" "$check" "$tree/build" 2>"$tree/stderr")
status=$?
if [ "$status" -ne 1 ] || [ "$got" != "$expected" ]; then
  echo "FAILED: the foot reaching up into the system gave status $status and"
  echo "$got"
  echo "expected status 1 and"
  echo "$expected"
  failed=1
fi
grep -q '^2 declaration(s) reaching up from the foot$' "$tree/stderr" || {
  echo "FAILED: no count of the declarations reaching up on stderr:"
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
