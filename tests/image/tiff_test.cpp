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
    bool carried;     // the stream holds strip 0's bytes as they are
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
        {"lzw-predictor", "convert rgb.png -compress LZW -define tiff:predictor=2 lzw-predictor.tif",
         "/LZWDecode", true},
        {"deflate", "convert rgb.png -compress Zip -define tiff:predictor=1 deflate.tif",
         "/FlateDecode", true},
        {"deflate-predictor",
         "convert rgb.png -compress Zip -define tiff:predictor=2 deflate-predictor.tif",
         "/FlateDecode", true},
        {"packbits-palette", "convert rgb.png -dither None -colors 16 -type palette -compress RLE "
                             "packbits-palette.tif",
         "/FlateDecode", false},
        {"tiled", "convert rgb.png -define tiff:tile-geometry=16x16 tiled.tif", "/FlateDecode",
         false},
        {"planar", "convert rgb.png -interlace Plane -compress LZW planar.tif", "/FlateDecode",
         false},
        {"grey16", "convert grey.png -depth 16 -fx 'u*0.9' grey16.tif", "/FlateDecode", false},
        {"grey16-msb", "tiffcp -B -c zip grey16.tif grey16-msb.tif", "/FlateDecode", false},
        {"grey16-msb-plain",
         "tiffcp -c none grey16.tif plain16.tif && tiffcp -B -c zip plain16.tif grey16-msb-plain.tif",
         "/FlateDecode", true},
        {"grey4", "convert grey.png -depth 4 grey4.tif", "/FlateDecode", false},
        {"white-is-zero", "tiffcp -c none g4.tif white-is-zero.tif", "/FlateDecode", false},
        {"rgba", "convert rgba.png rgba.tif", "/FlateDecode", false},
        {"rgba-associated", "convert rgba.png -define tiff:alpha=associated rgba-associated.tif",
         "/FlateDecode", false},
        {"ycbcr", "convert rgb.png -compress None ppm:- | convert - -colorspace YCbCr "
                  "-sampling-factor 2x2 -compress None ycbcr.tif",
         "/FlateDecode", false},
        {"icc", "convert rgb.png -profile /usr/share/color/icc/ghostscript/default_rgb.icc "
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
