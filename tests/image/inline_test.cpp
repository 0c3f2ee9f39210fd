// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inline_test.cpp - inline images: the abbreviated dictionary, its filters, its errors, and real
// readers.
#include "image/image_internal.h"
#include "image_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace image_test;
using folium_test::reports;
using folium_test::TempDoc;

PDF_image hand_image(unsigned components, PDF_colorspace cs, PDF_filter filter = PDF_FILTER_NONE)
{
    PDF_image image{};
    image.filename = "inline";
    image.width = 8;
    image.height = 2;
    image.bpc = 8;
    image.components = components;
    image.colorspace = cs;
    image.filter = filter;
    PDF_data_source_from_buf(nullptr, &image.src, samples, sizeof samples);
    return image;
}

// The content written into the page's open section by one placement.
std::string placed(bool binary, PDF_image &image, double x = 10, double y = 20, double scale = 4)
{
    // The mode decides whether the data is written raw or wrapped in ASCII85.
    TempDoc doc(binary);
    PDF_begin_page(doc.pdf(), 100, 100);
    // Everything up to here, page start included, is cut off below. The page is still open when
    // the second snapshot is taken, so nothing written by ending it gets into the result.
    std::string before = doc.bytes_so_far();
    PDF_place_inline_image(doc.pdf(), &image, x, y, scale);
    std::string after = doc.bytes_so_far();
    return after.substr(before.size());
}

TEST(InlineImage, GreyExampleInAsciiModeByteForByte)
{
    PDF_image image = hand_image(1, PDF_DEVICE_GRAY);
    EXPECT_EQ(placed(false, image), "q\n"
                                    "32 0 0 8 10 20 cm\n"
                                    "BI\n"
                                    "/W 8\n"
                                    "/H 2\n"
                                    "/BPC 8\n"
                                    "/CS /G\n"
                                    "/F /A85\n"
                                    "ID E+*BjE+*BjE+*BjE+*Bj~>\n"
                                    "EI\n"
                                    "Q\n");
    EXPECT_TRUE(reports().empty());
}

