#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb_build.sh - makes the three Debian packages in $WORK/deb the way `make deb` does.
set -eu
. "$(dirname "$0")/common.sh"

build=$WORK/deb/build
rm -rf "$WORK/deb"
mkdir -p "$WORK/deb"
werror=OFF
[ "${WARNINGS_AS_ERRORS:-0}" = 1 ] && werror=ON
JOBS=$(jobs) quiet sh "$SOURCE_DIR/tools/make-deb" "$build" -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX"

arch=$(dpkg --print-architecture)
expected=$(printf '%s\n' "libfolium${VERSION_MAJOR}_${VERSION}_$arch.deb" \
    "libfolium-dev_${VERSION}_$arch.deb" "snapleaf_${VERSION}_$arch.deb" | LC_ALL=C sort)
made=$(cd "$build/packages" && ls | LC_ALL=C sort)
[ "$made" = "$expected" ] || fail "make-deb made:
$made
instead of:
$expected"
echo "ok: $(echo "$made" | tr '\n' ' ')"
