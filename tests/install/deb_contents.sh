#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb_contents.sh - the three Debian packages' control data and files, package by package.
set -eu
. "$(dirname "$0")/common.sh"

packages=$WORK/deb/build/packages
out=$WORK/deb/contents
rm -rf "$out"
mkdir -p "$out"
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch
lib=libfolium$VERSION_MAJOR
lib_deb=$packages/${lib}_${VERSION}_$arch.deb
dev_deb=$packages/libfolium-dev_${VERSION}_$arch.deb
program_deb=$packages/snapleaf_${VERSION}_$arch.deb

field() { dpkg-deb -f "$1" "$2"; }

# The package holding the shared library of a SONAME, as the system finds it
# (dpkg knows a file by the path it was installed under, /lib or /usr/lib).
package_of() {
    path=$(ldconfig -p | awk -v s="$1" '$1 == s { print $NF; exit }')
    [ -n "$path" ] || return 0
    for p in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr${path#/usr}"; do
        owner=$(dpkg -S "$p" 2>/dev/null | sed 's/[:,].*//' | head -n 1)
        if [ -n "$owner" ]; then
            echo "$owner"
            return 0
        fi
    done
}

# The files of a package, exactly: what it installs and nothing more.
check_files() { # deb, expected paths (one a line, directories left out)
    listed=$(dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | sort)
    expected=$(echo "$2" | sort)
    [ "$listed" = "$expected" ] || fail "$(basename "$1") holds:
$listed
instead of:
$expected"
}

# What every package has: its name and version, the control fields Debian
# requires, the copyright file in the machine-readable format, a changelog
# for this version, compressed.
for deb in "$lib_deb" "$dev_deb" "$program_deb"; do
    name=$(field "$deb" Package)
    [ "$(field "$deb" Version)" = "$VERSION" ] || fail "$name: Version $(field "$deb" Version)"
    [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$name: Architecture $(field "$deb" Architecture)"
    [ "$(field "$deb" Priority)" = optional ] || fail "$name: Priority $(field "$deb" Priority)"
    [ -n "$(field "$deb" Maintainer)" ] || fail "$name: no Maintainer"
    description=$(field "$deb" Description)
    [ "$(echo "$description" | wc -l)" -ge 3 ] || fail "$name: no long description: $description"
    dpkg-deb -x "$deb" "$out/$name"
    doc=$out/$name/usr/share/doc/$name
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
        fail "$name: copyright is not in the machine-readable format"
    grep -qx 'License: Apache-2.0' "$doc/copyright" || fail "$name: copyright does not name Apache-2.0"
    gzip -t "$doc/changelog.gz" || fail "$name: changelog.gz is not gzip data"
    [ "$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version)" = "$VERSION" ] ||
        fail "$name: the changelog's latest entry is not $VERSION"
    # The dependencies dpkg-shlibdeps found: the package of every shared
    # library a binary needs, other than the packages' own.
    find "$out/$name" -type f | while read -r f; do
        readelf -h "$f" >/dev/null 2>&1 || continue
        file "$f" | grep -q 'ar archive' && continue
        readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r soname; do
            case $soname in libfolium.so.*) continue ;; esac
            owner=$(package_of "$soname")
            [ -n "$owner" ] || fail "$name: no package holds $soname"
            case ", $(field "$deb" Depends)" in *", $owner "* | *", $owner,"* | *", $owner") ;;
                *) fail "$name: $f needs $soname of $owner, but Depends is: $(field "$deb" Depends)" ;; esac
        done
    done
done

# libfolium0: the shared library and its SONAME link, with the shlibs and
# symbols files that let dpkg-shlibdeps name it, and ldconfig run by dpkg's
# trigger rather than by maintainer scripts.
[ "$(field "$lib_deb" Package)" = "$lib" ] || fail "the library package is $(field "$lib_deb" Package)"
[ "$(field "$lib_deb" Section)" = libs ] || fail "$lib: Section $(field "$lib_deb" Section)"
check_files "$lib_deb" "$libdir/libfolium.so.$VERSION
$libdir/libfolium.so.$VERSION_MAJOR
usr/share/doc/$lib/changelog.gz
usr/share/doc/$lib/copyright"
real=$out/$lib/$libdir/libfolium.so.$VERSION
[ "$(readlink "$out/$lib/$libdir/libfolium.so.$VERSION_MAJOR")" = "libfolium.so.$VERSION" ] ||
    fail "$lib: the SONAME link does not point at libfolium.so.$VERSION"
