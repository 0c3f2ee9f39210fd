#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb.sh NAME - packages the tree in $WORK/NAME/build with CPack and checks the .deb inside out.
set -eu
. "$(dirname "$0")/common.sh"

build=$WORK/$1/build
out=$WORK/$1/deb
rm -rf "$out"
mkdir -p "$out"
cd "$out"
(cd "$build" && quiet cpack -G DEB -B "$out")
set -- "$out"/snapleaf_*.deb
[ $# = 1 ] && [ -f "$1" ] || fail "cpack made no single snapleaf_*.deb: $*"
deb=$1

# The control data: the package's name, version and architecture, and the
# shared libraries the program needs, so apt can install it on a clean machine.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = snapleaf ] || fail "Package: $(field Package)"
[ "$(field Version)" = 0.6.0 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
case $(field Depends) in *libc6*) ;; *) fail "Depends lacks libc6: $(field Depends)" ;; esac
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "Maintainer or Description missing"
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I"

# The files, all under /usr, and no internal header among them.
listing=$(dpkg -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/snapleaf ./usr/lib/libfolium.a ./usr/include/folium.h \
         ./usr/lib/pkgconfig/folium.pc ./usr/lib/cmake/Folium/FoliumConfig.cmake \
         ./usr/lib/cmake/Folium/FoliumConfigVersion.cmake ./usr/lib/cmake/Folium/FoliumTargets.cmake \
         ./usr/share/man/man1/snapleaf.1; do
    echo "$listing" | grep -qx "$f" || fail "the package lacks $f"
done
stray=$(echo "$listing" | grep -v '^\./usr/' | grep -vx '\./' || true)
[ -z "$stray" ] || fail "files outside /usr: $stray"
headers=$(echo "$listing" | grep '\.h$')
[ "$headers" = ./usr/include/folium.h ] || fail "headers other than folium.h: $headers"

# Unpacked into a scratch root, the program runs and the library is usable
# from there (the pkg-config file finds its paths relative to itself).
root=$out/root
dpkg -x "$deb" "$root"
if "$root/usr/bin/snapleaf" >stdout 2>stderr; then
    fail "snapleaf without arguments succeeded"
fi
[ "$(head -n 1 stderr)" = "Error: no image files given." ] || fail "snapleaf: $(cat stderr)"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/snapleaf.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "packaged man page: $warnings"
export PKG_CONFIG_PATH="$root/usr/lib/pkgconfig"
# shellcheck disable=SC2046
quiet "$CC" -std=c99 $(pkg-config --cflags folium) "$SOURCE_DIR/examples/consumer/hello.c" \
    -o "$out/hello" $(pkg-config --libs folium)
make_jpeg 24 16 >"$out/photo.jpg"
(cd "$out" && quiet ./hello hello.pdf photo.jpg "$(core_font_dir)")
check_pdf "$out/hello.pdf"
echo "ok: $(basename "$deb")"
