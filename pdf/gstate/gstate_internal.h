// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gstate_internal.h - graphics-state operators used inside the library (never installed).
#pragma once

#include "../core/core_internal.h"

// Writes "a b c d e f cm", closing an open text object first.
void pdf_concat(PDF *pdf, PDF_matrix m);
