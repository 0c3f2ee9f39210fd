// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// webp_test.cpp - the WebP reader: still and animated pictures decoded, refusals, damage, faults.
#include "formats_test_util.h"

#include <gtest/gtest.h>

namespace {

using folium_test::reports;
using folium_test::TempDoc;
using formats_test::sh;

// Lossy, lossless and alpha pictures, and an ICC profile, each drawn as
// dwebp decodes it; an animation's first frame as its first picture.
TEST(WebP, EachKindConvertsAndRenders)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "cwebp -quiet -q 80 rgb.png -o lossy.webp && "
            "cwebp -quiet -lossless rgb.png -o lossless.webp && "
            "cwebp -quiet -q 80 rgba.png -o alpha.webp && "
            "cwebp -quiet -lossless -exact rgba.png -o lossless-alpha.webp && "
            "cwebp -quiet -lossless grey.png -o grey.webp && "
            "cwebp -quiet -q 80 rgb.png -o plain.webp && webpmux -set icc "
            "/usr/share/color/icc/ghostscript/default_rgb.icc plain.webp -o icc.webp && "
            "convert rgb.png -flip flipped.png && "
            "img2webp -lossless rgb.png -d 100 flipped.png -o animated.webp");
    const std::vector<std::string> names = {"lossy", "lossless", "alpha",   "lossless-alpha",
                                            "grey",  "icc",      "animated"};
    std::vector<std::string> files;
    std::vector<image_test::Pixmap> expected;
    for (const std::string &name : names) {
        files.push_back(dir + "/" + name + ".webp");
        expected.push_back(name == "animated" ? formats_test::reference(dir + "/rgb.png")
                                              : formats_test::decoded_by(
                                                    dir, "dwebp -quiet IN -o OUT", name + ".webp"));
    }
    std::string pdf = formats_test::expect_converted(files, expected);
    std::string bytes = folium_test::read_file(pdf);
    EXPECT_NE(bytes.find("/ICCBased"), std::string::npos);

    TempDoc doc;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        PDF_image *image = PDF_open_WebP(doc.pdf(), files[i].c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 64u);
        EXPECT_EQ(image->height, 48u);
        EXPECT_EQ(image->pictures, names[i] == "animated" ? 2 : 1);
        bool alpha = names[i].find("alpha") != std::string::npos || names[i] == "animated";
        EXPECT_EQ(image->soft_mask != nullptr, alpha);
        EXPECT_EQ(image->filter, PDF_FILTER_FLATE);
        PDF_close_image(doc.pdf(), image);
    }
}

// Each frame of an animation as a viewer shows it: frames that cover part
// of the canvas are blended over what the frames before left.
TEST(WebP, FramesAreCompositedAsAViewerShowsThem)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "convert rgb.png -flip flipped.png && convert rgb.png -flop flopped.png && "
            "convert rgb.png \\( -size 24x16 xc:red \\) -geometry +8+8 -composite second.png && "
            "img2webp -lossless rgb.png -d 100 second.png -d 100 flopped.png -o animated.webp");
    std::string animated = dir + "/animated.webp";
    std::vector<std::string> files;
    std::vector<image_test::Pixmap> expected;
    for (const char *frame : {"rgb.png", "second.png", "flopped.png"}) {
        expected.push_back(formats_test::reference(dir + "/" + frame));
    }
    // image_pages takes each file's first picture: the frames go through
    // the library here, one page each.
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        TempDoc doc(!ascii, true, "frames.pdf", 5);
        for (int k = 0; k < 3; ++k) {
            PDF_image *image = PDF_open_WebP_frame(doc.pdf(), animated.c_str(), k);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->pictures, 3);
            PDF_begin_page(doc.pdf(), image->width, image->height);
            PDF_place_image(doc.pdf(), image, 0, 0, 1);
            PDF_end_page(doc.pdf());
            PDF_close_image(doc.pdf(), image);
        }
        EXPECT_EQ(PDF_open_WebP_frame(doc.pdf(), animated.c_str(), 3), nullptr);
        ASSERT_NE(PDF_image_refusal(), nullptr);
        EXPECT_NE(std::string(PDF_image_refusal()).find("has 3 frames, no frame 4"),
                  std::string::npos);
        doc.close();
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
        for (int k = 0; k < 3; ++k)
            reader_test::expect_renders_as(doc.path(), k + 1,
                                           expected[static_cast<std::size_t>(k)]);
    }
}

