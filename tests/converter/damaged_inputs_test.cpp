// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// damaged_inputs_test.cpp - snapleaf on inputs that are damaged, too large to draw or of other
// formats: skipped or converted with a warning, never a document a reader finds damaged.
#include "snapleaf_support.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using snapleaf_test::sh;

// ---- PNG files made byte by byte ------------------------------------------

std::string be32(std::uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string png_signature() { return "\x89PNG\r\n\x1a\n"; }

// A chunk with its right CRC.
std::string chunk(const std::string &type, const std::string &data)
{
    std::string body = type + data;
    uLong crc =
        crc32(0L, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()));
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(crc));
}

std::string ihdr_data(std::uint32_t width, std::uint32_t height, int depth, int colour)
{
    return be32(width) + be32(height) + static_cast<char>(depth) + static_cast<char>(colour) +
           std::string(3, '\0');
}

std::string deflated(const std::string &raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(raw.data()), static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

// A grey PNG of 4 by 3 pixels with the zlib data given, every CRC right.
std::string png_with(const std::string &data, std::uint32_t width = 4, std::uint32_t height = 3)
{
    return png_signature() + chunk("IHDR", ihdr_data(width, height, 8, 0)) + chunk("IDAT", data) +
           chunk("IEND", "");
}

// Its rows: filter byte 0, then four samples.
std::string rows(std::uint32_t count)
{
    std::string r;
    for (std::uint32_t y = 0; y < count; ++y)
        r += std::string(1, '\0') + std::string(4, static_cast<char>(40 * y));
    return r;
}

struct Input {
    const char *name;
    std::string make;   // a shell command that makes the file `name` in the workspace
    std::string bytes;  // or its bytes
    std::string reason; // why it is skipped; empty: it is converted
    std::string warned; // the warning that names it then; empty: none
};

std::string too_large(const std::string &size)
{
    return "a picture of " + size +
           " pixels, more than PDF readers draw (at most 65536 on a side and 2147483648 in all)";
}

std::string other_format(const std::string &what)
{
    return what + ", not an image format snapleaf reads (" + snapleaf_test::format_names() + ")";
}

// The seven damaged PNG files, the huge PNG and GIF, a JPEG cut inside its
// scan, a PDF document (which holds a JPEG image), a JPEG-compressed TIFF
// image (the TIFF reader's) and the abbreviated JPEG data it holds.
std::vector<Input> inputs()
{
    std::string stream = deflated(rows(3));
    std::string bad_filter = rows(3);
    bad_filter[0] = 7;
    std::string huge = png_signature() + chunk("IHDR", ihdr_data(1000000, 1000000, 8, 0)) +
                       chunk("IDAT", deflated(std::string(1, '\0'))) + chunk("IEND", "");
    return {
        {"corrupt.png", "", png_with(std::string("\x78\x9C\x07\x00", 4)),
         "a damaged PNG file: its compressed image data are damaged (invalid block type)", ""},
        {"truncated-stream.png", "", png_with(stream.substr(0, stream.size() / 2)),
         "a damaged PNG file: its image data end before their compressed stream does", ""},
        {"no-zlib-header.png", "", png_with(stream.substr(2)),
         "a damaged PNG file: its compressed image data are damaged (incorrect header check)", ""},
        {"preset-dictionary.png", "",
         png_with(std::string("\x78\xBB\x00\x00\x00\x01", 6) + stream.substr(2)),
         "a damaged PNG file: its image data call for a preset dictionary, which PNG does not "
         "allow",
         ""},
        {"empty-idat.png", "", png_with(""), "a damaged PNG file: its image data (IDAT) are empty",
         ""},
        {"filter-7.png", "", png_with(deflated(bad_filter)),
         "a damaged PNG file: row 1 of its image data has the unknown filter type 7", ""},
        {"short-rows.png", "", png_with(deflated(rows(2))),
         "a damaged PNG file: its image data hold 2 of the 3 rows of its picture", ""},
        {"huge.png", "", huge, too_large("1000000 by 1000000"), ""},
        {"huge-screen.gif", "cp '" FOLIUM_SOURCE_DIR "/tests/fuzz/seeds/gif/huge-screen' @", "",
         too_large("65535 by 65535"), ""},
        {"cut.jpg",
         "convert -size 64x64 gradient:white-black -colorspace Gray pgm:- | cjpeg -grayscale "
         "-restart 1 > full.jpg && head -c $(( $(stat -c %s full.jpg) * 2 / 3 )) full.jpg > @",
         "", "", "Folium warning: JPEG file cut.jpg is cut short inside its image data: "},
        {"document.pdf", "\"$SNAPLEAF\" -q -o @ a.jpg", "", other_format("a PDF document"), ""},
        // The TIFF's JPEG data without its header: no tables of their own.
        {"jpeg-in.tif", "convert a.jpg -compress JPEG @", "", "", ""},
        {"abbreviated.jpg", "convert a.jpg -compress JPEG t.tif && printf 'XXXX' | cat - t.tif > @",
         "",
         "abbreviated JPEG data: its picture uses quantization table 0, which the file does not "
         "define (its tables are kept elsewhere, as a TIFF file keeps them)",
         ""},
    };
}

void PrintTo(const Input &i, std::ostream *os) { *os << i.name; }

class DamagedInput : public testing::TestWithParam<Input> {};

// Each input among two good pictures: skipped with its reason and the skip
// line, or converted (the cut JPEG with its warning). The document is
// whole in qpdf and drawn by poppler and mupdf without a complaint.
TEST_P(DamagedInput, SkippedOrWarnedNeverADamagedDocument)
{
    const Input &in = GetParam();
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir + "' && convert -size 40x30 gradient:red-blue -strip a.jpg");
    if (!in.make.empty()) {
        std::string make = in.make;
        make.replace(make.find('@'), 1, in.name);
        snapleaf_test::Launch launch;
        launch.cwd = dir;
        launch.shell = make;
        folium_test::CommandResult made = snapleaf_test::run(launch);
        ASSERT_EQ(made.status, 0) << made.err;
    } else {
        folium_test::write_file(dir + "/" + in.name, in.bytes);
    }

    folium_test::CommandResult r =
        snapleaf_test::snapleaf({"-o", "out.pdf", "a.jpg", in.name, "a.jpg"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string processing = std::string("Processing image file ") + in.name + "...\n";
    std::size_t at = r.err.find(processing);
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string said = r.err.substr(at + processing.size());
    std::vector<std::string> sizes = snapleaf_test::page_sizes(dir + "/out.pdf");
    if (!in.reason.empty()) {
        EXPECT_EQ(said.rfind(std::string("snapleaf: ") + in.name + ": " + in.reason +
                                 "\nError: Couldn't analyze image " + in.name + " - skipped.\n",
                             0),
                  0u)
            << r.err;
        EXPECT_EQ(sizes, (std::vector<std::string>{"40 x 30", "40 x 30"}));
    } else {
        EXPECT_EQ(
            said.rfind(in.warned + (in.warned.empty() ? "Processing image file a.jpg" : ""), 0), 0u)
            << r.err;
        EXPECT_EQ(sizes.size(), 3u);
    }
    // The document is sound. Of the cut picture, which ends with the
    // end-of-image marker its file lacks, libjpeg says (in each reader)
    // that its data end early: that is the gap the warning named.
    std::string out = dir + "/out.pdf";
    const std::string gap =
        in.warned.empty() ? "" : "Corrupt JPEG data: premature end of data segment\n";
    folium_test::CommandResult qpdf = folium_test::run({"qpdf", "--check", out});
    EXPECT_EQ(qpdf.status, 0) << qpdf.out << qpdf.err;
    EXPECT_EQ(qpdf.err, gap);
    EXPECT_NE(qpdf.out.find("No syntax or stream encoding errors found"), std::string::npos)
        << qpdf.out;
    folium_test::CommandResult poppler =
        folium_test::run({"pdftoppm", "-r", "20", out, dir + "/p"});
    EXPECT_EQ(poppler.status, 0);
    EXPECT_EQ(poppler.err, gap);
    folium_test::CommandResult mupdf =
        folium_test::run({"mutool", "draw", "-q", "-r", "20", "-o", dir + "/m%d.png", out});
    EXPECT_EQ(mupdf.status, 0);
    EXPECT_EQ(mupdf.err.find("error"), std::string::npos) << mupdf.err;
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, DamagedInput, testing::ValuesIn(inputs()),
                         [](const testing::TestParamInfo<Input> &p) {
                             std::string name = p.param.name;
                             for (char &c : name)
                                 if (c == '-' || c == '.')
                                     c = '_';
                             return name;
                         });

} // namespace
