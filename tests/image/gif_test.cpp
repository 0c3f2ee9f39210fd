// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gif_test.cpp - the GIF reader: the first image on its screen, its indices in order, renders,
// damage and faults.
#include "core/core_internal.h"
#include "pdf_reader.h"
#include "reader_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace reader_test;
using folium_test::reports;
using folium_test::TempDoc;
using image_test::temp_file;

// A colour table of `n` entries (a power of two): entry i is (i, 2i, 3i),
// or as given.
std::string table(int n, const std::string &given = "")
{
    std::string t = given;
    for (int i = static_cast<int>(given.size() / 3); i < n; ++i)
        t += std::string{static_cast<char>(i), static_cast<char>(2 * i), static_cast<char>(3 * i)};
    return t;
}

// The size field of a table's flags: 2^(field + 1) entries.
int size_field(std::size_t entries)
{
    int field = 0;
    while ((2u << field) < entries)
        ++field;
    return field;
}

// One image: its place, flags and table, then its LZW data.
struct GifImage {
    unsigned left = 0;
    unsigned top = 0;
    unsigned width = 4;
    unsigned height = 3;
    bool interlaced = false;
    std::string local; // its own colour table, when not empty
    std::string data;  // the LZW data with their code size and blocks
    std::string bytes() const
    {
        int flags =
            (interlaced ? 0x40 : 0) | (local.empty() ? 0 : 0x80 | size_field(local.size() / 3));
        return "," + le16(left) + le16(top) + le16(width) + le16(height) +
               static_cast<char>(flags) + local + data;
    }
};

// The file: header, logical screen and global table, then `body` (images
// and extensions), then the trailer.
std::string gif_file(unsigned width, unsigned height, const std::string &global,
                     const std::string &body, int background = 0, bool trailer = true)
{
    int flags = global.empty() ? 0 : 0x80 | 0x70 | size_field(global.size() / 3);
    return "GIF89a" + le16(width) + le16(height) + static_cast<char>(flags) +
           static_cast<char>(background) + '\0' + global + body + (trailer ? ";" : "");
}

// A graphic control extension; `transparent` < 0 sets no transparency.
std::string control(int transparent)
{
    return std::string("!\xF9\x04", 3) + static_cast<char>(transparent >= 0 ? 1 : 0) +
           std::string(2, '\0') + static_cast<char>(transparent >= 0 ? transparent : 0) + '\0';
}

std::string extension(int label, const std::string &data)
{
    return "!" + std::string(1, static_cast<char>(label)) + static_cast<char>(data.size()) + data +
           '\0';
}

// Indices i*w + x modulo `colours`, row by row.
std::vector<unsigned char> indices(unsigned width, unsigned height, int colours)
{
    std::vector<unsigned char> out;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            out.push_back(static_cast<unsigned char>((x + 3 * y) % static_cast<unsigned>(colours)));
    return out;
}

GifImage image_of(unsigned width, unsigned height, int colours, int code_size = 2)
{
    GifImage g;
    g.width = width;
    g.height = height;
    g.data = gif_lzw(indices(width, height, colours), code_size);
    return g;
}

// ---- what opening finds ---------------------------------------------------------------

