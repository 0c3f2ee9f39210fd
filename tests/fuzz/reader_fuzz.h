// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// reader_fuzz.h - what the fuzz targets of the TIFF, WebP, HEIF and JPEG 2000 readers share: the
// reader on any file, its promises checked, the image written in both modes and read back.
#pragma once

#include "fuzz_support.h"

#include "folium.h"
#include "inflate.h"

#include <functional>

namespace fuzz {

// What every reader promises of a record it hands out.
inline void check_record(const PDF_image *image)
{
    FUZZ_CHECK(image->width > 0 && image->width <= 1000000);
    FUZZ_CHECK(image->height > 0 && image->height <= 1000000);
    FUZZ_CHECK(image->orientation >= 1 && image->orientation <= 8);
    FUZZ_CHECK(image->pictures >= 1);
    FUZZ_CHECK(image->colorspace == PDF_DEVICE_GRAY || image->colorspace == PDF_DEVICE_RGB ||
               image->colorspace == PDF_DEVICE_CMYK);
    FUZZ_CHECK(image->indexed == 0 || (image->components == 1 && image->bpc <= 8 &&
                                       image->palette_size == 1 << image->bpc));
    if (image->filter != PDF_FILTER_JPX) {
        int b = image->bpc;
        FUZZ_CHECK(b == 1 || b == 2 || b == 4 || b == 8 || b == 16);
    }
    if (image->soft_mask != nullptr) {
        const PDF_image *mask = image->soft_mask;
        FUZZ_CHECK(mask->width == image->width && mask->height == image->height);
        FUZZ_CHECK(mask->components == 1 && mask->colorspace == PDF_DEVICE_GRAY &&
                   mask->filter == PDF_FILTER_FLATE);
    }
    FUZZ_CHECK(image->icc.fill == nullptr ||
               image->icc_components ==
                   static_cast<int>(image->indexed != 0 ? 3u : image->components));
}

// A decoded image's stream: a complete zlib stream of `height` predictor
// rows of its samples.
inline void check_rows(std::string_view data, const PDF_image &image)
{
    bool complete = false;
    std::string rows = folium_test::inflate_all(data, &complete);
    FUZZ_CHECK(complete);
    std::size_t row = (static_cast<std::size_t>(image.width) * image.components *
                           static_cast<unsigned>(image.bpc) +
                       7) /
                          8 +
                      1;
    FUZZ_CHECK(rows.size() == row * image.height);
}

// Reports that a reader may make while writing damaged input: warnings,
// and fatal reports of memory only where an allocation that large fails.
inline int unexpected_errors = 0;
inline void reader_handler(int level, const char *format, va_list args)
{
    if (level < PDF_FATAL_ERROR) {
        quiet_handler(level, format, args);
        return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (std::string_view(text).rfind("Couldn't allocate memory", 0) != 0)
        ++unexpected_errors;
    ++reports.errors;
}

// Opens the file (named `path`) with `open` in both modes, places it when
// it is small enough to write quickly, and checks the document; `stream`
// checks the image stream of a record that is carried (null: none is).
inline void
fuzz_reader(const std::string &path, const uint8_t *data, size_t size,
            const std::function<PDF_image *(PDF *, const char *)> &open,
            const std::function<void(std::string_view stream, const PDF_image &image)> &carried)
{
    write_file(path, data, size);
    for (bool binary : {true, false}) {
        MemDoc doc(binary);
        doc.pdf()->info->error_handler = reader_handler;
        unexpected_errors = 0;
        PDF_image *image = open(doc.pdf(), path.c_str());
        PDF_image seen{};
        PDF_image seen_mask{};
        bool written = false;
        if (image != nullptr) {
            check_record(image);
            seen = *image;
            if (image->soft_mask != nullptr)
                seen_mask = *image->soft_mask;
            written = static_cast<unsigned long long>(image->width) * image->height <= 1u << 20;
            if (written) {
                PDF_begin_page(doc.pdf(), image->width, image->height);
                PDF_place_image(doc.pdf(), image, 0.0, 0.0, 1.0);
                PDF_end_page(doc.pdf());
            }
            PDF_close_image(doc.pdf(), image);
        }
        std::string_view pdf = doc.close();
        FUZZ_CHECK(unexpected_errors == 0);
        if (reports.errors > 0)
            continue; // an allocation too large for the fuzzer's memory
        std::optional<folium_test::PdfFile> closed = check_closed(pdf, true);
        if (!written)
            continue;
        std::vector<std::string> images = image_streams(closed, binary);
        FUZZ_CHECK(images.size() == (seen.soft_mask != nullptr ? 2u : 1u));
        const std::string &colour = images.back();
        if (seen.soft_mask != nullptr)
            check_rows(images[0], seen_mask);
        if (seen.parms.predictor == 15)
            check_rows(colour, seen);
        else if (carried)
            carried(colour, seen);
    }
}

} // namespace fuzz
