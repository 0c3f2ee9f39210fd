#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# manpage.sh - the manual page renders without warnings and matches the program it describes.
set -eu
. "$(dirname "$0")/common.sh"

page=$SOURCE_DIR/man/snapleaf.1
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l failed: $warnings"
[ -z "$warnings" ] || fail "man --warnings: $warnings"

# The footer names the version the page describes.
grep -q "^\.TH SNAPLEAF 1 [^ ]* \"Folium $VERSION\"" "$page" ||
    fail "the page's .TH line does not name Folium $VERSION: $(grep '^\.TH' "$page")"

# whatis and apropos read the NAME line.
[ "$(lexgrog "$page")" = "$page: \"snapleaf - convert images of every common format into one PDF document\"" ] ||
    fail "NAME line: $(lexgrog "$page")"

text=$(LC_ALL=C MANWIDTH=80 man -l "$page" | col -bx)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
    echo "$text" | grep -qx "$section" || fail "no $section section"
done

# The usage text quoted in the page is the one the program prints.
quoted=$(echo "$text" | sed -n '/^ *The usage text reads:/,/^EXAMPLES/p' | sed '1d;$d' |
    sed 's/^ *//' | grep -v '^$')
stderr=$(mktemp)
trap 'rm -f "$stderr"' EXIT
"$SNAPLEAF" >/dev/null 2>"$stderr" && fail "snapleaf without arguments succeeded"
printed=$(sed 1d "$stderr")
[ "$quoted" = "$printed" ] || fail "usage text in the page:
$quoted
printed by snapleaf:
$printed"
echo "ok: manual page"
