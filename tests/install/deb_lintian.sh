#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb_lintian.sh - lintian finds nothing, not even an informational tag, in the three Debian packages.
set -eu
. "$(dirname "$0")/common.sh"

# Not even an informational tag (-I), and the packages carry no overrides.
# lintian says on standard error when it runs as root, which is how the
# tests run.
report=$(lintian -I --fail-on error,warning,info --tag-display-limit 0 "$WORK"/deb/build/packages/*.deb 2>&1) ||
    fail "lintian:
$report"
problems=$(echo "$report" | grep -E '^[EWIX]: ' || true)
[ -z "$problems" ] || fail "lintian:
$problems"
echo "ok: lintian -I reports nothing"
