// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// reader_test_util.h - what the PNG and GIF tests share: small files made byte by byte, streams
// read back, renders.
#pragma once

#include "encoded_text.h"
#include "image_test_util.h"
#include "inflate.h"
#include "test_support.h"

#include "core/core_internal.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace reader_test {

inline std::string be32(std::uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string be16(unsigned v)
{
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string le16(unsigned v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}

// ---- zlib -----------------------------------------------------------------

inline std::string deflated(const std::string &raw, int level = 6)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                        reinterpret_cast<const Bytef *>(raw.data()), static_cast<uLong>(raw.size()),
                        level),
              Z_OK);
    out.resize(size);
    return out;
}

// A zlib stream inflated; `complete` tells whether it ended properly.
inline std::string inflated(const std::string &data, bool *complete = nullptr)
{
    return folium_test::inflate_all(data, complete);
}

// ---- PNG files made byte by byte ------------------------------------------

inline std::string png_signature() { return "\x89PNG\r\n\x1a\n"; }

inline std::string chunk(const std::string &type, const std::string &data, bool bad_crc = false)
{
    std::string body = type + data;
    uLong crc =
        crc32(0L, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(bad_crc ? crc ^ 1 : crc));
}

inline std::string ihdr_data(std::uint32_t width, std::uint32_t height, int depth, int colour,
                             int interlace = 0)
{
    return be32(width) + be32(height) + static_cast<char>(depth) + static_cast<char>(colour) +
           std::string(2, '\0') + static_cast<char>(interlace);
}

// A PNG file: the header, the chunks before the image data, the IDAT
// chunks (the zlib data cut into pieces of `piece` bytes; 0: one chunk),
// the chunks after them and IEND.
struct PngFile {
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    int depth = 8;
    int colour = 0;
    int interlace = 0;
    std::string before;     // chunks between IHDR and IDAT
    std::string image_data; // the zlib stream
    std::size_t piece = 0;  // IDAT chunk size
    std::string after;      // chunks between the last IDAT and IEND
    bool end = true;        // IEND
    std::string bytes() const
    {
        std::string out = png_signature() +
                          chunk("IHDR", ihdr_data(width, height, depth, colour, interlace)) +
                          before;
        if (piece == 0) {
            out += chunk("IDAT", image_data);
        } else {
            for (std::size_t at = 0; at < image_data.size(); at += piece)
                out += chunk("IDAT", image_data.substr(at, piece));
        }
        out += after;
        if (end)
            out += chunk("IEND", "");
        return out;
    }
};

// The bytes per row of samples, without the filter byte.
inline std::size_t row_bytes(std::uint32_t width, int depth, int samples)
{
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth * samples) + 7) / 8;
}

// Rows of samples (filter byte 0 each) from `sample(x, y, i)`, the i-th
// byte of row y.
template <typename Sample>
std::string png_rows(std::uint32_t height, std::size_t bytes, Sample sample)
{
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (std::size_t i = 0; i < bytes; ++i)
            raw += static_cast<char>(sample(y, i));
    }
    return raw;
}

// ---- GIF files made byte by byte ------------------------------------------

// LZW data as a GIF encoder without compression writes them: each index
// as a literal code, the code size held fixed by a clear code before the
// table would grow. Extra `codes` (values, in the same code size) can be
// appended before the end code to test damaged data.
inline std::string gif_lzw(const std::vector<unsigned char> &indices, int min_code_size,
                           const std::vector<unsigned> &codes = {}, bool end_code = true)
{
    unsigned clear = 1u << min_code_size;
    int width = min_code_size + 1;
    unsigned long long bits = 0;
    int nbits = 0;
    std::string packed;
    auto put = [&](unsigned code) {
        bits |= static_cast<unsigned long long>(code) << nbits;
        nbits += width;
        while (nbits >= 8) {
            packed += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            nbits -= 8;
        }
    };
    // After a clear code the first literal adds no table entry and each
    // later one adds one; a clear code before the table would need a wider
    // code keeps the width at min_code_size + 1, with a code to spare.
    unsigned group = (1u << min_code_size) - 2;
    unsigned count = 0;
    for (unsigned char index : indices) {
        if (count++ % group == 0)
            put(clear);
        put(index);
    }
    for (unsigned code : codes)
        put(code);
    if (end_code)
        put(clear + 1);
    if (nbits > 0)
        packed += static_cast<char>(bits & 0xFF);
    std::string out(1, static_cast<char>(min_code_size));
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        std::string block = packed.substr(at, 255);
        out += static_cast<char>(block.size());
        out += block;
    }
    out += '\0';
    return out;
}