struct Expect {
    unsigned width;
    unsigned height;
    std::vector<int> mask;
    int minor_version;
    std::string first_entries; // the palette's first entries, as RGB bytes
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

std::vector<Case> open_cases()
{
    const std::string four = table(4);
    const GifImage plain = image_of(4, 3, 4);
    GifImage local = plain;
    local.local = table(4, std::string("\xFF\x00\x00", 3));
    GifImage offset = image_of(2, 2, 4);
    offset.left = 1;
    offset.top = 1;
    GifImage full_table = image_of(2, 2, 4, 8);
    full_table.left = 2;
    GifImage beyond = image_of(4, 3, 4);
    beyond.left = 3;
    beyond.top = 2;
    const std::string no_mask = "";
    std::vector<Case> cases = {
        {"plain", gif_file(4, 3, four, plain.bytes()), true, {4, 3, {}, 2, table(2)}},
        {"GIF87a",
         "GIF87a" + gif_file(4, 3, four, plain.bytes()).substr(6),
         true,
         {4, 3, {}, 2, table(2)}},
        {"a local table comes first",
         gif_file(4, 3, four, local.bytes()),
         true,
         {4, 3, {}, 2, table(2, std::string("\xFF\x00\x00", 3))}},
        {"a local table without a global one",
         gif_file(4, 3, "", local.bytes()),
         true,
         {4, 3, {}, 2, table(2, std::string("\xFF\x00\x00", 3))}},
        {"a transparent index",
         gif_file(4, 3, four, control(2) + plain.bytes()),
         true,
         {4, 3, {2, 2}, 3, table(2)}},
        {"a transparent index past the table",
         gif_file(4, 3, four, control(200) + plain.bytes()),
         true,
         {4, 3, {200, 200}, 3, table(2)}},
        {"a control block without transparency",
         gif_file(4, 3, four, control(-1) + plain.bytes()),
         true,
         {4, 3, {}, 2, table(2)}},
        {"the last control block counts",
         gif_file(4, 3, four, control(1) + control(3) + plain.bytes()),
         true,
         {4, 3, {3, 3}, 3, table(2)}},
        {"a control block of a plain-text block is not the image's",
         gif_file(4, 3, four, control(1) + extension(0x01, std::string(12, '\0')) + plain.bytes()),
         true,
         {4, 3, {}, 2, table(2)}},
        {"comments and application blocks are skipped",
         gif_file(4, 3, four,
                  extension(0xFE, "comment") + extension(0xFF, "NETSCAPE2.0") + plain.bytes()),
         true,
         {4, 3, {}, 2, table(2)}},
        {"a smaller image: a spare index, white, is masked",
         gif_file(4, 3, four, offset.bytes()),
         true,
         {4, 3, {4, 4}, 3, table(4) + std::string(3, '\xFF')}},
        {"a smaller image with a transparent index",
         gif_file(4, 3, four, control(1) + offset.bytes()),
         true,
         {4, 3, {1, 1}, 3, table(4)}},
        {"a smaller image with a full table takes the background",
         gif_file(4, 3, table(256), full_table.bytes(), 7),
         true,
         {4, 3, {}, 2, table(4)}},
        {"an image beyond the screen grows it",
         gif_file(4, 3, four, beyond.bytes()),
         true,
         {7, 5, {4, 4}, 3, table(4)}},
        {"a screen of no size", gif_file(0, 0, four, plain.bytes()), true, {4, 3, {}, 2, table(2)}},
        {"later frames are left out",
         gif_file(4, 3, four, plain.bytes() + control(0) + offset.bytes()),
         true,
         {4, 3, {}, 2, table(2)}},
        {"no trailer",
         gif_file(4, 3, four, plain.bytes(), 0, false),
         true,
         {4, 3, {}, 2, table(2)}},

        {"empty file", "", false, {}, "not a GIF file"},
        {"a PNG",
         png_signature() + chunk("IHDR", ihdr_data(1, 1, 8, 0)),
         false,
         {},
         "not a GIF file"},
        {"header only", "GIF89a", false, {}, "a GIF file cut short before its first image"},
        {"cut in the screen descriptor",
         gif_file(4, 3, four, "").substr(0, 9),
         false,
         {},
         "a GIF file cut short before its first image"},
        {"cut in the global table",
         gif_file(4, 3, four, "").substr(0, 16),
         false,
         {},
         "a GIF file cut short before its first image"},
        {"no image before the trailer",
         gif_file(4, 3, four, control(1)),
         false,
         {},
         "a GIF file without an image"},
        {"no image at all",
         gif_file(4, 3, four, "", 0, false),
         false,
         {},
         "a GIF file cut short before its first image"},
        {"no colour table",
         gif_file(4, 3, "", plain.bytes()),
         false,
         {},
         "a GIF file without a colour table for its first image"},
        {"an image of width 0",
         gif_file(4, 3, four, image_of(0, 3, 4).bytes()),
         false,
         {},
         "a damaged GIF file: its first image has no size"},
        {"an image of height 0",
         gif_file(4, 3, four, image_of(4, 0, 4).bytes()),
         false,
         {},
         "a damaged GIF file: its first image has no size"},
        {"cut in an extension",
         gif_file(4, 3, four, extension(0xFE, "comment")).substr(0, 30),
         false,
         {},
         "a GIF file cut short before its first image"},
        {"cut in the image descriptor",
         gif_file(4, 3, four, plain.bytes()).substr(0, 13 + 12 + 5),
         false,
         {},
         "a GIF file cut short before its first image"},
        {"an unknown record",
         gif_file(4, 3, four, "?" + plain.bytes()),
         false,
         {},
         "a damaged GIF file (Wrong record type detected)"},
    };
    return cases;
}

TEST(GifReader, OpenTable)
{
    TempDoc doc(true, true, "doc.pdf", 5);
    for (const Case &c : open_cases()) {
        SCOPED_TRACE(c.what);
        std::string path = temp_file("case.gif", c.bytes);
        PDF_image *image = PDF_open_GIF(doc.pdf(), path.c_str());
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
        EXPECT_EQ(image->width, c.expect.width);
        EXPECT_EQ(image->height, c.expect.height);
        EXPECT_EQ(std::vector<int>(image->mask, image->mask + image->mask_count), c.expect.mask);
        EXPECT_EQ(PDF_image_minor_version(image), c.expect.minor_version);
        EXPECT_EQ(image->bpc, 8);
        EXPECT_EQ(image->components, 1u);
        EXPECT_EQ(image->colorspace, PDF_DEVICE_RGB);
        EXPECT_EQ(image->indexed, 1);
        EXPECT_EQ(image->palette_size, 256);
        EXPECT_EQ(image->filter, PDF_FILTER_FLATE);
        EXPECT_EQ(image->soft_mask, nullptr);
        EXPECT_EQ(image->filename, path.c_str());
        std::string palette(reinterpret_cast<const char *>(image->palette), 768);
        EXPECT_EQ(palette.substr(0, c.expect.first_entries.size()), c.expect.first_entries);
        PDF_close_image(doc.pdf(), image);
    }
}

// ---- the stream -------------------------------------------------------------------------

// The page's indices, row by row, from the document of one GIF.
std::string page_indices(const std::string &path, bool binary, int times = 1)
{
    TempDoc doc(binary, true, "doc.pdf", 5);
    PDF_image *image = PDF_open_GIF(doc.pdf(), path.c_str());
    EXPECT_NE(image, nullptr);
    if (image == nullptr)
        return "";
    PDF_begin_page(doc.pdf(), image->width, image->height);
    for (int i = 0; i < times; ++i)
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_close_image(doc.pdf(), image);
    PDF_end_page(doc.pdf());
    std::string pdf = doc.close();
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    std::vector<Stream> images = image_streams(pdf);
    EXPECT_EQ(images.size(), static_cast<std::size_t>(times));
    std::string first;
    for (const Stream &s : images) {
        bool complete = false;
        std::string rows = inflated(s.data, &complete);
        EXPECT_TRUE(complete);
        EXPECT_EQ(s.dict.find("/DecodeParms"), std::string::npos);
        if (first.empty())
            first = rows;
        EXPECT_EQ(rows, first); // every run reads the file anew
    }
    return first;
}

std::string as_string(const std::vector<unsigned char> &v)
{
    return std::string(v.begin(), v.end());
}

// The indices in reading order: those of an interlaced image put back in
// order, those of an image smaller than the screen at its offset, the
// rest filled with the masked index.
TEST(GifStream, IndicesInReadingOrder)
{
    const unsigned w = 13;
    const unsigned h = 11;
    std::vector<unsigned char> plain = indices(w, h, 16);

    // Interlaced: every 8th row from 0, every 8th from 4, every 4th from
    // 2, every 2nd from 1.
    struct Pass {
        unsigned start, step;
    };
    std::vector<unsigned char> passes;
    for (Pass p : {Pass{0, 8}, Pass{4, 8}, Pass{2, 4}, Pass{1, 2}})
        for (unsigned y = p.start; y < h; y += p.step)
            passes.insert(passes.end(), plain.begin() + y * w, plain.begin() + (y + 1) * w);
    GifImage interlaced;
    interlaced.width = w;
    interlaced.height = h;
    interlaced.interlaced = true;
    interlaced.data = gif_lzw(passes, 4);

    GifImage sequential;
    sequential.width = w;
    sequential.height = h;
    sequential.data = gif_lzw(plain, 4);

    GifImage inner = sequential;
    inner.left = 5;
    inner.top = 2;
    std::string framed;
    for (unsigned y = 0; y < h + 4; ++y)
        for (unsigned x = 0; x < w + 9; ++x)
            framed += static_cast<char>(
                y >= 2 && y < 2 + h && x >= 5 && x < 5 + w ? plain[(y - 2) * w + (x - 5)] : 16);

    struct Kind {
        const char *what;
        std::string file;
        std::string rows;
    };
    const Kind kinds[] = {
        {"sequential", gif_file(w, h, table(16), sequential.bytes()), as_string(plain)},
        {"interlaced", gif_file(w, h, table(16), interlaced.bytes()), as_string(plain)},
        {"at an offset", gif_file(w + 9, h + 4, table(16), inner.bytes()), framed},
    };
    for (const Kind &k : kinds) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (binary ? ", binary" : ", ASCII"));
            std::string path = temp_file("order.gif", k.file);
            EXPECT_EQ(page_indices(path, binary, 2), k.rows);
            EXPECT_TRUE(reports().empty());
        }
    }
}

