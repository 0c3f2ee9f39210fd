// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_test.cpp - the JPEG reader's marker scan, its refusals and its file data source.
#include "image/image_internal.h"
#include "image_test_util.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace image_test;
using folium_test::reports;
using folium_test::TempDoc;

std::string junk(std::size_t n) { return std::string(n, 'A'); }

struct Accepted {
    unsigned width;
    unsigned height;
    unsigned components;
    PDF_colorspace colorspace;
    long header_offset;
    int adobe;
    double dpi;
};

struct Case {
    const char *what;
    std::string bytes;
    bool accepted;
    Accepted expect;
};

const Accepted rgb_2x3 = {3, 2, 3, DEVICE_RGB, 0, 0, 0.0};

Accepted at_offset(Accepted a, long offset)
{
    a.header_offset = offset;
    return a;
}
Accepted with_dpi(double dpi)
{
    Accepted a = rgb_2x3;
    a.dpi = dpi;
    return a;
}

std::vector<Case> reader_cases()
{
    const std::string frame = sof(0xC0, 8, 2, 3, 3);
    const std::string rest = sos("\x12\x34") + eoi();
    // A comment whose data would look like a progressive frame header if
    // the reader did not skip it by its length.
    const std::string long_comment =
        segment(0xFE, std::string(150, 'c') + "\xFF\xC2" + std::string(300, 'c'));
    std::vector<Case> cases = {
        {"baseline colour", tiny_jpeg(), true, rgb_2x3},
        {"grey", tiny_jpeg(2, 3, 1), true, {3, 2, 1, DEVICE_GRAY, 0, 0, 0.0}},
        {"four components", tiny_jpeg(2, 3, 4), true, {3, 2, 4, DEVICE_CMYK, 0, 0, 0.0}},
        {"extended sequential 8-bit", soi() + sof(0xC1, 8, 2, 3, 3) + rest, true, rgb_2x3},
        {"start of image at 128", junk(128) + tiny_jpeg(), true, at_offset(rgb_2x3, 128)},
        {"start of image at 768", junk(768) + tiny_jpeg(), true, at_offset(rgb_2x3, 768)},
        {"start of image at 769", junk(769) + tiny_jpeg(), false, {}},
        {"0xFF fill counts from its last byte", junk(10) + "\xFF\xFF\xFF" + tiny_jpeg(), true,
         at_offset(rgb_2x3, 13)},
        {"other markers before the start of image", junk(5) + "\xFF\xE0\x01" + tiny_jpeg(), true,
         at_offset(rgb_2x3, 8)},
        {"JFIF units 0", soi() + jfif(0, 72) + frame + rest, true, with_dpi(0.0)},
        {"JFIF units 1", soi() + jfif(1, 300) + frame + rest, true, with_dpi(300.0)},
        {"JFIF units 2", soi() + jfif(2, 72) + frame + rest, true, with_dpi(72 * 2.54)},
        {"JFIF unknown units", soi() + jfif(7, 72) + frame + rest, true, with_dpi(0.0)},
        {"JFIF density 0", soi() + jfif(1, 0) + frame + rest, true, with_dpi(0.0)},
        {"APP0 too short for JFIF",
         soi() + segment(0xE0, std::string("JFIF\0\x01\x01\x01\x01", 9)) + frame + rest, true,
         with_dpi(0.0)},
        {"JFIF header in a segment over 257 bytes",
         soi() +
             segment(0xE0, std::string("JFIF\0\x01\x01\x01\x00\x60\x00\x60\0\0", 14) +
                               std::string(400, 'j')) +
             frame + rest,
         true, with_dpi(96.0)},
        {"long segment skipped whole", soi() + long_comment + frame + rest, true, rgb_2x3},
        {"Adobe segment",
         soi() + adobe() + sof(0xC0, 8, 2, 3, 4) + rest,
         true,
         {3, 2, 4, DEVICE_CMYK, 0, 1, 0.0}},
        {"Adobe segment of length 12",
         soi() + segment(0xEE, "Adobe12345") + frame + rest,
         true,
         {3, 2, 3, DEVICE_RGB, 0, 1, 0.0}},
        {"APP14 of length 11 is no Adobe segment",
         soi() + segment(0xEE, "Adobe1234") + frame + rest, true, rgb_2x3},
        {"Adobe segment over 257 bytes",
         soi() + segment(0xEE, "Adobe" + std::string(600, 'a')) + frame + rest,
         true,
         {3, 2, 3, DEVICE_RGB, 0, 1, 0.0}},
        {"restart and TEM markers",
         soi() + marker(0xD0) + marker(0x01) + marker(0xD7) + frame + rest, true, rgb_2x3},
        {"stuffed zero is no marker", soi() + lit("\x12\xFF\x00\x34\xFF\xFF") + frame + rest, true,
         rgb_2x3},
        {"largest size, header only",
         soi() + sof(0xC0, 8, 65535, 65535, 3),
         true,
         {65535, 65535, 3, DEVICE_RGB, 0, 0, 0.0}},
        {"12-bit extended sequential", soi() + sof(0xC1, 12, 2, 3, 3) + rest, false, {}},
        {"two components", tiny_jpeg(2, 3, 2), false, {}},
        {"five components", tiny_jpeg(2, 3, 5), false, {}},
        {"no components", tiny_jpeg(2, 3, 0), false, {}},
        {"width 0", tiny_jpeg(2, 0, 3), false, {}},
        {"height 0", tiny_jpeg(0, 3, 3), false, {}},
        {"end of image before the frame header",
         soi() + jfif(1, 72) + eoi() + frame + rest,
         false,
         {}},
        {"ends inside a segment", soi() + jfif(1, 72).substr(0, 9), false, {}},
        {"ends inside the frame header", soi() + frame.substr(0, 8), false, {}},
        {"ends right after the start of image", soi(), false, {}},
        {"segment length 0", soi() + lit("\xFF\xFE\x00\x00") + frame + rest, false, {}},
        {"segment length 1", soi() + lit("\xFF\xFE\x00\x01") + frame + rest, false, {}},
        {"empty file", "", false, {}},
        {"only fill bytes", std::string(2000, '\xFF'), false, {}},
        {"no 0xFF at all", junk(100000), false, {}},
        {"GIF signature", lit("GIF89a\x01\x00\x01\x00\x00\x00\x00;"), false, {}},
    };
    for (int code : {0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF})
        cases.push_back({"refused frame type", soi() + sof(code, 8, 2, 3, 3) + rest, false, {}});
    return cases;
}

