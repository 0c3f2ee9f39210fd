#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# internal_names.sh - the library's own names follow its scheme, and PDF_ stays the public interface's.
#
# What one part of the library offers the others (routines, records and
# enumerations declared in the internal headers) is named pdf_<part>_...;
# a name that starts with PDF_ is one that folium.h declares, so a caller
# who sees PDF_ sees the interface.
set -eu
. "$(dirname "$0")/common.sh"

cd "$SOURCE_DIR"
header=pdf/core/folium.h
internal=$(ls pdf/*/*.h | grep -vx "$header")
[ -n "$internal" ] || fail "no internal header under pdf/"

# Declarations at the top level of the internal headers: routines by the
# word before their parenthesis, types by their tag.
routines=$(cat $internal | grep -E '^[A-Za-z_][A-Za-z0-9_:<>, *&]*[ *&][A-Za-z_][A-Za-z0-9_]*\(' |
    grep -vE '^(typedef|FOLIUM_API|#)' | sed -E 's/^.*[ *&]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/' | sort -u)
[ -n "$routines" ] || fail "found no routine in the internal headers"
odd=$(echo "$routines" | grep -v '^pdf_' || true)
[ -z "$odd" ] || fail "internal routines outside the pdf_ scheme:
$odd"
types=$(cat $internal | sed -nE 's/^(struct|class|enum|union) ([A-Za-z_][A-Za-z0-9_]*).*/\2/p' | sort -u)
odd=$(echo "$types" | grep -vE '^(pdf_|PDF_internal_s$)' || true)
[ -z "$odd" ] || fail "internal types outside the pdf_ scheme:
$odd"

# Every PDF_ name of the library and the converter is the header's.
public=$(grep -oE '\bPDF_[A-Za-z0-9_]+' "$header" | sort -u)
used=$(find pdf converter -name '*.cpp' -o -name '*.h' | grep -vx "$header" | xargs cat |
    grep -oE '\bPDF_[A-Za-z0-9_]+' | sort -u)
odd=$(echo "$used" | grep -vxF "$public" || true)
[ -z "$odd" ] || fail "PDF_ names that folium.h does not declare:
$odd"
echo "ok: $(echo "$routines" | wc -l) internal routines and $(echo "$types" | wc -l) types named pdf_"
