// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pictures_test.cpp - snapleaf on files of several pictures (TIFF pages, animation frames) and on
// the formats' orientations, resolutions and versions.
#include "convert.h"
#include "snapleaf_support.h"

#include "../image/reader_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using snapleaf_test::sh;

// Fixtures in a fresh folder: gradients that renderers draw alike.
std::string workspace()
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 64x48 gradient:orange-navy -depth 8 a.png && "
       "convert -size 64x48 gradient:teal-white -depth 8 b.png && "
       "convert -size 64x48 gradient:white-black -threshold 50% -type bilevel bw.png");
    return dir;
}

// Every page of a TIFF file becomes a page, in order, each with its
// bookmark "name (k)" (UTF-16 for a name beyond ASCII, which qpdf reads
// back as UTF-8) and caption; a page the reader refuses is skipped with its
// own name, and the run goes on.
TEST(Pictures, EveryTiffPageIsAPage)
{
    std::string dir = workspace();
    sh("cd '" + dir +
       "' && convert bw.png -compress Group4 p1.tif && convert a.png -compress LZW p2.tif && "
       "convert b.png -define quantum:format=floating-point -depth 32 float.tif && "
       "convert b.png -compress JPEG p3.tif && tiffcp p1.tif p2.tif p3.tif scan.tif && "
       "tiffcp p1.tif float.tif p2.tif 'sc\xC3\xA4n.tif'");
    folium_test::CommandResult r =
        snapleaf_test::snapleaf({"-c", "-o", "out.pdf", "scan.tif", "sc\xC3\xA4n.tif"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Processing image file scan.tif...\n"
                     "Processing image file sc\xC3\xA4n.tif...\n"
                     "snapleaf: sc\xC3\xA4n.tif (2): a TIFF file that holds floating-point "
                     "samples, which PDF has no form for\n"
                     "Error: Couldn't analyze image sc\xC3\xA4n.tif (2) - skipped.\n");
    std::string pdf = dir + "/out.pdf";
    EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
    const std::vector<std::pair<int, std::string>> expected = {{1, "scan.tif (1)"},
                                                               {2, "scan.tif (2)"},
                                                               {3, "scan.tif (3)"},
                                                               {4, "sc\xC3\xA4n.tif (1)"},
                                                               {5, "sc\xC3\xA4n.tif (3)"}};
    EXPECT_EQ(snapleaf_test::outline(pdf), expected);
    folium_test::CommandResult text =
        folium_test::run({"pdftotext", "-f", "2", "-l", "2", pdf, "-"});
    EXPECT_NE(text.out.find("scan.tif (2)"), std::string::npos) << text.out;
    const char *pages[] = {"p1.tif", "p2.tif", "p3.tif", "p1.tif", "p2.tif"};
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        // The caption's band is left out of the comparison: it is the page's foot.
        image_test::Pixmap want = reader_test::reference(dir + "/" + pages[page - 1]);
        image_test::Pixmap got = image_test::render_mupdf(pdf, page);
        ASSERT_EQ(got.height, want.height + 16);
        got.height = want.height;
        got.data.resize(static_cast<std::size_t>(want.width) *
                        static_cast<std::size_t>(want.height) * 3);
        EXPECT_LT(image_test::mean_difference(got, want), 3.0);
    }
}

// An animation gives its first frame and the progress line says how many
// are left out; with --all-frames each frame is a page, as a viewer shows
// the animation at that frame.
TEST(Pictures, AllFramesOfAnAnimation)
{
    std::string dir = workspace();
    sh("cd '" + dir +
       "' && convert a.png \\( a.png -modulate 115 -crop 32x24+0+0 -set page +16+12 \\) \\( a.png "
       "-flip "
       "-crop 64x24+0+24 -set page +0+24 -dispose Background \\) -set delay 10 anim.gif && "
       "convert a.png -flop c.png && img2webp -lossless a.png -d 100 b.png -d 100 c.png -o "
       "anim.webp");
    folium_test::CommandResult r =
        snapleaf_test::snapleaf({"-o", "first.pdf", "anim.gif", "anim.webp"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Processing image file anim.gif (first of 3 frames; 2 left out)...\n"
                     "Processing image file anim.webp (first of 3 frames; 2 left out)...\n");
    EXPECT_EQ(folium_test::page_sizes(dir + "/first.pdf").size(), 2u);

    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        std::vector<std::string> args{"--all-frames", "-o", "all.pdf", "anim.gif", "anim.webp"};
        if (ascii)
            args.insert(args.begin(), "-a");
        r = snapleaf_test::snapleaf(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Processing image file anim.gif...\nProcessing image file anim.webp...\n");
        std::string pdf = dir + "/all.pdf";
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
        const std::vector<std::pair<int, std::string>> titles = {
            {1, "anim.gif (1)"},  {2, "anim.gif (2)"},  {3, "anim.gif (3)"},
            {4, "anim.webp (1)"}, {5, "anim.webp (2)"}, {6, "anim.webp (3)"}};
        EXPECT_EQ(snapleaf_test::outline(pdf), titles);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            std::string frame = dir + "/frame.ppm";
            sh("cd '" + dir + "' && convert anim.gif -coalesce -delete " +
               (k == 0   ? "1-2"
                : k == 1 ? "0,2"
                         : "0-1") +
               " -background white -flatten -alpha off -depth 8 -type TrueColor ppm:frame.ppm");
            reader_test::expect_renders_as(pdf, k + 1, image_test::read_pnm(frame));
            const char *sources[] = {"a.png", "b.png", "c.png"};
            reader_test::expect_renders_as(pdf, k + 4,
                                           reader_test::reference(dir + "/" + sources[k]));
        }
    }
}

