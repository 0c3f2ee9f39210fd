#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# multilingual_check.sh - runs the tutorial's report in four scripts and checks it with real readers.
set -u
program=$1 work=$2
fail() { echo "multilingual_check: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"
"$program" "$work/report.pdf" 2>"$work/err" || fail "the program failed: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "the program reported: $(cat "$work/err")"
qpdf --check "$work/report.pdf" >/dev/null || fail "qpdf --check"
pdffonts "$work/report.pdf" | tail -n +3 >"$work/fonts"
[ "$(wc -l <"$work/fonts")" = 5 ] || fail "fonts: $(cat "$work/fonts")"
grep -v ' yes yes yes ' "$work/fonts" && fail "a font is not embedded, subset and mapped"
pdftotext "$work/report.pdf" "$work/text" || fail "pdftotext"
for line in "A report in four scripts" "Dzień dobry" "Καλημέρα" "नमस्ते" "你好" \
    "本报告的中文段落没有空格，行在汉字之间断开。日本語の文も同じように折り返されます。" "Page 1 of 1"; do
    grep -qF "$line" "$work/text" || fail "the report lacks '$line'"
done
mutool draw -q -o "$work/page.png" "$work/report.pdf" 2>"$work/mu" || fail "mutool draw"
! grep -v "ICC support" "$work/mu" | grep -q . || fail "mutool: $(cat "$work/mu")"
pdftoppm -r 30 -png "$work/report.pdf" "$work/pop" 2>"$work/pop.err" || fail "pdftoppm"
[ ! -s "$work/pop.err" ] || fail "pdftoppm: $(cat "$work/pop.err")"
echo "report in four scripts checked"
