#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 the Folium authors
# no_test_hooks.sh LIBRARY PROGRAM - the library and program of this build, tests on, hold no test hook.
set -eu
. "$(dirname "$0")/common.sh"

# This build compiles the tests' allocator with the hook; the library and
# program it builds for users must not take it in.
check_no_test_hooks "$@"
echo "ok: no test hook in $*"
