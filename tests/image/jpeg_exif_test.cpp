// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_exif_test.cpp - the orientation and resolution a JPEG file states in EXIF and JFIF.
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace jpeg_test;
using folium_test::reports;
using folium_test::TempDoc;

// Builds small JPEG files that differ only in their metadata, opens them with PDF_open_JPEG and
// checks the orientation and the two resolutions left in the image record. Most inputs are byte
// strings put together from segments and a TiffWriter, then passed through read_back, which
// writes, opens and closes one file. Two tests bring in outside tools: ImageMagick confirms that
// the crafted EXIF means what the tables claim, and exiftool supplies EXIF that the fixtures did
// not write. No page is ever made; the document serves only for opening images.
enum { SHORT = 3, LONG = 4, RATIONAL = 5, ASCII = 2 };
// TIFF tag numbers. In UNIT, 2 stands for inches and 3 for centimetres, while 1 means no absolute
// unit, so the resolution is then only a ratio.
enum { ORIENTATION = 0x0112, X_RES = 0x011A, Y_RES = 0x011B, UNIT = 0x0128 };

// The same 2 by 3 frame and the same scan close nearly all the crafted files, so a differing
// result can come only from the segments placed around them.
const std::string frame0 = sof(0xC0, 8, 2, 3, 3);
const std::string rest = sos("\x12\x34") + eoi();

// Used both for what a case expects and for what was read. A resolution of 0.0 means that none was
// stated; orientation 1 is what a file without a usable entry gives, which differs from the 0 of a
// refused file.
struct Stated {
    int orientation;
    double dpi;
    double dpi_y;
};

// What the reader takes from a file; orientation 0 when it is refused.
Stated read_back(PDF *pdf, const std::string &bytes)
{
    std::string path = temp_file("exif.jpg", bytes);
    PDF_image *image = PDF_open_JPEG(pdf, path.c_str());
    if (image == nullptr)
        return {0, 0.0, 0.0};
    // Copied out before the image is closed, as the record must not be used after that.
    Stated s{image->orientation, image->dpi, image->dpi_y};
    PDF_close_image(pdf, image);
    return s;
}

// A JFIF header with two densities.
std::string jfif2(int units, unsigned x, unsigned y)
{
    // The explicit length 7 keeps the zero byte after "JFIF", where a plain C string would stop.
    // With units, two densities and an empty thumbnail the data is 14 bytes, so the length field
    // says 16.
    return segment(0xE0, std::string("JFIF\0\x01\x01", 7) + static_cast<char>(units) + be16(x) +
                             be16(y) + std::string(2, '\0'));
}

