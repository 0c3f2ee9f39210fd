// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpx_test.cpp - the JPEG 2000 reader: JP2 files and codestreams carried unchanged, their header
// boxes read, refusals, damage and faults.
#include "formats_test_util.h"

#include <gtest/gtest.h>

namespace {

using folium_test::reports;
using folium_test::TempDoc;
using formats_test::sh;

std::string be32(std::size_t v) { return reader_test::be32(static_cast<std::uint32_t>(v)); }

// A copy of the JP2 file `from` whose colour box is the ICC
// profile `profile` (method 2) instead of an enumerated space: the colr
// box replaced, the header box's length fixed.
void with_profile(const std::string &from, const std::string &profile, const std::string &to)
{
    std::string jp2 = folium_test::read_file(from);
    std::string icc = folium_test::read_file(profile);
    std::size_t colr = jp2.find("colr") - 4;
    std::size_t header = jp2.find("jp2h") - 4;
    std::size_t old_length = static_cast<unsigned char>(jp2[colr + 3]); // a short box
    std::string box = "colr" + std::string("\x02\0\0", 3) + icc;
    jp2.replace(colr, old_length, be32(box.size() + 4) + box);
    std::size_t header_length =
        (static_cast<std::size_t>(static_cast<unsigned char>(jp2[header + 2])) << 8 |
         static_cast<unsigned char>(jp2[header + 3])) +
        (box.size() + 4) - old_length;
    jp2.replace(header, 4, be32(header_length));
    ASSERT_TRUE(folium_test::write_file(to, jp2));
}

// JP2 of RGB and grey, 8, 12 and 16 bits, an ICC profile, and a bare
// codestream: each carried byte for byte behind /JPXDecode in a PDF 1.5
// document, drawn as opj_decompress decodes it.
TEST(Jpx, EachKindIsCarriedAndRenders)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "opj_compress -n 3 -i rgb.png -o rgb.jp2 >/dev/null && "
            "opj_compress -n 3 -i grey.png -o grey.jp2 >/dev/null && "
            "convert -size 64x48 gradient:white-black -depth 16 grey16.png && "
            "opj_compress -n 3 -i grey16.png -o grey16.jp2 >/dev/null && "
            // grey.png's samples scaled to 12 bits: a reader that shifts
            // them back and one that rounds agree.
            "convert grey.png -colorspace Gray -depth 8 grey8.pgm && "
            "convert grey8.pgm -depth 12 grey12.pgm && "
            "opj_compress -n 3 -i grey12.pgm -o grey12.jp2 >/dev/null && "
            "opj_compress -n 3 -i rgb.png -o rgb.j2k >/dev/null");
    with_profile(dir + "/rgb.jp2", "/usr/share/color/icc/ghostscript/default_rgb.icc",
                 dir + "/icc.jp2");
    struct Case {
        std::string name;
        PDF_colorspace colorspace;
        unsigned components;
        int bpc;
        const char *dictionary; // a part of the image's dictionary
    };
    const std::vector<Case> cases = {
        {"rgb.jp2", PDF_DEVICE_RGB, 3, 8, "/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n"},
        {"grey.jp2", PDF_DEVICE_GRAY, 1, 8, "/ColorSpace /DeviceGray\n"},
        {"grey16.jp2", PDF_DEVICE_GRAY, 1, 16, "/BitsPerComponent 16\n"},
        // A depth PDF's key does not take: the data state it.
        {"grey12.jp2", PDF_DEVICE_GRAY, 1, 12, "/Height 48\n/ColorSpace /DeviceGray\n"},
        {"rgb.j2k", PDF_DEVICE_RGB, 3, 8, "/ColorSpace /DeviceRGB\n"},
        {"icc.jp2", PDF_DEVICE_RGB, 3, 8, "/ColorSpace [/ICCBased "},
    };
    std::vector<std::string> files;
    std::vector<image_test::Pixmap> expected;
    for (const Case &k : cases) {
        files.push_back(dir + "/" + k.name);
        expected.push_back(
            formats_test::decoded_by(dir, "opj_decompress -i IN -o OUT >/dev/null", k.name));
    }
    std::string pdf = formats_test::expect_converted(files, expected);
    EXPECT_EQ(folium_test::read_file(pdf).substr(0, 8), "%PDF-1.5");
    std::vector<reader_test::Stream> images = formats_test::images_of(pdf);
    ASSERT_EQ(images.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &k = cases[i];
        SCOPED_TRACE(k.name);
        EXPECT_EQ(images[i].data, folium_test::read_file(files[i]));
        EXPECT_NE(images[i].dict.find("/Filter [/JPXDecode]"), std::string::npos);
        EXPECT_NE(images[i].dict.find(k.dictionary), std::string::npos) << images[i].dict;
        PDF_image *image = PDF_open_JPX(nullptr, files[i].c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 64u);
        EXPECT_EQ(image->height, 48u);
        EXPECT_EQ(image->colorspace, k.colorspace);
        EXPECT_EQ(image->components, k.components);
        EXPECT_EQ(image->bpc, k.bpc);
        EXPECT_EQ(PDF_image_minor_version(image), 5);
        PDF_close_image(nullptr, image);
    }
}