TEST(JpegReader, MarkerScanTable)
{
    TempDoc doc;
    for (const Case &c : reader_cases()) {
        SCOPED_TRACE(c.what);
        std::string path = temp_file("case.jpg", c.bytes);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        EXPECT_TRUE(reports().empty());
        if (!c.accepted) {
            EXPECT_EQ(image, nullptr);
            PDF_close_image(doc.pdf(), image);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.expect.width);
        EXPECT_EQ(image->height, c.expect.height);
        EXPECT_EQ(image->components, c.expect.components);
        EXPECT_EQ(image->colorspace, c.expect.colorspace);
        EXPECT_EQ(image->header_offset, c.expect.header_offset);
        EXPECT_EQ(image->adobe, c.expect.adobe);
        EXPECT_DOUBLE_EQ(image->dpi, c.expect.dpi);
        EXPECT_EQ(image->bpc, 8);
        EXPECT_EQ(image->filter, DCT);
        EXPECT_EQ(image->indexed, 0);
        EXPECT_EQ(image->filename, path.c_str());
        EXPECT_EQ(image->src.private_data, image);
        PDF_close_image(doc.pdf(), image);
    }
}

TEST(JpegReader, PseudoRandomFilesNeverHang)
{
    TempDoc doc;
    unsigned seed = 1;
    for (int n = 0; n < 200; ++n) {
        std::string bytes(static_cast<std::size_t>(n * 37 % 3000), '\0');
        for (char &c : bytes) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        // Half of them start like a JPEG, so the marker scan itself runs.
        if (n % 2 == 0)
            bytes = soi() + bytes;
        std::string path = temp_file("random.jpg", bytes);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        if (image != nullptr) {
            EXPECT_EQ(image->bpc, 8);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_close_image(doc.pdf(), image);
        }
    }
}

TEST(JpegReader, FilesThatCannotBeRead)
{
    TempDoc doc;
    // A directory opens but fails every read: refused, without a hang.
    std::string dir = folium_test::temp_folder("folder.jpg");
    EXPECT_EQ(PDF_open_JPEG(doc.pdf(), dir.c_str()), nullptr);
    EXPECT_TRUE(reports().empty());

    // Files that cannot be opened get the warning, with its own newline.
    std::string file = temp_file("plain", "x");
    for (const std::string &path : {folium_test::temp_path("missing.jpg"), file + "/a.jpg"}) {
        SCOPED_TRACE(path);
        folium_test::clear_reports();
        EXPECT_EQ(PDF_open_JPEG(doc.pdf(), path.c_str()), nullptr);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Couldn't open JPEG file " + path);
    }
}

// Runs the image's source the way the encoders do and returns its bytes.
std::string stream_of(PDF *pdf, PDF_image *image, long *largest_chunk = nullptr)
{
    std::string out;
    PDF_data_source &src = image->src;
    src.init(pdf, &src);
    EXPECT_EQ(src.buffer_length, 512);
    while (src.fill(pdf, &src) != 0) {
        EXPECT_GT(src.bytes_available, 0);
        EXPECT_EQ(src.next_byte, src.buffer_start);
        if (largest_chunk != nullptr && src.bytes_available > *largest_chunk)
            *largest_chunk = src.bytes_available;
        out.append(reinterpret_cast<const char *>(src.next_byte),
                   static_cast<std::size_t>(src.bytes_available));
    }
    src.terminate(pdf, &src);
    EXPECT_EQ(src.buffer_start, nullptr);
    return out;
}