// ---- renders -------------------------------------------------------------------------------

TEST(GifRender, EveryKindMatchesItsDecode)
{
    // Bars and a gradient, 160 by 120, quantised without dithering so the
    // colours form broad areas.
    const std::vector<std::string> scene = {
        "-size",   "160x120", "gradient:orange-navy",   "-fill",
        "#20a040", "-draw",   "rectangle 20,20 70,100", "-fill",
        "white",   "-draw",   "rectangle 90,30 140,80", "+dither",
        "-colors", "32"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = scene;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // A hand-made file whose first image has its own table: the global
    // one is all black, so a reader that took it would draw nothing.
    GifImage local;
    local.width = 160;
    local.height = 120;
    std::string colours;
    for (int i = 0; i < 16; ++i)
        colours += std::string{static_cast<char>(i * 16), static_cast<char>(255 - i * 16),
                               static_cast<char>(i < 8 ? 40 : 220)};
    local.local = colours;
    std::vector<unsigned char> blocks;
    for (unsigned y = 0; y < 120; ++y)
        for (unsigned x = 0; x < 160; ++x)
            blocks.push_back(static_cast<unsigned char>((x / 40 + 4 * (y / 30)) % 16));
    local.data = gif_lzw(blocks, 4);

    struct Picture {
        const char *what;
        std::vector<std::string> make;
        std::string bytes;
    };
    const Picture pictures[] = {
        {"plain", with({}), ""},
        {"interlaced", with({"-interlace", "GIF"}), ""},
        {"transparent", with({"-transparent", "white"}), ""},
        {"animated", with({"(", "-size", "160x120", "xc:red", ")", "-delay", "10"}), ""},
        {"smaller than the screen",
         {"-size", "80x60", "gradient:red-blue", "+dither", "-colors", "16", "-repage",
          "160x120+50+40"},
         ""},
        {"a local colour table", {}, gif_file(160, 120, std::string(48, '\0'), local.bytes())},
    };
    std::vector<std::string> paths;
    std::vector<image_test::Pixmap> expected;
    for (const Picture &p : pictures) {
        SCOPED_TRACE(p.what);
        std::string path = folium_test::temp_path("picture.gif");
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
        ASSERT_EQ(expected.back().width, 160);
        ASSERT_EQ(expected.back().height, 120);
    }
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        std::string out = folium_test::temp_path("pictures.pdf");
        folium_test::CommandResult r = convert(paths, out, ascii);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(folium_test::qpdf_problems(out), "");
        EXPECT_EQ(folium_test::read_file(out).substr(0, 9), "%PDF-1.3\n");
        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(pictures[i].what);
            expect_renders_as(out, static_cast<int>(i) + 1, expected[i]);
        }
    }
}

