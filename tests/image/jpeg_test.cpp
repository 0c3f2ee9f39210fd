// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_test.cpp - the JPEG reader's marker scan, its refusals, its read errors and its file data
// source, which ends with the image.
#include "image/image_internal.h"
#include "image/jpeg_internal.h"
#include "jpeg_fixtures.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace jpeg_test;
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
    int minor_version = 0; // what the data need
};

struct Case {
    Case(const char *what_, std::string bytes_, bool accepted_, Accepted expect_,
         std::string reason_ = {})
        : what(what_), bytes(std::move(bytes_)), accepted(accepted_), expect(expect_),
          reason(std::move(reason_))
    {
    }
    const char *what;
    std::string bytes;
    bool accepted;
    Accepted expect;
    std::string reason; // PDF_image_refusal of a refused file, when it is checked
};

const Accepted rgb_2x3 = {3, 2, 3, PDF_DEVICE_RGB, 0, 0, 0.0};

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
    const std::string frame0 = sof(0xC0, 8, 2, 3, 3);
    const std::string rest = sos("\x12\x34") + eoi();
    const std::vector<Component> ycc = {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
    auto frame_of = [&](const std::vector<Component> &components) {
        return soi() + frame(0xC0, 8, 2, 3, components) + rest;
    };
    // A comment whose data would look like a progressive frame header if
    // the reader did not skip it by its length.
    const std::string long_comment =
        segment(0xFE, std::string(150, 'c') + "\xFF\xC2" + std::string(300, 'c'));
    std::vector<Case> cases = {
        {"baseline colour", tiny_jpeg(), true, rgb_2x3},
        {"grey", tiny_jpeg(2, 3, 1), true, {3, 2, 1, PDF_DEVICE_GRAY, 0, 0, 0.0}},
        {"four components", tiny_jpeg(2, 3, 4), true, {3, 2, 4, PDF_DEVICE_CMYK, 0, 0, 0.0}},
        {"extended sequential 8-bit", soi() + sof(0xC1, 8, 2, 3, 3) + rest, true, rgb_2x3},
        {"progressive",
         soi() + sof(0xC2, 8, 2, 3, 3) + rest,
         true,
         {3, 2, 3, PDF_DEVICE_RGB, 0, 0, 0.0, 3}},
        {"progressive grey",
         soi() + sof(0xC2, 8, 2, 3, 1) + rest,
         true,
         {3, 2, 1, PDF_DEVICE_GRAY, 0, 0, 0.0, 3}},
        {"start of image at 128", junk(128) + tiny_jpeg(), true, at_offset(rgb_2x3, 128)},
        {"start of image at 768", junk(768) + tiny_jpeg(), true, at_offset(rgb_2x3, 768)},
        {"start of image at 769", junk(769) + tiny_jpeg(), false, {}, "not a JPEG file"},
        {"0xFF fill counts from its last byte", junk(10) + "\xFF\xFF\xFF" + tiny_jpeg(), true,
         at_offset(rgb_2x3, 13)},
        {"other markers before the start of image", junk(5) + "\xFF\xE0\x01" + tiny_jpeg(), true,
         at_offset(rgb_2x3, 8)},
        {"JFIF units 0", soi() + jfif(0, 72) + frame0 + rest, true, with_dpi(0.0)},
        {"JFIF units 1", soi() + jfif(1, 300) + frame0 + rest, true, with_dpi(300.0)},
        {"JFIF units 2", soi() + jfif(2, 72) + frame0 + rest, true, with_dpi(72 * 2.54)},
        {"JFIF unknown units", soi() + jfif(7, 72) + frame0 + rest, true, with_dpi(0.0)},
        {"JFIF density 0", soi() + jfif(1, 0) + frame0 + rest, true, with_dpi(0.0)},
        {"JFIF after the frame header", soi() + frame0 + jfif(1, 150) + rest, true,
         with_dpi(150.0)},
        {"APP0 too short for JFIF",
         soi() + segment(0xE0, std::string("JFIF\0\x01\x01\x01\x01", 9)) + frame0 + rest, true,
         with_dpi(0.0)},
        {"JFIF header in a segment over 257 bytes",
         soi() +
             segment(0xE0, std::string("JFIF\0\x01\x01\x01\x00\x60\x00\x60\0\0", 14) +
                               std::string(400, 'j')) +
             frame0 + rest,
         true, with_dpi(96.0)},
        {"long segment skipped whole", soi() + long_comment + frame0 + rest, true, rgb_2x3},
        {"tables between frame header and scan",
         soi() + frame0 + segment(0xC4, std::string(20, '\x01')) +
             segment(0xDB, std::string(65, '\x02')) + segment(0xDD, be16(4)) + rest,
         true, rgb_2x3},
        {"Adobe segment",
         soi() + adobe() + sof(0xC0, 8, 2, 3, 4) + rest,
         true,
         {3, 2, 4, PDF_DEVICE_CMYK, 0, 1, 0.0}},
        {"Adobe segment after the frame header",
         soi() + sof(0xC0, 8, 2, 3, 4) + adobe(2) + rest,
         true,
         {3, 2, 4, PDF_DEVICE_CMYK, 0, 1, 0.0}},
        {"Adobe segment after the scan is not seen",
         soi() + sof(0xC0, 8, 2, 3, 4) + sos("\x12") + adobe(2) + eoi(),
         true,
         {3, 2, 4, PDF_DEVICE_CMYK, 0, 0, 0.0}},
        {"Adobe segment of length 12",
         soi() + segment(0xEE, "Adobe12345") + frame0 + rest,
         true,
         {3, 2, 3, PDF_DEVICE_RGB, 0, 1, 0.0}},
        {"APP14 of length 11 is no Adobe segment",
         soi() + segment(0xEE, "Adobe1234") + frame0 + rest, true, rgb_2x3},
        {"Adobe segment over 257 bytes",
         soi() + segment(0xEE, "Adobe" + std::string(600, 'a')) + frame0 + rest,
         true,
         {3, 2, 3, PDF_DEVICE_RGB, 0, 1, 0.0}},
        {"restart and TEM markers",
         soi() + marker(0xD0) + marker(0x01) + marker(0xD7) + frame0 + rest, true, rgb_2x3},
        {"stuffed zero is no marker", soi() + lit("\x12\xFF\x00\x34\xFF\xFF") + frame0 + rest, true,
         rgb_2x3},
        // The most pixels readers draw: 2^31.
        {"largest size",
         soi() + sof(0xC0, 8, 32768, 65535, 3) + rest,
         true,
         {65535, 32768, 3, PDF_DEVICE_RGB, 0, 0, 0.0}},
        {"a row beyond the largest size", soi() + sof(0xC0, 8, 32769, 65535, 3) + rest, false, {}},
        {"the largest sides of a frame header",
         soi() + sof(0xC0, 8, 65535, 65535, 3) + rest,
         false,
         {}},
        {"sampling factors 4 by 1 and 1 by 4", frame_of({{1, 0x41, 0}, {2, 0x14, 1}, {3, 0x11, 1}}),
         true, rgb_2x3},
        {"component ids 0, 1, 2 (as some encoders number them)",
         frame_of({{0, 0x22, 0}, {1, 0x11, 1}, {2, 0x11, 1}}), true, rgb_2x3},
        {"usual subsampled colour", frame_of(ycc), true, rgb_2x3},

        // Refused: nothing a reader could draw.
        {"header only, no scan",
         soi() + frame0,
         false,
         {},
         "a JPEG file cut short before its picture data"},
        {"cut right after the frame header",
         soi() + jfif(1, 72) + frame0,
         false,
         {},
         "a JPEG file cut short before its picture data"},
        {"end of image between frame header and scan",
         soi() + frame0 + eoi() + sos("\x12"),
         false,
         {},
         "a JPEG file that ends before its picture data"},
        {"scan before the frame header",
         soi() + sos("\x12") + frame0 + rest,
         false,
         {},
         "a damaged JPEG file: its picture data come before its frame header"},
        // No image data at all: nothing a reader could draw.
        {"cut inside the scan header",
         soi() + frame0 + sos("").substr(0, 6),
         false,
         {},
         "a JPEG file cut short before its picture data"},
        {"cut right after the scan header",
         soi() + frame0 + sos(""),
         false,
         {},
         "a JPEG file cut short before its picture data"},
        {"frame header longer than its components",
         soi() + frame(0xC0, 8, 2, 3, ycc, 18) + rest,
         false,
         {},
         "a damaged JPEG file: its frame header is of the wrong length"},
        {"frame header shorter than its components",
         soi() + frame(0xC0, 8, 2, 3, ycc, 16) + rest,
         false,
         {},
         "a damaged JPEG file: its frame header is of the wrong length"},
        {"horizontal sampling factor 0",
         frame_of({{1, 0x01, 0}, {2, 0x11, 1}, {3, 0x11, 1}}),
         false,
         {},
         "a damaged JPEG file: its frame header describes no image"},
        {"vertical sampling factor 0",
         frame_of({{1, 0x10, 0}, {2, 0x11, 1}, {3, 0x11, 1}}),
         false,
         {},
         "a damaged JPEG file: its frame header describes no image"},
        {"sampling factor 5",
         frame_of({{1, 0x51, 0}, {2, 0x11, 1}, {3, 0x11, 1}}),
         false,
         {},
         "a damaged JPEG file: its frame header describes no image"},
        {"sampling factors 0 and 0 in grey",
         soi() + frame(0xC0, 8, 2, 3, {{1, 0x00, 0}}) + rest,
         false,
         {},
         "a damaged JPEG file: its frame header describes no image"},
        {"component id used twice",
         frame_of({{1, 0x22, 0}, {2, 0x11, 1}, {1, 0x11, 1}}),
         false,
         {},
         "a damaged JPEG file: its frame header describes no image"},
        {"two frame headers",
         soi() + frame0 + frame0 + rest,
         false,
         {},
         "a damaged JPEG file: a second frame header before its picture data"},
        {"baseline, then progressive frame header",
         soi() + frame0 + sof(0xC2, 8, 2, 3, 3) + rest,
         false,
         {},
         "a damaged JPEG file: a second frame header before its picture data"},
        {"hierarchical: frame dimensions before a baseline frame",
         soi() +
             segment(0xDE, std::string("\x08\x00\x02\x00\x03\x03\x01\x11\x00\x02\x11\x00\x03"
                                       "\x11\x00",
                                       15)) +
             frame0 + rest,
         false,
         {},
         "a hierarchical JPEG file, which PDF readers cannot show"},
        {"hierarchical: expansion marker",
         soi() + segment(0xDF, "\x11") + frame0 + rest,
         false,
         {},
         "a hierarchical JPEG file, which PDF readers cannot show"},
        {"12-bit extended sequential",
         soi() + sof(0xC1, 12, 2, 3, 3) + rest,
         false,
         {},
         "a 12-bit JPEG file, which PDF readers cannot show (they take 8 bits per sample)"},
        {"12-bit progressive",
         soi() + sof(0xC2, 12, 2, 3, 3) + rest,
         false,
         {},
         "a 12-bit JPEG file, which PDF readers cannot show (they take 8 bits per sample)"},
        {"two components",
         tiny_jpeg(2, 3, 2),
         false,
         {},
         "a JPEG file of 2 colour components (PDF takes 1, 3 or 4)"},
        {"five components",
         tiny_jpeg(2, 3, 5),
         false,
         {},
         "a JPEG file of 5 colour components (PDF takes 1, 3 or 4)"},
        {"no components",
         tiny_jpeg(2, 3, 0),
         false,
         {},
         "a damaged JPEG file: its frame header describes no image"},
        {"width 0",
         tiny_jpeg(2, 0, 3),
         false,
         {},
         "a damaged JPEG file: its frame header gives no width"},
        {"height 0",
         tiny_jpeg(0, 3, 3),
         false,
         {},
         "a JPEG file whose height follows its picture data (DNL), which PDF readers cannot show"},
        {"end of image before the frame header",
         soi() + jfif(1, 72) + eoi() + frame0 + rest,
         false,
         {},
         "a JPEG file that ends before its picture data"},
        {"ends inside a segment",
         soi() + jfif(1, 72).substr(0, 9),
         false,
         {},
         "a JPEG file cut short before its picture data"},
        {"ends inside the frame header",
         soi() + frame0.substr(0, 8),
         false,
         {},
         "a JPEG file cut short before its picture data"},
        {"ends right after the start of image",
         soi(),
         false,
         {},
         "a JPEG file cut short before its picture data"},
        {"segment length 0",
         soi() + lit("\xFF\xFE\x00\x00") + frame0 + rest,
         false,
         {},
         "a damaged JPEG file: a segment shorter than its own length field"},
        {"segment length 1",
         soi() + lit("\xFF\xFE\x00\x01") + frame0 + rest,
         false,
         {},
         "a damaged JPEG file: a segment shorter than its own length field"},
        {"empty file", "", false, {}, "not a JPEG file"},
        {"only fill bytes", std::string(2000, '\xFF'), false, {}, "not a JPEG file"},
        {"no 0xFF at all", junk(100000), false, {}, "not a JPEG file"},
        {"GIF signature",
         lit("GIF89a\x01\x00\x01\x00\x00\x00\x00;"),
         false,
         {},
         "a GIF image, not a JPEG file"},
    };
    const std::pair<int, const char *> refused_frames[] = {
        {0xC3, "a lossless"},
        {0xC5, "a hierarchical"},
        {0xC6, "a hierarchical"},
        {0xC7, "a lossless, hierarchical"},
        {0xC9, "an arithmetic-coded"},
        {0xCA, "an arithmetic-coded"},
        {0xCB, "a lossless, arithmetic-coded"},
        {0xCD, "a hierarchical, arithmetic-coded"},
        {0xCE, "a hierarchical, arithmetic-coded"},
        {0xCF, "a lossless, hierarchical, arithmetic-coded"},
    };
    for (const auto &[code, kind] : refused_frames)
        cases.push_back({"refused frame type",
                         soi() + sof(code, 8, 2, 3, 3) + rest,
                         false,
                         {},
                         std::string(kind) + " JPEG file, which PDF readers cannot show"});
    return cases;
}