TEST(JpegSource, StreamsFromStartOfImageToEndOfFile)
{
    TempDoc doc;
    std::string body = soi() + jfif(1, 72) + sof(0xC0, 8, 2, 3, 3) +
                       sos(std::string(3000, '\x55')) + eoi() + "trailing data";
    std::string path = temp_file("prefixed.jpg", junk(200) + body);
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);

    long largest = 0;
    EXPECT_EQ(stream_of(doc.pdf(), image, &largest), body);
    EXPECT_EQ(largest, 512);
    // Every run starts afresh.
    EXPECT_EQ(stream_of(doc.pdf(), image), body);
    PDF_close_image(doc.pdf(), image);
}

// The file changes between opening and writing: the stream holds what is
// there at write time and its /Length object says exactly that.
TEST(JpegSource, FileChangedAfterOpening)
{
    const std::string original = tiny_jpeg(2, 3, 3) + std::string(5000, '\x77');
    struct Change {
        const char *what;
        long new_size; // -1: grow by 1000 bytes
        bool binary;
    };
    const Change cases[] = {
        {"truncated, binary", 700, true}, {"truncated, ASCII", 700, false},
        {"grown, binary", -1, true},      {"grown, ASCII", -1, false},
        {"emptied, binary", 0, true},
    };
    for (const Change &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = temp_file("changing.jpg", junk(16) + original);
        TempDoc doc(c.binary);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        ASSERT_NE(image, nullptr);
        std::string now;
        if (c.new_size >= 0) {
            ASSERT_EQ(truncate(path.c_str(), c.new_size), 0);
            now = (junk(16) + original).substr(0, static_cast<std::size_t>(c.new_size));
        } else {
            now = junk(16) + original + std::string(1000, '\x33');
            folium_test::write_file(path, now);
        }
        PDF_begin_page(doc.pdf(), 3, 2);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        PDF_end_page(doc.pdf());
        std::string pdf = doc.close();
        EXPECT_TRUE(reports().empty());

        std::string xobject = object_text(pdf, 7);
        std::size_t start = xobject.find("stream\n") + 7;
        std::size_t end = xobject.find("endstream\n");
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        long written = static_cast<long>(end - start);
        long length_id = number_after(xobject, "/Length ");
        EXPECT_EQ(number_after(object_text(pdf, length_id), " 0 obj\n"), written);
        if (c.binary) {
            EXPECT_EQ(xobject.substr(start, end - start), now.size() > 16 ? now.substr(16) : "");
        }
    }
}

TEST(JpegSource, EmptiedFileInAsciiModeWarnsOfTheUnderrun)
{
    std::string path = temp_file("emptied.jpg", tiny_jpeg());
    TempDoc doc(false);
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    PDF_put_image(doc.pdf(), image);
    PDF_close_image(doc.pdf(), image);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message, "Data underrun in pdf_ASCII85Encode");
}

TEST(JpegMemory, RecordAllocationFails)
{
    std::string path = temp_file("a.jpg", tiny_jpeg());
    TempDoc doc;
    testing::internal::CaptureStderr();
    pdf_malloc_fail_after(1);
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    pdf_malloc_fail_after(0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FOLIUM: couldn't allocate memory in PDF_open_JPEG!\n");
}

// Without its read buffer the source has nothing to give: a fatal error,
// never an empty image passed off as written.
TEST(JpegMemory, ReadBufferAllocationFails)
{
    std::string path = temp_file("a.jpg", tiny_jpeg());
    EXPECT_EXIT(
        {
            TempDoc doc(true, false);
            PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
            pdf_malloc_fail_after(2); // the resource node first, then the buffer
            PDF_put_image(doc.pdf(), image);
        },
        testing::ExitedWithCode(99),
        "FOLIUM: couldn't allocate memory in PDF_data_source_JPEG_init!\n"
        "Folium fatal error: Couldn't allocate the read buffer for JPEG file .*a\\.jpg\n");

    // A returning handler sees the report; the source then delivers nothing.
    TempDoc doc(true);
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    testing::internal::CaptureStderr();
    pdf_malloc_fail_after(1);
    image->src.init(doc.pdf(), &image->src);
    pdf_malloc_fail_after(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(image->src.fill(doc.pdf(), &image->src), 0);
    image->src.terminate(doc.pdf(), &image->src);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(reports()[0].message, "Couldn't allocate the read buffer for JPEG file " + path);
    PDF_close_image(doc.pdf(), image);
}

} // namespace