// ---- damage ------------------------------------------------------------------------------------

// Writes the GIF onto a page and returns the document and the rows.
std::string rows_written(const std::string &bytes, bool *accepted)
{
    TempDoc doc(true, true, "doc.pdf", 5);
    // The reader keeps the name, which must live as long as the record.
    std::string path = temp_file("damaged.gif", bytes);
    PDF_image *image = PDF_open_GIF(doc.pdf(), path.c_str());
    *accepted = image != nullptr;
    if (image != nullptr) {
        PDF_begin_page(doc.pdf(), image->width, image->height);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        PDF_end_page(doc.pdf());
    }
    std::string pdf = doc.close();
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    std::vector<Stream> images = image_streams(pdf);
    return images.empty() ? "" : inflated(images[0].data);
}

const char *const damaged_warning = " is damaged or cut short: only what could be decoded is drawn";

// Data that cannot be decoded: what was decoded stays, the rest is the
// fill (here the background, index 0), with a warning; indices past the
// table stay as they are (the palette draws them black). A code past the
// table is giflib's to take or refuse; either way the rows before it stay
// and the page is sound.
TEST(GifDamage, WhatDecodesIsDrawn)
{
    const unsigned w = 6;
    const unsigned h = 4;
    std::vector<unsigned char> good = indices(w, h, 4);
    std::vector<unsigned char> first_rows(good.begin(), good.begin() + 2 * w);
    auto blank_after = [&](std::size_t n) {
        std::string rows = as_string(good).substr(0, n);
        rows.resize(w * h, '\0');
        return rows;
    };
    struct Kind {
        const char *what;
        std::string data; // LZW data
        int colours;
        std::string rows; // all of them, or the first two when empty
        bool warned;
    };
    // Eleven literals end on a clear code and one literal: the next free
    // code is then 6, and 7 is past it.
    std::vector<unsigned char> odd(good.begin(), good.begin() + 11);
    const Kind kinds[] = {
        {"whole", gif_lzw(good, 2), 4, as_string(good), false},
        {"the data end early", gif_lzw(first_rows, 2), 4, blank_after(2 * w), true},
        {"no data blocks", std::string("\x02\x00", 2), 4, blank_after(0), true},
        {"indices past the table", gif_lzw(std::vector<unsigned char>(w * h, 3), 2), 2,
         std::string(w * h, '\x03'), false},
        {"a code past the table", gif_lzw(odd, 2, {7, 7, 7}, false), 4, "", false},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.what);
        GifImage image;
        image.width = w;
        image.height = h;
        image.data = k.data;
        bool accepted = false;
        std::string rows = rows_written(gif_file(w, h, table(k.colours), image.bytes()), &accepted);
        EXPECT_TRUE(accepted);
        ASSERT_EQ(rows.size(), w * h);
        if (k.rows.empty()) {
            EXPECT_EQ(rows.substr(0, 11), as_string(odd));
            for (const folium_test::Report &r : reports())
                EXPECT_NE(r.message.find(damaged_warning), std::string::npos);
            continue;
        }
        EXPECT_EQ(rows, k.rows);
        ASSERT_EQ(reports().size(), k.warned ? 1u : 0u);
        if (k.warned) {
            EXPECT_EQ(reports()[0].level, PDF_WARNING);
            EXPECT_NE(reports()[0].message.find(damaged_warning), std::string::npos);
        }
    }
}