// Files that the reader refuses with a reason of their own: other formats
// with a start of image in their first bytes, and abbreviated data whose
// tables the file does not hold.
TEST(JpegReader, RefusedWithAReason)
{
    const std::string image = soi() + sof(0xC0, 8, 2, 3, 3) + sos("\x12\x34") + eoi();
    const std::string frame_without_table =
        segment(0xC0, std::string("\x08\x00\x02\x00\x03\x01\x01\x11\x00", 9));
    struct Refusal {
        const char *what;
        std::string bytes;
        std::string reason;
    };
    const Refusal cases[] = {
        {"a PDF document holding a JPEG image", "%PDF-1.4\n" + image,
         "a PDF document, not a JPEG file"},
        {"a TIFF image, little-endian", lit("II*\0\x08\0\0\0") + image,
         "a TIFF image, not a JPEG file"},
        {"a TIFF image, big-endian", lit("MM\0*\0\0\0\x08") + image,
         "a TIFF image, not a JPEG file"},
        {"a BigTIFF image", lit("II+\0\x08\0\0\0") + image, "a TIFF image, not a JPEG file"},
        {"a PNG image", lit("\x89PNG\r\n\x1A\n") + image, "a PNG image, not a JPEG file"},
        {"a GIF image", "GIF89a" + image, "a GIF image, not a JPEG file"},
        {"a RIFF file", lit("RIFF\x10\0\0\0WEBP") + image,
         "a RIFF file (such as a WebP image), not a JPEG file"},
        {"an ISO media file",
         lit("\0\0\0\x18"
             "ftypheic") +
             image,
         "an ISO media file (such as a HEIC or AVIF image), not a JPEG file"},
        {"no quantization table", soi() + frame_without_table + sos("\x12") + eoi(),
         "abbreviated JPEG data: its picture uses quantization table 0, which the file does not "
         "define (its tables are kept elsewhere, as a TIFF file keeps them)"},
        {"a progressive picture without its Huffman tables",
         soi() + dqt() + segment(0xC2, std::string("\x08\x00\x02\x00\x03\x01\x01\x11\x00", 9)) +
             segment(0xDA, lit("\x01\x01\x00\x00\x00\x00")) + "\x12" + eoi(),
         "abbreviated JPEG data: its picture uses Huffman table 0, which the file does not define "
         "(its tables are kept elsewhere, as a TIFF file keeps them)"},
        {"a sequential picture naming Huffman table 2",
         soi() + sof(0xC0, 8, 2, 3, 1) + segment(0xDA, lit("\x01\x01\x22\x00\x3F\x00")) + "\x12" +
             eoi(),
         "abbreviated JPEG data: its picture uses Huffman table 2, which the file does not define "
         "(its tables are kept elsewhere, as a TIFF file keeps them)"},
        {"a scan of a component the frame lacks",
         soi() + sof(0xC0, 8, 2, 3, 1) + segment(0xDA, lit("\x01\x07\x00\x00\x3F\x00")) + "\x12" +
             eoi(),
         "a damaged JPEG file: its first scan names a component that its frame header does not "
         "have"},
        {"no image data after the scan header", soi() + sof(0xC0, 8, 2, 3, 3) + sos(""),
         "a JPEG file cut short before its picture data"},
        {"more pixels than readers draw",
         soi() + sof(0xC0, 8, 65535, 65535, 3) + sos("\x12") + eoi(),
         "a picture of 65535 by 65535 pixels, more than PDF readers draw (at most 65536 on a "
         "side and 2147483648 in all)"},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = temp_file("refused.jpg", c.bytes);
        EXPECT_EQ(PDF_open_JPEG(nullptr, path.c_str()), nullptr);
        const char *reason = PDF_image_refusal();
        EXPECT_EQ(reason != nullptr ? reason : "(none)", c.reason);
    }
    // What may come before a start of image and still be taken: a
    // MacBinary header, a few bytes of junk; and a sequential picture that
    // leaves out Huffman tables 0 and 1, as Motion JPEG frames do.
    for (const std::string &bytes : {std::string(128, '\0') + image, "junk" + image, image}) {
        std::string path = temp_file("taken.jpg", bytes);
        PDF_image *taken = PDF_open_JPEG(nullptr, path.c_str());
        EXPECT_NE(taken, nullptr);
        PDF_close_image(nullptr, taken);
    }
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
            // Every refusal says why.
            ASSERT_NE(PDF_image_refusal(), nullptr);
            if (!c.reason.empty()) {
                EXPECT_EQ(PDF_image_refusal(), c.reason);
            }
            PDF_close_image(doc.pdf(), image);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(PDF_image_refusal(), nullptr);
        EXPECT_EQ(image->width, c.expect.width);
        EXPECT_EQ(image->height, c.expect.height);
        EXPECT_EQ(image->components, c.expect.components);
        EXPECT_EQ(image->colorspace, c.expect.colorspace);
        EXPECT_EQ(image->header_offset, c.expect.header_offset);
        EXPECT_EQ(image->adobe, c.expect.adobe);
        EXPECT_DOUBLE_EQ(image->dpi, c.expect.dpi);
        EXPECT_DOUBLE_EQ(image->dpi_y, c.expect.dpi);
        EXPECT_EQ(image->data_minor_version, c.expect.minor_version);
        EXPECT_EQ(PDF_image_minor_version(image), c.expect.minor_version == 3 ? 3 : 1);
        EXPECT_EQ(image->orientation, 1);
        EXPECT_EQ(image->icc.fill, nullptr);
        EXPECT_EQ(image->bpc, 8);
        EXPECT_EQ(image->filter, PDF_FILTER_DCT);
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

TEST(JpegReader, FilesThatCannotBeOpened)
{
    TempDoc doc;
    // A directory opens but fails every read: refused, silently, as no
    // image file.
    std::string dir = folium_test::temp_folder("folder.jpg");
    EXPECT_EQ(PDF_open_JPEG(doc.pdf(), dir.c_str()), nullptr);
    EXPECT_TRUE(reports().empty());
    ASSERT_NE(PDF_image_refusal(), nullptr);
    EXPECT_STREQ(PDF_image_refusal(), "a directory");

    // Files that cannot be opened get the warning, with its own newline,
    // and no reason: the warning is the report.
    std::string file = temp_file("plain", "x");
    for (const std::string &path : {folium_test::temp_path("missing.jpg"), file + "/a.jpg"}) {
        SCOPED_TRACE(path);
        folium_test::clear_reports();
        EXPECT_EQ(PDF_open_JPEG(doc.pdf(), path.c_str()), nullptr);
        EXPECT_EQ(PDF_image_refusal(), nullptr);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Couldn't open JPEG file " + path);
    }

    // A read error is no fault of the file either.
    EXPECT_EQ(PDF_open_JPEG(nullptr, "/proc/self/mem"), nullptr);
    EXPECT_EQ(PDF_image_refusal(), nullptr);
}

// ---- Read errors --------------------------------------------------------------

// The process's own memory as a file: it opens, and a read at offset 0
// (an address no process maps) fails with EIO, as a failing disk would.
const char failing_file[] = "/proc/self/mem";

TEST(JpegReadError, WhileOpening)
{
    EXPECT_EXIT(
        {
            TempDoc doc(true, false);
            PDF_open_JPEG(doc.pdf(), failing_file);
        },
        testing::ExitedWithCode(99),
        "^Folium fatal error: Read error on image file /proc/self/mem\n$");

    // A returning handler sees it once, and gets no image.
    TempDoc doc;
    EXPECT_EQ(PDF_open_JPEG(doc.pdf(), failing_file), nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(reports()[0].message, "Read error on image file /proc/self/mem");
}

TEST(JpegReadError, WhileWriting)
{
    const std::string jpeg = tiny_jpeg(2, 3, 3);
    EXPECT_EXIT(
        {
            VanishingFile file(jpeg);
            TempDoc doc(true, false);
            PDF_image *image = PDF_open_JPEG(doc.pdf(), file.path().c_str());
            if (image == nullptr)
                std::exit(1);
            file.end();
            PDF_put_image(doc.pdf(), image);
        },
        testing::ExitedWithCode(99),
        "^Folium fatal error: Read error on image file /proc/.*/cmdline\n$");

    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        VanishingFile file(jpeg);
        TempDoc doc(binary);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), file.path().c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->header_offset, file.offset());
        EXPECT_TRUE(reports().empty());
        file.end();
        PDF_begin_page(doc.pdf(), 3, 2);
        // Once for the image, however often its data are asked for.
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_place_inline_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        ASSERT_GE(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
        EXPECT_EQ(reports()[0].message, "Read error on image file " + file.path());
        for (std::size_t i = 1; i < reports().size(); ++i)
            EXPECT_EQ(reports()[i].message, "Data underrun in pdf_ASCII85Encode");
    }
}

