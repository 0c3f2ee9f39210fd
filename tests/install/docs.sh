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
echo "ok: documentation"