// TIFF and HEIF orientations are honoured as EXIF's, and so is a PNG
// eXIf chunk's; --no-auto-rotate keeps the stored picture. A TIFF file's
// resolution sizes its page under -r auto.
TEST(Pictures, OrientationAndResolution)
{
    std::string dir = workspace();
    sh("cd '" + dir +
       "' && convert a.png -orient RightTop turned.tif && "
       "avifenc -s 10 --irot 1 a.png turned.avif >/dev/null && "
       "convert a.png -density 144 -units PixelsPerInch dense.tif && "
       "convert a.png -density 50 -units PixelsPerCentimeter cm.tif");
    struct Case {
        std::vector<std::string> args;
        std::string size;
        std::string upright; // what convert makes of the file
    };
    const std::string png = "/usr/share/doc/libpng-dev/examples/pngtest.png";
    const std::vector<Case> cases = {
        {{"turned.tif"}, "48 x 64", "convert turned.tif -auto-orient"},
        {{"--no-auto-rotate", "turned.tif"}, "64 x 48", "convert turned.tif"},
        {{"turned.avif"},
         "48 x 64",
         "heif-convert turned.avif up.png >/dev/null && convert up.png"},
        {{"--no-auto-rotate", "turned.avif"},
         "64 x 48",
         "avifdec turned.avif up.png >/dev/null && convert up.png"},
        {{png}, "69 x 91", "convert " + png + " +repage -transpose"},
        {{"-r", "auto", "dense.tif"}, "32 x 24", ""},
        {{"-r", "auto", "cm.tif"}, "36.2835 x 27.2126", ""}, // 127 dpi
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.args.back() + (k.args.size() > 1 ? " " + k.args[0] : ""));
        std::vector<std::string> args{"-q", "-o", "out.pdf"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        folium_test::CommandResult r = snapleaf_test::snapleaf(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string pdf = dir + "/out.pdf";
        EXPECT_EQ(folium_test::page_sizes(pdf), std::vector<std::string>{k.size});
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
        if (k.upright.empty())
            continue;
        sh("cd '" + dir + "' && " + k.upright +
           " -background white -flatten -alpha off -depth 8 -type TrueColor ppm:want.ppm");
        image_test::Pixmap want = image_test::read_pnm(dir + "/want.ppm");
        if (k.args.back() == png) {
            // Its one-pixel pattern poppler smooths at every edge; mupdf
            // draws the pixels as they are.
            EXPECT_LT(image_test::mean_difference(image_test::render_mupdf(pdf, 1), want), 3.0);
            continue;
        }
        reader_test::expect_renders_as(pdf, 1, want);
    }
}

// The header names the version the pages need: JPEG 2000 1.5, fax data
// 1.1, and a document of the earlier formats keeps its version.
TEST(Pictures, VersionFollowsThePages)
{
    std::string dir = workspace();
    sh("cd '" + dir +
       "' && opj_compress -n 3 -i a.png -o a.jp2 >/dev/null && "
       "convert bw.png -compress Group4 fax.tif && convert a.png -quality 90 a.jpg");
    struct Case {
        std::vector<std::string> files;
        const char *header;
    };
    const std::vector<Case> cases = {
        {{"a.jp2"}, "%PDF-1.5"},
        {{"fax.tif"}, "%PDF-1.1"},
        {{"a.jpg"}, "%PDF-1.1"},
        {{"a.jpg", "a.jp2"}, "%PDF-1.5"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.files.back());
        std::vector<std::string> args{"-q", "-o", "out.pdf"};
        args.insert(args.end(), k.files.begin(), k.files.end());
        folium_test::CommandResult r = snapleaf_test::snapleaf(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(folium_test::read_file(dir + "/out.pdf").substr(0, 8), k.header);
    }
}

} // namespace
