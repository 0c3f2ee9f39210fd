#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb_unpacked.sh - the three Debian packages unpacked into a scratch root and used from there.
set -eu
. "$(dirname "$0")/common.sh"

packages=$WORK/deb/build/packages
out=$WORK/deb/unpacked
root=$out/root
rm -rf "$out"
mkdir -p "$out"
cd "$out"
for deb in "$packages"/*.deb; do
    dpkg -x "$deb" "$root"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=$root/usr/lib/$multiarch
make_jpeg 40 30 >photo.jpg

# pkg-config through its sysroot, as when building against a system image:
# the flags name the unpacked tree, the program runs with its library.
mkdir pc
# shellcheck disable=SC2046
quiet "$CC" -std=c99 -Wall -Wextra -pedantic -Werror \
    $(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags folium) \
    "$SOURCE_DIR/examples/consumer/hello.c" -o pc/hello \
    $(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --libs folium)
LD_LIBRARY_PATH=$libdir ldd pc/hello | grep -q "libfolium\\.so\\.$VERSION_MAJOR => $libdir/" ||
    fail "pc/hello does not use the unpacked library: $(LD_LIBRARY_PATH=$libdir ldd pc/hello)"
LD_LIBRARY_PATH=$libdir pc/hello pc.pdf photo.jpg >stdout 2>stderr ||
    { cat stderr >&2; fail "pc/hello failed"; }
check_pdf pc.pdf
pdftotext pc.pdf - | grep -q "Hello from Folium" || fail "pc.pdf lacks its text"

# find_package: Folium::folium is the shared library, Folium::folium_static
# the static one, whose program needs no libfolium at run time.
mkdir cmake
cat >cmake/CMakeLists.txt <<EOF2
cmake_minimum_required(VERSION 3.16)
project(deb_consumer LANGUAGES C)
find_package(Folium ${VERSION%.*} REQUIRED)
add_executable(hello_shared "$SOURCE_DIR/examples/consumer/hello.c")
target_link_libraries(hello_shared PRIVATE Folium::folium)
add_executable(hello_static "$SOURCE_DIR/examples/consumer/hello.c")
target_link_libraries(hello_static PRIVATE Folium::folium_static)
EOF2
quiet cmake -S cmake -B cmake/build -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_C_COMPILER="$CC" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
quiet cmake --build cmake/build
readelf -d cmake/build/hello_shared | grep -q "NEEDED.*\\[libfolium\\.so\\.$VERSION_MAJOR\\]" ||
    fail "hello_shared does not need libfolium.so.$VERSION_MAJOR"
if readelf -d cmake/build/hello_static | grep -q 'NEEDED.*libfolium'; then
    fail "hello_static needs libfolium.so"
fi
LD_LIBRARY_PATH=$libdir cmake/build/hello_shared shared.pdf photo.jpg >stdout 2>stderr ||
    { cat stderr >&2; fail "hello_shared failed"; }
check_pdf shared.pdf
cmake/build/hello_static static.pdf photo.jpg >stdout 2>stderr ||
    { cat stderr >&2; fail "hello_static failed"; }
check_pdf static.pdf

# The packaged snapleaf converts the sample photographs with the packaged
# library; it says nothing on standard output.
snapleaf=$root/usr/bin/snapleaf
LD_LIBRARY_PATH=$libdir ldd "$snapleaf" | grep -q "libfolium\\.so\\.$VERSION_MAJOR => $libdir/" ||
    fail "snapleaf does not use the unpacked library"
LD_LIBRARY_PATH=$libdir "$snapleaf" -o samples.pdf "$SOURCE_DIR"/examples/images/*.jpg >stdout 2>stderr ||
    { cat stderr >&2; fail "snapleaf failed"; }
[ ! -s stdout ] || fail "snapleaf wrote to standard output"
check_pdf samples.pdf
samples=$(ls "$SOURCE_DIR"/examples/images/*.jpg | wc -l)
[ "$(pdfinfo samples.pdf | sed -n 's/^Pages: *//p')" = "$samples" ] || fail "samples.pdf: $(pdfinfo samples.pdf)"
[ "$(pdfimages -list samples.pdf | grep -c ' jpeg ')" = "$samples" ] || fail "samples.pdf lacks its photographs"
(export LD_LIBRARY_PATH="$libdir"; check_snapleaf_version "$snapleaf")

warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/snapleaf.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "packaged man page: $warnings"
echo "ok: the unpacked packages build, link and convert"