// The dictionary lines between "/CS " and "ID ": colour space, the Decode
// array of Adobe CMYK, the image's own filter, LZW's parameters.
TEST(InlineImage, DictionaryVariants)
{
    struct Case {
        const char *what;
        bool binary;
        unsigned components;
        PDF_colorspace cs;
        PDF_filter filter;
        int adobe;
        std::string lines;
    };
    const Case cases[] = {
        {"binary grey, no filter", true, 1, PDF_DEVICE_GRAY, PDF_FILTER_NONE, 0, "/G\n"},
        {"binary colour", true, 3, PDF_DEVICE_RGB, PDF_FILTER_NONE, 0, "/RGB\n"},
        {"binary DCT", true, 3, PDF_DEVICE_RGB, PDF_FILTER_DCT, 0, "/RGB\n/F /DCT\n"},
        {"ASCII DCT", false, 3, PDF_DEVICE_RGB, PDF_FILTER_DCT, 0, "/RGB\n/F [/A85 /DCT]\n"},
        {"binary LZW", true, 1, PDF_DEVICE_GRAY, PDF_FILTER_LZW, 0,
         "/G\n/F /LZW\n/DP <</EarlyChange 0>>\n"},
        {"ASCII LZW", false, 1, PDF_DEVICE_GRAY, PDF_FILTER_LZW, 0,
         "/G\n/F [/A85 /LZW]\n/DP [null <</EarlyChange 0>>]\n"},
        {"run length", true, 1, PDF_DEVICE_GRAY, PDF_FILTER_RUNLENGTH, 0, "/G\n/F /RL\n"},
        // Fax data name their width (other than a fax page's) and height.
        {"CCITT", false, 1, PDF_DEVICE_GRAY, PDF_FILTER_CCITT, 0,
         "/G\n/F [/A85 /CCF]\n/DP [null <</K 0 /Columns 8 /Rows 2>>]\n"},
        {"Flate", true, 1, PDF_DEVICE_GRAY, PDF_FILTER_FLATE, 0, "/G\n/F /Fl\n"},
        {"CMYK", true, 4, PDF_DEVICE_CMYK, PDF_FILTER_DCT, 0, "/CMYK\n/F /DCT\n"},
        {"CMYK from Adobe", true, 4, PDF_DEVICE_CMYK, PDF_FILTER_DCT, 1,
         "/CMYK\n/D [1 0 1 0 1 0 1 0]\n/F /DCT\n"},
        {"CMYK from Adobe, ASCII", false, 4, PDF_DEVICE_CMYK, PDF_FILTER_DCT, 1,
         "/CMYK\n/D [1 0 1 0 1 0 1 0]\n/F [/A85 /DCT]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PDF_image image = hand_image(c.components, c.cs, c.filter);
        image.adobe = c.adobe;
        std::string out = placed(c.binary, image);
        std::size_t cs = out.find("/CS ");
        std::size_t id = out.find("ID ");
        ASSERT_NE(cs, std::string::npos);
        ASSERT_NE(id, std::string::npos);
        EXPECT_EQ(out.substr(cs + 4, id - cs - 4), c.lines);
        // Binary data is followed directly by EI.
        if (c.binary) {
            EXPECT_EQ(out.substr(id + 3),
                      std::string(reinterpret_cast<char *>(samples), 16) + "EI\nQ\n");
        }
        EXPECT_TRUE(reports().empty());
    }
}

// A colour space an inline image cannot have, or one its components
// disagree with: the call is refused with a warning before anything of it
// is written, and the document goes on.
TEST(InlineImage, ColourSpaceReports)
{
    struct Case {
        unsigned components;
        PDF_colorspace cs;
        const char *message;
    };
    const std::string none = "is none that the library writes for an image (a device space, its "
                             "palette marked by `indexed`)";
    const Case cases[] = {
        {3, PDF_DEVICE_GRAY, "it has 3 colour components, but /DeviceGray has 1"},
        {1, PDF_DEVICE_RGB, "it has 1 colour components, but /DeviceRGB has 3"},
        {3, PDF_DEVICE_CMYK, "it has 3 colour components, but /DeviceCMYK has 4"},
        {1, PDF_INDEXED, "its colour space /Indexed @"},
        {3, PDF_CAL_RGB, "its colour space /CalRGB @"},
        {1, PDF_SEPARATION, "its colour space /Separation @"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        std::string message = c.message;
        if (message.back() == '@')
            message.replace(message.size() - 1, 1, none);
        PDF_image image = hand_image(c.components, c.cs);
        TempDoc doc(true);
        PDF_begin_page(doc.pdf(), 100, 100);
        std::string before = doc.bytes_so_far();
        PDF_place_inline_image(doc.pdf(), &image, 10, 20, 4);
        EXPECT_EQ(doc.bytes_so_far(), before);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Inline image inline not written: " + message);
        EXPECT_EQ(PDF_status(doc.pdf()), 0);
        doc.close();
        EXPECT_EQ(doc.status(), 0);
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
        folium_test::clear_reports();
    }
    // A palette image is refused inline whatever its colour space.
    PDF_image palette = hand_image(1, PDF_DEVICE_RGB);
    palette.indexed = 1;
    palette.palette_size = 2;
    TempDoc doc(true);
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_place_inline_image(doc.pdf(), &palette, 10, 20, 4);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message,
              "Inline image inline not written: an inline image cannot have a palette");
}

TEST(InlineImage, RepeatedPlacementsAndSections)
{
    TempDoc doc(false);
    PDF_image image = hand_image(1, PDF_DEVICE_GRAY);
    PDF_begin_page(doc.pdf(), 100, 100);
    // The memory source starts over at every run: each placement carries
    // the samples, with no setting up in between.
    PDF_place_inline_image(doc.pdf(), &image, 0, 0, 1);
    PDF_place_inline_image(doc.pdf(), &image, 0, 0, 0); // scale 0 is accepted here

    // After an XObject has closed the section, an inline image opens one.
    PDF_image other = hand_image(1, PDF_DEVICE_GRAY);
    PDF_put_image(doc.pdf(), &other);
    PDF_place_inline_image(doc.pdf(), &image, 5, 5, 1);
    EXPECT_EQ(doc.pdf()->image_count, 1); // only the XObject took a number
    PDF_end_page(doc.pdf());
    std::string pdf = doc.close();
    EXPECT_TRUE(reports().empty());

    std::string first = object_text(pdf, 5);
    std::size_t data = 0, count = 0;
    while ((data = first.find("ID E+*BjE+*BjE+*BjE+*Bj~>\nEI\n", data)) != std::string::npos) {
        ++count;
        ++data;
    }
    EXPECT_EQ(count, 2u);
    EXPECT_NE(first.find("0 0 0 0 0 0 cm\n"), std::string::npos);
    EXPECT_NE(object_text(pdf, 9).find("stream\nq\n8 0 0 2 5 5 cm\nBI\n"), std::string::npos);
    EXPECT_NE(object_text(pdf, 4).find("/Contents [5 0 R 9 0 R ]\n"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

TEST(InlineImage, OpenTextObjectIsEndedFirst)
{
    TempDoc doc(true);
    PDF_image image = hand_image(1, PDF_DEVICE_GRAY);
    PDF_begin_page(doc.pdf(), 100, 100);
    pdf_begin_text(doc.pdf());
    std::string before = doc.bytes_so_far();
    PDF_place_inline_image(doc.pdf(), &image, 0, 0, 1);
    EXPECT_EQ(doc.bytes_so_far().substr(before.size(), 5), "ET\nq\n");
}

// A real JPEG inline: the /F entry names the DCT filter, so readers decode
// it instead of showing the compressed bytes as samples.
TEST(InlineImage, JpegInlineRendersInBothReaders)
{
    for (Sample kind : {Sample::grey, Sample::colour, Sample::cmyk}) {
        std::string path = make_jpeg(kind);
        ASSERT_NE(path, "");
        // Decoded once per kind, since both output modes must give the same picture.
        Pixmap reference = decode_reference(path);
        for (bool binary : {true, false}) {
            SCOPED_TRACE(path + (binary ? " binary" : " ASCII"));
            TempDoc doc(binary);
            PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
            ASSERT_NE(image, nullptr);
            // Page size equals image size and the scale is 1, so rendering at 72 dpi gives one
            // pixel per sample and the result can be compared directly with the reference.
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_inline_image(doc.pdf(), image, 0, 0, 1);
            // The image can be closed before the page ends because its data already stands in the
            // page content.
            PDF_close_image(doc.pdf(), image);
            PDF_end_page(doc.pdf());
            // The file has to be complete before qpdf and the renderers open it by path.
            doc.close();
            EXPECT_TRUE(reports().empty());
            EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
            expect_matches(doc.path(), 1, reference, kind);
        }
    }
}

} // namespace
