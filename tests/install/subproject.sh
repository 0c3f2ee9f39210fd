#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# subproject.sh - a project that takes the source tree in with add_subdirectory and links Folium::folium.
set -eu
. "$(dirname "$0")/common.sh"

out=$WORK/subproject
rm -rf "$out"
mkdir -p "$out/project"
cd "$out"

# The outer project enables C alone and configures with no option of
# Folium's: it gets the library, and neither Folium's tests (whose
# GoogleTest it may not have) nor its install rules.
cat >project/CMakeLists.txt <<EOF2
cmake_minimum_required(VERSION 3.25)
project(outer LANGUAGES C)
add_subdirectory("$SOURCE_DIR" folium)
add_executable(hello "$SOURCE_DIR/examples/consumer/hello.c")
target_link_libraries(hello PRIVATE Folium::folium)
EOF2
quiet cmake -S project -B build -G Ninja -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX"
quiet cmake --build build -j "$(jobs)"
(cd build && ctest -N) | grep -qx 'Total Tests: 0' || fail "the outer project has Folium's tests"
quiet cmake --install build --prefix "$out/prefix"
[ ! -e "$out/prefix" ] || fail "the outer project installs Folium: $(cd "$out/prefix" && find . -type f)"

make_jpeg 40 30 >photo.jpg
build/hello hello.pdf photo.jpg >stdout 2>stderr || { cat stderr >&2; fail "hello failed"; }
check_pdf hello.pdf
pdftotext hello.pdf - | grep -q "Hello from Folium" || fail "hello.pdf lacks its text"
echo "ok: Folium::folium through add_subdirectory"
