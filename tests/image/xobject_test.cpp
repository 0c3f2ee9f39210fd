// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// xobject_test.cpp - image XObjects, palettes, drawing, procedure sets and hand-filled images.
#include "image/image_internal.h"
#include "image_test_util.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace image_test;
using folium_test::reports;
using folium_test::TempDoc;

// A record filled by hand, as a caller without a reader would: raw samples
// from a memory source.
struct HandImage {
    PDF_image image{};
    explicit HandImage(unsigned width = 8, unsigned height = 2, unsigned components = 1,
                       PDF_colorspace cs = PDF_DEVICE_GRAY, PDF_filter filter = PDF_FILTER_NONE)
    {
        image.filename = "hand-made";
        image.width = width;
        image.height = height;
        image.bpc = 8;
        image.components = components;
        image.colorspace = cs;
        image.filter = filter;
        image.close = [](PDF *, PDF_image *) {};
        reload(samples, sizeof samples);
    }
    void reload(unsigned char *data, long length)
    {
        PDF_data_source_from_buf(nullptr, &image.src, data, length);
    }
    PDF_image *get() { return &image; }
};

// The ASCII85 form of the same samples: four groups of five characters stand for 16 bytes. With
// the end mark and the line end it is 20 + 2 + 1 = 23 bytes, and the stream's length counts them
// all.
const std::string ascii_samples = "E+*BjE+*BjE+*BjE+*Bj~>\n";
// Built with an explicit size, so the length is that of the array whatever bytes it holds.
const std::string raw_samples(reinterpret_cast<const char *>(samples), sizeof samples);

// The object number is fixed, so this fits only an image that is the first thing written to a
// document with no page open.
std::string head(const std::string &body) { return "4 0 obj\n<<" + body; }

// The part of the dictionary that stays the same in each variant. The colour cases use it too,
// because these entries do not depend on the number of components.
const std::string grey_lines = "/Type /XObject\n/Subtype /Image\n/Name /I0\n/Width 8\n"
                               "/Height 2\n/BitsPerComponent 8\n";

