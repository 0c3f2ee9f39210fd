# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# targets.cmake - the fuzz targets, each tests/fuzz/<name>_fuzz.cpp with seeds in seeds/<name>/.
#
# The libFuzzer build (CMakeLists.txt), the seed replays (replay.cmake),
# tests/fuzz/run and the README's list (tests/install/docs.sh) all take
# the targets from this line.
set(folium_fuzz_targets jpeg png gif tiff webp heif jpx afm font type1 encode getopt opentype inputs)
