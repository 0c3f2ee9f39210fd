// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// limits_test.cpp - snapleaf at its limits: 1000 pages, the largest JPEG size, the longest file names.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// SOI, a baseline frame header, a scan of two bytes and EOI: the smallest
// file the reader takes.
std::string header_only_jpeg(unsigned height, unsigned width)
{
    std::string frame = {'\x08', static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                         static_cast<char>(width >> 8),  static_cast<char>(width & 0xFF),
                         '\x01', '\x01', '\x11', '\x00'};
    std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34", 12);
    return std::string("\xFF\xD8\xFF\xC0\x00\x0B", 6) + frame + scan + "\xFF\xD9";
}

// Objects of the pages are checked by their bytes: the image data of these
// files is no picture a reader could decode.
std::string media_box(const std::string &pdf)
{
    std::size_t at = pdf.find("/MediaBox ");
    return at == std::string::npos ? "" : pdf.substr(at, pdf.find('\n', at) - at);
}

// 1000 images make 1000 pages; the 1001st page is refused with the
// library's fatal report and status 99, the file left unfinished.
TEST(SnapleafLimits, ThousandPagesAndOneMore)
{
    std::string dir = snapleaf_test::make_workspace();
    folium_test::write_file(dir + "/a.jpg", header_only_jpeg(2, 3));
    for (int count : {1000, 1001}) {
        SCOPED_TRACE(count);
        std::vector<std::string> args{"-o", "out.pdf"};
        for (int i = 0; i < count; ++i)
            args.push_back("a.jpg");
        folium_test::CommandResult r = snapleaf_test::snapleaf(args, dir);
        std::string pdf = folium_test::read_file(dir + "/out.pdf");
        if (count == 1000) {
            EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() > 300 ? r.err.size() - 300 : 0);
            EXPECT_NE(pdf.find("/Count 1000\n"), std::string::npos);
            EXPECT_EQ(snapleaf_test::outline(dir + "/out.pdf").size(), 1000u);
            EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
        } else {
            EXPECT_EQ(r.status, 99);
            EXPECT_NE(r.err.find("Processing image file a.jpg...\n"
                                 "Folium fatal error: Too many pages in document (1001)!\n"),
                      std::string::npos);
            EXPECT_EQ(pdf.find("%%EOF"), std::string::npos);
        }
    }
}

// The largest size a frame header can give is a page of 65535 by 65535.
TEST(SnapleafLimits, LargestImageSize)
{
    std::string dir = snapleaf_test::make_workspace();
    folium_test::write_file(dir + "/huge.jpg", header_only_jpeg(65535, 65535));
    folium_test::CommandResult r = snapleaf_test::snapleaf({"-o", "out.pdf", "huge.jpg"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Processing image file huge.jpg...\n");
    std::string pdf = folium_test::read_file(dir + "/out.pdf");
    EXPECT_EQ(media_box(pdf), "/MediaBox [0 0 65535 65535]");
    EXPECT_NE(pdf.find("/Width 65535\n/Height 65535\n"), std::string::npos);
    EXPECT_NE(pdf.find("65535 0 0 65535 0 0 cm\n"), std::string::npos);
}

// A path of PATH_MAX - 1 characters is the longest the system opens: its
// page is made and its bookmark carries the whole name. One character more
// and the file cannot be opened (a warning, then the skip), and neither can
// an output file of that length.
TEST(SnapleafLimits, LongestFileNames)
{
    std::string dir = snapleaf_test::make_workspace();
    // Folders of 200 characters, then the file itself, to PATH_MAX - 1.
    std::string path = dir;
    while (path.size() + 1 + 200 + 1 + 16 < PATH_MAX - 1) {
        path += "/" + std::string(200, 'd');
        snapleaf_test::sh("mkdir -p '" + path + "'");
    }
    std::string longest = path + "/" + std::string(PATH_MAX - 1 - path.size() - 1 - 4, 'f') + ".jpg";
    ASSERT_EQ(longest.size(), static_cast<std::size_t>(PATH_MAX - 1));
    folium_test::write_file(longest, header_only_jpeg(2, 3));
    std::string too_long = longest.substr(0, longest.size() - 4) + "g.jpg";
    ASSERT_EQ(too_long.size(), static_cast<std::size_t>(PATH_MAX));

    folium_test::CommandResult r =
        snapleaf_test::snapleaf({"-o", dir + "/out.pdf", longest, too_long}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Processing image file " + longest + "...\nProcessing image file " + too_long +
                         "...\nFolium warning: Couldn't open JPEG file " + too_long +
                         "\nError: Couldn't analyze image " + too_long + " - skipped.\n");
    EXPECT_EQ(snapleaf_test::outline(dir + "/out.pdf"),
              (std::vector<std::pair<int, std::string>>{{1, longest}}));

    r = snapleaf_test::snapleaf({"-o", too_long, longest}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: cannot open output file " + too_long + ".\n");
}

} // namespace
