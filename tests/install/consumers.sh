#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# consumers.sh NAME - checks the install in $WORK/NAME/prefix and builds the examples against it,
# once through pkg-config and once through find_package, then runs them and the installed snapleaf.
set -eu
. "$(dirname "$0")/common.sh"

name=$1
prefix=$WORK/$name/prefix
out=$WORK/$name/consumers
examples=$SOURCE_DIR/examples/consumer
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# The install holds the program, the library, the one public header (no
# internal one), both package descriptions and the manual page.
for f in bin/snapleaf include/folium.h lib/pkgconfig/folium.pc share/man/man1/snapleaf.1.gz \
         lib/cmake/Folium/FoliumConfig.cmake lib/cmake/Folium/FoliumConfigVersion.cmake \
         lib/cmake/Folium/FoliumTargets.cmake; do
    [ -f "$prefix/$f" ] || fail "$f is not installed"
done
headers=$(cd "$prefix/include" && ls)
[ "$headers" = folium.h ] || fail "include/ holds more than folium.h: $headers"
if [ "$name" = shared ]; then
    [ -f "$prefix/lib/libfolium.so.$VERSION_MAJOR" ] || fail "libfolium.so.$VERSION_MAJOR is not installed"
    [ ! -e "$prefix/lib/libfolium.a" ] || fail "a shared install also holds libfolium.a"
    check_no_test_hooks "$prefix/lib/libfolium.so.$VERSION"
else
    [ -f "$prefix/lib/libfolium.a" ] || fail "libfolium.a is not installed"
    [ ! -e "$prefix/lib/libfolium.so" ] || fail "a static install also holds libfolium.so"
    check_no_test_hooks "$prefix/lib/libfolium.a"
fi
check_no_test_hooks "$prefix/bin/snapleaf"
# Debian's files go into the packages only.
[ ! -e "$prefix/share/doc/libfolium0" ] && [ ! -e "$prefix/share/doc/snapleaf" ] ||
    fail "a plain install holds the Debian packages' files"
for f in reference.md tutorial.md; do
    [ -f "$prefix/share/doc/Folium/$f" ] || fail "share/doc/Folium/$f is not installed"
done

make_jpeg 40 30 >photo.jpg
fonts=$(core_font_dir)

# pkg-config, the way a Makefile uses it.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion folium)" = "$VERSION" ] || fail "pkg-config --modversion folium"
mkdir pc
# shellcheck disable=SC2046
quiet "$CC" -std=c99 -Wall -Wextra -pedantic -Werror $(pkg-config --cflags folium) \
    "$examples/hello.c" -o pc/hello $(pkg-config --libs folium)
# shellcheck disable=SC2046
quiet "$CXX" -std=c++17 -Wall -Wextra -pedantic -Werror $(pkg-config --cflags folium) \
    "$examples/gradient.cpp" -o pc/gradient $(pkg-config --libs folium)

# find_package, the way a CMake project uses it.
quiet cmake -S "$examples" -B cmake -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
quiet cmake --build cmake

# The versions a request accepts: before 1.0 the same minor version and no
# other, from 1.0 on the same major version.
major=$VERSION_MAJOR
minor=$(echo "$VERSION" | cut -d. -f2)
if [ "$major" = 0 ]; then
    accepted="$VERSION $major.$minor"
    refused="$major.$((minor + 1)) $((major + 1)).0"
    [ "$minor" -gt 0 ] && refused="$refused $major.$((minor - 1))"
else
    accepted="$VERSION $major.$minor $major.0"
    refused="$((major + 1)).0 $((major - 1)).0"
fi
mkdir version
cat >version/CMakeLists.txt <<'EOF2'
cmake_minimum_required(VERSION 3.16)
project(version_request LANGUAGES C)
find_package(Folium ${REQUEST} CONFIG REQUIRED)
EOF2
for request in $accepted; do
    rm -rf version/build
    quiet cmake -S version -B version/build -DCMAKE_PREFIX_PATH="$prefix" -DREQUEST="$request" \
        -DCMAKE_C_COMPILER="$CC"
