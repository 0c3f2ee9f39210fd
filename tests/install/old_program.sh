#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# old_program.sh - a program built and linked as release 0.6 made them runs with the installed shared library.
#
# abi/old_program.c is compiled with the header of 0.6 (abi/folium-0.6.0.h)
# and linked against a stub libfolium.so.0 that defines the symbols of the
# release's dump, no more, at version FOLIUM_0, as the 0.6 library did: the
# program binds to what 0.6 offered and to nothing newer. It then runs with
# this build's library in its place, once plainly and once under valgrind,
# which sees any read past the 0.6-sized PDF_image it filled by hand.
set -eu
. "$(dirname "$0")/common.sh"

abi=$SOURCE_DIR/tests/install/abi
baseline=$abi/folium-0.6.0.abi
prefix=$WORK/shared/prefix
out=$WORK/old-program
rm -rf "$out"
mkdir -p "$out/include" "$out/stub"
cd "$out"

# The stub: every function of the release as a function, every variable as
# a block of its size, in the one version node.
cp "$abi/folium-0.6.0.h" include/folium.h
awk '/<elf-function-symbols>/ { kind = "f" } /<elf-variable-symbols>/ { kind = "v" }
     /<\/elf-(function|variable)-symbols>/ { kind = "" }
     kind != "" && /<elf-symbol / && / version=.FOLIUM_0. / {
         match($0, /name=.[^ ]*. /); name = substr($0, RSTART + 6, RLENGTH - 8)
         match($0, /size=.[0-9]*./); size = substr($0, RSTART + 6, RLENGTH - 7)
         print kind, name, size
     }' "$baseline" >symbols
[ "$(wc -l <symbols)" -gt 0 ] || fail "$baseline lists no symbol of version FOLIUM_0"
awk 'BEGIN { print "/* The symbols of libfolium.so.0 as released in 0.6, without their code. */" }
     $1 == "f" { print "void " $2 "(void) {}" }
     $1 == "v" { print "const unsigned char " $2 "[" $3 "] = {0};" }' symbols >stub/stub.c
{ echo "FOLIUM_0 {"; echo "    global:"; awk '{ print "        " $2 ";" }' symbols
  echo "    local:"; echo "        *;"; echo "};"; } >stub/stub.map
quiet "$CC" -shared -fPIC -o stub/libfolium.so.0 -Wl,-soname,libfolium.so.0 \
    -Wl,--version-script=stub/stub.map stub/stub.c
ln -s libfolium.so.0 stub/libfolium.so

quiet "$CC" -std=c99 -Wall -Wextra -pedantic -Werror -Iinclude "$abi/old_program.c" -o old_program \
    -Lstub -lfolium
# Everything it takes from the library is of the release's version: the
# routines and the page size a4, a variable of the library in 0.6.
used=$(nm -D old_program | awk '{ print $NF }' | grep -E '^(PDF_|a[0-6]@|b5@|letter@|legal@|ledger@|p11x17@)' | sort)
echo "$used" | grep -qx 'a4@FOLIUM_0' || fail "old_program does not take a4 from the library: $used"
unversioned=$(echo "$used" | grep -v '@FOLIUM_0$' || true)
[ -z "$unversioned" ] || fail "old_program binds to symbols of no release:
$unversioned"

make_jpeg 40 30 >photo.jpg
export LD_LIBRARY_PATH="$prefix/lib"
soname=$(readelf -d "$prefix/lib/libfolium.so.$VERSION" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != libfolium.so.0 ]; then
    # A library with another SONAME is not taken for 0.6's: the loader
    # refuses the program with a message that names the library it lacks.
    if ./old_program refused.pdf photo.jpg >stdout 2>stderr; then
        fail "old_program ran without a libfolium.so.0"
    fi
    grep -q 'libfolium\.so\.0: cannot open shared object file' stderr ||
        fail "old_program was refused with: $(cat stderr)"
    echo "ok: a 0.6 program is refused by the loader, as the SONAME is $soname"
    exit 0
fi
ldd old_program | grep -q "libfolium\\.so\\.0 => $prefix/lib/" ||
    fail "old_program does not run with the installed library: $(ldd old_program)"

./old_program old.pdf photo.jpg >stdout 2>stderr || { cat stderr >&2; fail "old_program failed"; }
[ ! -s stderr ] || { cat stderr >&2; fail "old_program reported something"; }
[ "$(cat stdout)" = "40x30 DCT" ] || fail "old_program saw the photograph as: $(cat stdout)"
check_pdf old.pdf
pdfinfo old.pdf | grep -q 'Page size: *595 x 842 pts (A4)' || fail "old.pdf is not A4: $(pdfinfo old.pdf)"
pdfinfo old.pdf | grep -q '^Title: *Written by a 0.6 program$' || fail "old.pdf has lost its title"
pdftotext old.pdf - | grep -q 'Written by a 0.6 program' || fail "old.pdf lacks its text"
pdfimages -list old.pdf | grep -q ' 40 *30 *rgb *3 *8 *jpeg' || fail "old.pdf lacks the photograph"
[ "$(pdfimages -list old.pdf | grep -c ' 32 *8 *gray *1 *8 *image')" -ge 2 ] ||
    fail "old.pdf lacks the ramp, as an object and inline: $(pdfimages -list old.pdf)"
# The ramp's samples, as poppler decodes the first image of the page (into
# RGB: each grey value three times).
pdfimages -f 1 -l 1 old.pdf image
[ "$(head -c 12 image-000.ppm | tr '\n' ' ')" = "P6 32 8 255 " ] || fail "poppler gave the ramp as: $(head -c 12 image-000.ppm)"
expected=$(awk 'BEGIN { for (r = 0; r < 8; r++) for (c = 0; c < 32; c++) for (i = 0; i < 3; i++) print int(c * 255 / 31) }')
got=$(tail -c 768 image-000.ppm | od -An -tu1 -v | tr -s ' ' '\n' | sed '/^$/d')
[ "$got" = "$expected" ] || fail "the ramp's samples came out changed"

valgrind --quiet --error-exitcode=97 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --show-leak-kinds=definite,indirect ./old_program valgrind.pdf photo.jpg >stdout 2>stderr ||
    { cat stderr >&2; fail "old_program under valgrind"; }
[ ! -s stderr ] || { cat stderr >&2; fail "valgrind reported something"; }
check_pdf valgrind.pdf
echo "ok: a program built and linked against 0.6 runs with libfolium.so.$VERSION"
