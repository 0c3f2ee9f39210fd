#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# exports.sh NAME - the shared library of $WORK/NAME/prefix: its SONAME, links and exported symbols.
set -eu
. "$(dirname "$0")/common.sh"

lib=$WORK/$1/prefix/lib
real=$lib/libfolium.so.$VERSION
[ -f "$real" ] || fail "libfolium.so.$VERSION is not installed"
[ "$(readlink "$lib/libfolium.so.$VERSION_MAJOR")" = "libfolium.so.$VERSION" ] || fail "libfolium.so.$VERSION_MAJOR link"
[ "$(readlink "$lib/libfolium.so")" = "libfolium.so.$VERSION_MAJOR" ] || fail "libfolium.so link"
readelf -d "$real" | grep -q "SONAME.*\\[libfolium\\.so\\.$VERSION_MAJOR\\]" || fail "SONAME is not libfolium.so.$VERSION_MAJOR"

# Exactly what the header declares with FOLIUM_API is exported as the
# default version: every public routine and page size, and nothing else (no
# internal pdf_ routine, no C++ runtime symbol, no PDF_ helper that the
# header does not declare). nm shows a default version as NAME@@VERSION, a
# hidden one as NAME@VERSION, and the version nodes themselves as symbols.
defined=$(nm -D --defined-only "$real" | awk '{ print $3 }')
symbols=$(echo "$defined" | grep '@@' | sed 's/@@.*//' | sort -u)
header=$SOURCE_DIR/pdf/core/folium.h
declared=$(grep -E '^FOLIUM_API' "$header" |
    sed -E 's/.*[ *](PDF_[A-Za-z0-9_]+)\(.*/\1/; s/.*const double (PDF_[A-Z0-9]+)\[2\];/\1/' | sort -u)
unexpected=$(echo "$symbols" | grep -vxF "$declared" || true)
[ -z "$unexpected" ] || fail "libfolium.so exports more than its interface:
$unexpected"
missing=$(echo "$declared" | grep -vxF "$symbols" || true)
[ -z "$missing" ] || fail "declared in folium.h but not exported:
$missing"

# The hidden versions are the short page-size names of 0.6, for the
# programs linked then, and nothing else.
hidden=$(echo "$defined" | grep -v '@@' | grep '@' | sort -u | tr '\n' ' ')
expected="a0@FOLIUM_0 a1@FOLIUM_0 a2@FOLIUM_0 a3@FOLIUM_0 a4@FOLIUM_0 a5@FOLIUM_0 a6@FOLIUM_0 \
b5@FOLIUM_0 ledger@FOLIUM_0 legal@FOLIUM_0 letter@FOLIUM_0 p11x17@FOLIUM_0 "
[ "$hidden" = "$expected" ] || fail "the hidden versions are not the short names of 0.6: $hidden"
echo "ok: libfolium.so exports its interface and nothing else"
