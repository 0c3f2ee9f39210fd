#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# docs.sh - the documentation keeps up with the code: the tutorial's program is the one the
# tests build, and the reference covers everything the public header declares.
set -eu
. "$(dirname "$0")/common.sh"

tutorial=$SOURCE_DIR/docs/tutorial.md
reference=$SOURCE_DIR/docs/reference.md
header=$SOURCE_DIR/pdf/core/folium.h

# The tutorial's C blocks, in order, are the two example programs.
block() {
    awk -v n="$1" '/^```c$/ { k++; inside = k == n; next } /^```$/ { inside = 0 } inside' "$tutorial"
}
[ "$(block 1)" = "$(cat "$SOURCE_DIR/examples/consumer/hello.c")" ] ||
    fail "the tutorial's program differs from examples/consumer/hello.c"
[ "$(block 2)" = "$(cat "$SOURCE_DIR/examples/multilingual.c")" ] ||
    fail "the tutorial's second program differs from examples/multilingual.c"
[ -z "$(block 3)" ] || fail "the tutorial shows a C block that no example holds"

# Routines, records, enumerations and constants of the header.
names=$( (grep -oE '\bPDF_[A-Za-z0-9_]+\(' "$header" | tr -d '(';
          grep -oE 'typedef (struct|enum) [A-Za-z0-9_]+ +[A-Za-z_0-9]+;|} [A-Za-z_0-9]+;' "$header" |
              sed -E 's/.* ([A-Za-z_0-9]+);/\1/';
          grep -oE '\(\*PDF_[a-z_]+\)' "$header" | tr -d '(*)';
          grep -oE 'extern const double [a-z0-9]+' "$header" | awk '{ print $4 }';
          grep -oE '#define PDF_MAX_[A-Z]+' "$header" | awk '{ print $2 }') | sort -u)
missing=$(echo "$names" | while read -r n; do grep -q "\\b$n\\b" "$reference" || echo "$n"; done)
[ -z "$missing" ] || fail "the reference does not describe:
$missing"
# The tutorial's CMake lines are the example's.
sed -n '/^```cmake$/,/^```$/p' "$tutorial" | sed '1d;$d' | while read -r line; do
    grep -qxF "$line" "$SOURCE_DIR/examples/consumer/CMakeLists.txt" ||
        fail "the tutorial's CMake line is not in examples/consumer/CMakeLists.txt: $line"
done

# The README names every fuzz target, and no other, in its paragraph on
# tests/fuzz/run.
targets=$(sed -n 's/^set(folium_fuzz_targets \(.*\))$/\1/p' "$SOURCE_DIR/tests/fuzz/targets.cmake" |
    tr ' ' '\n' | sort)
[ -n "$targets" ] || fail "tests/fuzz/targets.cmake sets no folium_fuzz_targets"
listed=$(sed -n '/^`tests\/fuzz\/run SECONDS`/,/^$/p' "$SOURCE_DIR/README.md" |
    grep -oE '`[a-z0-9]+`' | tr -d '`' | sort)
[ "$listed" = "$targets" ] || fail "the README's fuzz targets are not the build's:
$(echo "$listed" | tr '\n' ' ')instead of $(echo "$targets" | tr '\n' ' ')"

# Pages, bookmarks, objects, fonts and images are numbered as far as memory
# goes, and each page names only its own resources: no document may say
# that the 1001st of anything fails or that resources gather over pages.
for f in "$reference" "$header" "$tutorial" "$SOURCE_DIR/man/snapleaf.1" "$SOURCE_DIR/README.md"; do
    claims=$(grep -nE '\b1001(st)?\b|\bat most 1000\b|accumulat|so far in the document' "$f" || true)
    [ -z "$claims" ] || fail "$f states capacities the library no longer has:
$claims"
done
echo "ok: documentation"