// Every dictionary variant: written with no page open, so the XObject is
// object 4 and its length object 5.
TEST(ImageXObject, DictionaryVariants)
{
    struct Case {
        const char *what;
        bool binary;
        PDF_filter filter;
        unsigned components;
        PDF_colorspace cs;
        int adobe;
        std::string colour_and_filter;
        PDF_decode_parms parms{};
        int mask_count = 0;
    };
    const Case cases[] = {
        {"binary, no filter", true, PDF_FILTER_NONE, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n"},
        {"ASCII, no filter", false, PDF_FILTER_NONE, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/ASCII85Decode]\n"},
        {"binary, DCT", true, PDF_FILTER_DCT, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/DCTDecode]\n"},
        {"ASCII, DCT", false, PDF_FILTER_DCT, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/ASCII85Decode /DCTDecode]\n"},
        {"binary, LZW", true, PDF_FILTER_LZW, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/LZWDecode]\n/DecodeParms [<</EarlyChange 0>>]\n"},
        {"ASCII, LZW", false, PDF_FILTER_LZW, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/ASCII85Decode /LZWDecode]\n"
         "/DecodeParms [null <</EarlyChange 0>>]\n"},
        {"binary, LZW with its own early change", true, PDF_FILTER_LZW, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/LZWDecode]\n/DecodeParms [<</EarlyChange 1>>]\n",
         PDF_decode_parms{0, 0, 0, 0, 1}},
        {"binary, Flate with a PNG predictor", true, PDF_FILTER_FLATE, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/FlateDecode]\n"
         "/DecodeParms [<</Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns 8>>]\n",
         PDF_decode_parms{15, 1, 8, 8, 0}},
        {"ASCII, Flate with a PNG predictor", false, PDF_FILTER_FLATE, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/ASCII85Decode /FlateDecode]\n"
         "/DecodeParms [null <</Predictor 12 /Columns 8>>]\n",
         PDF_decode_parms{12, 0, 0, 8, 0}},
        {"Flate without a predictor has no parameters", true, PDF_FILTER_FLATE, 1, PDF_DEVICE_GRAY,
         0, "/ColorSpace /DeviceGray\n/Filter [/FlateDecode]\n", PDF_decode_parms{1, 1, 8, 8, 0}},
        {"colour-key mask", true, PDF_FILTER_NONE, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Mask [0 16]\n", PDF_decode_parms{}, 2},
        {"binary, Flate", true, PDF_FILTER_FLATE, 1, PDF_DEVICE_GRAY, 0,
         "/ColorSpace /DeviceGray\n/Filter [/FlateDecode]\n"},
        {"colour", true, PDF_FILTER_NONE, 3, PDF_DEVICE_RGB, 0, "/ColorSpace /DeviceRGB\n"},
        {"CMYK", true, PDF_FILTER_DCT, 4, PDF_DEVICE_CMYK, 0,
         "/ColorSpace /DeviceCMYK\n/Filter [/DCTDecode]\n"},
        {"CMYK from Adobe", true, PDF_FILTER_DCT, 4, PDF_DEVICE_CMYK, 1,
         "/ColorSpace /DeviceCMYK\n/Decode [1 0 1 0 1 0 1 0]\n/Filter [/DCTDecode]\n"},
        {"CMYK from Adobe, ASCII", false, PDF_FILTER_DCT, 4, PDF_DEVICE_CMYK, 1,
         "/ColorSpace /DeviceCMYK\n/Decode [1 0 1 0 1 0 1 0]\n"
         "/Filter [/ASCII85Decode /DCTDecode]\n"},
        {"three components from Adobe", true, PDF_FILTER_DCT, 3, PDF_DEVICE_RGB, 1,
         "/ColorSpace /DeviceRGB\n/Filter [/DCTDecode]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDoc doc(c.binary, true, "doc.pdf", 5);
        HandImage hand(8, 2, c.components, c.cs, c.filter);
        hand.image.adobe = c.adobe;
        hand.image.parms = c.parms;
        hand.image.mask_count = c.mask_count;
        hand.image.mask[1] = 16;
        PDF_put_image(doc.pdf(), hand.get());
        std::string pdf = doc.close();
        std::string data = c.binary ? raw_samples : ascii_samples;
        EXPECT_EQ(object_text(pdf, 4), head(grey_lines) + c.colour_and_filter +
                                           "/Length 5 0 R\n>>\nstream\n" + data +
                                           "endstream\nendobj\n");
        EXPECT_EQ(object_text(pdf, 5), "5 0 obj\n" + std::to_string(data.size()) + "\nendobj\n");
        EXPECT_EQ(hand.image.number, 0);
        for (const folium_test::Report &r : reports())
            EXPECT_EQ(r.message, "Empty document!"); // no page was made
    }
}

