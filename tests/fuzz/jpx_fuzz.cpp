// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpx_fuzz.cpp - fuzz target: the JPEG 2000 box reader on any file, the carried image written in
// both modes and read back.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/image.jp2";
    std::string_view file(reinterpret_cast<const char *>(data), size);
    fuzz::fuzz_reader(path, data, size, PDF_open_JPX,
                      [&](std::string_view stream, const PDF_image &image) {
                          // The file from its start, unchanged.
                          FUZZ_CHECK(image.filter == PDF_FILTER_JPX);
                          FUZZ_CHECK(file.substr(0, stream.size()) == stream);
                      });
    return 0;
}