// The JP2 file of `rgb.jp2`'s bytes with its first box of type `type`
// changed by `edit`.
std::string edited(const std::string &jp2, const std::string &type,
                   const std::function<void(std::string &, std::size_t)> &edit)
{
    std::string out = jp2;
    std::size_t at = out.find(type);
    EXPECT_NE(at, std::string::npos) << type;
    if (at != std::string::npos)
        edit(out, at - 4); // the box's length field
    return out;
}

// Files whose headers cannot be read, or whose colour PDF cannot show, are
// refused with the reason; sYCC is carried as the data's own colour space.
TEST(Jpx, HeadersDecide)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "opj_compress -n 3 -i rgb.png -o rgb.jp2 >/dev/null");
    std::string jp2 = folium_test::read_file(dir + "/rgb.jp2");
    auto set_byte = [](std::size_t offset, char value) {
        return [=](std::string &s, std::size_t box) { s[box + offset] = value; };
    };
    // A height of 70000 rows in the image header and in the codestream's
    // size segment (Ysiz, after its marker, length, capabilities and Xsiz).
    auto tall = [](std::string file) {
        const std::pair<const char *, std::size_t> fields[] = {{"ihdr", 8}, {"jp2c", 20}};
        for (const auto &field : fields) {
            std::size_t offset = field.second;
            file = edited(file, field.first, [offset](std::string &s, std::size_t box) {
                s.replace(box + offset, 4, std::string("\x00\x01\x11\x70", 4));
            });
        }
        return file;
    };
    struct Case {
        const char *what;
        std::string bytes;
        std::string reason; // empty: accepted
        int own_colour_space;
    };
    const std::vector<Case> cases = {
        {"sYCC", edited(jp2, "colr", set_byte(14, 18)), "", 1},
        {"CMYK", edited(jp2, "colr", set_byte(14, 12)), "names colour space 12", 0},
        {"a header box longer than its file", edited(jp2, "jp2h", set_byte(1, '\x7F')),
         "a box's length is wrong", 0},
        {"a box of length 3", edited(jp2, "jp2h", set_byte(3, 3)), "a box's length is wrong", 0},
        {"an image header at odds with the codestream", edited(jp2, "ihdr", set_byte(11, 99)),
         "disagree", 0},
        {"no codestream", jp2.substr(0, jp2.find("jp2c") - 4), "holds no codestream", 0},
        {"a codestream cut in its box", jp2.substr(0, jp2.find("jp2c") + 6),
         "a box's length is wrong", 0},
        {"a size segment of the wrong length", edited(jp2, "jp2c", set_byte(13, 99)),
         "codestream cannot be read", 0},
        {"a palette",
         edited(jp2, "colr",
                [](std::string &s, std::size_t box) {
                    s.replace(box + 4, 4, "pclr"); // a palette box where the colour one stood
                }),
         "palette", 0},
        {"larger than PDF readers draw", tall(jp2),
         "a picture of 64 by 70000 pixels, more than PDF readers draw", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string path = image_test::temp_file("t.jp2", k.bytes);
        PDF_image *image = PDF_open_JPX(nullptr, path.c_str());
        if (k.reason.empty()) {
            ASSERT_NE(image, nullptr) << PDF_image_refusal();
            EXPECT_EQ(image->own_colour_space, k.own_colour_space);
            TempDoc doc(true, true, "ycc.pdf", 5);
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_end_page(doc.pdf());
            doc.close();
            EXPECT_TRUE(reports().empty());
            // The reader takes the colour space from the data.
            EXPECT_EQ(folium_test::read_file(doc.path()).find("/ColorSpace"), std::string::npos);
            PDF_close_image(nullptr, image);
            continue;
        }
        EXPECT_EQ(image, nullptr);
        PDF_close_image(nullptr, image);
        ASSERT_NE(PDF_image_refusal(), nullptr);
        EXPECT_NE(std::string(PDF_image_refusal()).find(k.reason), std::string::npos)
            << PDF_image_refusal();
    }
    // Cut anywhere: refused, or carried as far as the file goes.
    formats_test::expect_cuts_handled(jp2, 1, PDF_open_JPX, "cut.jp2");
}

// JPEG 2000 data cannot stand inline: placed so, a warning, and nothing
// written into the page.
TEST(Jpx, InlinePlacingIsRefused)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "opj_compress -n 3 -i grey.png -o grey.jp2 >/dev/null");
    TempDoc doc(true, true, "inline.pdf", 5);
    std::string path = dir + "/grey.jp2";
    PDF_image *image = PDF_open_JPX(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    PDF_begin_page(doc.pdf(), 64, 48);
    PDF_place_inline_image(doc.pdf(), image, 0, 0, 1);
    PDF_end_page(doc.pdf());
    PDF_close_image(doc.pdf(), image);
    doc.close();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "JPEG 2000 image " + path + " cannot be placed inline");
    EXPECT_EQ(folium_test::read_file(doc.path()).find("BI"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

TEST(Jpx, UnreadableFilesAreReported)
{
    reader_test::expect_unreadable_files_reported(PDF_open_JPX, "JPEG 2000");
}

TEST(Jpx, EachAllocationFailureIsReported)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "opj_compress -n 3 -i rgb.png -o rgb.jp2 >/dev/null");
    with_profile(dir + "/rgb.jp2", "/usr/share/color/icc/ghostscript/default_rgb.icc",
                 dir + "/icc.jp2");
    reader_test::expect_each_allocation_failure_reported(PDF_open_JPX, dir + "/icc.jp2");
}

} // namespace
