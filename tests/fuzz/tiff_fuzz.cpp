// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// tiff_fuzz.cpp - fuzz target: the TIFF reader on any file, its first and last page written in both
// modes and read back.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/image.tif";
    std::string_view file(reinterpret_cast<const char *>(data), size);
    // Carried data are the file's bytes, or (fax data stored the other way
    // round) the same length of them.
    auto carried = [&](std::string_view stream, const PDF_image &image) {
        if (image.filter == PDF_FILTER_DCT)
            FUZZ_CHECK(stream.size() >= 4 && stream.substr(0, 2) == "\xFF\xD8" &&
                       stream.substr(stream.size() - 2) == "\xFF\xD9");
        else if (image.filter == PDF_FILTER_LZW ||
                 (image.filter == PDF_FILTER_FLATE && image.parms.predictor != 15))
            FUZZ_CHECK(file.find(stream) != std::string_view::npos);
        else
            FUZZ_CHECK(image.filter == PDF_FILTER_CCITT && stream.size() <= size);
    };
    fuzz::fuzz_reader(path, data, size, PDF_open_TIFF, carried);
    PDF_image *first = PDF_open_TIFF(nullptr, path.c_str());
    int pages = first != nullptr ? first->pictures : 0;
    PDF_close_image(nullptr, first);
    if (pages > 1)
        fuzz::fuzz_reader(
            path, data, size,
            [pages](PDF *pdf, const char *name) {
                return PDF_open_TIFF_page(pdf, name, pages - 1);
            },
            carried);
    return 0;
}