readelf -d "$real" | grep -q "SONAME.*\\[libfolium\\.so\\.$VERSION_MAJOR\\]" ||
    fail "$lib: SONAME is not libfolium.so.$VERSION_MAJOR"
control=$out/control-lib
dpkg-deb -e "$lib_deb" "$control"
[ "$(cat "$control/shlibs")" = "libfolium $VERSION_MAJOR $lib (>= $VERSION)" ] ||
    fail "$lib: shlibs: $(cat "$control/shlibs")"
grep -qx 'activate-noawait ldconfig' "$control/triggers" || fail "$lib: no ldconfig trigger"
# The symbols file is cmake/libfolium0.symbols without its comments, and
# lists the packaged library's symbols exactly, with their versions: a
# symbol added, lost or moved to another version node fails dpkg-gensymbols.
symbols=$SOURCE_DIR/cmake/libfolium0.symbols
grep -v '^#' "$symbols" | cmp -s - "$control/symbols" || fail "$lib: symbols is not cmake/libfolium0.symbols:
$(grep -v '^#' "$symbols" | diff - "$control/symbols")"
mkdir "$out/gensymbols"
(cd "$out/gensymbols" && dpkg-gensymbols -p"$lib" -P"$out/$lib" -v"$VERSION" -I"$symbols" -c4 \
    -O"$out/gensymbols/symbols" >"$out/gensymbols/log" 2>&1) ||
    fail "$lib: its symbols file does not list the library's symbols:
$(cat "$out/gensymbols/log")"
for script in preinst postinst prerm postrm; do
    [ ! -e "$control/$script" ] || fail "$lib: has a $script script: $(cat "$control/$script")"
done

# libfolium-dev: everything a program needs to be built against the
# library, and the library package of the very same version.
[ "$(field "$dev_deb" Section)" = libdevel ] || fail "libfolium-dev: Section $(field "$dev_deb" Section)"
depends=$(field "$dev_deb" Depends)
for d in "$lib (= $VERSION)" zlib1g-dev libpng-dev libgif-dev; do
    case ", $depends," in *", $d,"*) ;; *) fail "libfolium-dev: Depends lacks $d: $depends" ;; esac
done
check_files "$dev_deb" "usr/include/folium.h
$libdir/libfolium.a
$libdir/libfolium.so
$libdir/pkgconfig/folium.pc
$libdir/cmake/Folium/FoliumConfig.cmake
$libdir/cmake/Folium/FoliumConfigVersion.cmake
$libdir/cmake/Folium/FoliumTargets.cmake
$libdir/cmake/Folium/FoliumTargets-relwithdebinfo.cmake
usr/share/doc/libfolium-dev/changelog.gz
usr/share/doc/libfolium-dev/copyright
usr/share/doc/libfolium-dev/reference.md
usr/share/doc/libfolium-dev/tutorial.md"
[ "$(readlink "$out/libfolium-dev/$libdir/libfolium.so")" = "libfolium.so.$VERSION_MAJOR" ] ||
    fail "libfolium-dev: libfolium.so does not point at libfolium.so.$VERSION_MAJOR"
cmp -s "$out/libfolium-dev/usr/share/doc/libfolium-dev/reference.md" "$SOURCE_DIR/docs/reference.md" ||
    fail "libfolium-dev: reference.md differs from docs/reference.md"