// ---- reading documents back ---------------------------------------------------

// One stream object of a finished document, its data as the filters
// before the image's own see them (ASCII85 undone).
struct Stream {
    long id = 0;
    std::string dict;
    std::string data;
};

inline std::vector<Stream> streams(const std::string &pdf)
{
    std::vector<Stream> found;
    std::vector<long> offsets = image_test::xref_offsets(pdf);
    for (long id = 1; id < static_cast<long>(offsets.size()); ++id) {
        std::string object = image_test::object_text(pdf, id);
        std::size_t end = object.find(">>\nstream\n");
        if (end == std::string::npos)
            continue;
        Stream s;
        s.id = id;
        s.dict = object.substr(0, end + 3);
        long length_id = image_test::number_after(s.dict, "/Length ");
        long length = image_test::number_after(image_test::object_text(pdf, length_id), " 0 obj\n");
        s.data = object.substr(end + 10, static_cast<std::size_t>(length));
        if (s.dict.find("/ASCII85Decode") != std::string::npos)
            s.data = folium_test::decode_ascii85(s.data).value_or("(not ASCII85)");
        found.push_back(s);
    }
    return found;
}

// The image XObjects, in the order of their numbers (a soft mask first).
inline std::vector<Stream> image_streams(const std::string &pdf)
{
    std::vector<Stream> images;
    for (Stream &s : streams(pdf))
        if (s.dict.find("/Subtype /Image\n") != std::string::npos)
            images.push_back(s);
    return images;
}

// ---- faults common to the readers ------------------------------------------------

using Opener = PDF_image *(*)(PDF *, const char *);

