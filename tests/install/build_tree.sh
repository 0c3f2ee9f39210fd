#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# build_tree.sh NAME [cmake options] - configures, builds and installs the project into $WORK/NAME/prefix.
set -eu
. "$(dirname "$0")/common.sh"

name=$1
shift
build=$WORK/$name/build
prefix=$WORK/$name/prefix
mkdir -p "$WORK/$name"
rm -rf "$prefix"

werror=OFF
[ "${WARNINGS_AS_ERRORS:-0}" = 1 ] && werror=ON
quiet cmake -S "$SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFOLIUM_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" "$@"
quiet cmake --build "$build" -j "$(jobs)"
quiet cmake --install "$build" --prefix "$prefix"
