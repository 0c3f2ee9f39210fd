// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// image_internal.h - image tables and reader callbacks (never installed).
#pragma once

#include "../core/core_internal.h"

#include <array>

extern const std::array<const char *, 6> pdf_filter_names;
extern const std::array<const char *, 9> pdf_colorspace_names;

void PDF_close_JPEG(PDF *pdf, PDF_image *image);
void PDF_close_GIF(PDF *pdf, PDF_image *image);

void PDF_data_source_JPEG_init(PDF *pdf, PDF_data_source *src);
int PDF_data_source_JPEG_fill(PDF *pdf, PDF_data_source *src);
void PDF_data_source_JPEG_terminate(PDF *pdf, PDF_data_source *src);
