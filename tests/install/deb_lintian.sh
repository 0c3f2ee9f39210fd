#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# deb_lintian.sh - lintian finds no error and no warning in the three Debian packages.
set -eu
. "$(dirname "$0")/common.sh"

# Informational tags may stay; the packages carry no overrides. lintian
# says on standard error when it runs as root, which is how the tests run.
report=$(lintian --fail-on error,warning --no-tag-display-limit "$WORK"/deb/build/packages/*.deb 2>&1) ||
    fail "lintian:
$report"
problems=$(echo "$report" | grep -E '^[EWX]: ' || true)
[ -z "$problems" ] || fail "lintian:
$problems"
echo "ok: lintian reports no error and no warning"
