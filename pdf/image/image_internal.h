// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// image_internal.h - image tables, the image dictionary writer and reader callbacks (never
// installed).
#pragma once

#include "../core/core_internal.h"

#include <array>
#include <cstddef>
#include <cstdio>

// PDF names of the image filters and colour spaces, by PDF_filter and
// PDF_colorspace value.
extern const std::array<const char *, 6> pdf_filter_names;
extern const std::array<const char *, 9> pdf_colorspace_names;

// The procedure set an image's drawing needs: ImageC for three components
// or a palette, ImageB otherwise.
int pdf_image_procset(const PDF_image *image);

// The objects an image XObject names; 0 where it has none.
struct pdf_image_objects {
    long palette;
    long soft_mask;
    long icc;
};

// The image dictionary's entries from /Width to /DecodeParms, in the
// XObject form or the abbreviated inline form (which names no object);
// the data pass `coding`.
void pdf_write_image_entries(PDF *pdf, const PDF_image *image, bool inline_form, int coding,
                             const pdf_image_objects &objects);

// The name of the device space with `components` components, for the
// /Alternate of an ICC profile; null for a count that has none.
const char *pdf_device_space(int components);

// Whether an ICC profile of `profile_size` bytes, whose first `header_size`
// bytes are at `header`, can stand for the device space of `components`
// components: its header is whole and sound (the size it states, the
// signature, a device class PDF takes) and names that colour space
// (jpeg_icc.cpp).
bool pdf_icc_profile_fits(const unsigned char *header, std::size_t header_size, long profile_size,
                          int components);

void PDF_close_JPEG(PDF *pdf, PDF_image *image);
void PDF_close_GIF(PDF *pdf, PDF_image *image);

void PDF_data_source_JPEG_init(PDF *pdf, PDF_data_source *src);
int PDF_data_source_JPEG_fill(PDF *pdf, PDF_data_source *src);
void PDF_data_source_JPEG_terminate(PDF *pdf, PDF_data_source *src);

// Block reads on the per-chunk paths of the readers. The library is
// single-threaded and each input stream is its own, so stdio's per-call
// locking buys nothing there; glibc offers the unlocked form.
inline std::size_t pdf_read_bytes(void *to, std::size_t n, FILE *fp)
{
#if defined(__GLIBC__)
    return fread_unlocked(to, 1, n, fp);
#else
    return std::fread(to, 1, n, fp);
#endif
}
