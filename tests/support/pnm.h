// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pnm.h - binary PGM and PPM pictures read back from the renderers and ImageMagick, and compared.
#pragma once

#include <string>
#include <vector>

namespace folium_test {

struct Pixmap {
    int width = 0;
    int height = 0;
    int channels = 0; // 1 (PGM) or 3 (PPM); 0 when unreadable
    std::vector<unsigned char> data;
};

// A binary PGM (P5) or PPM (P6) with maximum value 255; channels 0 when
// the bytes are not one.
Pixmap parse_pnm(const std::string &bytes);
Pixmap read_pnm(const std::string &path);

// Mean absolute difference per sample of two pixmaps of the same size and
// channel count; 255 when they cannot be compared.
double mean_difference(const Pixmap &a, const Pixmap &b);

} // namespace folium_test
