// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// orientation_test.cpp - snapleaf's pages of photographs in each EXIF orientation, rendered.
#include "convert.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using snapleaf_test::sh;

struct Case {
    int orientation;
    bool keep;    // --no-auto-rotate
    double dpi_y; // the file's vertical resolution (the horizontal is 72), 0 for none
    std::string name;
    int quarter_turns = 0; // --rotate, clockwise
};

// Each orientation drawn upright, kept as stored, upright from a file
// whose pixels are twice as tall as wide, and upright then turned by
// --rotate: every page must show what ImageMagick shows for the same file,
// turned by -auto-orient (or not) and -rotate.
// The picture's four quarters differ in colour, so every mirror and turn
// gives a picture of its own.
TEST(Orientation, PagesShowTheUprightPhotograph)
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 48x32 xc:red -size 48x32 xc:lime +append \\( -size 48x32 xc:blue "
       "-size 48x32 xc:yellow +append \\) -append -quality 95 stored.jpg");
    std::string stored = folium_test::read_file(dir + "/stored.jpg");

    std::vector<Case> cases;
    for (int k = 1; k <= 8; ++k) {
        std::string file = dir + "/exif-" + std::to_string(k) + ".jpg";
        folium_test::write_file(file, snapleaf_test::with_orientation(stored, k));
        cases.push_back({k, false, 0, file});
        cases.push_back({k, true, 0, file});
        cases.push_back({k, false, 36, file});
        for (int turns = 1; turns <= 3; ++turns)
            cases.push_back({k, k % 2 == 0, 0, file, turns});
    }

    // The pages, as the conversion makes them from an opened image whose
    // reader gave it these facts.
    folium_test::TempDoc doc(true, true, "orientation.pdf");
    for (const Case &c : cases) {
        PDF_image *image = PDF_open_JPEG(doc.pdf(), c.name.c_str());
        ASSERT_NE(image, nullptr);
        image->orientation = c.orientation;
        image->dpi = c.dpi_y != 0 ? 72 : 0;
        image->dpi_y = c.dpi_y;
        snapleaf::LayoutOptions layout;
        layout.keep_orientation = c.keep;
        layout.quarter_turns = c.quarter_turns;
        layout.dpi = c.dpi_y != 0 ? 0 : 72;
        snapleaf::put_page(doc.pdf(), image, c.name.c_str(), layout);
        PDF_close_image(doc.pdf(), image);
    }
    doc.close();
    EXPECT_TRUE(folium_test::reports().empty());
    std::string pdf = doc.path();
    EXPECT_EQ(folium_test::qpdf_problems(pdf), "");

    sh("pdftoppm -r 72 '" + pdf + "' '" + dir + "/poppler'");
    sh("mutool draw -q -r 72 -o '" + dir + "/mupdf-%d.ppm' '" + pdf + "'");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (c.keep ? ", kept" : "") +
                     (c.dpi_y != 0 ? ", tall pixels" : "") + ", turned " +
                     std::to_string(90 * c.quarter_turns));
        std::string expected = dir + "/expected-" + std::to_string(i + 1) + ".ppm";
        sh("convert '" + c.name + "' " + (c.dpi_y != 0 ? "-resize '96x128!' " : "") +
           (c.keep ? "" : "-auto-orient ") + "-rotate " + std::to_string(90 * c.quarter_turns) +
           " -colorspace sRGB -type TrueColor 'ppm:" + expected + "'");
        folium_test::Pixmap want = folium_test::read_pnm(expected);
        ASSERT_GT(want.width, 0);

        char number[24];
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        const std::pair<const char *, std::string> rendered[] = {
            {"poppler", dir + "/poppler-" + number + ".ppm"},
            {"mupdf", dir + "/mupdf-" + std::to_string(i + 1) + ".ppm"},
        };
        for (const auto &[reader, file] : rendered) {
            SCOPED_TRACE(reader);
            folium_test::Pixmap got = folium_test::read_pnm(file);
            ASSERT_EQ(got.width, want.width);
            ASSERT_EQ(got.height, want.height);
            EXPECT_LT(folium_test::mean_difference(got, want), 8);
        }
    }
}

} // namespace