// Refused files say why; a file cut anywhere opens (drawn as far as it
// decodes) or is refused, and the document stays whole.
TEST(WebP, RefusedAndDamagedFiles)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "cwebp -quiet -q 80 rgba.png -o alpha.webp && "
            "img2webp -lossless rgb.png -d 100 grey.png -o animated.webp");
    std::string alpha = folium_test::read_file(dir + "/alpha.webp");
    sh(dir, "cwebp -quiet -lossless grey.png -o small.webp");
    // An animation of one small frame on a canvas of 16384 by 16384 pixels:
    // a gigabyte decoded. Chunks: VP8X (the animation flag, the canvas),
    // ANIM, then ANMF holding the small file's VP8L chunk.
    std::string frame = folium_test::read_file(dir + "/small.webp").substr(12);
    auto le24 = [](unsigned v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16)};
    };
    auto chunk = [](const std::string &type, const std::string &data) {
        std::string out = type + reader_test::le16(static_cast<unsigned>(data.size())) +
                          std::string(2, '\0') + data;
        return data.size() % 2 != 0 ? out + '\0' : out;
    };
    std::string body =
        chunk("VP8X", std::string(1, '\x02') + std::string(3, '\0') + le24(16383) + le24(16383)) +
        chunk("ANIM", std::string(6, '\0')) +
        chunk("ANMF",
              le24(0) + le24(0) + le24(63) + le24(47) + le24(100) + std::string(1, '\0') + frame);
    std::string huge = "RIFF" + reader_test::le16(static_cast<unsigned>(body.size() + 4)) +
                       std::string(2, '\0') + "WEBP" + body;
    {
        // The same chunks with a canvas the frame fits make a file that opens.
        std::string fits = huge;
        fits.replace(24, 6, le24(63) + le24(47));
        std::string path = image_test::temp_file("fits.webp", fits);
        PDF_image *image = PDF_open_WebP(nullptr, path.c_str());
        ASSERT_NE(image, nullptr) << PDF_image_refusal();
        PDF_close_image(nullptr, image);
    }
    const std::vector<formats_test::Refusal> cases = {
        {"a canvas of a gigabyte", huge, "more than the 512 MB this reader holds"},
        {"no WebP", "RIFF\x10\0\0\0WAVEfmt ", ""},
        {"chunks cut before the picture", alpha.substr(0, 30), "damaged"},
    };
    formats_test::expect_refused(cases, PDF_open_WebP, "t.webp");
    formats_test::expect_cuts_handled(alpha, 3, PDF_open_WebP, "cut.webp");
    formats_test::expect_cuts_handled(
        folium_test::read_file(dir + "/animated.webp"), 5,
        [](PDF *pdf, const char *name) { return PDF_open_WebP_frame(pdf, name, 1); }, "cut.webp");
}

TEST(WebP, UnreadableFilesAreReported)
{
    reader_test::expect_unreadable_files_reported(PDF_open_WebP, "WebP");
}

TEST(WebP, EachAllocationFailureIsReported)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "cwebp -quiet -q 80 rgba.png -o alpha.webp && "
            "img2webp -lossless rgb.png -d 100 grey.png -o animated.webp");
    reader_test::expect_each_allocation_failure_reported(PDF_open_WebP, dir + "/alpha.webp");
    reader_test::expect_each_allocation_failure_reported(
        [](PDF *pdf, const char *name) { return PDF_open_WebP_frame(pdf, name, 1); },
        dir + "/animated.webp");
}

} // namespace