TEST(ImageXObject, PaletteObjectsAndNumbering)
{
    struct Case {
        bool binary;
        std::string palette_filter;
        std::string palette_data;
    };
    const Case cases[] = {
        {true, "", std::string("\xFF\x00\x00\x00\x00\xFF", 6) + "\n"},
        {false, "/Filter [/ASCII85Decode]\n", "rr<$!!<3~>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.binary);
        TempDoc doc(c.binary);
        unsigned char indices[2] = {0, 1};
        HandImage hand(2, 1, 3, PDF_DEVICE_RGB);
        hand.reload(indices, 2);
        hand.image.indexed = 1;
        hand.image.palette_size = 2;
        hand.image.palette[0][0] = 0xFF; // red
        hand.image.palette[1][2] = 0xFF; // blue
        PDF_put_image(doc.pdf(), hand.get());
        std::string pdf = doc.close();

        // Palette N=4, its length 5, the image 6, its length 7.
        EXPECT_EQ(object_text(pdf, 4), "4 0 obj\n<<" + c.palette_filter +
                                           "/Length 5 0 R\n>>\nstream\n" + c.palette_data +
                                           "endstream\nendobj\n");
        EXPECT_EQ(object_text(pdf, 5),
                  "5 0 obj\n" + std::to_string(c.palette_data.size()) + "\nendobj\n");
        std::string image = object_text(pdf, 6);
        EXPECT_NE(image.find("/ColorSpace [/Indexed /DeviceRGB 1 4 0 R ]\n"), std::string::npos)
            << image;
        EXPECT_EQ(number_after(image, "/Length "), 7);
        EXPECT_NE(object_text(pdf, 7), "");
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    }
}

TEST(ImageXObject, BinaryPaletteOfTwoEntriesHasLength7)
{
    TempDoc doc(true);
    HandImage hand(2, 1, 1, PDF_DEVICE_GRAY);
    hand.image.indexed = 1;
    hand.image.palette_size = 2;
    PDF_put_image(doc.pdf(), hand.get());
    EXPECT_EQ(object_text(doc.close(), 5), "5 0 obj\n7\nendobj\n");
}

// A palette image drawn on a page: each index shows its palette colour.
TEST(ImageXObject, PaletteImageRendersItsColours)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        TempDoc doc(binary);
        unsigned char indices[2] = {0, 1};
        HandImage hand(2, 1, 3, PDF_DEVICE_RGB);
        hand.reload(indices, 2);
        hand.image.indexed = 1;
        hand.image.palette_size = 2;
        hand.image.palette[0][0] = 0xFF;
        hand.image.palette[1][2] = 0xFF;
        PDF_begin_page(doc.pdf(), 20, 10);
        PDF_place_image(doc.pdf(), hand.get(), 0, 0, 10);
        PDF_end_page(doc.pdf());
        doc.close();
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
        for (const Pixmap &p : {render_poppler(doc.path(), 1), render_mupdf(doc.path(), 1)}) {
            ASSERT_EQ(p.width, 20);
            ASSERT_EQ(p.channels, 3);
            const unsigned char *left = &p.data[(5 * 20 + 4) * 3];
            const unsigned char *right = &p.data[(5 * 20 + 15) * 3];
            EXPECT_GT(left[0], 200);
            EXPECT_LT(left[2], 50);
            EXPECT_LT(right[0], 50);
            EXPECT_GT(right[2], 200);
        }
    }
}

// Records the library cannot write are the caller's mistake: the call is
// refused with a warning, nothing is written, and the document goes on to
// a sound end (the table of every such record is in draw/misuse_test).
TEST(ImageXObject, RecordsThatCannotBeWrittenAreRefused)
{
    struct Case {
        const char *what;
        unsigned components;
        PDF_colorspace cs;
        int indexed;
        const char *message;
    };
    const Case cases[] = {
        {"calibrated space", 3, PDF_CAL_RGB, 0,
         "Image hand-made not written: its colour space /CalRGB is none that the library writes "
         "for an image (a device space, its palette marked by `indexed`)"},
        {"indexed as colour space", 1, PDF_INDEXED, 0,
         "Image hand-made not written: its colour space /Indexed is none that the library writes "
         "for an image (a device space, its palette marked by `indexed`)"},
        {"palette over four components", 4, PDF_DEVICE_CMYK, 1,
         "Image hand-made not written: its palette image has 4 colour components (1 expected)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDoc doc(true);
        HandImage hand(8, 2, c.components, c.cs);
        hand.image.indexed = c.indexed;
        hand.image.palette_size = 2;
        PDF_begin_page(doc.pdf(), 10, 10);
        std::string before = doc.bytes_so_far();
        PDF_put_image(doc.pdf(), hand.get());
        EXPECT_EQ(doc.bytes_so_far(), before);
        std::string pdf = doc.close();
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, c.message);
        EXPECT_EQ(doc.status(), 0);
        EXPECT_EQ(pdf.find("/Subtype /Image\n"), std::string::npos);
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    }
}

// Under the default handler such a warning is printed and the program
// goes on: the document is completed without the image.
TEST(ImageXObject, RefusalsLeaveTheProgramGoingUnderTheDefaultHandler)
{
    testing::internal::CaptureStderr();
    TempDoc doc(true, false);
    HandImage hand(8, 2, 3, PDF_LAB);
    PDF_put_image(doc.pdf(), hand.get());
    PDF_begin_page(doc.pdf(), 10, 10);
    HandImage drawn;
    PDF_place_image(doc.pdf(), drawn.get(), 0, 0, 0);
    doc.close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Folium warning: Image hand-made not written: its colour space /Lab is none that "
              "the library writes for an image (a device space, its palette marked by "
              "`indexed`)\nFolium warning: Scale factor 0 for image hand-made: nothing drawn\n");
    EXPECT_EQ(doc.status(), 0);
}

