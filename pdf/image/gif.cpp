// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gif.cpp - GIF entry points: accepted by name, but no GIF is ever opened.
#include "image_internal.h"

PDF_image *PDF_open_GIF(PDF *, const char *) { return nullptr; }

void PDF_close_GIF(PDF *, PDF_image *) {}
