// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// photo_facts_test.cpp - snapleaf on photographs whose files state an orientation, a progressive
// coding or two resolutions: what the JPEG reader finds shapes the pages.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using snapleaf_test::sh;

// Photographs of four differently coloured quarters, 96 by 64 pixels as
// stored, in each EXIF orientation: run through snapleaf, each page shows
// what ImageMagick's -auto-orient shows, and with --no-auto-rotate the
// stored picture; on A4 the page stands upright for the orientations that
// turn the picture upright.
TEST(PhotoFacts, OrientationFromTheFile)
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 48x32 xc:red -size 48x32 xc:lime +append \\( -size 48x32 xc:blue "
       "-size 48x32 xc:yellow +append \\) -append -quality 95 stored.jpg");
    std::string stored = folium_test::read_file(dir + "/stored.jpg");
    std::vector<std::string> names;
    std::vector<std::pair<int, std::string>> bookmarks;
    for (int k = 1; k <= 8; ++k) {
        names.push_back("exif-" + std::to_string(k) + ".jpg");
        bookmarks.emplace_back(k, names.back());
        folium_test::write_file(dir + "/" + names.back(),
                                snapleaf_test::with_orientation(stored, k));
    }

    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--no-auto-rotate" : "upright");
        std::string out = keep ? "kept.pdf" : "upright.pdf";
        std::vector<std::string> args{"-q", "-o", out};
        if (keep)
            args.insert(args.begin(), "--no-auto-rotate");
        args.insert(args.end(), names.begin(), names.end());
        folium_test::CommandResult r = snapleaf_test::snapleaf(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string pdf = dir + "/" + out;
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
        EXPECT_EQ(snapleaf_test::outline(pdf), bookmarks);

        sh("pdftoppm -r 72 '" + pdf + "' '" + pdf + "-poppler'");
        sh("mutool draw -q -r 72 -o '" + pdf + "-mupdf-%d.ppm' '" + pdf + "'");
        for (int k = 1; k <= 8; ++k) {
            SCOPED_TRACE(k);
            std::string expected = dir + "/expected-" + std::to_string(k) + ".ppm";
            sh("convert '" + dir + "/" + names[static_cast<std::size_t>(k - 1)] + "' " +
               (keep ? "" : "-auto-orient ") + "-colorspace sRGB -type TrueColor 'ppm:" + expected +
               "'");
            folium_test::Pixmap want = folium_test::read_pnm(expected);
            const std::string rendered[] = {pdf + "-poppler-" + std::to_string(k) + ".ppm",
                                            pdf + "-mupdf-" + std::to_string(k) + ".ppm"};
            for (const std::string &file : rendered) {
                SCOPED_TRACE(file);
                folium_test::Pixmap got = folium_test::read_pnm(file);
                ASSERT_EQ(got.width, want.width);
                ASSERT_EQ(got.height, want.height);
                EXPECT_LT(folium_test::mean_difference(got, want), 8);
            }
        }
    }

    std::vector<std::string> args{"-q", "-p", "a4", "-o", "a4.pdf"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(snapleaf_test::snapleaf(args, dir).status, 0);
    std::vector<std::string> sizes;
    for (int k = 1; k <= 8; ++k)
        sizes.push_back(k <= 4 ? "842 x 595" : "595 x 842");
    EXPECT_EQ(snapleaf_test::page_sizes(dir + "/a4.pdf"), sizes);
}

// A progressive JPEG file needs PDF 1.3: the header says so, also for a
// document written to a pipe, where nothing can be changed afterwards; a
// document without one keeps 1.1.
TEST(PhotoFacts, ProgressiveJpegNeedsPdf13)
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 64x48 gradient:red-blue -interlace JPEG progressive.jpg && convert "
       "-size 64x48 gradient:red-blue baseline.jpg");
    struct Run {
        std::vector<std::string> images;
        std::string header;
    };
    const Run runs[] = {
        {{"baseline.jpg"}, "%PDF-1.1\n"},
        {{"baseline.jpg", "progressive.jpg"}, "%PDF-1.3\n"},
        {{"progressive.jpg"}, "%PDF-1.3\n"},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.images.back() + " of " + std::to_string(run.images.size()));
        std::vector<std::string> args{"-q", "-o", "out.pdf"};
        args.insert(args.end(), run.images.begin(), run.images.end());
        folium_test::CommandResult r = snapleaf_test::snapleaf(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::string pdf = folium_test::read_file(dir + "/out.pdf");
        EXPECT_EQ(pdf.substr(0, 9), run.header);
        EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
        EXPECT_EQ(snapleaf_test::page_sizes(dir + "/out.pdf").size(), run.images.size());

        snapleaf_test::Launch piped;
        piped.args = {"-q", "-o", "-"};
        piped.args.insert(piped.args.end(), run.images.begin(), run.images.end());
        piped.cwd = dir;
        piped.stdout_pipe = true;
        r = snapleaf_test::run(piped);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(folium_test::mask_creation_date(r.out), folium_test::mask_creation_date(pdf));
        EXPECT_EQ(r.out.substr(0, 9), run.header);
    }
}

// A file's horizontal and vertical resolutions size a page each in its own
// direction with --dpi=auto.
TEST(PhotoFacts, TwoResolutionsOfOneFile)
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 600x300 xc:blue -density 300x150 -units PixelsPerInch two.jpg");
    folium_test::CommandResult r =
        snapleaf_test::snapleaf({"-q", "-r", "auto", "-o", "out.pdf", "two.jpg"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snapleaf_test::page_sizes(dir + "/out.pdf"), std::vector<std::string>{"144 x 144"});
    EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
}

} // namespace
