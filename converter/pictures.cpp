// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pictures.cpp - files of several pictures: the pages of a TIFF scan, the frames of an animation.
#include "pictures.h"

#include "convert.h"

namespace snapleaf {

int pages_of(const ImageFormat &format, const PDF_image &first, bool all_frames)
{
    int pictures = first.pictures > 1 ? first.pictures : 1;
    if (format.open_picture == nullptr)
        return 1;
    // A scanned document is its pages; an animation is a picture that
    // moves, shown by its first frame unless every frame is asked for.
    if (format.animated && !all_frames)
        return 1;
    return pictures;
}

PDF_image *open_picture(const ImageFormat &format, PDF *pdf, const char *name, int index, int pages)
{
    if (pages <= 1 || format.open_picture == nullptr)
        return format.open(pdf, name);
    return format.open_picture(pdf, name, index);
}

std::string picture_label(const char *name, int index, int count)
{
    std::string label = name;
    if (count > 1)
        label += " (" + std::to_string(index + 1) + ")";
    return label;
}

std::string frames_left_out(const ImageFormat &format, int pictures, int pages)
{
    if (!format.animated || pictures <= 1 || pages > 1)
        return "";
    return " (first of " + std::to_string(pictures) + " frames; " + std::to_string(pictures - 1) +
           " left out)";
}

bool puts_image_first(const ImageFormat &format)
{
    return format.open != PDF_open_JPEG && format.open != PDF_open_PNG &&
           format.open != PDF_open_GIF;
}

} // namespace snapleaf