// The trick itself: the same file, its child still there, streams the
// JPEG whole.
TEST(JpegReadError, VanishingFileReadsWellWhileItsProcessLives)
{
    const std::string jpeg = tiny_jpeg(2, 3, 3);
    VanishingFile file(jpeg);
    TempDoc doc;
    PDF_image *image = PDF_open_JPEG(doc.pdf(), file.path().c_str());
    ASSERT_NE(image, nullptr);
    PDF_begin_page(doc.pdf(), 3, 2);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_close_image(doc.pdf(), image);
    std::string pdf = doc.close();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(written_image(pdf).data, jpeg);
}

// ---- The file source ------------------------------------------------------------

// Runs the image's source the way the encoders do and returns its bytes.
std::string stream_of(PDF *pdf, PDF_image *image, long *largest_chunk = nullptr)
{
    std::string out;
    PDF_data_source &src = image->src;
    src.init(pdf, &src);
    EXPECT_EQ(src.buffer_length, pdf_jpeg_record_of(image)->stream_chunk);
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

TEST(JpegSource, StreamsFromStartOfImageToItsEnd)
{
    TempDoc doc;
    std::string body =
        soi() + jfif(1, 72) + sof(0xC0, 8, 2, 3, 3) + sos(std::string(3000, '\x55')) + eoi();
    std::string path = temp_file("prefixed.jpg", junk(200) + body + "trailing data");
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);

    // A small chunk, so that the stream takes several.
    pdf_jpeg_record_of(image)->stream_chunk = 512;
    long largest = 0;
    EXPECT_EQ(stream_of(doc.pdf(), image, &largest), body);
    EXPECT_EQ(largest, 512);
    // Every run starts afresh.
    EXPECT_EQ(stream_of(doc.pdf(), image), body);
    PDF_close_image(doc.pdf(), image);
}