TEST(ImageDrawing, ScaleZeroDrawsNothing)
{
    for (double scale : {0.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(scale);
        TempDoc doc(true);
        HandImage hand;
        PDF_begin_page(doc.pdf(), 10, 10);
        PDF_put_image(doc.pdf(), hand.get());
        std::string before = doc.bytes_so_far();
        PDF_execute_image(doc.pdf(), hand.get(), 1, 2, scale);
        EXPECT_EQ(doc.bytes_so_far(), before);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, std::string("Scale factor ") +
                                            (scale == 0.0 ? "0" : "that is no number") +
                                            " for image hand-made: nothing drawn");
        EXPECT_EQ(doc.pdf()->procset, 0);
        doc.close();
        EXPECT_EQ(doc.status(), 0);
    }
}

TEST(ImageDrawing, OperatorsAndSections)
{
    struct Case {
        const char *what;
        double x, y, scale;
        const char *drawing;
    };
    // The matrix is width * scale, 0, 0, height * scale, x, y. For the second row 8 * 2.5 = 20 and
    // 2 * 2.5 = 5, placed at 10 20. A negative scale turns the image about its origin: -8 and -2.
    const Case cases[] = {
        {"at the origin", 0, 0, 1, "q\n8 0 0 2 0 0 cm\n/I0 Do\nQ\n"},
        {"moved and scaled", 10, 20, 2.5, "q\n20 0 0 5 10 20 cm\n/I0 Do\nQ\n"},
        {"negative scale", 10, 20, -1, "q\n-8 0 0 -2 10 20 cm\n/I0 Do\nQ\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDoc doc(true);
        HandImage hand;
        PDF_begin_page(doc.pdf(), 100, 100);
        // Placing puts the image and then draws it. An XObject is an indirect object and cannot
        // stand inside a content stream, so the open section has to end before it and a new one
        // has to start for the drawing.
        PDF_place_image(doc.pdf(), hand.get(), c.x, c.y, c.scale);
        PDF_end_page(doc.pdf());
        std::string pdf = doc.close();
        // Section 5 (length 6) is ended by the image (7, length 8); the
        // drawing is in section 9.
        EXPECT_EQ(object_text(pdf, 5), "5 0 obj\n<</Length 6 0 R\n>>\nstream\nendstream\nendobj\n");
        EXPECT_EQ(object_text(pdf, 9), std::string("9 0 obj\n<</Length 10 0 R\n>>\nstream\n") +
                                           c.drawing + "endstream\nendobj\n");
        // The page lists both sections in the order they were written; readers treat them as one
        // content stream.
        EXPECT_NE(object_text(pdf, 4).find("/Contents [5 0 R 9 0 R ]\n"), std::string::npos);
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    }
}

TEST(ImageDrawing, OpenTextObjectIsEndedFirst)
{
    TempDoc doc(true);
    HandImage hand;
    PDF_begin_page(doc.pdf(), 100, 100);
    // Opens a text object with BT. The q and cm operators are not allowed inside one, and a text
    // object must not be left open when its section ends.
    pdf_begin_text(doc.pdf());
    PDF_place_image(doc.pdf(), hand.get(), 0, 0, 1);
    PDF_end_page(doc.pdf());
    std::string pdf = doc.close();
    // The ET goes into the section that holds the BT, before that section is closed for the image.
    EXPECT_EQ(object_text(pdf, 5),
              "5 0 obj\n<</Length 6 0 R\n>>\nstream\nBT\nET\nendstream\nendobj\n");
    EXPECT_NE(object_text(pdf, 9).find("stream\nq\n"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

TEST(ImageDrawing, SameImageTwiceAndOnLaterPages)
{
    TempDoc doc(true);
    HandImage hand;
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_place_image(doc.pdf(), hand.get(), 0, 0, 1);
    // The source is set up again because placing the record a second time writes its samples a
    // second time.
    hand.reload(samples, sizeof samples);
    PDF_place_image(doc.pdf(), hand.get(), 10, 10, 1);
    // The record keeps the number of its latest put, 1, while the document counts both. A later
    // drawing of the record therefore names /I1.
    EXPECT_EQ(hand.image.number, 1);
    EXPECT_EQ(doc.pdf()->image_count, 2);
    PDF_end_page(doc.pdf());
    PDF_begin_page(doc.pdf(), 100, 100);
    // Draws without putting: the XObject already in the file serves the second page too, and the
    // image count does not grow.
    PDF_execute_image(doc.pdf(), hand.get(), 50, 50, 1);
    PDF_end_page(doc.pdf());
    std::string pdf = doc.close();

    // Two XObjects /I0 and /I1; the later drawings use /I1. The first page
    // names both, the second only the one it draws.
    std::size_t first = pdf.find("/Name /I0\n");
    std::size_t second = pdf.find("/Name /I1\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    std::size_t draws = 0;
    // Counts one drawing of /I1 on each page. Stepping past the start of a match keeps the search
    // from finding it again.
    for (std::size_t at = 0; (at = pdf.find("/I1 Do\n", at)) != std::string::npos; ++at)
        ++draws;
    EXPECT_EQ(draws, 2u);
    // Object 4 is the page. Its sections 5 and 9 are each ended by an image, 7 and 11, and each of
    // these streams is followed by its length object, so the images are four numbers apart.
    EXPECT_NE(pdf.find("/XObject <</I0 7 0 R\n/I1 11 0 R\n>>"), std::string::npos);
    EXPECT_NE(pdf.find("/Resources 19 0 R\n"), std::string::npos);
    EXPECT_NE(pdf.find("19 0 obj\n<</ProcSet [/PDF /ImageB]\n/XObject <</I1 11 0 R\n>>"),
              std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

TEST(ImageDrawing, NoPageOpen)
{
    TempDoc doc(true);
    HandImage hand;
    // The object is written outside any page; drawing writes nothing.
    PDF_put_image(doc.pdf(), hand.get());
    EXPECT_NE(object_text(doc.bytes_so_far(), 4), "");
    std::string before = doc.bytes_so_far();
    // The image was put, so only the missing page keeps it from being drawn.
    PDF_execute_image(doc.pdf(), hand.get(), 0, 0, 1);
    hand.reload(samples, sizeof samples);
    PDF_place_inline_image(doc.pdf(), hand.get(), 0, 0, 1);
    EXPECT_EQ(doc.bytes_so_far(), before);
    // With no page to draw on, no procedure set may be recorded either.
    EXPECT_EQ(doc.pdf()->procset, 0);
    doc.close();
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

// Procedure sets, one rule for XObjects and inline images: ImageC for three
// components or a palette, ImageB otherwise.
TEST(ImageDrawing, ProcedureSets)
{
    struct Case {
        const char *what;
        unsigned components;
        PDF_colorspace cs;
        int indexed;
        bool inline_image;
        int procset;
    };
    const Case cases[] = {
        {"grey XObject", 1, PDF_DEVICE_GRAY, 0, false, PROCSET_IMAGEB},
        {"colour XObject", 3, PDF_DEVICE_RGB, 0, false, PROCSET_IMAGEC},
        {"CMYK XObject", 4, PDF_DEVICE_CMYK, 0, false, PROCSET_IMAGEB},
        {"palette XObject over grey", 1, PDF_DEVICE_GRAY, 1, false, PROCSET_IMAGEC},
        {"grey inline", 1, PDF_DEVICE_GRAY, 0, true, PROCSET_IMAGEB},
        {"colour inline", 3, PDF_DEVICE_RGB, 0, true, PROCSET_IMAGEC},
        {"CMYK inline", 4, PDF_DEVICE_CMYK, 0, true, PROCSET_IMAGEB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDoc doc(true);
        HandImage hand(1, 1, c.components, c.cs);
        hand.image.indexed = c.indexed;
        hand.image.palette_size = 1;
        PDF_begin_page(doc.pdf(), 10, 10);
        if (c.inline_image)
            PDF_place_inline_image(doc.pdf(), hand.get(), 0, 0, 1);
        else
            PDF_place_image(doc.pdf(), hand.get(), 0, 0, 1);
        EXPECT_EQ(doc.pdf()->procset, c.procset);
        PDF_end_page(doc.pdf());
        std::string pdf = doc.close();
        const char *expected =
            c.procset == PROCSET_IMAGEB ? "/ProcSet [/PDF /ImageB]\n" : "/ProcSet [/PDF /ImageC]\n";
        EXPECT_NE(pdf.find(expected), std::string::npos);
    }
}

// Grey blocks filled by hand, written raw and as ASCII85, as an XObject and
// inline: both renderers show its samples. Readers may resample at block
// edges, so the middle of each 4 by 4 block is compared.
TEST(HandFilledImage, RendersItsSamples)
{
    constexpr int w = 32, h = 16;
    unsigned char blocks[w * h];
    auto value = [](int x, int y) {
        return static_cast<unsigned char>((x / 4) * 30 + (y / 4) * 7);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            blocks[y * w + x] = value(x, y);

    for (bool binary : {true, false}) {
        for (bool inline_image : {false, true}) {
            SCOPED_TRACE(std::string(binary ? "binary" : "ASCII") +
                         (inline_image ? " inline" : " XObject"));
            TempDoc doc(binary);
            HandImage hand(w, h, 1, PDF_DEVICE_GRAY);
            hand.reload(blocks, sizeof blocks);
            PDF_begin_page(doc.pdf(), w, h);
            if (inline_image)
                PDF_place_inline_image(doc.pdf(), hand.get(), 0, 0, 1);
            else
                PDF_place_image(doc.pdf(), hand.get(), 0, 0, 1);
            PDF_end_page(doc.pdf());
            doc.close();
            EXPECT_TRUE(reports().empty());
            EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
            for (const Pixmap &p : {render_poppler(doc.path(), 1), render_mupdf(doc.path(), 1)}) {
                ASSERT_EQ(p.width, w);
                ASSERT_EQ(p.height, h);
                ASSERT_EQ(p.channels, 3);
                for (int y = 1; y < h; y += 4)
                    for (int x = 1; x < w; x += 4)
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx) {
                                std::size_t at =
                                    static_cast<std::size_t>(((y + dy) * w + x + dx) * 3);
                                EXPECT_NEAR(p.data[at], value(x, y), 2) << x << "," << y;
                            }
            }
        }
    }
}

} // namespace

namespace {

// Drawing an image that was never put would name an XObject no page has:
// it is refused with a warning and nothing is drawn, also for an image put
// into another document.
TEST(ImageDrawing, AnImageNeverPutIsNotDrawn)
{
    TempDoc other(true);
    HandImage elsewhere;
    // This gives the record number 0 in the other document, the same number a fresh record has.
    // The number alone thus cannot show whether an image was put, or into which document.
    PDF_put_image(other.pdf(), elsewhere.get());

    TempDoc doc(true);
    HandImage never;
    PDF_begin_page(doc.pdf(), 10, 10);
    for (HandImage *hand : {&never, &elsewhere}) {
        // Cleared for each record, so that the count of one report below belongs to this drawing
        // alone.
        folium_test::clear_reports();
        std::string before = doc.bytes_so_far();
        PDF_execute_image(doc.pdf(), hand->get(), 0, 0, 1);
        EXPECT_EQ(doc.bytes_so_far(), before);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Image hand-made was not put");
    }
    PDF_end_page(doc.pdf());
    std::string pdf = doc.close();
    EXPECT_EQ(pdf.find(" Do\n"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

// A soft mask is written before its image as an XObject of its own, named
// by the image's /SMask and by no page; readers composite the image by it:
// a red square whose left half is opaque and right half transparent shows
// red on the left and the white page on the right.
TEST(ImageXObject, SoftMaskComposites)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::vector<unsigned char> red(16 * 16 * 3);
        for (std::size_t i = 0; i < red.size(); i += 3)
            red[i] = 255;
        std::vector<unsigned char> alpha(16 * 16);
        for (std::size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = i % 16 < 8 ? 255 : 0;
        HandImage colour(16, 16, 3, PDF_DEVICE_RGB);
        colour.reload(red.data(), static_cast<long>(red.size()));
        HandImage mask(16, 16, 1, PDF_DEVICE_GRAY);
        mask.reload(alpha.data(), static_cast<long>(alpha.size()));
        colour.image.soft_mask = mask.get();

        TempDoc doc(binary, true, "doc.pdf", 4);
        PDF_begin_page(doc.pdf(), 16, 16);
        PDF_place_image(doc.pdf(), colour.get(), 0, 0, 1);
        PDF_end_page(doc.pdf());
        std::string pdf = doc.close();
        EXPECT_TRUE(reports().empty());
        // Page 4 and its first section 5 (length 6), the mask 7 (length
        // 8), the image 9.
        EXPECT_NE(object_text(pdf, 9).find("/SMask 7 0 R\n"), std::string::npos);
        EXPECT_NE(object_text(pdf, 7).find("/Subtype /Image\n/Width 16\n"), std::string::npos);
        EXPECT_NE(pdf.find("/XObject <</I0 9 0 R\n>>"), std::string::npos);
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
        for (const Pixmap &page : {render_poppler(doc.path(), 1), render_mupdf(doc.path(), 1)}) {
            ASSERT_EQ(page.width, 16);
            ASSERT_EQ(page.channels, 3);
            const unsigned char *left = &page.data[(8 * 16 + 2) * 3];
            const unsigned char *right = &page.data[(8 * 16 + 13) * 3];
            EXPECT_GT(left[0], 200);
            EXPECT_LT(left[1], 60);
            EXPECT_GT(right[1], 200);
            EXPECT_GT(right[2], 200);
        }
    }
}

} // namespace

namespace {

// An ICC profile goes into a stream of its own, unchanged, named by the
// image's /ICCBased colour space with the device space as the alternate;
// for a palette image it is the palette's base. Readers draw the image.
TEST(ImageXObject, IccProfile)
{
    std::string profile = folium_test::read_file("/usr/share/color/icc/ghostscript/a98.icc");
    ASSERT_GT(profile.size(), 128u);
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "palette" : "RGB");
        std::vector<unsigned char> samples(4 * 4 * 3, 200);
        HandImage hand(4, 4, indexed ? 1 : 3, indexed ? PDF_DEVICE_GRAY : PDF_DEVICE_RGB);
        if (indexed) {
            hand.image.indexed = 1;
            hand.image.palette_size = 1;
            hand.image.palette[0][0] = 30;
            samples.assign(16, 0);
        }
        hand.reload(samples.data(), static_cast<long>(samples.size()));
        PDF_data_source_from_buf(nullptr, &hand.image.icc,
                                 reinterpret_cast<unsigned char *>(profile.data()),
                                 static_cast<long>(profile.size()));
        hand.image.icc_components = 3;

        TempDoc doc(true, true, "doc.pdf", 3);
        PDF_begin_page(doc.pdf(), 4, 4);
        PDF_place_image(doc.pdf(), hand.get(), 0, 0, 1);
        PDF_end_page(doc.pdf());
        std::string pdf = doc.close();
        EXPECT_TRUE(reports().empty());
        // Page 4, section 5 (length 6), the profile 7 (length 8).
        std::string icc = object_text(pdf, 7);
        EXPECT_EQ(
            icc.rfind("7 0 obj\n<</N 3\n/Alternate /DeviceRGB\n/Length 8 0 R\n>>\nstream\n", 0),
            0u);
        EXPECT_NE(icc.find("stream\n" + profile + "endstream\n"), std::string::npos);
        std::string expected = indexed ? "/ColorSpace [/Indexed [/ICCBased 7 0 R] 0 9 0 R ]\n"
                                       : "/ColorSpace [/ICCBased 7 0 R]\n";
        EXPECT_NE(pdf.find(expected), std::string::npos);
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
        EXPECT_EQ(render_poppler(doc.path(), 1).width, 4);
        EXPECT_EQ(render_mupdf(doc.path(), 1).width, 4);
    }
}

} // namespace