// Cut at any byte: refused before the image descriptor is complete, drawn
// with what is there after it; never a document readers cannot take.
TEST(GifDamage, CutAtEveryByte)
{
    GifImage image = image_of(9, 7, 4);
    image.interlaced = false;
    GifImage second = image_of(3, 3, 4);
    std::string whole = gif_file(9, 7, table(4),
                                 extension(0xFE, "made by the test") + control(3) + image.bytes() +
                                     control(1) + second.bytes());
    std::size_t descriptor_end = whole.find(image.bytes()) + 10;
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        bool accepted = false;
        std::string rows = rows_written(whole.substr(0, cut), &accepted);
        // giflib reads the code size with the descriptor, or after it.
        if (cut != descriptor_end) {
            EXPECT_EQ(accepted, cut > descriptor_end);
        }
        // A refused file leaves the document without pages, which PDF_close
        // says.
        for (const folium_test::Report &r : reports()) {
            if (!accepted && r.message == "Empty document!")
                continue;
            EXPECT_EQ(r.level, PDF_WARNING);
            EXPECT_NE(r.message.find(damaged_warning), std::string::npos) << r.message;
        }
        if (accepted) {
            EXPECT_EQ(rows.size(), 9u * 7u);
        }
    }
}

// ---- faults ----------------------------------------------------------------------------------

TEST(GifFaults, FilesThatCannotBeRead)
{
    expect_unreadable_files_reported(PDF_open_GIF, "GIF");
    // Without a document a file is still taken.
    std::string path = temp_file("a.gif", gif_file(4, 3, table(4), image_of(4, 3, 4).bytes()));
    PDF_image *image = PDF_open_GIF(nullptr, path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PDF_image_minor_version(image), 2);
    PDF_close_image(nullptr, image);
}

