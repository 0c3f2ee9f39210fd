// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// draw_support.h - helpers of the drawing tests: pages rendered by real readers, their pixels.
#pragma once

#include "test_support.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace draw_test {

using namespace folium_test;

using Rgb = std::array<int, 3>;

// A rendered page at 72 dots per inch: one pixel per PDF unit.
struct Raster {
    Pixmap pixmap;
    std::string problems; // what the renderer said, when it failed

    int width() const { return pixmap.width; }
    int height() const { return pixmap.height; }
    // The pixel that covers the point (x, y) of the page, y counted up
    // from the bottom edge as PDF counts it.
    Rgb at(double x, double y) const
    {
        int column = static_cast<int>(x);
        int row = pixmap.height - 1 - static_cast<int>(y);
        if (pixmap.channels != 3 || column < 0 || column >= pixmap.width || row < 0 ||
            row >= pixmap.height)
            return {-1, -1, -1};
        std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(pixmap.width) +
                         static_cast<std::size_t>(column)) *
                        3;
        return {pixmap.data[i], pixmap.data[i + 1], pixmap.data[i + 2]};
    }
};

inline Raster read_raster(const std::string &path)
{
    Raster r;
    r.pixmap = read_pnm(path);
    if (r.pixmap.channels != 3)
        r.problems = "not a PPM file: " + path;
    return r;
}

// Page 1 as mupdf draws it. This mupdf build says once that it has no
// colour management; anything else it says is a problem.
inline Raster render_mupdf(const std::string &pdf)
{
    std::string out = temp_path("mupdf.ppm");
    CommandResult r = run({"mutool", "draw", "-q", "-r", "72", "-o", out, pdf, "1"});
    std::string said = r.err;
    const std::string icc = "warning: ICC support is not available\n";
    if (said.compare(0, icc.size(), icc) == 0)
        said.erase(0, icc.size());
    Raster raster = read_raster(out);
    if (r.status != 0 || !said.empty())
        raster.problems += "mutool: " + r.err;
    return raster;
}

// Page 1 as poppler draws it.
inline Raster render_poppler(const std::string &pdf)
{
    std::string prefix = temp_path("poppler");
    CommandResult r =
        run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, prefix});
    Raster raster = read_raster(prefix + ".ppm");
    if (r.status != 0 || !r.err.empty())
        raster.problems += "pdftoppm: " + r.err;
    return raster;
}

// Within `tolerance` of the expected colour in every channel (the
// renderers' anti-aliasing and colour conversions differ a little).
inline ::testing::AssertionResult near(const Rgb &seen, const Rgb &expected, int tolerance = 40)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(seen[static_cast<std::size_t>(i)] - expected[static_cast<std::size_t>(i)]) >
            tolerance)
            return ::testing::AssertionFailure()
                   << "pixel " << seen[0] << "," << seen[1] << "," << seen[2] << " is not near "
                   << expected[0] << "," << expected[1] << "," << expected[2];
    }
    return ::testing::AssertionSuccess();
}

constexpr Rgb white = {255, 255, 255};
constexpr Rgb black = {0, 0, 0};
constexpr Rgb red = {255, 0, 0};
constexpr Rgb blue = {0, 0, 255};

} // namespace draw_test