# The pkg-config file names the system's own folders, which pkg-config
# then leaves out of the flags it gives.
export PKG_CONFIG_PATH="$out/libfolium-dev/$libdir/pkgconfig"
[ "$(pkg-config --modversion folium)" = "$VERSION" ] || fail "folium.pc: Version $(pkg-config --modversion folium)"
[ "$(pkg-config --variable=includedir folium)" = /usr/include ] ||
    fail "folium.pc: includedir $(pkg-config --variable=includedir folium)"
[ "$(pkg-config --variable=libdir folium)" = "/$libdir" ] ||
    fail "folium.pc: libdir $(pkg-config --variable=libdir folium)"
flags=" $(pkg-config --cflags --libs folium) "
case $flags in
    *" -lfolium "*) ;;
    *) fail "pkg-config --libs folium lacks -lfolium: $flags" ;;
esac
case $flags in
    *" -I/usr/include "* | *" -L/usr/lib"* | *pkgconfig*) fail "pkg-config --cflags --libs folium names system folders: $flags" ;;
esac
# The same build installed elsewhere gives a file that finds its own tree.
quiet cmake --install "$WORK/deb/build" --prefix "$out/elsewhere" --component dev
export PKG_CONFIG_PATH="$out/elsewhere/lib/$multiarch/pkgconfig"
[ "$(pkg-config --variable=includedir folium)" -ef "$out/elsewhere/include" ] ||
    fail "folium.pc installed elsewhere: includedir $(pkg-config --variable=includedir folium)"
[ "$(pkg-config --variable=libdir folium)" -ef "$out/elsewhere/lib/$multiarch" ] ||
    fail "folium.pc installed elsewhere: libdir $(pkg-config --variable=libdir folium)"
unset PKG_CONFIG_PATH

# snapleaf: the program, linked against the library package, and its
# manual page, compressed.
[ "$(field "$program_deb" Section)" = graphics ] || fail "snapleaf: Section $(field "$program_deb" Section)"
case ", $(field "$program_deb" Depends)," in *", $lib (= $VERSION),"*) ;;
    *) fail "snapleaf: Depends lacks $lib (= $VERSION): $(field "$program_deb" Depends)" ;; esac
check_files "$program_deb" "usr/bin/snapleaf
usr/share/man/man1/snapleaf.1.gz
usr/share/doc/snapleaf/changelog.gz
usr/share/doc/snapleaf/copyright"
readelf -d "$out/snapleaf/usr/bin/snapleaf" | grep -q "NEEDED.*\\[libfolium\\.so\\.$VERSION_MAJOR\\]" ||
    fail "snapleaf is not linked against libfolium.so.$VERSION_MAJOR"
if readelf -d "$out/snapleaf/usr/bin/snapleaf" | grep -qE 'RPATH|RUNPATH'; then
    fail "snapleaf has a run path: $(readelf -d "$out/snapleaf/usr/bin/snapleaf" | grep -E 'RPATH|RUNPATH')"
fi
gzip -t "$out/snapleaf/usr/share/man/man1/snapleaf.1.gz" || fail "snapleaf.1.gz is not gzip data"
gzip -dc "$out/snapleaf/usr/share/man/man1/snapleaf.1.gz" | cmp -s - "$SOURCE_DIR/man/snapleaf.1" ||
    fail "snapleaf.1.gz is not man/snapleaf.1"

# Binaries without debugging information; the static library keeps the
# symbols a link needs, and none of the three holds the test hook.
for f in "$out/snapleaf/usr/bin/snapleaf" "$real"; do
    file -L "$f" | grep -q ', stripped' || fail "$f is not stripped: $(file -L "$f")"
done
if readelf -S -W "$out/libfolium-dev/$libdir/libfolium.a" | grep -q '\.debug_'; then
    fail "libfolium.a holds debugging information"
fi
nm "$out/libfolium-dev/$libdir/libfolium.a" 2>/dev/null | grep -q ' T PDF_open$' ||
    fail "libfolium.a has lost its symbols"
check_no_test_hooks "$out/libfolium-dev/$libdir/libfolium.a" "$WORK/deb/build/libfolium.so.$VERSION"
echo "ok: $lib, libfolium-dev and snapleaf hold what they should"
