// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// formats_test_util.h - what the TIFF, WebP, HEIF and JPEG 2000 tests share: fixtures made by the
// formats' own tools, conversions in both modes, renders against the formats' reference decoders.
#pragma once

#include "reader_test_util.h"

#include <functional>
#include <string>
#include <vector>

namespace formats_test {

// Runs a shell command in `dir` (the test's fixture making); fails the
// test when it does not succeed.
inline void sh(const std::string &dir, const std::string &command)
{
    folium_test::CommandResult r = folium_test::run({"sh", "-c", command}, dir);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
}

// A fresh folder with pictures to make fixtures of: colour gradients
// across and down (rgb.png, 64 by 48), the same with an alpha ramp
// (rgba.png), and grey and bilevel forms (grey.png, bw.png). Renderers
// smooth sharp edges each their own way, so the pictures have few.
inline std::string fixture_folder()
{
    std::string dir = folium_test::temp_folder("fixtures");
    sh(dir, "convert -size 64x48 gradient:orange-navy \\( -size 48x64 gradient:white-teal "
            "-rotate 90 \\) -compose multiply -composite -depth 8 rgb.png && "
            "convert rgb.png -alpha set -channel A -fx 'i/w' -depth 8 rgba.png && "
            "convert rgb.png -colorspace Gray -depth 8 grey.png && "
            "convert -size 64x48 gradient:white-black -threshold 50% -type bilevel bw.png");
    return dir;
}

// ImageMagick's picture of `path` composited over white, as 8-bit RGB.
inline image_test::Pixmap reference(const std::string &path)
{
    return reader_test::reference(path);
}

// The reference decoder's output composited over white: `decode` is its
// command, in which IN stands for the file and OUT for the PNG it writes
// ("dwebp -quiet IN -o OUT", say).
inline image_test::Pixmap decoded_by(const std::string &dir, std::string decode,
                                     const std::string &file)
{
    std::string png = dir + "/" + file + ".reference.png";
    decode.replace(decode.find("IN"), 2, "'" + file + "'");
    decode.replace(decode.find("OUT"), 3, "'" + png + "'");
    folium_test::CommandResult r = folium_test::run({"sh", "-c", decode}, dir);
    EXPECT_EQ(r.status, 0) << decode << "\n" << r.err;
    return reader_test::reference(png);
}

// Converts the files into one document with image_pages, in binary and in
// ASCII mode; each document must be whole, pass qpdf's check and render
// each page as `expected` (by page) in poppler and mupdf. Returns the
// binary document's path.
inline std::string expect_converted(const std::vector<std::string> &files,
                                    const std::vector<image_test::Pixmap> &expected,
                                    double limit = 3.0)
{
    std::string binary;
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        std::string out = folium_test::temp_path(ascii ? "ascii.pdf" : "binary.pdf");
        folium_test::CommandResult r = reader_test::convert(files, out, ascii);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(folium_test::qpdf_problems(out), "");
        EXPECT_EQ(folium_test::page_sizes(out).size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(files[i]);
            reader_test::expect_renders_as(out, static_cast<int>(i + 1), expected[i], limit);
        }
        if (!ascii)
            binary = out;
    }
    return binary;
}

// The image XObjects of a document on disk, in object order.
inline std::vector<reader_test::Stream> images_of(const std::string &path)
{
    return reader_test::image_streams(folium_test::read_file(path));
}

// A file the reader must refuse: what it is, its bytes, and a part of the
// reason PDF_image_refusal gives (empty: no reason, as for a file of
// another format, which that format's reader names).
struct Refusal {
    const char *what;
    std::string bytes;
    std::string reason;
};

// Each file written as `name` and opened with `open`: refused, with its
// reason.
inline void expect_refused(const std::vector<Refusal> &cases,
                           const std::function<PDF_image *(PDF *, const char *)> &open,
                           const std::string &name)
{
    for (const Refusal &k : cases) {
        SCOPED_TRACE(k.what);
        std::string path = image_test::temp_file(name, k.bytes);
        EXPECT_EQ(open(nullptr, path.c_str()), nullptr);
        if (k.reason.empty())
            EXPECT_EQ(PDF_image_refusal(), nullptr);
        else
            EXPECT_NE(std::string(PDF_image_refusal() != nullptr ? PDF_image_refusal() : "")
                          .find(k.reason),
                      std::string::npos);
    }
}

// Every prefix of `bytes` cut at the lengths `step` apart (and the whole),
// each opened with `open` and, when opened, placed on a page of one
// document: never a crash, and a document that is whole, passes qpdf's
// check and that both renderers draw.
inline void expect_cuts_handled(const std::string &bytes, std::size_t step,
                                reader_test::Opener open, const std::string &name)
{
    folium_test::TempDoc doc(true, true, "cuts.pdf", 5);
    int pages = 0;
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n < bytes.size(); n += step)
        lengths.push_back(n);
    lengths.push_back(bytes.size());
    for (std::size_t n : lengths) {
        std::string path = image_test::temp_file(name, bytes.substr(0, n));
        PDF_image *image = open(doc.pdf(), path.c_str());
        if (image != nullptr) {
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_end_page(doc.pdf());
            PDF_close_image(doc.pdf(), image);
            ++pages;
        }
    }
    doc.close();
    EXPECT_EQ(doc.status(), 0);
    for (const folium_test::Report &r : folium_test::reports())
        EXPECT_LE(r.level, PDF_WARNING) << r.message;
    EXPECT_GT(pages, 0);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    folium_test::CommandResult drawn =
        folium_test::run({"mutool", "draw", "-q", "-r", "9", "-o",
                          folium_test::temp_path("cut-%d.pnm"), doc.path()});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    drawn = folium_test::run({"pdftoppm", "-r", "9", doc.path(), folium_test::temp_path("cut")});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
}

} // namespace formats_test
