// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pictures.h - files of several pictures: the pages of a TIFF scan, the frames of an animation.
#pragma once

#include "folium.h"

#include <string>

namespace snapleaf {

struct ImageFormat;

// How many pages a file gives, from the record of its first picture: every
// page of a TIFF file; every frame of an animation with --all-frames, else
// its first.
int pages_of(const ImageFormat &format, const PDF_image &first, bool all_frames);

// Opens picture `index` of the file's `pages`: a file of one page as the
// format's reader opens it, every picture of one of several alike (the
// frames of an animation composited the same way, the first too).
PDF_image *open_picture(const ImageFormat &format, PDF *pdf, const char *name, int index,
                        int pages);

// The bookmark and caption of page `index` of the `count` pages of file
// `name`: the name itself for a file of one page, else "name (k)", k from 1.
std::string picture_label(const char *name, int index, int count);

// What the progress line adds for an animation whose later frames are left
// out: " (first of N frames; N-1 left out)", or nothing.
std::string frames_left_out(const ImageFormat &format, int pictures, int pages);

// Whether the pages of the format's files put their image before the page
// begins (the formats that came after the first three: their documents
// have no earlier bytes to keep).
bool puts_image_first(const ImageFormat &format);

} // namespace snapleaf