done
for request in $refused; do
    rm -rf version/build
    if cmake -S version -B version/build -DCMAKE_PREFIX_PATH="$prefix" -DREQUEST="$request" \
        -DCMAKE_C_COMPILER="$CC" >version/log 2>&1; then
        fail "find_package(Folium $request) accepted version $VERSION"
    fi
    grep -q 'considered but not accepted' version/log || { cat version/log >&2; fail "find_package(Folium $request)"; }
done

# A project that enables C alone links with the C driver, which adds no C++
# runtime of its own.
mkdir c-only
cat >c-only/CMakeLists.txt <<EOF2
cmake_minimum_required(VERSION 3.16)
project(c_only LANGUAGES C)
find_package(Folium ${VERSION%.*} REQUIRED)
add_executable(hello "$examples/hello.c")
target_link_libraries(hello PRIVATE Folium::folium)
EOF2
quiet cmake -S c-only -B c-only/build -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$CC"
quiet cmake --build c-only/build
c-only/build/hello c-only.pdf photo.jpg >stdout 2>stderr || { cat stderr >&2; fail "c-only/hello"; }
check_pdf c-only.pdf

if [ "$name" = shared ]; then
    # The programs must use the installed shared library, found at run time.
    export LD_LIBRARY_PATH="$prefix/lib"
    for p in pc/hello pc/gradient cmake/hello cmake/gradient; do
        readelf -d "$p" | grep -q "NEEDED.*\\[libfolium\\.so\\.$VERSION_MAJOR\\]" ||
            fail "$p does not need libfolium.so.$VERSION_MAJOR"
    done
fi

for way in pc cmake; do
    # The tutorial's program needs no metrics file: it runs in a folder of
    # its own that holds nothing, and has nothing to say.
    mkdir "empty-$way"
    (cd "empty-$way" && "$out/$way/hello" "$out/$way-hello.pdf" "$out/photo.jpg") >stdout 2>stderr ||
        { cat stderr >&2; fail "$way/hello failed"; }
    [ ! -s stderr ] || { cat stderr >&2; fail "$way/hello reported something"; }
    [ -z "$(ls "empty-$way")" ] || fail "$way/hello left files in its folder"
    check_pdf "$way-hello.pdf"
    # Its page content is compressed, so its header says PDF 1.2.
    [ "$(head -c 8 "$way-hello.pdf")" = "%PDF-1.2" ] || fail "$way-hello.pdf is not PDF 1.2"
    grep -aq '^<</Filter /FlateDecode$' "$way-hello.pdf" || fail "$way-hello.pdf is not compressed"
    text=$(pdftotext "$way-hello.pdf" -)
    case $text in *"Hello from Folium"*"two points per pixel"*) ;;
        *) fail "$way-hello.pdf lacks its text: $text" ;; esac
    pdfimages -list "$way-hello.pdf" | grep -q ' 40 *30 *rgb *3 *8 *jpeg' ||
        fail "$way-hello.pdf lacks the 40 by 30 photograph"

    "$way/gradient" "$way-gradient.pdf" "$fonts" >stdout 2>stderr ||
        { cat stderr >&2; fail "$way/gradient failed"; }
    check_pdf "$way-gradient.pdf"
    pdftotext "$way-gradient.pdf" - | grep -q "A grey ramp" || fail "$way-gradient.pdf lacks its caption"
    pdfimages -list "$way-gradient.pdf" | grep -q ' 64 *16 *gray *1 *8 *image' ||
        fail "$way-gradient.pdf lacks the 64 by 16 ramp"
done

# Two standard fonts in two encodings on one page, and a width from the
# built-in metrics, in a folder that holds no metrics file: no warning.
mkdir fonts-test fonts-test/run
# shellcheck disable=SC2046
quiet "$CC" -std=c99 -Wall -Wextra -pedantic -Werror $(pkg-config --cflags folium) \
    "$SOURCE_DIR/tests/install/standard_fonts.c" -o fonts-test/standard_fonts $(pkg-config --libs folium)
(cd fonts-test/run && ../standard_fonts fonts.pdf) >fonts-test/stdout 2>fonts-test/stderr ||
    { cat fonts-test/stderr >&2; fail "standard_fonts failed"; }
