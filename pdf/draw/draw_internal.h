// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// draw_internal.h - path and colour operators shared inside the library (never installed).
#pragma once

#include "../core/core_internal.h"

// Colour components are fractions of the full amount: a value outside 0
// to 1 (or NaN) is reported ("Colour value <v> out of range, clamped to
// <c>") and held at the nearer end (NaN at 0).
double pdf_clamp_colour(PDF *pdf, double value);

// Writes `count` colour components followed by the fill operator
// `fill_op` and/or the stroke operator `stroke_op` (null: not that one),
// each on a line of its own, fill first. The values are checked first and
// reported once each. Colour may be set inside a text object (it colours
// the text that follows), so an open one stays open.
void pdf_put_colour(PDF *pdf, const double *values, int count, const char *fill_op,
                    const char *stroke_op);
