#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# licence_lines.sh - every file of the project names its licence and copyright near its top.
set -eu
. "$(dirname "$0")/common.sh"

cd "$SOURCE_DIR"
# The project's files are git's, in a checkout; in an unpacked source tree
# everything but the build folders.
if [ -e .git ] && files=$(git ls-files 2>/dev/null); then
    :
else
    files=$(find . -path './build*' -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi

# Left out: the fuzzers' seeds, the sample images and the released ABI
# (data, not text; abidiff reads an ABI file only from its first line on), the
# Markdown documents, and the licence and notice texts themselves.
missing=$(echo "$files" | while read -r f; do
    case $f in
        tests/fuzz/seeds/* | tests/install/abi/*.abi | *.md | LICENSE | NOTICE | demo.pdf) continue ;;
        *.jpg | *.jpeg | *.png | *.gif | *.pnm | *.ppm | *.pgm | *.pbm | *.bmp | *.tif | *.tiff) continue ;;
    esac
    top=$(head -n 5 "$f")
    case $top in *"SPDX-License-Identifier: Apache-2.0"*) ;; *) echo "$f: no SPDX-License-Identifier line"; continue ;; esac
    case $top in *"Copyright 2026 the Folium authors"*) ;; *) echo "$f: no copyright line" ;; esac
done)
[ -z "$missing" ] || fail "files without their licence lines:
$missing"
echo "ok: every file names its licence"
