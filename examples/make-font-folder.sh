#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# make-font-folder.sh - gathers the fonts text_demo needs from Debian packages into one folder.
# Needs fonts-urw-base35, t1utils and python3-matplotlib (nothing is downloaded).
set -eu
dir=${1:?usage: make-font-folder.sh FOLDER}
urw=/usr/share/fonts/type1/urw-base35
core=
for d in /usr/share/matplotlib/mpl-data/fonts/pdfcorefonts \
         /usr/lib/python3/dist-packages/matplotlib/mpl-data/fonts/pdfcorefonts; do
    [ -f "$d/Helvetica.afm" ] && core=$d && break
done
[ -n "$core" ] || { echo "make-font-folder.sh: python3-matplotlib's core font metrics not found" >&2; exit 1; }
[ -f "$urw/P052-Roman.t1" ] || { echo "make-font-folder.sh: fonts-urw-base35 not found" >&2; exit 1; }
mkdir -p "$dir"
cp "$core/Helvetica.afm" "$dir/"
cp "$urw/P052-Roman.afm" "$dir/"
# The library embeds the ASCII form of a Type 1 program; t1asm writes its
# hexadecimal lines in lower case, which the library reports pair by pair,
# so they are upper-cased (only the lines after "currentfile eexec").
t1disasm "$urw/P052-Roman.t1" | t1asm -a |
    awk 'hex && /^[0-9a-f]+$/ { $0 = toupper($0) } /^currentfile eexec/ { hex = 1 } { print }' \
        > "$dir/P052-Roman.tmp"
mv "$dir/P052-Roman.tmp" "$dir/P052-Roman"
echo "fonts for text_demo are in $dir"
