// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gif_fuzz.cpp - fuzz target: the GIF reader on any file, then the image written in both modes and
// read back.
#include "fuzz_support.h"

#include "folium.h"
#include "inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/image.gif";
    fuzz::write_file(path, data, size);

    for (bool binary : {true, false}) {
        fuzz::MemDoc doc(binary);
        PDF_image *image = PDF_open_GIF(doc.pdf(), path.c_str());
        unsigned width = 0;
        unsigned height = 0;
        if (image != nullptr) {
            // What the reader promises of every image it accepts: the
            // screen, grown to hold the first image, of palette indices.
            // No larger than readers draw.
            FUZZ_CHECK(image->width > 0 && image->width <= 65536);
            FUZZ_CHECK(image->height > 0 && image->height <= 65536);
            FUZZ_CHECK(static_cast<unsigned long long>(image->width) * image->height <= 1ULL << 31);
            FUZZ_CHECK(image->bpc == 8 && image->components == 1 && image->indexed == 1);
            FUZZ_CHECK(image->colorspace == PDF_DEVICE_RGB && image->palette_size == 256);
            FUZZ_CHECK(image->filter == PDF_FILTER_FLATE && image->parms.predictor == 0);
            FUZZ_CHECK(image->soft_mask == nullptr && image->icc.fill == nullptr);
            FUZZ_CHECK(image->mask_count == 0 ||
                       (image->mask_count == 2 && image->mask[0] == image->mask[1] &&
                        image->mask[0] >= 0 && image->mask[0] <= 255));
            // Large screens are sound too, but take longer than a fuzzer
            // should wait.
            if (static_cast<unsigned long long>(image->width) * image->height <= 1u << 22) {
                width = image->width;
                height = image->height;
                PDF_begin_page(doc.pdf(), width, height);
                PDF_place_image(doc.pdf(), image, 0.0, 0.0, 1.0);
                PDF_end_page(doc.pdf());
            }
            PDF_close_image(doc.pdf(), image);
        }
        std::optional<folium_test::PdfFile> closed = fuzz::check_closed(doc.close());
        FUZZ_CHECK(fuzz::reports.errors == 0);
        if (width == 0)
            continue;
        // Every page row is there, whatever could be decoded.
        std::vector<std::string> images = fuzz::image_streams(closed, binary);
        FUZZ_CHECK(images.size() == 1);
        bool complete = false;
        std::string rows = folium_test::inflate_all(images[0], &complete);
        FUZZ_CHECK(complete);
        FUZZ_CHECK(rows.size() == static_cast<size_t>(width) * height);
    }
    return 0;
}