// IFD0 in both byte orders: what each file states comes back, and what
// it states wrongly or out of reach reads as unsaid.
TEST(JpegExif, IfdZeroTable)
{
    TempDoc doc;
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        TiffWriter t(little);
        // Puts the EXIF segment directly after SOI. Cases that need another order, or a damaged
        // segment, join the parts themselves.
        auto file = [&](const std::vector<TiffEntry> &entries) {
            return soi() + exif_segment(t.build(entries)) + frame0 + rest;
        };
        struct Case {
            std::string what;
            std::string bytes;
            Stated expect;
        };
        std::vector<Case> cases;
        // The eight valid values come back as they are; 0 and 9, just outside the range, are in
        // the list below and read as 1.
        for (unsigned o = 1; o <= 8; ++o)
            cases.push_back({"orientation " + std::to_string(o),
                             file({t.shortv(ORIENTATION, o)}),
                             {static_cast<int>(o), 0.0, 0.0}});
        // Offsets in this block, which several cases below cut or patch: header 0 to 7, entry
        // count at 8, two entries of 12 bytes from 10, next-IFD pointer at 34, X value at 38 and Y
        // value at 46, 54 bytes in all. Dropping the last 8 leaves X ending exactly at the end and
        // Y wholly outside, hence 300 and 0.
        const std::string both = t.build({t.rational(X_RES, 300, 1), t.rational(Y_RES, 150, 1)});
        // Patches go through t.u16 and t.u32 so that they follow the byte order under test.
        // Offsets near 2^32 catch a bounds check that wraps: 0xFFFFFFFC plus 8 is 4 in 32 bits,
        // which would look in range. With one entry the next-IFD pointer is at 8 + 2 + 12 = 22,
        // and setting it to 8 makes a loop that must not be followed forever. The cut file keeps
        // 20 bytes of its segment, 4 of marker and length, 6 of "Exif", 8 of TIFF header and the
        // entry count, and has no frame header, so it is refused.
        std::vector<Case> more = {
            {"orientation 0", file({t.shortv(ORIENTATION, 0)}), {1, 0.0, 0.0}},
            {"orientation 9", file({t.shortv(ORIENTATION, 9)}), {1, 0.0, 0.0}},
            {"orientation as a long", file({{ORIENTATION, LONG, 1, t.u32(6)}}), {6, 0.0, 0.0}},
            {"orientation as text", file({{ORIENTATION, ASCII, 2, "6"}}), {1, 0.0, 0.0}},
            {"orientation of no values", file({{ORIENTATION, SHORT, 0, t.u16(6)}}), {1, 0.0, 0.0}},
            {"no entries", file({}), {1, 0.0, 0.0}},
            {"resolution in inches when no unit is given",
             file({t.shortv(ORIENTATION, 3), t.rational(X_RES, 300, 1), t.rational(Y_RES, 150, 1)}),
             {3, 300.0, 150.0}},
            {"resolution in inches",
             file({t.rational(X_RES, 144, 2), t.rational(Y_RES, 72, 1), t.shortv(UNIT, 2)}),
             {1, 72.0, 72.0}},
            {"resolution in centimetres",
             file({t.rational(X_RES, 118, 1), t.rational(Y_RES, 59, 1), t.shortv(UNIT, 3)}),
             {1, 118 * 2.54, 59 * 2.54}},
            {"resolution without a unit (aspect ratio)",
             file({t.rational(X_RES, 1, 1), t.rational(Y_RES, 1, 1), t.shortv(UNIT, 1)}),
             {1, 0.0, 0.0}},
            {"resolution of an unknown unit",
             file({t.rational(X_RES, 300, 1), t.rational(Y_RES, 300, 1), t.shortv(UNIT, 7)}),
             {1, 0.0, 0.0}},
            {"denominator 0",
             file({t.rational(X_RES, 300, 0), t.rational(Y_RES, 300, 1)}),
             {1, 0.0, 300.0}},
            {"resolution as a short", file({t.shortv(X_RES, 300)}), {1, 0.0, 0.0}},
            {"rational beyond the segment",
             file({{X_RES, RATIONAL, 1, t.u32(60000)}, t.rational(Y_RES, 96, 1)}),
             {1, 0.0, 96.0}},
            {"rational at an offset near 2^32",
             file({{X_RES, RATIONAL, 1, t.u32(0xFFFFFFFC)}}),
             {1, 0.0, 0.0}},
            {"rational ending exactly at the segment's end",
             soi() + exif_segment(both.substr(0, both.size() - 8)) + frame0 + rest,
             {1, 300.0, 0.0}},
            {"IFD0 beyond the segment",
             soi() + exif_segment(both.substr(0, 4) + t.u32(5000) + both.substr(8)) + frame0 + rest,
             {1, 0.0, 0.0}},
            {"IFD0 at an offset near 2^32",
             soi() + exif_segment(both.substr(0, 4) + t.u32(0xFFFFFFFF) + both.substr(8)) + frame0 +
                 rest,
             {1, 0.0, 0.0}},
            {"more entries counted than the segment holds",
             soi() + exif_segment(t.build({t.shortv(ORIENTATION, 8)}).replace(8, 2, t.u16(60000))) +
                 frame0 + rest,
             {8, 0.0, 0.0}},
            {"no TIFF magic",
             soi() + exif_segment(std::string(both).replace(2, 2, t.u16(43))) + frame0 + rest,
             {1, 0.0, 0.0}},
            {"an IFD that points at itself as the next one",
             soi() +
                 exif_segment(
                     t.build({t.shortv(ORIENTATION, 5)}).replace(8 + 2 + 12, 4, t.u32(8))) +
                 frame0 + rest,
             {5, 0.0, 0.0}},
            {"EXIF after the frame header",
             soi() + frame0 + exif_segment(t.build({t.shortv(ORIENTATION, 6)})) + rest,
             {6, 0.0, 0.0}},
            {"the first EXIF segment counts",
             soi() + exif_segment(t.build({t.shortv(ORIENTATION, 6)})) +
                 exif_segment(t.build({t.shortv(ORIENTATION, 8)})) + frame0 + rest,
             {6, 0.0, 0.0}},
            {"EXIF after the scan is not seen",
             soi() + frame0 + sos("\x12") + exif_segment(t.build({t.shortv(ORIENTATION, 6)})) +
                 eoi(),
             {1, 0.0, 0.0}},
            {"an XMP packet is no EXIF",
             soi() + segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "MM") +
                 exif_segment(t.build({t.shortv(ORIENTATION, 7)})) + frame0 + rest,
             {7, 0.0, 0.0}},
            {"Exif without its second zero byte",
             soi() + segment(0xE1, std::string("Exif\0", 5) + t.build({t.shortv(ORIENTATION, 6)})) +
                 frame0 + rest,
             {1, 0.0, 0.0}},
            {"cut inside IFD0",
             soi() + exif_segment(t.build({t.shortv(ORIENTATION, 6)})).substr(0, 20),
             {0, 0.0, 0.0}},
        };
        cases.insert(cases.end(), more.begin(), more.end());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            Stated s = read_back(doc.pdf(), c.bytes);
            // Each axis is checked separately because one can be lost while the other holds:
            // denominator 0 in X gives 0.0 and 300.0.
            EXPECT_EQ(s.orientation, c.expect.orientation);
            EXPECT_DOUBLE_EQ(s.dpi, c.expect.dpi);
            EXPECT_DOUBLE_EQ(s.dpi_y, c.expect.dpi_y);
        }
    }
    // Bad metadata is passed over silently, and even the refused file leaves no message.
    EXPECT_TRUE(reports().empty());
}

