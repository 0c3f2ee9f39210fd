#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# scripts.sh NAME - text in eight scripts from a program built against the install in $WORK/NAME:
# read back exactly, fonts embedded and subset, drawn by poppler and mupdf as pango draws it.
set -eu
. "$(dirname "$0")/common.sh"

name=$1
prefix=$WORK/$name/prefix
out=$WORK/$name/scripts
rm -rf "$out"
mkdir -p "$out"
cd "$out"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
export LD_LIBRARY_PATH="$prefix/lib"
# shellcheck disable=SC2046
quiet "$CC" -std=c99 -Wall -Wextra -pedantic -Werror $(pkg-config --cflags folium) \
    "$SOURCE_DIR/tests/install/scripts.c" -o scripts $(pkg-config --libs folium)

./scripts shaped.pdf 2>stderr || { cat stderr >&2; fail "scripts failed"; }
[ ! -s stderr ] || { cat stderr >&2; fail "scripts reported something"; }
./scripts split.pdf split 2>/dev/null || fail "scripts split failed"
check_pdf shaped.pdf
./scripts --list >samples

# Each page reads back as its sample, poppler's marks around right-to-left
# runs (U+202A to U+202E) left out.
pages=$(wc -l <samples)
i=0
while IFS="$(printf '\t')" read -r family text; do
    i=$((i + 1))
    got=$(pdftotext -f $i -l $i -enc UTF-8 shaped.pdf - | LC_ALL=C sed 's/\xe2\x80[\xaa-\xae]//g; /^\f*$/d')
    [ "$got" = "$text" ] || fail "page $i ($family) reads back as '$got', not '$text'"
done <samples

# Every font embedded, subset and mapped to Unicode.
pdffonts shaped.pdf | tail -n +3 >fonts
[ "$(wc -l <fonts)" = "$pages" ] || fail "$(cat fonts)"
while read -r line; do
    case $line in
        ??????+*"Identity-H"*" yes yes yes "*) ;;
        *) fail "font not embedded, subset and mapped: $line" ;;
    esac
done <fonts

# The mean difference of a page from pango's rendering of its sample,
# both cut to their ink and blurred a little (antialiasing and sub-pixel
# placement differ between any two renderers). Correct shaping stays
# below 0.03 in each reader; text drawn a character at a time, unjoined
# and unordered, comes above 0.09 for Arabic, Hebrew and Devanagari.
# The limit lies between.
limit=0.05
difference() {
    convert "$1" -colorspace gray -trim +repage a.png
    convert "$2" -colorspace gray -trim +repage b.png
    size=$(identify -format '%w %h\n' a.png b.png |
        awk '{ if ($1 > w) w = $1; if ($2 > h) h = $2 } END { print w "x" h }')
    convert a.png -background white -gravity west -extent "$size" -blur 0x2 a2.png
    convert b.png -background white -gravity west -extent "$size" -blur 0x2 b2.png
    compare -metric MAE a2.png b2.png null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

i=0
while IFS="$(printf '\t')" read -r family text; do
    i=$((i + 1))
    pango-view -q --font="$family 24" --dpi=100 --hinting=none --hint-metrics=off \
        --subpixel-positions --margin=10 -o "pango-$i.png" --text="$text" 2>/dev/null ||
        fail "pango-view $family"
    for form in shaped split; do
        pdftoppm -r 100 -gray -png -f $i -l $i -singlefile $form.pdf "poppler-$form-$i"
        mutool draw -q -r 100 -c gray -o "mupdf-$form-$i.png" $form.pdf $i 2>/dev/null
        for reader in poppler mupdf; do
            d=$(difference "pango-$i.png" "$reader-$form-$i.png")
            echo "$family $form $reader $d" >>differences
            if [ $form = shaped ] && above "$d" $limit; then
                fail "page $i ($family) drawn by $reader differs from pango's by $d"
            fi
            case $form:$family in
                split:*Arabic* | split:*Hebrew* | split:*Devanagari*)
                    above "$d" $limit ||
                        fail "unshaped $family drawn by $reader passes the comparison ($d)" ;;
            esac
        done
    done
done <samples
echo "ok: $pages scripts read back and drawn as pango draws them"
