// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// limits_test.cpp - a document with a thousand fonts and a thousand images, and one of each more.
#include "core/core_internal.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using folium_test::reports;

// 1001 fonts, each with metrics of its own, and 1001 image XObjects, a
// hundred of each to a page (each image drawn opens a content section of
// its own, and a page holds 512): the thousandth of each is /F999 and /I999, the one more
// /F1000 and /I1000, and the document is complete and sound.
TEST(Limits, ThousandFontsAndImagesAndOneMore)
{
    const int count = 1001;
    std::string fonts = folium_test::temp_folder("fonts");
    for (int i = 0; i < count; ++i) {
        std::string name = "Font" + std::to_string(i);
        folium_test::write_file(fonts + "/" + name + ".afm",
                                "StartFontMetrics 4.1\nFontName " + name +
                                    "\nEncodingScheme FontSpecific\nStartCharMetrics 1\n"
                                    "C 65 ; WX 600 ; N A ;\nEndCharMetrics\nEndFontMetrics\n");
    }

    folium_test::TempDoc doc(true);
    doc.info()->font_path = fonts.c_str();
    unsigned char grey[4] = {0, 85, 170, 255};
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0)
            PDF_begin_page(doc.pdf(), 500, 200);
        std::string name = "Font" + std::to_string(i);
        PDF_set_font(doc.pdf(), name.c_str(), 8, PDF_BUILTIN);
        PDF_show_xy(doc.pdf(), "A", i % 50 * 10, i % 100 / 50 * 100);

        PDF_image image{};
        image.width = 2;
        image.height = 2;
        image.bpc = 8;
        image.components = 1;
        image.colorspace = PDF_DEVICE_GRAY;
        PDF_data_source_from_buf(doc.pdf(), &image.src, grey, sizeof grey);
        PDF_place_image(doc.pdf(), &image, i % 50 * 10, i % 100 / 50 * 100 + 50, 1);
    }
    PDF_end_page(doc.pdf());
    EXPECT_LT(doc.pdf()->last_id, PDF_MAX_OBJECTS);
    std::string pdf = doc.close();

    // Only the warnings that the fonts have no program to embed.
    for (const folium_test::Report &r : reports())
        EXPECT_EQ(r.level, PDF_WARNING) << r.message;
    for (const char *name : {"/F999 ", "/F1000 ", "/I999 ", "/I1000 "})
        EXPECT_NE(pdf.find(name), std::string::npos) << name;
    EXPECT_NE(pdf.find("/F1000 8 Tf\n"), std::string::npos);
    EXPECT_NE(pdf.find("/I1000 Do\n"), std::string::npos);
    EXPECT_NE(pdf.find("/BaseFont /Font1000\n"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

} // namespace
