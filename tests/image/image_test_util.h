// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// image_test_util.h - tiny JPEG byte strings, rendering and sample images for the image tests.
#pragma once

#include "test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace image_test {

// 8 by 2 grey samples: the bytes "page" four times, whose ASCII85 form is
// known. Tests of XObjects and inline images draw them from a memory source.
inline unsigned char samples[16] = {'p', 'a', 'g', 'e', 'p', 'a', 'g', 'e',
                                    'p', 'a', 'g', 'e', 'p', 'a', 'g', 'e'};

// ---- JPEG marker segments, built byte by byte -------------------------

// A string literal with its embedded zero bytes kept.
template <std::size_t N> std::string lit(const char (&s)[N]) { return std::string(s, N - 1); }

inline std::string marker(int code) { return std::string{'\xFF', static_cast<char>(code)}; }

inline std::string be16(unsigned value)
{
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// A segment with a length field: marker, length (counting itself), data.
inline std::string segment(int code, const std::string &data)
{
    return marker(code) + be16(static_cast<unsigned>(data.size() + 2)) + data;
}

inline std::string soi() { return marker(0xD8); }
inline std::string eoi() { return marker(0xD9); }

// APP0 with a JFIF header: version 1.1, units, densities, no thumbnail.
inline std::string jfif(int units, unsigned density)
{
    return segment(0xE0, std::string("JFIF\0\x01\x01", 7) + static_cast<char>(units) +
                             be16(density) + be16(density) + std::string(2, '\0'));
}

// APP14 with Adobe's header (version 100, no flags, transform 0 or 2).
inline std::string adobe(int transform = 0)
{
    return segment(0xEE, std::string("Adobe") + be16(100) + be16(0) + be16(0) +
                             static_cast<char>(transform));
}

// A DQT segment defining quantization table `number` (all ones): the
// tables a frame's components name must be in the file, or its data are
// abbreviated and refused.
inline std::string dqt(int number = 0)
{
    return segment(0xDB, std::string(1, static_cast<char>(number)) + std::string(64, '\x01'));
}

// A DHT segment defining DC and AC Huffman tables 0 with one code each.
// A sequential picture may go without (readers take the standard tables
// then); a progressive one must define what its scans use.
inline std::string dht()
{
    std::string one_code = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
    return segment(0xC4, std::string(1, '\x00') + one_code + std::string(1, '\x10') + one_code);
}

// A frame header, after the tables its components and a scan use;
// each component's identifier, sampling and table follow as a real encoder
// writes them.
inline std::string sof(int code, int precision, unsigned height, unsigned width, int components)
{
    std::string data;
    data += static_cast<char>(precision);
    data += be16(height);
    data += be16(width);
    data += static_cast<char>(components);
    for (int i = 0; i < components; ++i)
        data += std::string{static_cast<char>(i + 1), '\x11', '\0'};
    return dqt() + (code == 0xC2 ? dht() : "") + segment(code, data);
}

// A start-of-scan header for one component, then entropy-coded bytes.
inline std::string sos(const std::string &entropy)
{
    return segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + entropy;
}

// The smallest file the reader accepts: SOI, frame header, scan, EOI.
inline std::string tiny_jpeg(unsigned height = 2, unsigned width = 3, int components = 3)
{
    return soi() + sof(0xC0, 8, height, width, components) + sos("\x12\x34") + eoi();
}

// ---- PDF file lookup and pixels: the shared reader's and picture helpers

using folium_test::mean_difference;
using folium_test::number_after;
using folium_test::object_text;
using folium_test::Pixmap;
using folium_test::read_pnm;
using folium_test::xref_offsets;

// Object numbers in the order their headers appear in the file.
inline std::vector<long> file_order(const std::string &pdf)
{
    std::vector<long> order;
    for (const auto &header : folium_test::scan_object_headers(pdf))
        order.push_back(header.first);
    return order;
}

// ---- Rendering ------------------------------------------------------------

// Renders page `page` (from 1) of a PDF at 72 dpi as RGB.
inline Pixmap render_poppler(const std::string &pdf_path, int page)
{
    std::string base = folium_test::temp_path("poppler");
    std::string n = std::to_string(page);
    folium_test::run({"pdftoppm", "-r", "72", "-f", n, "-l", n, "-singlefile", pdf_path, base});
    return read_pnm(base + ".ppm");
}

inline Pixmap render_mupdf(const std::string &pdf_path, int page)
{
    std::string out = folium_test::temp_path("mupdf.ppm");
    folium_test::run({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out, pdf_path,
                      std::to_string(page)});
    return read_pnm(out);
}

// Decodes an image file with ImageMagick into RGB.
inline Pixmap decode_reference(const std::string &image_path)
{
    std::string out = folium_test::temp_path("reference.ppm");
    folium_test::run(
        {"convert", image_path, "-colorspace", "sRGB", "-type", "TrueColor", "ppm:" + out});
    return read_pnm(out);
}

// Kinds of real JPEG files made by ImageMagick for the reader tests.
enum class Sample { grey, colour, cmyk };

// Makes a deterministic JPEG of the kind: a gradient over coloured bars,
// 96 by 64 pixels (grey: 64 by 48). CMYK files carry Adobe's segment and
// inverted samples, as ImageMagick (through libjpeg) writes them.
inline std::string make_jpeg(Sample kind)
{
    std::string path = folium_test::temp_path(kind == Sample::grey     ? "grey.jpg"
                                              : kind == Sample::colour ? "colour.jpg"
                                                                       : "cmyk.jpg");
    std::vector<std::string> args;
    if (kind == Sample::grey)
        args = {"convert", "-size", "64x48", "gradient:white-black", "-colorspace", "Gray"};
    else
        args = {"convert",
                "-size",
                "32x40",
                "xc:red",
                "xc:lime",
                "xc:blue",
                "+append",
                "(",
                "-size",
                "96x24",
                "gradient:yellow-navy",
                ")",
                "-append"};
    if (kind == Sample::cmyk)
        args.insert(args.end(), {"-colorspace", "CMYK"});
    args.insert(args.end(), {"-quality", "95", path});
    folium_test::CommandResult r = folium_test::run(args);
    return r.status == 0 ? path : "";
}

// Largest mean difference per channel between a rendered page and the
// reference decode. Poppler turns DeviceCMYK into RGB with its own
// approximation rather than the plain complement (about 39 here), a
// colour negative is over 90 in both readers.
inline double render_limit(Sample kind, bool poppler)
{
    if (kind != Sample::cmyk)
        return 6.0;
    return poppler ? 60.0 : 12.0;
}

// Page `page` of the PDF, rendered by both readers, matches the reference.
inline void expect_matches(const std::string &pdf, int page, const Pixmap &reference, Sample kind)
{
    EXPECT_LT(mean_difference(render_poppler(pdf, page), reference), render_limit(kind, true))
        << "pdftoppm, page " << page;
    EXPECT_LT(mean_difference(render_mupdf(pdf, page), reference), render_limit(kind, false))
        << "mutool draw, page " << page;
}

// Writes `bytes` to a fresh temporary file and returns its path.
inline std::string temp_file(const std::string &name, const std::string &bytes)
{
    std::string path = folium_test::temp_path(name);
    folium_test::write_file(path, bytes);
    return path;
}

} // namespace image_test
