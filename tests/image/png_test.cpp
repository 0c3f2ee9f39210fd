// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// png_test.cpp - the PNG reader: its chunk scan and refusals, the streams it writes, renders,
// profiles, faults.
#include "core/core_internal.h"
#include "pdf_reader.h"
#include "reader_test_util.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace reader_test;
using folium_test::reports;
using folium_test::TempDoc;
using image_test::temp_file;

enum { GREY = 0, RGB = 2, PALETTE = 3, GREY_ALPHA = 4, RGBA = 6 };

int samples_of(int colour)
{
    return colour == RGB ? 3 : colour == GREY_ALPHA ? 2 : colour == RGBA ? 4 : 1;
}

// A deterministic byte for sample byte i of row y; palette indices stay
// below `entries`.
unsigned char pattern(std::uint32_t y, std::size_t i)
{
    return static_cast<unsigned char>(y * 37 + i * 11 + 5);
}

// Rows of the kind's samples, filter byte 0 each; indices of a palette
// image (packed at its depth) are all 0 or 1, so a two-entry PLTE holds them.
std::string rows_of(std::uint32_t width, std::uint32_t height, int depth, int colour)
{
    std::size_t bytes = row_bytes(width, depth, samples_of(colour));
    if (colour == PALETTE) {
        return png_rows(height, bytes, [depth](std::uint32_t y, std::size_t i) {
            unsigned char ones = 0;
            for (int bit = 0; bit < 8; bit += depth)
                ones = static_cast<unsigned char>(ones | (1u << bit));
            return static_cast<unsigned char>((y + i) % 2 == 0 ? ones : 0);
        });
    }
    return png_rows(height, bytes, pattern);
}

const std::string two_colours = chunk("PLTE", std::string("\xFF\x00\x00\x00\x00\xFF", 6));

// The same samples as rows_of gives, in Adam7's seven passes (each a
// smaller image of every dx-th pixel of every dy-th row), for depths of 8
// and 16.
std::string adam7_rows(std::uint32_t width, std::uint32_t height, int depth, int colour)
{
    struct Pass {
        std::uint32_t x0, y0, dx, dy;
    };
    constexpr Pass passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::size_t pixel = static_cast<std::size_t>(samples_of(colour) * depth / 8);
    std::string raw;
    for (const Pass &p : passes) {
        if (width <= p.x0 || height <= p.y0)
            continue;
        for (std::uint32_t y = p.y0; y < height; y += p.dy) {
            raw += '\0';
            for (std::uint32_t x = p.x0; x < width; x += p.dx)
                for (std::size_t k = 0; k < pixel; ++k)
                    raw += static_cast<char>(pattern(y, x * pixel + k));
        }
    }
    return raw;
}

// A file of the kind with the given chunks before its image data.
PngFile file_of(int colour, int depth, const std::string &before = "", std::uint32_t width = 4,
                std::uint32_t height = 3)
{
    PngFile f;
    f.width = width;
    f.height = height;
    f.depth = depth;
    f.colour = colour;
    f.before = colour == PALETTE && before.empty() ? two_colours : before;
    f.image_data = deflated(rows_of(width, height, depth, colour));
    return f;
}

PngFile adam7_of(int colour, int depth, const std::string &before = "", std::uint32_t width = 4,
                 std::uint32_t height = 3)
{
    PngFile f = file_of(colour, depth, before, width, height);
    f.interlace = 1;
    f.image_data = deflated(adam7_rows(width, height, depth, colour));
    return f;
}

// ---- the chunk scan -----------------------------------------------------------

struct Expect {
    int bpc;
    unsigned components;
    PDF_colorspace colorspace;
    int palette_size;
    std::vector<int> mask;
    int soft_mask_bpc; // 0: none
    int minor_version;
    double dpi = 0.0;
};

struct Case {
    Case(const char *what_, std::string bytes_, bool accepted_, Expect expect_,
         std::string reason_ = {})
        : what(what_), bytes(std::move(bytes_)), accepted(accepted_), expect(std::move(expect_)),
          reason(std::move(reason_))
    {
    }
    const char *what;
    std::string bytes;
    bool accepted;
    Expect expect;
    std::string reason; // PDF_image_refusal of a refused file, when it is checked
};

std::string with_header(const std::string &header_data, const std::string &rest)
{
    return png_signature() + chunk("IHDR", header_data) + rest;
}

