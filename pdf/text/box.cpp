// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// box.cpp - paragraphs set into a box: line breaking, alignment, justification.
#include "text_internal.h"

int PDF_text_box(PDF *, const char *, double, double, double, double, int) { return -1; }