// The stream is read in chunks of about the file's size past its start of
// image (in 4 KB steps, up to the largest chunk), and a file that grows
// after it was opened is still read whole, in more of them.
TEST(JpegSource, ChunksSizedToTheFile)
{
    struct Sized {
        std::size_t scan_bytes;
        std::size_t prefix;
        long chunk;
    };
    const Sized sizes[] = {{10, 0, 4096},
                           {10, 700, 4096},
                           {5000, 0, 8192},
                           {600000, 0, pdf_jpeg_stream_chunk},
                           {pdf_jpeg_stream_chunk - 100, 0, pdf_jpeg_stream_chunk}};
    for (const Sized &c : sizes) {
        SCOPED_TRACE(c.scan_bytes);
        TempDoc doc;
        std::string body =
            soi() + sof(0xC0, 8, 2, 3, 3) + sos(std::string(c.scan_bytes, '\x55')) + eoi();
        std::string path = temp_file("sized.jpg", junk(c.prefix) + body);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(pdf_jpeg_record_of(image)->stream_chunk, c.chunk);
        EXPECT_EQ(stream_of(doc.pdf(), image), body);
        PDF_close_image(doc.pdf(), image);
    }
    TempDoc doc;
    std::string start = soi() + sof(0xC0, 8, 2, 3, 3) + sos("\x12");
    std::string path = temp_file("growing.jpg", start + eoi());
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    std::string grown = start + std::string(20000, '\x55') + eoi();
    folium_test::write_file(path, grown);
    EXPECT_EQ(stream_of(doc.pdf(), image), grown);
    PDF_close_image(doc.pdf(), image);
}

