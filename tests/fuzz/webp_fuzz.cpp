// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// webp_fuzz.cpp - fuzz target: the WebP reader on any file, its first and last frame written in
// both modes and read back.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/image.webp";
    fuzz::fuzz_reader(path, data, size, PDF_open_WebP, nullptr);
    PDF_image *first = PDF_open_WebP(nullptr, path.c_str());
    int frames = first != nullptr ? first->pictures : 0;
    PDF_close_image(nullptr, first);
    if (frames > 1 && frames <= 64)
        fuzz::fuzz_reader(
            path, data, size,
            [frames](PDF *pdf, const char *name) {
                return PDF_open_WebP_frame(pdf, name, frames - 1);
            },
            nullptr);
    return 0;
}