// A folder opens but fails every read: refused without a message, its
// reason "a directory". A file that cannot be opened gets "Couldn't open
// <kind> file <name>". Reading this process's memory at offset 0 fails
// with EIO: a read error, which is no refusal of the file. Neither is
// given as a reason. Without a document nothing is reported.
inline void expect_unreadable_files_reported(Opener open, const std::string &kind)
{
    folium_test::TempDoc doc;
    std::string dir = folium_test::temp_path("folder");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    EXPECT_EQ(open(doc.pdf(), dir.c_str()), nullptr);
    EXPECT_TRUE(folium_test::reports().empty());
    ASSERT_NE(PDF_image_refusal(), nullptr);
    EXPECT_STREQ(PDF_image_refusal(), "a directory");

    std::string missing = folium_test::temp_path("missing");
    for (const std::string &name : {missing, std::string()}) {
        folium_test::clear_reports();
        EXPECT_EQ(open(doc.pdf(), name.empty() ? nullptr : name.c_str()), nullptr);
        EXPECT_EQ(PDF_image_refusal(), nullptr);
        ASSERT_EQ(folium_test::reports().size(), 1u);
        EXPECT_EQ(folium_test::reports()[0].level, PDF_WARNING);
        EXPECT_EQ(folium_test::reports()[0].message, "Couldn't open " + kind + " file " + name);
    }

    folium_test::clear_reports();
    EXPECT_EQ(open(doc.pdf(), "/proc/self/mem"), nullptr);
    EXPECT_EQ(PDF_image_refusal(), nullptr);
    ASSERT_EQ(folium_test::reports().size(), 1u);
    EXPECT_EQ(folium_test::reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(folium_test::reports()[0].message, "Read error on " + kind + " file /proc/self/mem");

    folium_test::clear_reports();
    EXPECT_EQ(open(nullptr, missing.c_str()), nullptr);
    EXPECT_EQ(open(nullptr, "/proc/self/mem"), nullptr);
    EXPECT_TRUE(folium_test::reports().empty());
}

// Opens the file and places it on a page with the n-th allocation from
// then on failing, for n = 1, 2, ... until none fails: each failure is
// reported at PDF_FATAL_ERROR (never taken for a refused file) and nothing
// crashes or leaks; once the countdown outlives every allocation, the same
// calls make a sound document without a report.
inline void expect_each_allocation_failure_reported(Opener open, const std::string &path)
{
    SCOPED_TRACE(path);
    bool completed = false;
    for (long n = 1; n < 200 && !completed; ++n) {
        SCOPED_TRACE(n);
        folium_test::TempDoc doc(true, true, "doc.pdf", 5);
        pdf_malloc_fail_after(n);
        testing::internal::CaptureStderr();
        PDF_image *image = open(doc.pdf(), path.c_str());
        if (image != nullptr) {
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_close_image(doc.pdf(), image);
            PDF_end_page(doc.pdf());
        }
        doc.close();
        pdf_malloc_fail_after(0);
        std::string err = testing::internal::GetCapturedStderr();
        if (err.empty()) {
            completed = true;
            EXPECT_NE(image, nullptr);
            EXPECT_TRUE(folium_test::reports().empty());
            EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
            continue;
        }
        EXPECT_NE(err.find("FOLIUM: couldn't allocate memory in "), std::string::npos) << err;
        ASSERT_FALSE(folium_test::reports().empty());
        EXPECT_EQ(folium_test::reports()[0].level, PDF_FATAL_ERROR)
            << folium_test::reports()[0].message;
    }
    EXPECT_TRUE(completed);
}

// ---- converting and rendering ---------------------------------------------------

// Converts the files with image_pages into `out`, in ASCII mode or not.
inline folium_test::CommandResult convert(const std::vector<std::string> &files,
                                          const std::string &out, bool ascii)
{
    std::vector<std::string> args{IMAGE_PAGES_PATH};
    if (ascii)
        args.push_back("-a");
    args.insert(args.end(), {"-o", out});
    args.insert(args.end(), files.begin(), files.end());
    return folium_test::run(args);
}

// ImageMagick's decode of the file's first image, composited over white on
// its page (a GIF's logical screen), as 8-bit RGB. `options` come before
// the compositing (a profile to convert with, say).
inline image_test::Pixmap reference(const std::string &image,
                                    const std::vector<std::string> &options = {})
{
    std::string out = folium_test::temp_path("reference.ppm");
    std::vector<std::string> args{"convert", image + "[0]"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(),
                {"-background", "white", "-flatten", "-alpha", "remove", "-alpha", "off",
                 "-colorspace", "sRGB", "-type", "TrueColor", "-depth", "8", "ppm:" + out});
    folium_test::run(args);
    return image_test::read_pnm(out);
}

// Page `page` as both readers render it at 72 dpi matches `expected`
// within a mean difference of `limit` per channel.
inline void expect_renders_as(const std::string &pdf, int page, const image_test::Pixmap &expected,
                              double limit = 3.0)
{
    ASSERT_GT(expected.width, 0) << "no reference decode";
    EXPECT_LT(image_test::mean_difference(image_test::render_poppler(pdf, page), expected), limit)
        << "pdftoppm, page " << page;
    EXPECT_LT(image_test::mean_difference(image_test::render_mupdf(pdf, page), expected), limit)
        << "mutool draw, page " << page;
}

} // namespace reader_test