// Files whose image ends somewhere other than at their end. Each is
// streamed in 512-byte chunks with its bytes shifted by every amount up to
// a chunk, so that every marker, fill byte and length field also falls
// across the boundary of two chunks.
TEST(JpegSource, EndOfImageFoundAcrossChunks)
{
    const std::string frame0 = sof(0xC0, 8, 2, 3, 3);
    const std::string tables = segment(0xC4, std::string(30, '\x01'));
    const std::string thumbnail = soi() + frame0 + sos("\x01\x02") + eoi();
    struct End {
        const char *what;
        std::string image; // after the start of image, to the image's end
        std::string after; // what follows it in the file
        bool cut = false;  // the file ends inside the image: its end-of-image marker is added
    };
    const End ends[] = {
        {"stuffed zeros, restart markers and fill before the end",
         frame0 + sos(lit("\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xD7\x78\xFF\xFF\x00\x9A\xFF")) +
             lit("\xFF\xFF\xD9"),
         "\xFF\xD8 a motion photo's video \xFF\xD9 and more"},
        {"progressive scans with tables between them",
         sof(0xC2, 8, 2, 3, 3) + tables + sos(lit("\x01\xFF\x00\x02")) + tables +
             sos(lit("\x03\xFF\xD1\x04")) + sos("\x05") + eoi(),
         "video"},
        {"an EXIF thumbnail's own start and end of image",
         exif_segment("MM" + std::string("\0*\0\0\0\x08", 6) + thumbnail) + frame0 +
             sos("\x12\x34") + eoi(),
         std::string(700, '\x77')},
        {"end-of-image bytes inside a comment between scans",
         sof(0xC2, 8, 2, 3, 3) + sos("\x01") + segment(0xFE, lit("\xFF\xD9\xFF\xD9")) +
             sos("\x02") + eoi(),
         "\xFF\xD9"},
        {"a second image after the first", frame0 + sos("\x12") + eoi(), thumbnail},
        {"cut short: no end of image", frame0 + sos(std::string(100, '\x33') + "\xFF"), "", true},
        {"a length below 2 after the scan: the rest of the file",
         frame0 + sos("\x12") + lit("\xFF\xC4\x00\x01\x34\xFF\xD9\x56"), "", true},
    };
    TempDoc doc;
    for (const End &e : ends) {
        SCOPED_TRACE(e.what);
        for (std::size_t shift = 0; shift < 512; ++shift) {
            std::string image = soi() + comment(shift) + e.image;
            std::string path = temp_file("ends.jpg", image + e.after);
            PDF_image *opened = PDF_open_JPEG(doc.pdf(), path.c_str());
            ASSERT_NE(opened, nullptr) << shift;
            pdf_jpeg_record_of(opened)->stream_chunk = 512;
            std::string streamed = stream_of(doc.pdf(), opened);
            PDF_close_image(doc.pdf(), opened);
            std::string expected = image + (e.cut ? "\xFF\xD9" : "");
            if (streamed != expected) {
                ADD_FAILURE() << "shifted by " << shift << ": " << streamed.size() << " bytes, not "
                              << expected.size();
                break;
            }
        }
    }
}