[ ! -s fonts-test/stderr ] || { cat fonts-test/stderr >&2; fail "standard_fonts reported something"; }
[ "$(cat fonts-test/stdout)" = "45.56" ] || fail "Hello at 20 points is $(cat fonts-test/stdout) wide, not 45.56"
[ "$(ls fonts-test/run)" = fonts.pdf ] || fail "standard_fonts left more than its document"
check_pdf fonts-test/run/fonts.pdf
text=$(pdftotext fonts-test/run/fonts.pdf -)
case $text in *"Café"*"αβγ"*) ;; *) fail "fonts.pdf reads back as: $text" ;; esac

# Names: a program with its own NONE, LZW, letter and a4, short names off,
# and one that spells everything as earlier releases did, short names on.
# Neither takes a page size of the library by a short name.
mkdir names
for program in own_names short_names; do
    # shellcheck disable=SC2046
    quiet "$CC" -std=c99 -Wall -Wextra -pedantic -Werror $(pkg-config --cflags folium) \
        "$SOURCE_DIR/tests/install/$program.c" -o "names/$program" $(pkg-config --libs folium)
    "names/$program" "names/$program.pdf" >"names/$program.out" 2>names/stderr ||
        { cat names/stderr >&2; fail "$program failed"; }
    [ ! -s names/stderr ] || { cat names/stderr >&2; fail "$program reported something"; }
    check_pdf "names/$program.pdf"
    imported=$(nm -D "names/$program" 2>/dev/null | awk '{ print $NF }' |
        grep -E '^(a[0-6]|b5|letter|legal|ledger|p11x17)(@|$)' || true)
    [ -z "$imported" ] || fail "$program takes page sizes from the library by short names: $imported"
done
[ "$(cat names/own_names.out)" = "1 8.5 11 4" ] || fail "own_names saw its own names as: $(cat names/own_names.out)"
pdfinfo names/own_names.pdf | grep -q 'Page size: *612 x 792 pts (letter)' || fail "own_names.pdf is not Letter"
pdftotext names/own_names.pdf - | grep -q 'Own names' || fail "own_names.pdf lacks its text"
[ "$(cat names/short_names.out)" = "0 4 1" ] || fail "short_names saw: $(cat names/short_names.out)"
pdfinfo names/short_names.pdf | grep -q 'Page size: *595 x 842 pts (A4)' || fail "short_names.pdf is not A4"
pdftotext names/short_names.pdf - | grep -q 'Short names' || fail "short_names.pdf lacks its text"

# The README's five lines, in a main of their own, run in an empty folder.
mkdir readme
sed -n '/^```c$/,/^```$/p' "$SOURCE_DIR/README.md" | sed '1d;$d' >readme/lines.c
[ -s readme/lines.c ] || fail "README.md has no C example"
{ echo '#include <folium.h>'; echo 'int main(void) {'; cat readme/lines.c; echo 'return 0; }'; } >readme/main.c
# shellcheck disable=SC2046
quiet "$CC" -std=c99 -Wall -Wextra -pedantic -Werror $(pkg-config --cflags folium) \
    readme/main.c -o readme/main $(pkg-config --libs folium)
mkdir readme/run
(cd readme/run && ../main) >readme/stdout 2>readme/stderr ||
    { cat readme/stderr >&2; fail "the README's example failed"; }
[ ! -s readme/stderr ] || { cat readme/stderr >&2; fail "the README's example reported something"; }
check_pdf readme/run/hello.pdf
pdftotext readme/run/hello.pdf - | grep -q "Hello, PDF" || fail "the README's example shows no text"

# A missing photograph: a message and a failure status, yet a complete file.
if pc/hello missing.pdf no-such.jpg >stdout 2>stderr; then
    fail "hello succeeded without its photograph"
fi
grep -q 'no-such.jpg' stderr || fail "hello did not name the missing photograph"
check_pdf missing.pdf

# The installed converter does its job and says nothing on standard output.
"$prefix/bin/snapleaf" -o snap.pdf photo.jpg >stdout 2>stderr || { cat stderr >&2; fail "snapleaf"; }
[ ! -s stdout ] || fail "snapleaf wrote to standard output"
check_pdf snap.pdf
pdfinfo snap.pdf | grep -q 'Page size: *40 x 30 pts' || fail "snap.pdf page is not 40 by 30"
check_snapleaf_version "$prefix/bin/snapleaf"
echo "ok: $name install used through pkg-config and find_package"