std::vector<Case> scan_cases()
{
    const std::string grey = deflated(rows_of(4, 3, 8, GREY));
    const std::string idat = chunk("IDAT", grey);
    const std::string iend = chunk("IEND", "");
    const Expect grey8{8, 1, PDF_DEVICE_GRAY, 0, {}, 0, 2};
    auto trns = [](const std::string &data) { return chunk("tRNS", data); };
    auto with = [](PngFile f, auto change) {
        change(f);
        return f.bytes();
    };
    std::vector<Case> cases = {
        {"grey 1-bit", file_of(GREY, 1).bytes(), true, {1, 1, PDF_DEVICE_GRAY, 0, {}, 0, 2}},
        {"grey 2-bit", file_of(GREY, 2).bytes(), true, {2, 1, PDF_DEVICE_GRAY, 0, {}, 0, 2}},
        {"grey 4-bit", file_of(GREY, 4).bytes(), true, {4, 1, PDF_DEVICE_GRAY, 0, {}, 0, 2}},
        {"grey 8-bit", file_of(GREY, 8).bytes(), true, grey8},
        {"grey 16-bit", file_of(GREY, 16).bytes(), true, {16, 1, PDF_DEVICE_GRAY, 0, {}, 0, 5}},
        {"RGB 8-bit", file_of(RGB, 8).bytes(), true, {8, 3, PDF_DEVICE_RGB, 0, {}, 0, 2}},
        {"RGB 16-bit", file_of(RGB, 16).bytes(), true, {16, 3, PDF_DEVICE_RGB, 0, {}, 0, 5}},
        {"palette 1-bit", file_of(PALETTE, 1).bytes(), true, {1, 1, PDF_DEVICE_RGB, 2, {}, 0, 2}},
        {"palette 2-bit", file_of(PALETTE, 2).bytes(), true, {2, 1, PDF_DEVICE_RGB, 4, {}, 0, 2}},
        {"palette 4-bit", file_of(PALETTE, 4).bytes(), true, {4, 1, PDF_DEVICE_RGB, 16, {}, 0, 2}},
        {"palette 8-bit", file_of(PALETTE, 8).bytes(), true, {8, 1, PDF_DEVICE_RGB, 256, {}, 0, 2}},
        {"grey and alpha",
         file_of(GREY_ALPHA, 8).bytes(),
         true,
         {8, 1, PDF_DEVICE_GRAY, 0, {}, 8, 4}},
        {"grey and alpha, 16-bit",
         file_of(GREY_ALPHA, 16).bytes(),
         true,
         {16, 1, PDF_DEVICE_GRAY, 0, {}, 16, 5}},
        {"RGBA", file_of(RGBA, 8).bytes(), true, {8, 3, PDF_DEVICE_RGB, 0, {}, 8, 4}},
        {"RGBA 16-bit", file_of(RGBA, 16).bytes(), true, {16, 3, PDF_DEVICE_RGB, 0, {}, 16, 5}},
        {"Adam7", adam7_of(RGB, 8, "", 13, 11).bytes(), true, {8, 3, PDF_DEVICE_RGB, 0, {}, 0, 2}},
        {"Adam7 RGBA, 16-bit",
         adam7_of(RGBA, 16, "", 13, 11).bytes(),
         true,
         {16, 3, PDF_DEVICE_RGB, 0, {}, 16, 5}},
        {"grey tRNS",
         file_of(GREY, 8, trns(be16(7))).bytes(),
         true,
         {8, 1, PDF_DEVICE_GRAY, 0, {7, 7}, 0, 3}},
        {"grey tRNS at the top of 4 bits",
         file_of(GREY, 4, trns(be16(15))).bytes(),
         true,
         {4, 1, PDF_DEVICE_GRAY, 0, {15, 15}, 0, 3}},
        {"grey tRNS beyond 4 bits matches nothing",
         file_of(GREY, 4, trns(be16(16))).bytes(),
         true,
         {4, 1, PDF_DEVICE_GRAY, 0, {}, 0, 2}},
        {"RGB tRNS, 16-bit",
         file_of(RGB, 16, trns(be16(1) + be16(300) + be16(65535))).bytes(),
         true,
         {16, 3, PDF_DEVICE_RGB, 0, {1, 1, 300, 300, 65535, 65535}, 0, 5}},
        {"RGB tRNS of the wrong length",
         file_of(RGB, 8, trns(be16(1))).bytes(),
         true,
         {8, 3, PDF_DEVICE_RGB, 0, {}, 0, 2}},
        {"palette tRNS: one run of transparent indices",
         file_of(PALETTE, 2,
                 chunk("PLTE", std::string(12, 'p')) + trns(std::string("\xFF\x00\x00\xFF", 4)))
             .bytes(),
         true,
         {2, 1, PDF_DEVICE_RGB, 4, {1, 2}, 0, 3}},
        {"palette tRNS: transparent entries apart need the soft mask",
         file_of(PALETTE, 2,
                 chunk("PLTE", std::string(12, 'p')) + trns(std::string("\x00\xFF\x00", 3)))
             .bytes(),
         true,
         {2, 1, PDF_DEVICE_RGB, 4, {}, 8, 4}},
        {"palette tRNS: partial opacity",
         file_of(PALETTE, 1, two_colours + trns("\x80")).bytes(),
         true,
         {1, 1, PDF_DEVICE_RGB, 2, {}, 8, 4}},
        {"palette tRNS longer than the palette is left out",
         file_of(PALETTE, 1, two_colours + trns(std::string("\x00\x00\x00", 3))).bytes(),
         true,
         {1, 1, PDF_DEVICE_RGB, 2, {}, 0, 2}},
        {"palette tRNS before PLTE is left out",
         file_of(PALETTE, 1, trns(std::string("\x00", 1)) + two_colours).bytes(),
         true,
         {1, 1, PDF_DEVICE_RGB, 2, {}, 0, 2}},
        {"tRNS with a bad CRC is left out", file_of(GREY, 8, chunk("tRNS", be16(7), true)).bytes(),
         true, grey8},
        {"tRNS of an image with alpha is left out",
         file_of(RGBA, 8, trns(be16(1) + be16(2) + be16(3))).bytes(),
         true,
         {8, 3, PDF_DEVICE_RGB, 0, {}, 8, 4}},
        {"a second tRNS is left out",
         file_of(GREY, 8, trns(be16(7)) + trns(be16(9))).bytes(),
         true,
         {8, 1, PDF_DEVICE_GRAY, 0, {7, 7}, 0, 3}},
        {"pHYs in pixels per metre",
         file_of(GREY, 8, chunk("pHYs", be32(11811) + be32(11811) + '\x01')).bytes(),
         true,
         {8, 1, PDF_DEVICE_GRAY, 0, {}, 0, 2, 11811 * 0.0254}},
        {"pHYs as an aspect ratio only",
         file_of(GREY, 8, chunk("pHYs", be32(2) + be32(1) + '\x00')).bytes(), true, grey8},
        {"a suggested palette of an RGB image is left alone",
         file_of(RGB, 8, two_colours).bytes(),
         true,
         {8, 3, PDF_DEVICE_RGB, 0, {}, 0, 2}},
        {"PLTE of a grey image is left alone", file_of(GREY, 8, two_colours).bytes(), true, grey8},
        {"ancillary chunks anywhere",
         with(file_of(GREY, 8, chunk("tEXt", "a\0b")),
              [](PngFile &f) { f.after = chunk("zzZz", "x"); }),
         true, grey8},
        {"IDAT in many chunks", with(file_of(GREY, 8), [](PngFile &f) { f.piece = 3; }), true,
         grey8},
        {"an empty IDAT among them",
         with_header(ihdr_data(4, 3, 8, 0), chunk("IDAT", grey.substr(0, 5)) + chunk("IDAT", "") +
                                                chunk("IDAT", grey.substr(5)) + iend),
         true, grey8},
        {"no IEND after another chunk",
         with(file_of(GREY, 8),
              [](PngFile &f) {
                  f.after = chunk("tEXt", "a\0b");
                  f.end = false;
              }),
         true, grey8},
        {"cut inside the chunk after the image data",
         with_header(ihdr_data(4, 3, 8, 0), idat + chunk("tEXt", "comment").substr(0, 10)), true,
         grey8},
        {"the largest side",
         with_header(ihdr_data(65536, 1, 1, 0), chunk("IDAT", deflated(std::string(8193, '\0')))) +
             iend,
         true,
         {1, 1, PDF_DEVICE_GRAY, 0, {}, 0, 2}},

        {"empty file", "", false, {}, "not a PNG file"},
        {"signature only",
         png_signature(),
         false,
         {},
         "a PNG file cut short before its image data"},
        {"a JPEG", image_test::tiny_jpeg(), false, {}, "not a PNG file"},
        {"a GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", false, {}, "not a PNG file"},
        {"IHDR with a bad CRC",
         png_signature() + chunk("IHDR", ihdr_data(4, 3, 8, 0), true) + idat + iend,
         false,
         {},
         "a damaged PNG file: the checksum of its header chunk (IHDR) does not match"},
        {"IHDR of 12 bytes",
         with_header(ihdr_data(4, 3, 8, 0).substr(0, 12), idat + iend),
         false,
         {},
         "a damaged PNG file: its header chunk (IHDR) is of the wrong length"},
        {"IHDR not first",
         png_signature() + chunk("tEXt", "a\0b") + chunk("IHDR", ihdr_data(4, 3, 8, 0)) + idat +
             iend,
         false,
         {},
         "a damaged PNG file: it does not begin with its header chunk (IHDR)"},
        {"two IHDR",
         with_header(ihdr_data(4, 3, 8, 0), chunk("IHDR", ihdr_data(4, 3, 8, 0)) + idat + iend),
         false,
         {},
         "a damaged PNG file: a second header chunk (IHDR)"},
        {"width 0",
         with_header(ihdr_data(0, 3, 8, 0), idat + iend),
         false,
         {},
         "a damaged PNG file: its header gives a size of 0 by 3 pixels"},
        {"height 0",
         with_header(ihdr_data(4, 0, 8, 0), idat + iend),
         false,
         {},
         "a damaged PNG file: its header gives a size of 4 by 0 pixels"},
        {"width over a million",
         with_header(ihdr_data(1000001, 3, 8, 0), idat + iend),
         false,
         {},
         "a PNG image of 1000001 by 3 pixels, beyond the 1000000 pixels a side this reader takes"},
        {"height of 2^31",
         with_header(ihdr_data(4, 0x80000000u, 8, 0), idat + iend),
         false,
         {},
         "a PNG image of 4 by 2147483648 pixels, beyond the 1000000 pixels a side this reader "
         "takes"},
        {"grey 3-bit",
         with_header(ihdr_data(4, 3, 3, 0), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names 3 bits of colour type 0, which PNG does not define"},
        {"RGB 4-bit",
         with_header(ihdr_data(4, 3, 4, 2), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names 4 bits of colour type 2, which PNG does not define"},
        {"palette 16-bit",
         with_header(ihdr_data(4, 3, 16, 3), two_colours + idat + iend),
         false,
         {},
         "a damaged PNG file: its header names 16 bits of colour type 3, which PNG does not "
         "define"},
        {"grey and alpha 4-bit",
         with_header(ihdr_data(4, 3, 4, 4), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names 4 bits of colour type 4, which PNG does not define"},
        {"colour type 1",
         with_header(ihdr_data(4, 3, 8, 1), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names 8 bits of colour type 1, which PNG does not define"},
        {"colour type 5",
         with_header(ihdr_data(4, 3, 8, 5), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names 8 bits of colour type 5, which PNG does not define"},
        {"colour type 7",
         with_header(ihdr_data(4, 3, 8, 7), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names 8 bits of colour type 7, which PNG does not define"},
        {"compression method 1",
         with_header(be32(4) + be32(3) + std::string("\x08\x00\x01\x00\x00", 5), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names an unknown compression, filter or interlace method"},
        {"filter method 1",
         with_header(be32(4) + be32(3) + std::string("\x08\x00\x00\x01\x00", 5), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names an unknown compression, filter or interlace method"},
        {"interlace method 2",
         with_header(ihdr_data(4, 3, 8, 0, 2), idat + iend),
         false,
         {},
         "a damaged PNG file: its header names an unknown compression, filter or interlace method"},
        {"palette image without PLTE",
         with_header(ihdr_data(4, 3, 1, 3), idat + iend),
         false,
         {},
         "a damaged PNG file: a palette image without its palette (PLTE)"},
        {"PLTE with a bad CRC",
         with_header(ihdr_data(4, 3, 1, 3), chunk("PLTE", std::string(6, 'p'), true) + idat + iend),
         false,
         {},
         "a damaged PNG file: the checksum of its palette (PLTE) does not match"},
        {"PLTE of 4 bytes",
         with_header(ihdr_data(4, 3, 1, 3), chunk("PLTE", "pppp") + idat + iend),
         false,
         {},
         "a damaged PNG file: its palette (PLTE) is of the wrong length"},
        {"PLTE of no entries",
         with_header(ihdr_data(4, 3, 1, 3), chunk("PLTE", "") + idat + iend),
         false,
         {},
         "a damaged PNG file: its palette (PLTE) is empty"},
        {"PLTE of 257 entries",
         with_header(ihdr_data(4, 3, 8, 3), chunk("PLTE", std::string(771, 'p')) + idat + iend),
         false,
         {},
         "a damaged PNG file: its palette (PLTE) is of the wrong length"},
        {"two PLTE",
         with_header(ihdr_data(4, 3, 1, 3), two_colours + two_colours + idat + iend),
         false,
         {},
         "a damaged PNG file: a second palette (PLTE)"},
        {"PLTE after IDAT",
         with_header(ihdr_data(4, 3, 8, 2), idat + two_colours + iend),
         false,
         {},
         "a damaged PNG file: a palette (PLTE) after its image data"},
        {"no IDAT",
         with_header(ihdr_data(4, 3, 8, 0), iend),
         false,
         {},
         "a PNG file without image data (IDAT)"},
        {"IDAT with a bad CRC",
         with_header(ihdr_data(4, 3, 8, 0),
                     chunk("IDAT", grey.substr(0, 5)) + chunk("IDAT", grey.substr(5), true) + iend),
         false,
         {},
         "a damaged PNG file: the checksum of its image data (IDAT) does not match"},
        {"IDAT chunks apart",
         with_header(ihdr_data(4, 3, 8, 0), chunk("IDAT", grey.substr(0, 5)) + chunk("tEXt", "a") +
                                                chunk("IDAT", grey.substr(5)) + iend),
         false,
         {},
         "a damaged PNG file: its image data (IDAT) are not in one run"},
        {"an unknown critical chunk",
         with_header(ihdr_data(4, 3, 8, 0), chunk("ABCD", "x") + idat + iend),
         false,
         {},
         "a PNG file with a chunk 'ABCD' that readers must understand, and this one does not"},
        {"an unknown critical chunk after the image data",
         with_header(ihdr_data(4, 3, 8, 0), idat + chunk("ABCD", "x") + iend),
         false,
         {},
         "a PNG file with a chunk 'ABCD' that readers must understand, and this one does not"},
        {"a chunk type that is not letters",
         with_header(ihdr_data(4, 3, 8, 0), chunk("t3Xt", "x") + idat + iend),
         false,
         {},
         "a damaged PNG file: a chunk whose type is not four letters"},
        {"a chunk of 2^31 bytes",
         with_header(ihdr_data(4, 3, 8, 0), be32(0x80000000u) + "tEXt" + idat + iend),
         false,
         {},
         "a damaged PNG file: a chunk longer than PNG allows"},
        {"nothing after the image data",
         with_header(ihdr_data(4, 3, 8, 0), idat),
         false,
         {},
         "a PNG file cut short in its image data"},
    };
    return cases;
}

void expect_fields(const PDF_image *image, const Expect &e, const std::string &path)
{
    EXPECT_EQ(image->bpc, e.bpc);
    EXPECT_EQ(image->components, e.components);
    EXPECT_EQ(image->colorspace, e.colorspace);
    EXPECT_EQ(image->indexed != 0, e.palette_size > 0);
    EXPECT_EQ(image->palette_size, e.palette_size);
    EXPECT_EQ(std::vector<int>(image->mask, image->mask + image->mask_count), e.mask);
    ASSERT_EQ(image->soft_mask != nullptr, e.soft_mask_bpc > 0);
    if (image->soft_mask != nullptr) {
        const PDF_image *mask = image->soft_mask;
        EXPECT_EQ(mask->width, image->width);
        EXPECT_EQ(mask->height, image->height);
        EXPECT_EQ(mask->bpc, e.soft_mask_bpc);
        EXPECT_EQ(mask->components, 1u);
        EXPECT_EQ(mask->colorspace, PDF_DEVICE_GRAY);
        EXPECT_EQ(mask->filter, PDF_FILTER_FLATE);
        EXPECT_EQ(mask->soft_mask, nullptr);
    }
    EXPECT_EQ(PDF_image_minor_version(image), e.minor_version);
    EXPECT_NEAR(image->dpi, e.dpi, 1e-9);
    EXPECT_EQ(image->filter, PDF_FILTER_FLATE);
    EXPECT_EQ(image->parms.predictor, 15);
    EXPECT_EQ(image->parms.colors, static_cast<int>(image->components));
    EXPECT_EQ(image->parms.bits_per_component, image->bpc);
    EXPECT_EQ(image->parms.columns, static_cast<int>(image->width));
    EXPECT_EQ(image->icc.fill, nullptr);
    EXPECT_EQ(image->filename, path.c_str());
}

TEST(PngReader, ChunkScanTable)
{
    TempDoc doc(true, true, "doc.pdf", 5);
    for (const Case &c : scan_cases()) {
        SCOPED_TRACE(c.what);
        std::string path = temp_file("case.png", c.bytes);
        PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
        EXPECT_TRUE(reports().empty());
        folium_test::clear_reports();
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
        expect_fields(image, c.expect, path);
        PDF_close_image(doc.pdf(), image);
    }
}

// Every accepted file of the table makes a document both readers of the
// project's own checks take; none is reported at any level.
TEST(PngReader, AcceptedFilesMakeSoundDocuments)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        TempDoc doc(binary, true, "doc.pdf", 5);
        std::vector<std::string> paths;
        for (const Case &c : scan_cases()) {
            // 65536 pixels wide is sound but slow to render.
            if (!c.accepted || std::string(c.what) == "the largest side")
                continue;
            paths.push_back(temp_file("case.png", c.bytes));
            PDF_image *image = PDF_open_PNG(doc.pdf(), paths.back().c_str());
            ASSERT_NE(image, nullptr) << c.what;
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_close_image(doc.pdf(), image);
            PDF_end_page(doc.pdf());
        }
        std::string pdf = doc.close();
        EXPECT_TRUE(reports().empty()) << reports()[0].message;
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
        EXPECT_TRUE(folium_test::pdf_problems(pdf).empty());
    }
}

// A file cut at any byte is refused, unless all of its image data are
// there and the header of the chunk after them too.
TEST(PngReader, CutAtEveryByte)
{
    PngFile f =
        file_of(PALETTE, 4,
                chunk("PLTE", std::string(48, 'p')) + chunk("tRNS", std::string("\xFF\x00", 2)) +
                    chunk("pHYs", be32(2835) + be32(2835) + '\x01') +
                    chunk("iCCP", std::string("name\0\0", 6) + deflated("x")),
                12, 5);
    f.piece = 7;
    f.after = chunk("tEXt", "Title\0cut");
    std::string whole = f.bytes();
    std::size_t after_idat = whole.size() - 12 - f.after.size();
    TempDoc doc(true, true, "doc.pdf", 5);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string path = temp_file("cut.png", whole.substr(0, cut));
        PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
        EXPECT_EQ(image != nullptr, cut >= after_idat + 8);
        // A file cut anywhere it is refused says so.
        if (image == nullptr) {
            ASSERT_NE(PDF_image_refusal(), nullptr);
            std::string reason = PDF_image_refusal();
            EXPECT_TRUE(reason.find("cut short") != std::string::npos || reason == "not a PNG file")
                << reason;
        }
        if (image != nullptr) {
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_close_image(doc.pdf(), image);
            PDF_end_page(doc.pdf());
        }
    }
    doc.close();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

// ---- the streams written ------------------------------------------------------

// Writes one page per file and returns the document's bytes.
std::string document_of(const std::vector<std::string> &paths, bool binary, int times = 1)
{
    TempDoc doc(binary, true, "doc.pdf", 5);
    for (const std::string &path : paths) {
        PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
        EXPECT_NE(image, nullptr) << path;
        if (image == nullptr)
            continue;
        PDF_begin_page(doc.pdf(), image->width, image->height);
        for (int i = 0; i < times; ++i)
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        PDF_end_page(doc.pdf());
    }
    std::string pdf = doc.close();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    return pdf;
}

// Without alpha or interlacing nothing is decoded: the image stream is the
// IDAT data, however they are cut into chunks, each time it is written;
// the palette has an entry for every index, black beyond PLTE's.
TEST(PngStream, CarriedUnchanged)
{
    struct Kind {
        const char *what;
        PngFile file;
        std::string palette;
    };
    PngFile split = file_of(RGB, 16, "", 33, 17);
    split.piece = 100;
    PngFile masked = file_of(GREY, 8, chunk("tRNS", be16(9)), 31, 9);
    masked.piece = 1;
    const Kind kinds[] = {
        {"grey 1-bit", file_of(GREY, 1, "", 13, 7), ""},
        {"grey 16-bit", file_of(GREY, 16, "", 9, 4), ""},
        {"RGB 8-bit", file_of(RGB, 8, "", 20, 11), ""},
        {"RGB 16-bit in chunks of 100 bytes", split, ""},
        {"grey with tRNS in one-byte chunks", masked, ""},
        {"palette 2-bit", file_of(PALETTE, 2, two_colours, 10, 5),
         std::string("\xFF\x00\x00\x00\x00\xFF", 6) + std::string(6, '\0')},
        {"palette 8-bit, more entries than used",
         file_of(PALETTE, 8, chunk("PLTE", std::string(768, 'q')), 10, 5), std::string(768, 'q')},
    };
    for (const Kind &k : kinds) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (binary ? ", binary" : ", ASCII"));
            std::string path = temp_file("kind.png", k.file.bytes());
            std::vector<Stream> images = image_streams(document_of({path}, binary, 2));
            ASSERT_EQ(images.size(), 2u);
            for (const Stream &s : images) {
                EXPECT_EQ(s.data, k.file.image_data);
                EXPECT_NE(s.dict.find("/Filter [" + std::string(binary ? "" : "/ASCII85Decode ") +
                                      "/FlateDecode]\n"),
                          std::string::npos)
                    << s.dict;
            }
            if (k.palette.empty())
                continue;
            std::string pdf = document_of({path}, binary);
            long palette_id = -1;
            std::string dict = image_streams(pdf)[0].dict;
            std::size_t at = dict.find("[/Indexed /DeviceRGB ");
            ASSERT_NE(at, std::string::npos) << dict;
            long hival = std::strtol(dict.c_str() + at + 21, nullptr, 10);
            EXPECT_EQ(hival, static_cast<long>(k.palette.size() / 3) - 1);
            palette_id = std::strtol(dict.c_str() + dict.find(' ', at + 21), nullptr, 10);
            for (const Stream &s : streams(pdf)) {
                if (s.id == palette_id) {
                    EXPECT_EQ(s.data, binary ? k.palette + "\n" : k.palette);
                }
            }
        }
    }
}

// The rows of a predictor-15 stream with the filter types undone.
std::string unfiltered(const std::string &data, std::size_t row, std::size_t pixel)
{
    std::string out;
    std::string previous(row, '\0');
    for (std::size_t at = 0; at + row + 1 <= data.size(); at += row + 1) {
        int type = static_cast<unsigned char>(data[at]);
        std::string current = data.substr(at + 1, row);
        for (std::size_t i = 0; i < row; ++i) {
            int a = i >= pixel ? static_cast<unsigned char>(current[i - pixel]) : 0;
            int b = static_cast<unsigned char>(previous[i]);
            int c = i >= pixel ? static_cast<unsigned char>(previous[i - pixel]) : 0;
            int p = a + b - c;
            int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int predictor = type == 1   ? a
                            : type == 2 ? b
                            : type == 3 ? (a + b) / 2
                            : type == 4 ? (pa <= pb && pa <= pc ? a
                                           : pb <= pc           ? b
                                                                : c)
                                        : 0;
            current[i] = static_cast<char>(current[i] + predictor);
        }
        out += current;
        previous = current;
    }
    return out;
}

// The samples of rows (filter byte 0 each) of `samples` samples of
// `bytes` bytes per pixel: the last one of each pixel (`alpha`) or the
// others.
std::string split_samples(const std::string &rows, std::size_t row, int samples, int bytes,
                          bool alpha)
{
    std::string out;
    std::size_t sample = static_cast<std::size_t>(bytes);
    for (std::size_t at = 0; at + row < rows.size(); at += row + 1) {
        for (std::size_t i = 0; i < row; i += sample) {
            bool is_alpha = (i / sample) % static_cast<std::size_t>(samples) ==
                            static_cast<std::size_t>(samples - 1);
            if (is_alpha == alpha)
                out += rows.substr(at + 1 + i, sample);
        }
    }
    return out;
}

// Alpha channels are split off: the colour samples go into the image and
// the alpha samples into the soft mask, both exactly (16 bits stay 16),
// whether the file was interlaced or not; an Adam7 file without alpha
// gives back its own samples, in order.
TEST(PngStream, DecodedSamplesAreExact)
{
    struct Kind {
        int colour;
        int depth;
        bool adam7;
    };
    const Kind kinds[] = {{GREY_ALPHA, 8, false}, {GREY_ALPHA, 16, false}, {RGBA, 8, false},
                          {RGBA, 16, false},      {RGBA, 8, true},         {GREY_ALPHA, 16, true},
                          {RGB, 16, true},        {GREY, 8, true}};
    const std::uint32_t width = 23;
    const std::uint32_t height = 19;
    for (const Kind &k : kinds) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::to_string(k.colour) + "/" + std::to_string(k.depth) +
                         (k.adam7 ? " Adam7" : "") + (binary ? " binary" : " ASCII"));
            PngFile f = k.adam7 ? adam7_of(k.colour, k.depth, "", width, height)
                                : file_of(k.colour, k.depth, "", width, height);
            std::vector<Stream> images =
                image_streams(document_of({temp_file("decoded.png", f.bytes())}, binary));
            bool alpha = (k.colour & 4) != 0;
            ASSERT_EQ(images.size(), alpha ? 2u : 1u);
            int samples = samples_of(k.colour);
            int bytes = k.depth / 8;
            std::string raw = rows_of(width, height, k.depth, k.colour);
            std::size_t row = row_bytes(width, k.depth, samples);
            int colour_samples = alpha ? samples - 1 : samples;
            std::string colour;
            if (alpha) {
                colour = split_samples(raw, row, samples, bytes, false);
            } else {
                for (std::size_t at = 0; at + row < raw.size(); at += row + 1)
                    colour += raw.substr(at + 1, row);
            }
            const Stream &image = images.back();
            bool complete = false;
            std::size_t pixel = static_cast<std::size_t>(colour_samples * bytes);
            EXPECT_EQ(unfiltered(inflated(image.data, &complete), width * pixel, pixel), colour);
            EXPECT_TRUE(complete);
            if (alpha) {
                EXPECT_NE(image.dict.find("/SMask " + std::to_string(images[0].id) + " 0 R"),
                          std::string::npos);
                EXPECT_NE(images[0].dict.find("/ColorSpace /DeviceGray\n"), std::string::npos);
                std::size_t sample = static_cast<std::size_t>(bytes);
                EXPECT_EQ(unfiltered(inflated(images[0].data), width * sample, sample),
                          split_samples(raw, row, samples, bytes, true));
            }
        }
    }
}

// The colour samples of a file with alpha come from the decoding that
// gave the opacity: once the soft mask's stream has been made, the image's
// stream no longer reads the file, which may have changed meanwhile. Run
// on its own, without the soft mask before it, the image's stream is
// decoded from the file as it is.
TEST(PngStream, ColourAndOpacityFromOneDecoding)
{
    auto run_source = [](PDF *pdf, PDF_data_source *src) {
        std::string out;
        src->init(pdf, src);
        while (src->fill(pdf, src) != 0)
            out.append(reinterpret_cast<const char *>(src->next_byte),
                       static_cast<std::size_t>(src->bytes_available));
        src->terminate(pdf, src);
        return out;
    };
    const std::uint32_t width = 23, height = 19;
    for (int colour : {RGBA, GREY_ALPHA}) {
        SCOPED_TRACE(colour);
        std::string path = temp_file("paired.png", file_of(colour, 8, "", width, height).bytes());
        std::string raw = rows_of(width, height, 8, colour);
        int samples = samples_of(colour);
        std::size_t row = row_bytes(width, 8, samples);
        std::size_t pixel = static_cast<std::size_t>(samples - 1);
        std::string expected = split_samples(raw, row, samples, 1, false);

        TempDoc doc(true, true, "doc.pdf", 5);
        PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
        ASSERT_TRUE(image != nullptr && image->soft_mask != nullptr);
        std::string opacity = run_source(doc.pdf(), &image->soft_mask->src);
        EXPECT_EQ(unfiltered(inflated(opacity), width, 1),
                  split_samples(raw, row, samples, 1, true));
        folium_test::write_file(path, file_of(colour, 8, "", width + 1, height).bytes());
        bool complete = false;
        std::string samples_stream = run_source(doc.pdf(), &image->src);
        EXPECT_EQ(unfiltered(inflated(samples_stream, &complete), width * pixel, pixel), expected);
        EXPECT_TRUE(complete);
        EXPECT_TRUE(reports().empty());

        // Again, the image's stream alone: the file is read, and has changed.
        run_source(doc.pdf(), &image->src);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_NE(reports()[0].message.find("has changed since it was opened"), std::string::npos);
        PDF_close_image(doc.pdf(), image);
        doc.close();
    }
}

// A palette with partial opacity keeps its indices as they are; the soft
// mask holds each pixel's opacity (255 past the tRNS entries, and for an
// index past the palette).
TEST(PngStream, PaletteOpacityBecomesASoftMask)
{
    PngFile f;
    f.width = 6;
    f.height = 2;
    f.depth = 2;
    f.colour = PALETTE;
    f.before = chunk("PLTE", std::string(9, 'p')) + chunk("tRNS", std::string("\x00\x80", 2));
    // Indices 0 1 2 3 0 1 / 3 2 1 0 3 2, two bits each.
    f.image_data = deflated(std::string("\x00\x1B\x10\x00\xE4\xE0", 6));
    std::vector<Stream> images = image_streams(document_of({temp_file("p.png", f.bytes())}, true));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].data, f.image_data);
    std::string opacity("\x00\x80\xFF\xFF\x00\x80\xFF\xFF\x80\x00\xFF\xFF", 12);
    EXPECT_EQ(unfiltered(inflated(images[0].data), 6, 1), opacity);
}

// ---- renders ------------------------------------------------------------------

struct Picture {
    const char *what;
    std::vector<std::string> make; // ImageMagick's arguments before the file
    std::string bytes;             // or the file itself
    double limit = 3.0;
};

// A picture large enough that poppler's smoothing of edges does not count:
// smooth gradients under a few broad bars.
const std::vector<std::string> scene = {"-size",   "128x96", "gradient:orange-navy",  "-fill",
                                        "#20a040", "-draw",  "rectangle 16,16 56,80", "-fill",
                                        "#e0e0ff", "-draw",  "rectangle 72,24 112,60"};

std::vector<std::string> scene_with(std::vector<std::string> more)
{
    std::vector<std::string> args = scene;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// An alpha ramp over the scene, left to right.
std::vector<std::string> with_alpha(std::vector<std::string> more)
{
    std::vector<std::string> args = scene;
    args.insert(args.end(), {"(", "-size", "96x128", "gradient:white-black", "-rotate", "90", ")",
                             "-alpha", "off", "-compose", "copy_opacity", "-composite"});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// 200 by 150: a band of the transparent colour across a smooth gradient
// that never takes that colour.
std::string transparency_file(int colour)
{
    PngFile f;
    f.width = 200;
    f.height = 150;
    f.colour = colour;
    f.depth = 8;
    std::size_t per_pixel = colour == RGB ? 3 : 1;
    f.image_data = deflated(png_rows(150, 200 * per_pixel, [&](std::uint32_t y, std::size_t i) {
        std::size_t x = i / per_pixel;
        bool band = y >= 50 && y < 100 && x >= 40 && x < 160;
        if (colour == PALETTE)
            return static_cast<unsigned char>(band ? 0 : 1 + x / 50);
        if (band)
            return static_cast<unsigned char>(colour == RGB ? (i % 3 == 0 ? 250 : 10) : 255);
        return static_cast<unsigned char>(colour == RGB && i % 3 == 2 ? 200 - y : (x + y) / 2);
    }));
    if (colour == GREY)
        f.before = chunk("tRNS", be16(255));
    else if (colour == RGB)
        f.before = chunk("tRNS", be16(250) + be16(10) + be16(10));
    else
        f.before = chunk("PLTE", std::string("\x00\x00\x00\xC0\x20\x20\x20\xC0\x20\x20\x20\xC0"
                                             "\xF0\xF0\x10",
                                             15)) +
                   chunk("tRNS", std::string("\x00", 1));
    return f.bytes();
}

// 200 by 160: blocks of four colours, one of them opaque, the others
// partly.
std::string alpha_palette_file()
{
    PngFile f;
    f.width = 200;
    f.height = 160;
    f.colour = PALETTE;
    f.depth = 4;
    f.before = chunk("PLTE", std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x80\x80\x80", 12)) +
               chunk("tRNS", std::string("\x40\xFF\xA0", 3));
    f.image_data = deflated(png_rows(160, 100, [](std::uint32_t y, std::size_t i) {
        unsigned index = static_cast<unsigned>((i / 25 + y / 40) % 4);
        return static_cast<unsigned char>(index << 4 | index);
    }));
    return f.bytes();
}

TEST(PngRender, EveryKindMatchesItsDecode)
{
    const Picture pictures[] = {
        {"grey", scene_with({"-colorspace", "Gray", "-define", "png:color-type=0"}), ""},
        {"RGB", scene_with({"-define", "png:color-type=2"}), ""},
        {"palette", scene_with({"+dither", "-colors", "24", "-define", "png:color-type=3"}), ""},
        {"1-bit",
         scene_with({"-colorspace", "Gray", "-threshold", "50%", "-define", "png:color-type=0",
                     "-define", "png:bit-depth=1"}),
         ""},
        {"16-bit grey",
         scene_with({"-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=0",
                     "-define", "png:bit-depth=16"}),
         ""},
        {"16-bit RGB",
         scene_with({"-depth", "16", "-define", "png:color-type=2", "-define", "png:bit-depth=16"}),
         ""},
        {"grey and alpha", with_alpha({"-colorspace", "Gray", "-define", "png:color-type=4"}), ""},
        {"RGBA", with_alpha({"-define", "png:color-type=6"}), ""},
        {"RGBA 16-bit",
         with_alpha({"-depth", "16", "-define", "png:color-type=6", "-define", "png:bit-depth=16"}),
         ""},
        {"Adam7 RGB", scene_with({"-interlace", "PNG", "-define", "png:color-type=2"}), ""},
        {"Adam7 RGBA", with_alpha({"-interlace", "PNG", "-define", "png:color-type=6"}), ""},
        {"palette with transparent entry", {}, transparency_file(PALETTE)},
        {"palette with partial opacity", {}, alpha_palette_file()},
        {"grey with tRNS", {}, transparency_file(GREY)},
        {"RGB with tRNS", {}, transparency_file(RGB)},
    };
    std::vector<std::string> paths;
    std::vector<image_test::Pixmap> expected;
    for (const Picture &p : pictures) {
        SCOPED_TRACE(p.what);
        std::string path = folium_test::temp_path("picture.png");
        if (p.make.empty()) {
            folium_test::write_file(path, p.bytes);
        } else {
            std::vector<std::string> args{"convert"};
            args.insert(args.end(), p.make.begin(), p.make.end());
            args.push_back(path);
            ASSERT_EQ(folium_test::run(args).status, 0);
        }
        paths.push_back(path);
        expected.push_back(reference(path));
    }
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        std::string out = folium_test::temp_path("pictures.pdf");
        folium_test::CommandResult r = convert(paths, out, ascii);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(folium_test::qpdf_problems(out), "");
        EXPECT_EQ(folium_test::read_file(out).substr(0, 9), "%PDF-1.5\n");
        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(pictures[i].what);
            expect_renders_as(out, static_cast<int>(i) + 1, expected[i], pictures[i].limit);
        }
    }
}

// ---- ICC profiles -----------------------------------------------------------------

const std::string icc_dir = "/usr/share/color/icc/ghostscript/";

std::string iccp(const std::string &profile, const std::string &name = "profile")
{
    return chunk("iCCP", name + std::string("\0\0", 2) + deflated(profile));
}

TEST(PngIcc, AProfileOfTheImagesSpaceIsEmbedded)
{
    std::string rgb = folium_test::read_file(icc_dir + "a98.icc");
    std::string grey = folium_test::read_file(icc_dir + "sgray.icc");
    ASSERT_GT(rgb.size(), 128u);
    ASSERT_GT(grey.size(), 128u);
    std::string cut = rgb.substr(0, rgb.size() - 1);
    std::string bad_signature = rgb;
    bad_signature[36] = 'x';
    // Profiles that describe no colour space of samples, which readers
    // refuse behind /ICCBased: the same rule as for JPEG files.
    auto of_class = [&rgb](const char *device_class) {
        return rgb.substr(0, 12) + device_class + rgb.substr(16);
    };
    struct Profile {
        const char *what;
        PngFile file;
        int components; // 0: left out
        std::string alternate;
    };
    const Profile cases[] = {
        {"RGB image, RGB profile", file_of(RGB, 8, iccp(rgb)), 3, "DeviceRGB"},
        {"RGBA image, RGB profile", file_of(RGBA, 8, iccp(rgb)), 3, "DeviceRGB"},
        {"palette image, RGB profile", file_of(PALETTE, 1, iccp(rgb) + two_colours), 3,
         "DeviceRGB"},
        {"grey image, grey profile", file_of(GREY, 8, iccp(grey)), 1, "DeviceGray"},
        {"grey image, RGB profile", file_of(GREY, 8, iccp(rgb)), 0, ""},
        {"RGB image, grey profile", file_of(RGB, 8, iccp(grey)), 0, ""},
        {"profile shorter than it says", file_of(RGB, 8, iccp(cut)), 0, ""},
        {"no profile signature", file_of(RGB, 8, iccp(bad_signature)), 0, ""},
        {"a device link", file_of(RGB, 8, iccp(of_class("link"))), 0, ""},
        {"an abstract profile", file_of(RGB, 8, iccp(of_class("abst"))), 0, ""},
        {"named colours", file_of(RGB, 8, iccp(of_class("nmcl"))), 0, ""},
        {"a display profile", file_of(RGB, 8, iccp(of_class("mntr"))), 3, "DeviceRGB"},
        {"zlib data damaged",
         file_of(RGB, 8,
                 chunk("iCCP", std::string("p\0\0", 3) + deflated(rgb).substr(0, 200) + "xx")),
         0, ""},
        {"compression method 1",
         file_of(RGB, 8, chunk("iCCP", std::string("p\0\1", 3) + deflated(rgb))), 0, ""},
        {"no profile name", file_of(RGB, 8, iccp(rgb, "")), 0, ""},
        {"bad CRC", file_of(RGB, 8, chunk("iCCP", std::string("p\0\0", 3) + deflated(rgb), true)),
         0, ""},
        {"after the image data",
         [&] {
             PngFile f = file_of(RGB, 8);
             f.after = iccp(rgb);
             return f;
         }(),
         0, ""},
    };
    for (const Profile &c : cases) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (binary ? ", binary" : ", ASCII"));
            std::string path = temp_file("icc.png", c.file.bytes());
            std::string pdf = document_of({path}, binary);
            std::vector<Stream> all = streams(pdf);
            std::vector<Stream> profiles;
            for (const Stream &s : all)
                if (s.dict.find("/Alternate") != std::string::npos)
                    profiles.push_back(s);
            std::string image = image_streams(pdf).back().dict;
            if (c.components == 0) {
                EXPECT_TRUE(profiles.empty());
                EXPECT_EQ(image.find("ICCBased"), std::string::npos);
                continue;
            }
            ASSERT_EQ(profiles.size(), 1u);
            EXPECT_EQ(profiles[0].data, c.components == 3 ? rgb : grey);
            EXPECT_NE(profiles[0].dict.find("/N " + std::to_string(c.components) +
                                            "\n/Alternate /" + c.alternate + "\n"),
                      std::string::npos);
            EXPECT_NE(image.find("[/ICCBased " + std::to_string(profiles[0].id) + " 0 R]"),
                      std::string::npos)
                << image;
        }
    }
}

// A colour-managed reader draws an image with a wide-gamut profile as the
// profile says: closer to a colour-managed decode than to the samples
// taken as sRGB.
TEST(PngIcc, PopplerDrawsWithTheProfile)
{
    std::string path = folium_test::temp_path("wide.png");
    ASSERT_EQ(folium_test::run({"convert", "-size", "128x96", "gradient:red-lime", "-define",
                                "png:color-type=2", "-profile", icc_dir + "a98.icc", path})
                  .status,
              0);
    std::string out = folium_test::temp_path("wide.pdf");
    ASSERT_EQ(convert({path}, out, false).status, 0);
    image_test::Pixmap managed = reference(path, {"-profile", icc_dir + "srgb.icc"});
    image_test::Pixmap plain = reference(path);
    image_test::Pixmap drawn = image_test::render_poppler(out, 1);
    EXPECT_LT(image_test::mean_difference(drawn, managed), 3.0);
    EXPECT_LT(image_test::mean_difference(drawn, managed),
              image_test::mean_difference(drawn, plain));
}

// ---- faults ------------------------------------------------------------------------

// A zlib stream begun and flushed, but not ended.
std::string flushed(const std::string &raw)
{
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    std::string out(raw.size() + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Image data that readers' Flate filters fail on, in files whose chunks
// are all intact (their CRCs right): found while the file is opened, by
// inflating the data, and refused with the reason, for carried and decoded
// files alike, before anything is written. Also refused: a header larger
// than readers draw (a 74-byte file can claim 10^12 pixels).
TEST(PngFaults, DamagedImageDataAreRefusedWithTheirReason)
{
    using image_test::lit;
    const std::string rows = rows_of(4, 3, 8, GREY);
    const std::string stream = deflated(rows);
    auto with_data = [](int colour, int interlace, const std::string &data) {
        PngFile f = file_of(colour, 8);
        f.interlace = interlace;
        f.image_data = data;
        return f;
    };
    std::string bad_filter = rows;
    bad_filter[0] = 7;
    std::string bad_second_filter = rows;
    bad_second_filter[1 + 4] = 5;
    std::string wrong_checksum = stream;
    wrong_checksum[wrong_checksum.size() - 1] ^= 1;
    PngFile empty = file_of(GREY, 8);
    empty.image_data = "";
    struct Damage {
        const char *what;
        PngFile file;
        std::string reason;
    };
    const Damage cases[] = {
        {"a block type deflate does not have", with_data(GREY, 0, lit("\x78\x9C\x07\x00")),
         "a damaged PNG file: its compressed image data are damaged (invalid block type)"},
        {"corrupt deflate data",
         with_data(GREY, 0, stream.substr(0, 2) + lit("\x05\xFF\xFF") + stream.substr(5)),
         "a damaged PNG file: its compressed image data are damaged (too many length or distance "
         "symbols)"},
        {"the zlib stream cut short", with_data(GREY, 0, stream.substr(0, stream.size() / 2)),
         "a damaged PNG file: its image data end before their compressed stream does"},
        {"no zlib header", with_data(GREY, 0, stream.substr(2)),
         "a damaged PNG file: its compressed image data are damaged (incorrect header check)"},
        {"a preset dictionary",
         with_data(GREY, 0, lit("\x78\xBB\x00\x00\x00\x01") + stream.substr(2)),
         "a damaged PNG file: its image data call for a preset dictionary, which PNG does not "
         "allow"},
        {"an empty IDAT chunk", empty, "a damaged PNG file: its image data (IDAT) are empty"},
        {"filter type 7", with_data(GREY, 0, deflated(bad_filter)),
         "a damaged PNG file: row 1 of its image data has the unknown filter type 7"},
        {"filter type 5 in the second row", with_data(GREY, 0, deflated(bad_second_filter)),
         "a damaged PNG file: row 2 of its image data has the unknown filter type 5"},
        {"short rows", with_data(GREY, 0, deflated(rows.substr(0, 2 * 5))),
         "a damaged PNG file: its image data hold 2 of the 3 rows of its picture"},
        {"a row cut short", with_data(GREY, 0, deflated(rows.substr(0, rows.size() - 1))),
         "a damaged PNG file: its image data hold 2 of the 3 rows of its picture"},
        {"a wrong checksum", with_data(GREY, 0, wrong_checksum),
         "a damaged PNG file: its compressed image data are damaged (incorrect data check)"},
        // The same damage in files that are decoded, not carried.
        {"RGBA, filter type 7",
         with_data(RGBA, 0, deflated(std::string(1, '\7') + rows_of(4, 3, 8, RGBA).substr(1))),
         "a damaged PNG file: row 1 of its image data has the unknown filter type 7"},
        {"RGBA, short rows", with_data(RGBA, 0, deflated(rows_of(4, 2, 8, RGBA))),
         "a damaged PNG file: its image data hold 2 of the 3 rows of its picture"},
        {"interlaced, a pass missing",
         with_data(GREY, 1, deflated(adam7_rows(4, 3, 8, GREY).substr(0, 6))),
         "a damaged PNG file: its image data end in pass 5 of the 7 of its interlaced picture"},
        {"a million by a million pixels", with_data(GREY, 0, deflated(std::string(1, '\0'))),
         "a picture of 1000000 by 1000000 pixels, more than PDF readers draw (at most 65536 on "
         "a side and 2147483648 in all)"},
        {"one pixel too wide", with_data(GREY, 0, stream),
         "a picture of 65537 by 1 pixels, more than PDF readers draw (at most 65536 on a side "
         "and 2147483648 in all)"},
    };
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.what);
        PngFile f = c.file;
        if (std::string(c.what) == "a million by a million pixels")
            f.width = f.height = 1000000;
        if (std::string(c.what) == "one pixel too wide") {
            f.width = 65537;
            f.height = 1;
        }
        std::string path = temp_file("damaged.png", f.bytes());
        EXPECT_EQ(PDF_open_PNG(nullptr, path.c_str()), nullptr);
        const char *reason = PDF_image_refusal();
        EXPECT_EQ(reason != nullptr ? reason : "(none)", c.reason);
        TempDoc doc;
        EXPECT_EQ(PDF_open_PNG(doc.pdf(), path.c_str()), nullptr);
        EXPECT_TRUE(reports().empty());
    }
}

// Data that are sound but go on after the rows, or after the zlib stream,
// are decoded as libpng decodes them: the image stream holds exactly the
// rows, and the document is sound in qpdf and draws as the rows do.
TEST(PngFaults, ImageDataBeyondTheRowsAreDecoded)
{
    const std::string rows = rows_of(4, 3, 8, GREY);
    PngFile more_rows = file_of(GREY, 8);
    more_rows.image_data = deflated(rows + rows_of(4, 2, 8, GREY));
    PngFile trailing = file_of(GREY, 8);
    trailing.image_data = deflated(rows) + "trailing bytes";
    for (const PngFile *f : {&more_rows, &trailing}) {
        std::string path = temp_file("extra.png", f->bytes());
        std::string pdf = document_of({path}, true);
        std::vector<Stream> images = image_streams(pdf);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_NE(images[0].data, f->image_data);
        std::optional<std::string> decoded = folium_test::inflate_whole(images[0].data);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->size(), rows.size());
    }
}

TEST(PngFaults, FilesThatCannotBeRead)
{
    expect_unreadable_files_reported(PDF_open_PNG, "PNG");
    // Without a document a file is still taken.
    std::string path = temp_file("a.png", file_of(RGBA, 8).bytes());
    PDF_image *image = PDF_open_PNG(nullptr, path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PDF_image_minor_version(image), 4);
    PDF_close_image(nullptr, image);
}

// An interlaced image is held whole: above the limit it is refused, with a
// warning that says why, before anything is allocated for it.
TEST(PngFaults, InterlacedImagesAboveTheLimitAreRefused)
{
    TempDoc doc;
    struct Size {
        std::uint32_t width, height;
        int colour, depth;
        bool accepted;
    };
    const Size cases[] = {{4096, 4096, RGBA, 8, true},
                          {4096, 4097, RGBA, 8, false},
                          {8192, 8192, GREY, 8, true},
                          {8192, 8192, GREY, 16, false},
                          {40000, 40000, RGB, 8, false}};
    for (const Size &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        PngFile f = file_of(c.colour, c.depth);
        f.width = c.width;
        f.height = c.height;
        f.interlace = 1;
        std::string path = temp_file("big.png", f.bytes());
        folium_test::clear_reports();
        PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
        // The size is judged before the data are read: a picture within
        // the limit goes on to have its data checked (these hold too few
        // rows for the header, and are refused for that).
        EXPECT_EQ(image, nullptr);
        PDF_close_image(doc.pdf(), image);
        if (c.accepted) {
            EXPECT_TRUE(reports().empty());
            const char *reason = PDF_image_refusal();
            EXPECT_EQ(std::string(reason != nullptr ? reason : "")
                          .rfind("a damaged PNG file: its image data", 0),
                      0u)
                << (reason != nullptr ? reason : "(none)");
            continue;
        }
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_NE(reports()[0].message.find("PNG file " + path + " is interlaced and " +
                                            std::to_string(c.width) + " by " +
                                            std::to_string(c.height) + " pixels"),
                  std::string::npos)
            << reports()[0].message;
        EXPECT_NE(reports()[0].message.find("more than the 64 MB this reader holds"),
                  std::string::npos);
        // The reason says the same without the file's name.
        ASSERT_NE(PDF_image_refusal(), nullptr);
        const std::string &warning = reports()[0].message;
        EXPECT_EQ(PDF_image_refusal(), "an interlaced PNG image of " + std::to_string(c.width) +
                                           " by " + std::to_string(c.height) + " pixels" +
                                           warning.substr(warning.find(": decoding")));
    }
}

// A file that changes after it was opened: its data are no longer the ones
// checked, and the stream written so far cannot be completed soundly, so
// the document fails, carried or decoded: a carried file's CRCs and the
// length of its image data no longer agree, a decoded file's picture no
// longer decodes. The default handler ends the program for it.
TEST(PngFaults, FilesThatChangeAfterOpening)
{
    PngFile carried = file_of(RGB, 8, "", 60, 40);
    carried.piece = 50;
    PngFile decoded = file_of(RGBA, 8, "", 60, 40);
    PngFile rewritten = decoded;
    rewritten.image_data = flushed(rows_of(60, 10, 8, RGBA)) + "\xFF\xFF\xFF\xFF";
    struct Change {
        const char *what;
        PngFile file;
        std::function<void(const std::string &)> change;
        std::string message; // @ stands for the path
    };
    const std::string changed = "PNG file @ has changed since it was opened: its image data are "
                                "no longer the ones checked";
    const Change cases[] = {
        {"carried, cut short", carried,
         [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), 200), 0); }, changed},
        {"carried, a byte of its data changed", carried,
         [](const std::string &path) {
             std::string bytes = folium_test::read_file(path);
             bytes[33 + 8 + 20] ^= 1;
             folium_test::write_file(path, bytes);
         },
         changed},
        {"carried, grown by a chunk", carried,
         [&carried](const std::string &path) {
             PngFile more = carried;
             more.image_data += "more";
             folium_test::write_file(path, more.bytes());
         },
         changed},
        {"decoded, rewritten with other dimensions", decoded,
         [](const std::string &path) {
             folium_test::write_file(path, file_of(RGBA, 8, "", 61, 40).bytes());
         },
         "Couldn't decode PNG file @ (the file has changed since it was opened): its image is cut "
         "short"},
        {"decoded, its data no longer decode", decoded,
         [&rewritten](const std::string &path) {
             folium_test::write_file(path, rewritten.bytes());
         },
         "Couldn't decode PNG file @ ("},
    };
    for (const Change &c : cases) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (binary ? ", binary" : ", ASCII"));
            std::string path = temp_file("changing.png", c.file.bytes());
            TempDoc doc(binary, true, "doc.pdf", 5);
            PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
            ASSERT_NE(image, nullptr);
            c.change(path);
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_close_image(doc.pdf(), image);
            PDF_end_page(doc.pdf());
            std::string pdf = doc.close();
            EXPECT_EQ(doc.status(), -1);
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
            std::string message = c.message;
            message.replace(message.find('@'), 1, path);
            EXPECT_EQ(reports()[0].message.substr(0, message.size()), message);
            EXPECT_EQ(pdf.find("%%EOF"), std::string::npos);
        }
    }
    std::string path = temp_file("bad.png", decoded.bytes());
    EXPECT_EXIT(
        {
            TempDoc doc(true, false, "doc.pdf", 5);
            PDF_image *image = PDF_open_PNG(doc.pdf(), path.c_str());
            folium_test::write_file(path, rewritten.bytes());
            PDF_begin_page(doc.pdf(), 60, 40);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
        },
        testing::ExitedWithCode(99), "Folium fatal error: Couldn't decode PNG file .*bad\\.png");
}

// Whichever allocation fails, opening or writing reports it: the reader's
// own, zlib's and libpng's (through PDF_malloc), for decoded, interlaced
// and carried files.
TEST(PngFaults, MemoryRunsOutAtEachAllocation)
{
    std::string rgb = folium_test::read_file(icc_dir + "srgb.icc");
    expect_each_allocation_failure_reported(
        PDF_open_PNG, temp_file("alpha.png", file_of(RGBA, 8, iccp(rgb), 30, 20).bytes()));
    expect_each_allocation_failure_reported(
        PDF_open_PNG, temp_file("adam7.png", adam7_of(GREY_ALPHA, 16, "", 30, 20).bytes()));
    expect_each_allocation_failure_reported(
        PDF_open_PNG,
        temp_file("carried.png", file_of(PALETTE, 1, two_colours + chunk("tRNS", "\x80")).bytes()));
}

} // namespace