// The crafted segments are EXIF as ImageMagick reads it.
TEST(JpegExif, ImageMagickReadsTheSameOrientations)
{
    // ImageMagick's names for orientations 1 to 8, in that order, so value o is at index o - 1.
    const char *names[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                           "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
    std::string jpeg = folium_test::read_file(make_jpeg(Sample::grey));
    // make_jpeg gives an empty path when the conversion fails; stopping here keeps the substr
    // calls below from working on an empty string.
    ASSERT_FALSE(jpeg.empty());
    TempDoc doc;
    for (bool little : {true, false}) {
        TiffWriter t(little);
        for (unsigned o = 1; o <= 8; ++o) {
            SCOPED_TRACE(std::string(little ? "II " : "MM ") + std::to_string(o));
            // The first two bytes are SOI, which has to stay in front; the new segment goes
            // between it and the rest of the real file.
            std::string bytes = jpeg.substr(0, 2) +
                                exif_segment(t.build({t.shortv(ORIENTATION, o)})) + jpeg.substr(2);
            std::string path = temp_file("oriented.jpg", bytes);
            folium_test::CommandResult r =
                folium_test::run({"identify", "-format", "%[orientation]", path});
            EXPECT_EQ(r.out, names[o - 1]);
            // The very same bytes go to the reader, so both programs must agree on each value.
            EXPECT_EQ(read_back(doc.pdf(), bytes).orientation, static_cast<int>(o));
        }
    }
}

// Files that exiftool writes, as a photo editor would: every orientation,
// in both byte orders, with a resolution in centimetres.
TEST(JpegExif, FilesWrittenByExiftool)
{
    std::string plain = make_jpeg(Sample::colour);
    ASSERT_NE(plain, "");
    TempDoc doc;
    for (int o = 1; o <= 8; ++o) {
        // Odd orientations are written as II and even ones as MM, so each value is tried in one
        // order and each order with four values.
        const char *order = o % 2 != 0 ? "II" : "MM";
        SCOPED_TRACE(std::string(order) + " " + std::to_string(o));
        // exiftool changes the file in place, so every round starts from a new copy of the plain
        // JPEG.
        std::string path = temp_file("edited.jpg", folium_test::read_file(plain));
        // Removing the JFIF header matters: a density stated there would win over the EXIF
        // resolution checked below. With -n, exiftool takes the orientation and unit as numbers,
        // not names.
        must_run({"exiftool", "-q", "-overwrite_original", "-n", "-JFIF:all=",
                  std::string("-ExifByteOrder=") + order, "-Orientation=" + std::to_string(o),
                  "-EXIF:XResolution=" + std::to_string(100 + o), "-EXIF:YResolution=50",
                  "-EXIF:ResolutionUnit=3", path});
        Stated s = read_back(doc.pdf(), folium_test::read_file(path));
        EXPECT_EQ(s.orientation, o);
        // X changes with each round, so a value left from an earlier file would show: orientation
        // 1 gives 101 per centimetre, or 256.54 dpi, while Y stays at 127.
        EXPECT_DOUBLE_EQ(s.dpi, (100 + o) * 2.54);
        EXPECT_DOUBLE_EQ(s.dpi_y, 50 * 2.54);
    }
    EXPECT_TRUE(reports().empty());
}

// A JFIF density comes first; where JFIF gives none (no header, or the
// aspect ratio only), EXIF's resolution stands in.
TEST(JpegExif, JfifDensityComesFirst)
{
    TiffWriter t(false);
    // 300 and 200 occur in none of the JFIF headers below, so the result shows which segment it
    // came from.
    const std::string exif = exif_segment(
        t.build({t.rational(X_RES, 300, 1), t.rational(Y_RES, 200, 1), t.shortv(UNIT, 2)}));
    struct Case {
        const char *what;
        std::string bytes;
        double dpi;
        double dpi_y;
    };
    // JFIF unit 2 counts per centimetre, so 100 and 50 become 254 and 127 dpi. Unit 0 and a
    // density of 0 both count as nothing stated and let EXIF through. JFIF wins even when it
    // follows EXIF, so precedence does not depend on segment order.
    const Case cases[] = {
        {"JFIF in inches", soi() + jfif2(1, 72, 96) + exif + frame0 + rest, 72.0, 96.0},
        {"JFIF in centimetres", soi() + jfif2(2, 100, 50) + exif + frame0 + rest, 254.0, 127.0},
        {"JFIF aspect ratio only", soi() + jfif2(0, 1, 1) + exif + frame0 + rest, 300.0, 200.0},
        {"JFIF of density 0", soi() + jfif2(1, 0, 0) + exif + frame0 + rest, 300.0, 200.0},
        {"JFIF after EXIF", soi() + exif + jfif2(1, 72, 72) + frame0 + rest, 72.0, 72.0},
        {"no JFIF", soi() + exif + frame0 + rest, 300.0, 200.0},
        {"neither", soi() + frame0 + rest, 0.0, 0.0},
    };
    TempDoc doc;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Stated s = read_back(doc.pdf(), c.bytes);
        // The EXIF block here has no orientation entry, so the default must survive whichever
        // resolution is chosen.
        EXPECT_EQ(s.orientation, 1);
        EXPECT_DOUBLE_EQ(s.dpi, c.dpi);
        EXPECT_DOUBLE_EQ(s.dpi_y, c.dpi_y);
    }
}

} // namespace
