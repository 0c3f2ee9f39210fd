// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// image_pages.cpp - a small converter for the image tests and the PNG benchmark: one page per
// image.
//
//   image_pages [-a] -o OUT FILE...
//
// Each file is tried by the PNG, GIF, TIFF, WebP, HEIF, JPEG 2000 and JPEG readers in turn and
// becomes a page of its own size, as snapleaf makes it; the header names the version the images
// need, found by opening each once before the document. A file no reader takes is skipped with a
// message; the status is 0 when the document was completed, 1 for bad arguments.
#include "folium.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

PDF_image *open_image(PDF *pdf, const char *name)
{
    PDF_image *image = PDF_open_PNG(pdf, name);
    if (image == nullptr)
        image = PDF_open_GIF(pdf, name);
    if (image == nullptr)
        image = PDF_open_TIFF(pdf, name);
    if (image == nullptr)
        image = PDF_open_WebP(pdf, name);
    if (image == nullptr)
        image = PDF_open_HEIF(pdf, name);
    if (image == nullptr)
        image = PDF_open_JPX(pdf, name);
    if (image == nullptr)
        image = PDF_open_JPEG(pdf, name);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    bool ascii = false;
    const char *output = nullptr;
    std::vector<const char *> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-a") == 0)
            ascii = true;
        else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else
            inputs.push_back(argv[i]);
    }
    if (output == nullptr || inputs.empty()) {
        std::fputs("usage: image_pages [-a] -o OUT FILE...\n", stderr);
        return 1;
    }

    PDF_info *info = PDF_get_info();
    if (info == nullptr)
        return 1;
    info->binary_mode = ascii ? 0 : 1;
    for (const char *name : inputs) {
        PDF_image *image = open_image(nullptr, name);
        if (image == nullptr)
            continue;
        int minor = PDF_image_minor_version(image);
        if (minor > info->minor_version)
            info->minor_version = minor;
        PDF_close_image(nullptr, image);
    }
    FILE *out = std::fopen(output, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", output);
        PDF_free(info);
        return 1;
    }
    PDF *pdf = PDF_open(out, info);
    if (pdf == nullptr)
        return 1;
    for (const char *name : inputs) {
        PDF_image *image = open_image(pdf, name);
        if (image == nullptr) {
            std::fprintf(stderr, "skipped %s\n", name);
            continue;
        }
        PDF_begin_page(pdf, image->width, image->height);
        PDF_place_image(pdf, image, 0.0, 0.0, 1.0);
        PDF_close_image(pdf, image);
        PDF_end_page(pdf);
    }
    PDF_close(pdf);
    return 0;
}