// An interlaced image's indices are held: above 64 MB it is refused with
// a warning that says why. A sequential one of any size holds a row.
TEST(GifFaults, InterlacedImagesAboveTheLimitAreRefused)
{
    TempDoc doc;
    for (unsigned side : {8192u, 8193u}) {
        for (bool interlaced : {true, false}) {
            SCOPED_TRACE(std::to_string(side) + (interlaced ? " interlaced" : ""));
            GifImage big = image_of(4, 3, 4);
            big.width = side;
            big.height = side;
            big.interlaced = interlaced;
            std::string path = temp_file("big.gif", gif_file(side, side, table(4), big.bytes()));
            folium_test::clear_reports();
            PDF_image *image = PDF_open_GIF(doc.pdf(), path.c_str());
            bool refused = interlaced && side > 8192;
            EXPECT_EQ(image == nullptr, refused);
            PDF_close_image(doc.pdf(), image);
            if (!refused) {
                EXPECT_TRUE(reports().empty());
                continue;
            }
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].level, PDF_WARNING);
            EXPECT_EQ(reports()[0].message,
                      "GIF file " + path +
                          " is interlaced and 8193 by 8193 pixels: decoding it takes 65 MB, more "
                          "than the 64 MB this reader holds");
            ASSERT_NE(PDF_image_refusal(), nullptr);
            EXPECT_STREQ(PDF_image_refusal(),
                         "an interlaced GIF image of 8193 by 8193 pixels: decoding it takes 65 MB, "
                         "more than the 64 MB this reader holds");
        }
    }
}

// The page is the logical screen: a few bytes can make it 65535 pixels
// square around one pixel, which readers draw slowly or not at all. Past
// 2^31 pixels, or 65536 on a side (an image beyond the screen widens the
// page), the file is refused with the reason.
TEST(GifFaults, PagesLargerThanReadersDrawAreRefused)
{
    struct Size {
        unsigned screen_width, screen_height;
        unsigned left; // of a 4 by 3 image
        std::string refusal;
    };
    const Size cases[] = {
        {46340, 46340, 0, ""},
        {65535, 32768, 0, ""},
        {65535, 65535, 0,
         "a picture of 65535 by 65535 pixels, more than PDF readers draw (at most 65536 on a "
         "side and 2147483648 in all)"},
        {65535, 3, 65534,
         "a picture of 65538 by 3 pixels, more than PDF readers draw (at most 65536 on a side "
         "and 2147483648 in all)"},
    };
    for (const Size &c : cases) {
        SCOPED_TRACE(std::to_string(c.screen_width) + " by " + std::to_string(c.screen_height));
        GifImage one = image_of(4, 3, 4);
        one.left = c.left;
        std::string path = temp_file(
            "screen.gif", gif_file(c.screen_width, c.screen_height, table(4), one.bytes()));
        PDF_image *image = PDF_open_GIF(nullptr, path.c_str());
        EXPECT_EQ(image == nullptr, !c.refusal.empty());
        PDF_close_image(nullptr, image);
        const char *reason = PDF_image_refusal();
        EXPECT_EQ(reason != nullptr ? reason : "", c.refusal);
    }
}

// A file replaced after it was opened: the page keeps its size, and what
// no longer matches is left out, with the warning.
TEST(GifFaults, FilesThatChangeAfterOpening)
{
    std::string path = temp_file("a.gif", gif_file(4, 3, table(4), image_of(4, 3, 4).bytes()));
    TempDoc doc(true, true, "doc.pdf", 5);
    PDF_image *image = PDF_open_GIF(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    folium_test::write_file(path, gif_file(5, 3, table(4), image_of(5, 3, 4).bytes()));
    PDF_begin_page(doc.pdf(), image->width, image->height);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_close_image(doc.pdf(), image);
    PDF_end_page(doc.pdf());
    std::string pdf = doc.close();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].message.find(damaged_warning), std::string::npos);
    std::vector<Stream> images = image_streams(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(inflated(images[0].data), std::string(12, '\0'));
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

// Whichever of the library's allocations fails, it is reported (giflib's
// own allocations do not go through PDF_malloc).
TEST(GifFaults, MemoryRunsOutAtEachAllocation)
{
    GifImage interlaced = image_of(9, 7, 4);
    interlaced.interlaced = true;
    expect_each_allocation_failure_reported(
        PDF_open_GIF,
        temp_file("plain.gif", gif_file(9, 7, table(4), control(1) + image_of(9, 7, 4).bytes())));
    expect_each_allocation_failure_reported(
        PDF_open_GIF, temp_file("interlaced.gif", gif_file(12, 9, table(4), interlaced.bytes())));
}

} // namespace
