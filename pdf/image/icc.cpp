// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// icc.cpp - what an embedded ICC profile's header says about the colour space it describes.
#include "image_internal.h"

#include <cstring>

namespace {

std::size_t be32(const unsigned char *p)
{
    return (static_cast<std::size_t>(p[0]) << 24) | (static_cast<std::size_t>(p[1]) << 16) |
           (static_cast<std::size_t>(p[2]) << 8) | static_cast<std::size_t>(p[3]);
}

} // namespace

// The header is 128 bytes: the profile's size at 0, its device class at
// 12, its data colour space at 16 and the file signature "acsp" at 36; the
// tag count follows. A profile whose size field disagrees with what the
// file holds is cut or padded, and readers that check it (colour-managed
// ones do) would throw the whole colour space away. PDF takes input,
// display, output and colour space profiles only: an abstract or
// device-link profile describes no colour space of samples, and readers
// refuse the image it stands in. Either is left out rather than embedded.
int pdf_icc_components(const unsigned char *header, std::size_t length, std::size_t full_size)
{
    if (header == nullptr || length < pdf_icc_header_size || full_size < pdf_icc_header_size ||
        be32(header) != full_size || std::memcmp(header + 36, "acsp", 4) != 0)
        return 0;
    const unsigned char *device_class = header + 12;
    bool drawable = false;
    for (const char *kind : {"scnr", "mntr", "prtr", "spac"})
        drawable = drawable || std::memcmp(device_class, kind, 4) == 0;
    if (!drawable)
        return 0;
    const unsigned char *space = header + 16;
    if (std::memcmp(space, "GRAY", 4) == 0)
        return 1;
    if (std::memcmp(space, "RGB ", 4) == 0)
        return 3;
    if (std::memcmp(space, "CMYK", 4) == 0)
        return 4;
    return 0;
}
