#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# install_deps.sh - tools/install-deps on a machine without Debian's package tools names what is missing and succeeds.
#
# The machine is this one with apt-get, dpkg-query and dpkg taken off PATH:
# each folder of PATH is replaced by a folder of links to what it holds,
# less those (and less the programs a case hides). This machine has
# everything the tests need, so with nothing hidden every probe must find
# its package's files.
set -eu
. "$(dirname "$0")/common.sh"

out=$WORK/install-deps
rm -rf "$out"
mkdir -p "$out"
script=$SOURCE_DIR/tools/install-deps

# PATH of links, without the programs named (made once for each set).
path_without() {
    shadows=$out/path-$(echo "$*" | tr ' ' '-')
    if [ ! -d "$shadows" ]; then
        mkdir -p "$shadows"
        new=""
        n=0
        old_ifs=$IFS
        IFS=:
        for dir in $PATH; do
            [ -d "$dir" ] || continue
            n=$((n + 1))
            mkdir "$shadows/$n"
            ln -s "$dir"/* "$shadows/$n/" 2>/dev/null || true
            new="$new${new:+:}$shadows/$n"
        done
        IFS=$old_ifs
        for name in "$@"; do
            rm -f "$shadows"/*/"$name"
        done
        echo "$new" >"$shadows.path"
    fi
    cat "$shadows.path"
}

# run NAME LIST HIDDEN...: install-deps LIST with PATH lacking the package
# tools and HIDDEN; it must succeed, and its messages are in NAME.err.
run() {
    name=$1
    list=$2
    shift 2
    path=$(path_without apt-get dpkg-query dpkg "$@")
    PATH=$path sh "$script" $list >"$out/$name.out" 2>"$out/$name.err" ||
        fail "install-deps $list without apt-get failed: $(cat "$out/$name.err")"
    [ ! -s "$out/$name.out" ] || fail "install-deps $list wrote to standard output: $(cat "$out/$name.out")"
    grep -q '^install-deps: no apt-get or dpkg-query here: nothing is installed' "$out/$name.err" ||
        fail "install-deps $list did not say that it installs nothing: $(cat "$out/$name.err")"
}

# Everything is here: only the one line that nothing is installed.
for list in build all; do
    run "$list-complete" "$list"
    [ "$(wc -l <"$out/$list-complete.err")" -eq 1 ] || fail "install-deps $list names as missing:
$(cat "$out/$list-complete.err")"
done
[ "$(PATH=$(path_without apt-get dpkg-query dpkg) sh "$script" bogus 2>&1 >/dev/null; echo $?)" != 0 ] ||
    fail "install-deps bogus succeeded"

# A build tool and a test tool hidden: the build list names the first only,
# the whole list both, with the Debian packages and the warning that what
# needs them fails.
run build-missing build cmake qpdf
grep -q 'missing for building, by Debian package (and what was looked for): cmake (cmake)$' \
    "$out/build-missing.err" || fail "install-deps build: $(cat "$out/build-missing.err")"
grep -q 'the build, or the tests that need them, will fail' "$out/build-missing.err" ||
    fail "install-deps build does not say what fails: $(cat "$out/build-missing.err")"
run all-missing all cmake qpdf
grep -q 'missing for building and testing, by Debian package (and what was looked for): cmake (cmake) qpdf (qpdf)$' \
    "$out/all-missing.err" || fail "install-deps: $(cat "$out/all-missing.err")"
echo "ok: install-deps without apt-get names what is missing and succeeds"
