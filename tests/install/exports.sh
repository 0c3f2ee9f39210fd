#!/bin/sh
# exports.sh NAME - the shared library of $WORK/NAME/prefix: its SONAME, links and exported symbols.
set -eu
. "$(dirname "$0")/common.sh"

lib=$WORK/$1/prefix/lib
real=$lib/libfolium.so.0.6.0
[ -f "$real" ] || fail "libfolium.so.0.6.0 is not installed"
[ "$(readlink "$lib/libfolium.so.0")" = libfolium.so.0.6.0 ] || fail "libfolium.so.0 link"
[ "$(readlink "$lib/libfolium.so")" = libfolium.so.0 ] || fail "libfolium.so link"
readelf -d "$real" | grep -q 'SONAME.*\[libfolium\.so\.0\]' || fail "SONAME is not libfolium.so.0"

# Exported: the public routines and the page sizes, nothing else. nm shows a
# versioned name as NAME@@VERSION and the version node itself as a symbol.
symbols=$(nm -D --defined-only "$real" | awk '{ sub(/@.*/, "", $3); print $3 }' | sort -u)
unexpected=$(echo "$symbols" | grep -Ev '^(PDF_[A-Za-z0-9_]+|a[0-6]|b5|letter|legal|ledger|p11x17|FOLIUM_0)$' || true)
[ -z "$unexpected" ] || fail "libfolium.so exports more than its interface:
$unexpected"

# And every routine and constant the header declares is there.
header=$SOURCE_DIR/pdf/core/folium.h
declared=$(grep -E '^FOLIUM_API' "$header" |
    sed -E 's/.*[ *](PDF_[A-Za-z0-9_]+)\(.*/\1/; s/.*const double ([a-z0-9]+)\[2\];/\1/' | sort -u)
missing=$(echo "$declared" | while read -r s; do echo "$symbols" | grep -qx "$s" || echo "$s"; done)
[ -z "$missing" ] || fail "declared in folium.h but not exported:
$missing"
echo "ok: $(echo "$symbols" | wc -l) exported symbols, all public"
