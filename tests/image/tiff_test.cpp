// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// tiff_test.cpp - the TIFF reader: every kind of page carried or decoded, its pages and facts,
// refusals, damage and faults.
#include "formats_test_util.h"

#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

using folium_test::reports;
using folium_test::TempDoc;
using formats_test::sh;

// The bytes of strip 0 of page `page`, as libtiff finds them.
std::string strip_bytes(const std::string &path, int page)
{
    TIFF *tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return "";
    std::string bytes;
    if (TIFFSetDirectory(tif, static_cast<tdir_t>(page)) == 1) {
        std::string file = folium_test::read_file(path);
        std::uint64_t offset = TIFFGetStrileOffset(tif, 0);
        std::uint64_t length = TIFFGetStrileByteCount(tif, 0);
        if (offset + length <= file.size())
            bytes = file.substr(offset, length);
    }
    TIFFClose(tif);
    return bytes;
}

struct Kind {
    std::string name;
    std::string make; // makes <name>.tif in the fixture folder
    const char *filter;
    bool carried; // the stream holds strip 0's bytes as they are
};

// Every kind of page the issue names, each made by the tools, converted in
// both modes and drawn as ImageMagick draws the file; the carried ones'
// streams are the file's own bytes.
TEST(Tiff, EachKindConvertsAndRenders)
{
    std::string dir = formats_test::fixture_folder();
    const std::vector<Kind> kinds = {
        {"g4", "convert bw.png -compress Group4 g4.tif", "/CCITTFaxDecode", true},
        {"g3", "convert bw.png -compress Fax g3.tif", "/CCITTFaxDecode", true},
        {"g3-2d", "tiffcp -c g3:2d g4.tif g3-2d.tif", "/CCITTFaxDecode", true},
        {"g3-fill", "tiffcp -c g3:1d:fill g4.tif g3-fill.tif", "/CCITTFaxDecode", true},
        {"g4-lsb", "tiffcp -f lsb2msb -c g4 g4.tif g4-lsb.tif", "/CCITTFaxDecode", false},
        {"g4-strips", "tiffcp -c g4 -r 8 g4.tif g4-strips.tif", "/FlateDecode", false},
        {"jpeg", "convert rgb.png -compress JPEG -quality 95 jpeg.tif", "/DCTDecode", false},
        {"jpeg-strips", "tiffcp -c jpeg:95 -r 16 jpeg.tif jpeg-strips.tif", "/DCTDecode", false},
        {"jpeg-grey", "convert grey.png -compress JPEG -quality 95 jpeg-grey.tif", "/DCTDecode",
         false},
        {"lzw", "convert rgb.png -compress LZW lzw.tif", "/LZWDecode", true},
        {"lzw-predictor",
         "convert rgb.png -compress LZW -define tiff:predictor=2 lzw-predictor.tif", "/LZWDecode",
         true},
        {"deflate", "convert rgb.png -compress Zip -define tiff:predictor=1 deflate.tif",
         "/FlateDecode", true},
        {"deflate-predictor",
         "convert rgb.png -compress Zip -define tiff:predictor=2 deflate-predictor.tif",
         "/FlateDecode", true},
        {"packbits-palette",
         "convert rgb.png -dither None -colors 16 -type palette -compress RLE "
         "packbits-palette.tif",
         "/FlateDecode", false},
        {"tiled", "convert rgb.png -define tiff:tile-geometry=16x16 tiled.tif", "/FlateDecode",
         false},
        {"planar", "convert rgb.png -interlace Plane -compress LZW planar.tif", "/FlateDecode",
         false},
        {"grey16", "convert grey.png -depth 16 -fx 'u*0.9' grey16.tif", "/FlateDecode", false},
        {"grey16-msb", "tiffcp -B -c zip grey16.tif grey16-msb.tif", "/FlateDecode", false},
        {"grey16-msb-plain",
         "tiffcp -c none grey16.tif plain16.tif && tiffcp -B -c zip plain16.tif "
         "grey16-msb-plain.tif",
         "/FlateDecode", true},
        {"grey4", "convert grey.png -depth 4 grey4.tif", "/FlateDecode", false},
        {"white-is-zero", "tiffcp -c none g4.tif white-is-zero.tif", "/FlateDecode", false},
        {"rgba", "convert rgba.png rgba.tif", "/FlateDecode", false},
        {"rgba-associated", "convert rgba.png -define tiff:alpha=associated rgba-associated.tif",
         "/FlateDecode", false},
        {"ycbcr",
         "convert rgb.png -compress None ppm:- | convert - -colorspace YCbCr "
         "-sampling-factor 2x2 -compress None ycbcr.tif",
         "/FlateDecode", false},
        {"icc",
         "convert rgb.png -profile /usr/share/color/icc/ghostscript/default_rgb.icc "
         "icc.tif",
         "/FlateDecode", false},
    };
    std::vector<std::string> files;
    std::vector<image_test::Pixmap> expected;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        sh(dir, k.make);
        files.push_back(dir + "/" + k.name + ".tif");
        expected.push_back(formats_test::reference(files.back()));
    }
    std::string pdf = formats_test::expect_converted(files, expected);

    // Each page's image (a soft mask has no resource name of its own).
    std::vector<reader_test::Stream> pages;
    for (const reader_test::Stream &stream : formats_test::images_of(pdf))
        if (stream.dict.find("/Name /I") != std::string::npos)
            pages.push_back(stream);
    ASSERT_EQ(pages.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Kind &k = kinds[i];
        SCOPED_TRACE(k.name);
        EXPECT_NE(pages[i].dict.find(std::string("/Filter [") + k.filter), std::string::npos)
            << pages[i].dict;
        if (k.carried) {
            EXPECT_EQ(pages[i].data, strip_bytes(files[i], 0));
        }
    }
    // A JPEG strip is carried behind the file's tables: its bytes after the
    // start of image end the stream.
    std::string strip = strip_bytes(dir + "/jpeg.tif", 0);
    ASSERT_GT(strip.size(), 2u);
    EXPECT_EQ(pages[6].data.substr(pages[6].data.size() - (strip.size() - 2)), strip.substr(2));
}

} // namespace

