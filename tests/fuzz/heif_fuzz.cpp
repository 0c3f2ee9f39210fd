// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// heif_fuzz.cpp - fuzz target: the HEIF reader on any file, the primary image written in both modes
// and read back.
#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/image.heic";
    fuzz::fuzz_reader(path, data, size, PDF_open_HEIF, nullptr);
    return 0;
}
