#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# format.sh - every C and C++ file of the project is formatted as .clang-format says.
set -eu
. "$(dirname "$0")/common.sh"

cd "$SOURCE_DIR"
# The project's files are git's, in a checkout; in an unpacked source tree
# everything but the build folders.
if [ -e .git ] && files=$(git ls-files 2>/dev/null); then
    :
else
    files=$(find . -path './build*' -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi
sources=$(echo "$files" | grep -E '\.(c|cpp|h)$' || true)
[ -n "$sources" ] || fail "no C or C++ file found in $SOURCE_DIR"

# .clang-format is written for clang-format 14, Debian's; another major
# version may lay out the same code otherwise.
format=clang-format
command -v clang-format-14 >/dev/null 2>&1 && format=clang-format-14
report=$(echo "$sources" | xargs "$format" --dry-run --Werror 2>&1) ||
    fail "files not formatted as .clang-format says (run $format -i on them; $("$format" --version)):
$(echo "$report" | grep -oE '^[^:]+:[0-9]+:[0-9]+: error' | sed 's/: error$//')"
echo "ok: $(echo "$sources" | wc -l) C and C++ files formatted"