// In the document the image stream is the JPEG to its end of image, and
// its /Length object says what was written, in both modes.
TEST(JpegSource, TrailingDataStaysOutOfTheDocument)
{
    std::string jpeg_path = make_jpeg(Sample::colour);
    ASSERT_NE(jpeg_path, "");
    std::string jpeg = folium_test::read_file(jpeg_path);
    std::string video =
        std::string("\0\0\0\x18", 4) + "ftypmp42 a phone's video " + std::string(5000, '\xFF');
    std::string path = temp_file("motion.jpg", jpeg + video);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::string pdf = document_of(path, binary);
        EXPECT_TRUE(reports().empty());
        WrittenImage w = written_image(pdf);
        ASSERT_TRUE(w.found);
        EXPECT_EQ(w.data, jpeg);
        EXPECT_EQ(folium_test::pdf_problems(pdf), std::vector<std::string>{});
        if (binary) {
            EXPECT_EQ(w.length, static_cast<long>(jpeg.size()));
        }
        EXPECT_EQ(pdf.find("ftypmp42"), std::string::npos);
    }
}

// The file changes between opening and writing: the stream holds what is
// there at write time, to the image's end, and its /Length object says
// exactly that.
TEST(JpegSource, FileChangedAfterOpening)
{
    const std::string original = tiny_jpeg(2, 3, 3) + std::string(5000, '\x77');
    const std::size_t image_end = tiny_jpeg(2, 3, 3).size();
    const std::size_t scan_data = image_end - 4; // two bytes of data, then EOI
    struct Change {
        const char *what;
        long new_size; // -1: grow by 1000 bytes
        bool binary;
        std::size_t streamed; // bytes of the stream
        int level;            // of the one report; 0 for none
        std::string message;  // its start
    };
    const std::string cut = "JPEG file @ is cut short inside scan 1 of its image data";
    const std::string gone =
        "JPEG file @ has changed since it was opened: it now ends before its image data";
    const Change cases[] = {
        {"cut inside the image data, binary", static_cast<long>(16 + scan_data + 1), true,
         scan_data + 1, PDF_WARNING, cut},
        {"cut inside the image data, ASCII", static_cast<long>(16 + scan_data + 1), false,
         scan_data + 1, PDF_WARNING, cut},
        {"cut after the image, binary", 700, true, image_end, 0, ""},
        {"grown, binary", -1, true, image_end, 0, ""},
        {"grown, ASCII", -1, false, image_end, 0, ""},
        // Without its picture the image would be one no reader draws.
        {"cut before the image data", 30, true, 14, PDF_FATAL_ERROR, gone},
        {"emptied, binary", 0, true, 0, PDF_FATAL_ERROR, gone},
    };
    for (const Change &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = temp_file("changing.jpg", junk(16) + original);
        TempDoc doc(c.binary);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        ASSERT_NE(image, nullptr);
        if (c.new_size >= 0)
            ASSERT_EQ(truncate(path.c_str(), c.new_size), 0);
        else
            folium_test::write_file(path, junk(16) + original + std::string(1000, '\x33'));
        PDF_begin_page(doc.pdf(), 3, 2);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        PDF_end_page(doc.pdf());
        std::string pdf = doc.close();
        if (c.level == 0) {
            EXPECT_TRUE(reports().empty());
        } else {
            std::string message = c.message;
            message.replace(message.find('@'), 1, path);
            ASSERT_FALSE(reports().empty());
            EXPECT_EQ(reports()[0].level, c.level);
            EXPECT_EQ(reports()[0].message.substr(0, message.size()), message);
        }
        if (c.level == PDF_FATAL_ERROR) {
            EXPECT_EQ(doc.status(), -1);
            continue;
        }
        EXPECT_EQ(doc.status(), 0);
        EXPECT_EQ(folium_test::pdf_problems(pdf), std::vector<std::string>{});
        // A cut image gets the end-of-image marker its file lacks.
        WrittenImage w = written_image(pdf);
        EXPECT_EQ(w.data, original.substr(0, c.streamed) + (c.level != 0 ? "\xFF\xD9" : ""));
    }
}

