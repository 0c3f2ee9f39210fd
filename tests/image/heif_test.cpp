// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// heif_test.cpp - placeholder replaced below.
#include <gtest/gtest.h>
