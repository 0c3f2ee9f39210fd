#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# text_demo_check.sh - runs the text demo and checks its PDF with qpdf, poppler and mupdf.
set -u
demo=$1 make_folder=$2 work=$3
fail() { echo "text_demo_check: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"

# Without its fonts the demo refuses before writing anything.
"$demo" "$work/none.pdf" "$work/no-such-folder" 2> "$work/err" && fail "ran without fonts"
[ ! -e "$work/none.pdf" ] || fail "wrote a file without fonts"
grep -q "cannot read" "$work/err" || fail "no message without fonts"

sh "$make_folder" "$work/fonts" > /dev/null || fail "could not gather the fonts"
"$demo" "$work/demo.pdf" "$work/fonts" > /dev/null 2> "$work/err" || fail "demo failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "demo reported: $(cat "$work/err")"
qpdf --check "$work/demo.pdf" > /dev/null || fail "qpdf --check"
pdffonts "$work/demo.pdf" > "$work/fonts.txt" || fail "pdffonts"
grep -Eq '^Helvetica +Type 1 +WinAnsi +no ' "$work/fonts.txt" || fail "Helvetica: $(cat "$work/fonts.txt")"
grep -Eq '^P052-Roman +Type 1 +WinAnsi +yes ' "$work/fonts.txt" || fail "P052-Roman: $(cat "$work/fonts.txt")"
pdftotext "$work/demo.pdf" - > "$work/text.txt" || fail "pdftotext"
grep -q "Folium text demo" "$work/text.txt" || fail "text of page 1"
grep -q "An embedded Type 1 font" "$work/text.txt" || fail "text of page 2"
mutool draw -q -o "$work/page%d.png" "$work/demo.pdf" 2> "$work/mu.txt" || fail "mutool draw"
! grep -q error "$work/mu.txt" || fail "mutool: $(cat "$work/mu.txt")"
pdftoppm -r 30 -png "$work/demo.pdf" "$work/pop" 2> "$work/pop.txt" || fail "pdftoppm"
[ ! -s "$work/pop.txt" ] || fail "pdftoppm: $(cat "$work/pop.txt")"
echo "text demo checked"