namespace {

// A little-endian TIFF of 8-bit grey pages made byte by byte: each page's
// strip, then its directory; `links` gives each directory's next offset
// (-1: the next page's, or 0 after the last).
struct Page {
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    std::uint32_t subfile = 0; // NewSubfileType
    std::string strip = std::string(12, '\x80');
    std::int64_t strip_offset = -1; // -1: where the strip is
};

std::string le32(std::uint32_t v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

std::string crafted(const std::vector<Page> &pages, std::vector<std::int64_t> links = {})
{
    std::string out = "II*" + std::string(1, '\0') + le32(0);
    std::vector<std::size_t> link_at;
    std::vector<std::size_t> ifd_at;
    for (const Page &p : pages) {
        std::size_t strip_at = out.size();
        out += p.strip;
        if (out.size() % 2 != 0)
            out += '\0';
        ifd_at.push_back(out.size());
        struct Entry {
            unsigned tag, type;
            std::uint32_t value;
        };
        const Entry entries[] = {
            {254, 4, p.subfile},
            {256, 4, p.width},
            {257, 4, p.height},
            {258, 3, 8},
            {259, 3, 1},
            {262, 3, 1},
            {273, 4,
             p.strip_offset >= 0 ? static_cast<std::uint32_t>(p.strip_offset)
                                 : static_cast<std::uint32_t>(strip_at)},
            {277, 3, 1},
            {278, 4, p.height},
            {279, 4, static_cast<std::uint32_t>(p.strip.size())},
        };
        out += reader_test::le16(sizeof entries / sizeof entries[0]);
        for (const Entry &e : entries)
            out += reader_test::le16(e.tag) + reader_test::le16(e.type) + le32(1) + le32(e.value);
        link_at.push_back(out.size());
        out += le32(0);
    }
    out.replace(4, 4, le32(static_cast<std::uint32_t>(ifd_at[0])));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::int64_t link = i < links.size() ? links[i] : -1;
        std::uint32_t to = link >= 0              ? static_cast<std::uint32_t>(link)
                           : i + 1 < pages.size() ? static_cast<std::uint32_t>(ifd_at[i + 1])
                                                  : 0;
        out.replace(link_at[i], 4, le32(to));
    }
    return out;
}

// Pages are the directories in their order, thumbnails and masks left
// out; a chain that loops back ends where it returns; a page past the last
// is refused with the reason.
TEST(Tiff, PagesAreTheDirectoriesInOrder)
{
    struct Case {
        const char *what;
        std::vector<Page> pages;
        std::vector<std::int64_t> links;
        int count;                         // pages the reader finds
        std::vector<std::uint32_t> widths; // of pages 0, 1, ...
    };
    Page a, b, c, thumbnail, mask;
    b.width = 5;
    c.width = 6;
    thumbnail.width = 2;
    thumbnail.subfile = 1;
    mask.width = 3;
    mask.subfile = 4;
    const std::vector<Case> cases = {
        {"one page", {a}, {}, 1, {4}},
        {"three pages", {a, b, c}, {}, 3, {4, 5, 6}},
        {"a thumbnail and a mask between", {a, thumbnail, b, mask}, {}, 2, {4, 5}},
        {"only a thumbnail", {thumbnail}, {}, 1, {2}},
        {"the second links back to the first", {a, b}, {-1, 8 + 12}, 2, {4, 5}},
        {"the first links to itself", {a, b}, {8 + 12}, 1, {4}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string path = image_test::temp_file("pages.tif", crafted(k.pages, k.links));
        TempDoc doc;
        for (int i = 0; i <= k.count; ++i) {
            SCOPED_TRACE(i);
            PDF_image *image = PDF_open_TIFF_page(doc.pdf(), path.c_str(), i);
            if (i == k.count) {
                EXPECT_EQ(image, nullptr);
                ASSERT_NE(PDF_image_refusal(), nullptr);
                EXPECT_NE(std::string(PDF_image_refusal())
                              .find("has " + std::to_string(k.count) + " pages, no page " +
                                    std::to_string(i + 1)),
                          std::string::npos)
                    << PDF_image_refusal();
                break;
            }
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->pictures, k.count);
            EXPECT_EQ(image->width, k.widths[static_cast<std::size_t>(i)]);
            PDF_close_image(doc.pdf(), image);
        }
        // Nothing is said of any of them (closing an empty document is).
        for (const folium_test::Report &r : reports())
            ADD_FAILURE() << r.message;
    }
}

// What the tags say beside the samples: orientation, resolution by its
// unit, an ICC profile of the samples' colour space only.
TEST(Tiff, OrientationResolutionAndProfile)
{
    std::string dir = formats_test::fixture_folder();
    struct Case {
        const char *what;
        std::string make;
        int orientation;
        double dpi_x, dpi_y;
        int icc_components;
    };
    const std::string gs = "/usr/share/color/icc/ghostscript/";
    const std::vector<Case> cases = {
        {"plain", "convert rgb.png -density 72 -units PixelsPerInch t.tif", 1, 72, 72, 0},
        {"turned", "convert rgb.png -orient RightTop t.tif", 6, 0, 0, 0},
        {"mirrored", "convert rgb.png -orient TopRight t.tif", 2, 0, 0, 0},
        {"dots per inch", "convert rgb.png -density 300x150 -units PixelsPerInch t.tif", 1, 300,
         150, 0},
        {"dots per centimetre", "convert rgb.png -density 100 -units PixelsPerCentimeter t.tif", 1,
         254, 254, 0},
        {"no unit", "convert rgb.png -density 300 -units Undefined t.tif", 1, 0, 0, 0},
        {"RGB profile", "convert rgb.png -profile " + gs + "default_rgb.icc t.tif", 1, 0, 0, 3},
        {"grey profile on grey", "convert grey.png -profile " + gs + "default_gray.icc t.tif", 1, 0,
         0, 1},
        {"CMYK profile on RGB",
         "convert rgb.png t0.tif && tiffset -s 34675 0 t0.tif; "
         "convert rgb.png -profile " +
             gs +
             "default_cmyk.icc -colorspace "
             "sRGB -type TrueColor t.tif",
         1, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        sh(dir, "rm -f t.tif && " + k.make);
        TempDoc doc(true, true, "doc.pdf", 5);
        PDF_image *image = PDF_open_TIFF(doc.pdf(), (dir + "/t.tif").c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->orientation, k.orientation);
        EXPECT_NEAR(image->dpi, k.dpi_x, 0.01);
        EXPECT_NEAR(image->dpi_y, k.dpi_y, 0.01);
        EXPECT_EQ(image->icc.fill != nullptr ? image->icc_components : 0, k.icc_components);
        PDF_begin_page(doc.pdf(), image->width, image->height);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_end_page(doc.pdf());
        PDF_close_image(doc.pdf(), image);
        doc.close();
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
        if (k.icc_components != 0) {
            std::string pdf = folium_test::read_file(doc.path());
            EXPECT_NE(pdf.find("/ICCBased"), std::string::npos);
        }
    }
}

// Files the reader refuses say why; files it cannot show do not crash it.
TEST(Tiff, RefusedFilesSayWhy)
{
    std::string dir = formats_test::fixture_folder();
    Page huge;
    huge.width = 4000000;
    Page claims;
    claims.width = 40000;
    claims.height = 40000;
    struct Case {
        const char *what;
        std::string bytes; // the file, or empty: made by `make`
        std::string make;
        std::string reason; // a part of it; empty: none
    };
    const std::vector<Case> cases = {
        {"floating-point samples", "",
         "convert grey.png -define quantum:format=floating-point -depth 32 t.tif",
         "floating-point samples"},
        {"12-bit samples", "", "convert grey.png -depth 12 t.tif", "samples of 12 bits"},
        {"too wide", crafted({huge}), "", "more than PDF readers draw"},
        {"far more pixels than data", crafted({claims}), "", "far more than its data hold"},
        {"not a TIFF file", "II*", "", ""},
        {"a PNG file", "", "cp rgb.png t.tif", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string path = dir + "/t.tif";
        if (k.bytes.empty())
            sh(dir, "rm -f t.tif && " + k.make);
        else
            folium_test::write_file(path, k.bytes);
        TempDoc doc;
        EXPECT_EQ(PDF_open_TIFF(doc.pdf(), path.c_str()), nullptr);
        if (k.reason.empty()) {
            EXPECT_EQ(PDF_image_refusal(), nullptr);
        } else {
            ASSERT_NE(PDF_image_refusal(), nullptr);
            EXPECT_NE(std::string(PDF_image_refusal()).find(k.reason), std::string::npos)
                << PDF_image_refusal();
        }
        EXPECT_TRUE(reports().empty());
    }
}

// Damaged files: a strip that lies past the file's end is drawn blank with
// a warning; a file cut anywhere (and the pages of a three-page file cut
// at every 16th byte) opens or is refused, and whatever opens writes a
// document that is whole and draws.
TEST(Tiff, DamagedFilesAreRefusedOrDrawnWithWhatIsThere)
{
    Page away;
    away.strip_offset = 100000;
    std::string path = image_test::temp_file("away.tif", crafted({away}));
    TempDoc doc(true, true, "doc.pdf", 5);
    PDF_image *image = PDF_open_TIFF(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    PDF_begin_page(doc.pdf(), image->width, image->height);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_end_page(doc.pdf());
    PDF_close_image(doc.pdf(), image);
    doc.close();
    EXPECT_EQ(doc.status(), 0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "TIFF file " + path +
                                        " is damaged or cut short: only what could be decoded is "
                                        "drawn");
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");

    std::string dir = formats_test::fixture_folder();
    sh(dir,
       "convert bw.png -compress Group4 g4.tif && convert rgb.png -compress LZW lzw.tif && "
       "convert rgb.png -compress JPEG jpeg.tif && tiffcp -c jpeg -r 16 jpeg.tif strips.tif && "
       "convert rgba.png -define tiff:tile-geometry=16x16 tiles.tif && "
       "tiffcp g4.tif lzw.tif strips.tif tiles.tif four.tif");
    std::string four = folium_test::read_file(dir + "/four.tif");
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        formats_test::expect_cuts_handled(
            four, page == 0 ? 7 : 61,
            page == 0 ? reader_test::Opener(PDF_open_TIFF)
            : page == 1
                ? [](PDF *pdf, const char *name) { return PDF_open_TIFF_page(pdf, name, 1); }
            : page == 2
                ? [](PDF *pdf, const char *name) { return PDF_open_TIFF_page(pdf, name, 2); }
                : [](PDF *pdf, const char *name) { return PDF_open_TIFF_page(pdf, name, 3); },
            "cut.tif");
    }
}

TEST(Tiff, UnreadableFilesAreReported)
{
    reader_test::expect_unreadable_files_reported(PDF_open_TIFF, "TIFF");
}

// Every allocation that fails is reported, for a carried page and for a
// decoded one with alpha, whose decoding allocates most.
TEST(Tiff, EachAllocationFailureIsReported)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "convert rgb.png -compress JPEG jpeg.tif && tiffcp -c jpeg -r 16 jpeg.tif strips.tif "
            "&& convert rgba.png -define tiff:tile-geometry=16x16 tiles.tif");
    reader_test::expect_each_allocation_failure_reported(PDF_open_TIFF, dir + "/strips.tif");
    reader_test::expect_each_allocation_failure_reported(PDF_open_TIFF, dir + "/tiles.tif");
}

} // namespace