// A JPEG file made by cjpeg from a gradient of `width` by `height`, with
// the options given (-restart 1 puts a restart marker after every row of
// MCUs); empty when the tools fail.
std::string cjpeg(unsigned width, unsigned height, bool colour,
                  const std::vector<std::string> &options)
{
    std::string path = folium_test::temp_path("made.jpg");
    std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                          " gradient:yellow-navy " + (colour ? "ppm:-" : "-colorspace Gray pgm:-") +
                          " | cjpeg";
    for (const std::string &o : options)
        command += " " + o;
    folium_test::CommandResult r = folium_test::run({"sh", "-c", command + " > '" + path + "'"});
    return r.status == 0 ? folium_test::read_file(path) : "";
}

// The reports of writing the file `bytes` into a document, and the document.
std::pair<std::vector<folium_test::Report>, std::string> write_once(const std::string &bytes)
{
    std::string path = temp_file("cut.jpg", bytes);
    TempDoc doc(true, true, "cut.pdf", 3);
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    EXPECT_NE(image, nullptr);
    PDF_begin_page(doc.pdf(), 10, 10);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_close_image(doc.pdf(), image);
    std::string pdf = doc.close();
    std::vector<folium_test::Report> seen = reports();
    for (folium_test::Report &r : seen) {
        std::size_t at = r.message.find(path + " ");
        if (at != std::string::npos)
            r.message.erase(at, path.size() + 1);
    }
    EXPECT_EQ(doc.status(), 0);
    return {seen, pdf};
}

