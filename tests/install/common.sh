# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# common.sh - shared by the install tests: failure reporting, fixtures made on the spot.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command quietly; shows its output only when it fails.
quiet() {
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        fail "command failed: $*"
    fi
    rm -f "$log"
}

# A small colour JPEG of $1 by $2 pixels: a plain PPM through cjpeg.
make_jpeg() {
    LC_ALL=C awk -v w="$1" -v h="$2" 'BEGIN {
        print "P3"; print w, h; print 255
        for (y = 0; y < h; y++)
            for (x = 0; x < w; x++)
                print int(255 * x / w), int(255 * y / h), 128
    }' | cjpeg -quality 90
}

# The folder holding the metrics files of the 14 standard fonts.
core_font_dir() {
    for d in /usr/share/matplotlib/mpl-data/fonts/pdfcorefonts \
             /usr/lib/python3/dist-packages/matplotlib/mpl-data/fonts/pdfcorefonts; do
        if [ -f "$d/Helvetica.afm" ]; then
            echo "$d"
            return 0
        fi
    done
    fail "no metrics files of the standard fonts (Debian package python3-matplotlib)"
}

# A complete, readable PDF: qpdf finds nothing wrong; poppler, mupdf and Ghostscript draw it
# without a complaint.
check_pdf() {
    qpdf --check "$1" >/dev/null 2>&1 || { qpdf --check "$1" >&2; fail "qpdf --check $1"; }
    errors=$(pdftoppm -r 36 -png "$1" "$1.poppler" 2>&1) || fail "pdftoppm $1: $errors"
    [ -z "$errors" ] || fail "pdftoppm $1: $errors"
    # This mupdf build says once per run that it lacks colour management.
    errors=$(mutool draw -q -r 36 -o "$1.mupdf-%d.png" "$1" 2>&1) || fail "mutool draw $1: $errors"
    errors=$(echo "$errors" | grep -v '^warning: ICC support is not available$' || true)
    [ -z "$errors" ] || fail "mutool draw $1: $errors"
    errors=$(gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage "$1" 2>&1) || fail "gs $1: $errors"
    [ -z "$errors" ] || fail "gs $1: $errors"
}

jobs() {
    nproc 2>/dev/null || echo 2
}

# Fails when a library or program holds the allocation-failure hook, which
# only the tests' own allocator may have. The files must keep their symbol
# tables (a stripped file would show nothing either way).
check_no_test_hooks() {
    for f in "$@"; do
        symbols=$(nm -A "$f" 2>&1) || fail "nm $f: $symbols"
        hooks=$(echo "$symbols" | grep -E 'malloc_fail_after|fail_countdown' || true)
        [ -z "$hooks" ] || fail "$f holds the test hook:
$hooks"
    done
}

# `snapleaf --version` prints "snapleaf VERSION": every installed and
# packaged snapleaf is checked.
check_snapleaf_version() {
    printed=$("$@" --version 2>&1) || fail "$* --version failed: $printed"
    [ "$printed" = "snapleaf $VERSION" ] || fail "$* --version printed: $printed"
}
