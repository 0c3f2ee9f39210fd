// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// snapleaf.cpp - the snapleaf program: JPEG files in, one PDF document out.
#include "convert.h"

int main(int argc, char **argv) { return snapleaf_main(argc, argv); }