// A file cut inside its image data is written with a warning that names
// how much of the picture is missing: the rows of MCUs its data no longer
// reach, counted by decoding the Huffman codes. Cut right after the k-th
// restart marker of a file with one after every row of MCUs, exactly k
// rows are whole; cut inside the next row, still k. A file that lacks
// only its end of image is whole: a note says so. A progressive file
// names the scan it ends in.
TEST(JpegSource, CutInsideItsImageDataSaysWhatIsMissing)
{
    struct Made {
        const char *what;
        std::string bytes;
        unsigned height;
        unsigned row; // pixels in a row of MCUs
    };
    const Made made[] = {
        {"grey", cjpeg(64, 80, false, {"-grayscale", "-restart", "1"}), 80, 8},
        {"colour 4:2:0", cjpeg(64, 72, true, {"-sample", "2x2", "-restart", "1"}), 72, 16},
        {"colour 4:4:4", cjpeg(40, 24, true, {"-sample", "1x1", "-restart", "1"}), 24, 8},
    };
    for (const Made &m : made) {
        SCOPED_TRACE(m.what);
        ASSERT_FALSE(m.bytes.empty());
        std::vector<std::size_t> restarts; // offsets just past each restart marker
        for (std::size_t i = 0; i + 1 < m.bytes.size(); ++i) {
            auto next = static_cast<unsigned char>(m.bytes[i + 1]);
            if (m.bytes[i] == '\xFF' && next >= 0xD0 && next <= 0xD7)
                restarts.push_back(i + 2);
        }
        ASSERT_EQ(restarts.size(), (m.height + m.row - 1) / m.row - 1);
        for (std::size_t k = 1; k <= restarts.size(); ++k) {
            for (std::size_t extra : {std::size_t{0}, std::size_t{3}}) {
                SCOPED_TRACE(std::to_string(k) + " rows and " + std::to_string(extra) + " bytes");
                auto [seen, pdf] = write_once(m.bytes.substr(0, restarts[k - 1] + extra));
                long missing = static_cast<long>(m.height - k * m.row);
                ASSERT_EQ(seen.size(), 1u);
                EXPECT_EQ(seen[0].level, PDF_WARNING);
                EXPECT_EQ(
                    seen[0].message,
                    "JPEG file is cut short inside its image data: " + std::to_string(missing) +
                        " of its " + std::to_string(m.height) + " rows are missing (" +
                        std::to_string((missing * 100 + m.height - 1) / m.height) +
                        "% of the picture)");
                EXPECT_EQ(folium_test::pdf_problems(pdf), std::vector<std::string>{});
            }
        }
        auto [seen, pdf] = write_once(m.bytes.substr(0, m.bytes.size() - 2));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].level, PDF_NOTE);
        EXPECT_EQ(seen[0].message, "JPEG file ends without its end-of-image marker; its image "
                                   "data are whole");
    }

    // Without restart markers the count comes from the codes alone: cut
    // in the middle of the scan, some rows but not all are missing.
    std::string plain = cjpeg(64, 160, false, {"-grayscale"});
    ASSERT_FALSE(plain.empty());
    auto [half, pdf] = write_once(plain.substr(0, plain.size() / 2));
    ASSERT_EQ(half.size(), 1u);
    long missing =
        std::strtol(half[0].message.c_str() + half[0].message.find("data: ") + 6, nullptr, 10);
    EXPECT_GT(missing, 0);
    EXPECT_LT(missing, 160);

    std::string progressive = cjpeg(64, 48, true, {"-progressive"});
    ASSERT_FALSE(progressive.empty());
    auto [late, late_pdf] = write_once(progressive.substr(0, progressive.size() - 20));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].level, PDF_WARNING);
    EXPECT_NE(late[0].message.find("cut short inside scan "), std::string::npos) << late[0].message;
    EXPECT_EQ(late[0].message.find("inside scan 1 "), std::string::npos) << late[0].message;
}

// Emptied after opening, in ASCII mode: the document fails, and the
// encoder's underrun, if it is told, follows the reason.
TEST(JpegSource, EmptiedFileInAsciiModeFailsTheDocument)
{
    std::string path = temp_file("emptied.jpg", tiny_jpeg());
    TempDoc doc(false);
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    PDF_put_image(doc.pdf(), image);
    PDF_close_image(doc.pdf(), image);
    ASSERT_GE(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(reports()[0].message, "JPEG file " + path +
                                        " has changed since it was opened: it now ends before "
                                        "its image data");
    doc.close();
    EXPECT_EQ(doc.status(), -1);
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
            // The table of images by number, the resource node and the table of
            // the page's resources first, then the buffer.
            pdf_malloc_fail_after(4);
            PDF_put_image(doc.pdf(), image);
        },
        testing::ExitedWithCode(99),
        "FOLIUM: couldn't allocate memory in pdf_jpeg_source_init!\n"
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
