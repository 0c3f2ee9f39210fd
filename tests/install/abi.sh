#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# abi.sh - the installed shared library keeps the binary interface of the release in abi/, or has another SONAME.
#
# abidiff compares the library with the release's dump. A difference it
# calls incompatible (a routine or variable gone, exit bit 8) fails, and so
# does any other difference (bit 4: a member moved, a type changed) that
# abi/folium.suppr does not list as judged safe. Added routines are not
# differences: they land in a newer version node. layout.py then checks the
# records the suppressions let grow, member by member, and the enumerators'
# values; and the symbols of version FOLIUM_0 are exactly the release's.
set -eu
. "$(dirname "$0")/common.sh"

abi=$SOURCE_DIR/tests/install/abi
baseline=$abi/folium-0.6.0.abi
prefix=$WORK/shared/prefix
real=$prefix/lib/libfolium.so.$VERSION
out=$WORK/abi
rm -rf "$out"
mkdir -p "$out"
[ -f "$real" ] || fail "libfolium.so.$VERSION is not installed"

released=$(sed -n "1s/.* soname='\\([^']*\\)'.*/\\1/p" "$baseline")
[ -n "$released" ] || fail "$baseline names no SONAME"
soname=$(readelf -d "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != "$released" ]; then
    # Programs linked against the release do not load this library at all,
    # so nothing of its interface binds them: the comparison starts afresh
    # from a dump of this release.
    echo "ok: the SONAME is $soname, no longer $released: commit this release's dump as the baseline"
    exit 0
fi

status=0
abidiff --suppressions "$abi/folium.suppr" --headers-dir2 "$prefix/include" --drop-private-types \
    --no-added-syms "$baseline" "$real" >"$out/report" 2>&1 || status=$?
[ $((status & 3)) -eq 0 ] || fail "abidiff could not compare (status $status):
$(cat "$out/report")"
[ $((status & 8)) -eq 0 ] || fail "libfolium.so breaks programs linked against $released (abidiff):
$(cat "$out/report")"
[ $((status & 4)) -eq 0 ] || fail "libfolium.so differs from the release in a way not judged safe \
(abidiff; list it in abi/folium.suppr with the reason, or undo it):
$(cat "$out/report")"

# FOLIUM_0 is the release's node and never changes: its symbols are the
# dump's, no more and no fewer, whether default versions or not.
sed -n "s/.*<elf-symbol name='\\([^']*\\)'.* version='FOLIUM_0' .*/\\1/p" "$baseline" | sort -u >"$out/released"
nm -D --defined-only "$real" | awk '{ print $3 }' | sed -n 's/@@*FOLIUM_0$//p' | sort -u >"$out/node"
[ -s "$out/released" ] || fail "$baseline lists no symbol of version FOLIUM_0"
cmp -s "$out/released" "$out/node" || fail "the symbols of version FOLIUM_0 are not the release's:
$(diff "$out/released" "$out/node")"

python3 "$abi/layout.py" "$baseline" >"$out/layout.c" || fail "layout.py $baseline"
"$CC" -std=c11 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$prefix/include" "$out/layout.c" \
    >"$out/layout.log" 2>&1 || fail "folium.h no longer has the records and values of the release:
$(grep -o 'static assertion failed.*' "$out/layout.log" || cat "$out/layout.log")"
echo "ok: libfolium.so keeps the interface of $released ($(wc -l <"$out/released") symbols of FOLIUM_0)"
