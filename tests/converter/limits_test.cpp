// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// limits_test.cpp - snapleaf at its limits: thousands of pages, the largest JPEG size, the longest
// file names.
#include "pdf_reader.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The address sanitizer's shadow memory, not the program's, dominates the
// resident size of a sanitized build: the bound holds for real builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// SOI, a quantization table, a baseline frame header, a scan header with
// one byte of data and EOI: the smallest file the reader takes.
std::string header_only_jpeg(unsigned height, unsigned width)
{
    std::string frame = {'\x08',
                         static_cast<char>(height >> 8),
                         static_cast<char>(height & 0xFF),
                         static_cast<char>(width >> 8),
                         static_cast<char>(width & 0xFF),
                         '\x01',
                         '\x01',
                         '\x11',
                         '\x00'};
    std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00", 11);
    std::string table = std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    return std::string("\xFF\xD8", 2) + table + std::string("\xFF\xC0\x00\x0B", 4) + frame + scan +
           "\xFF\xD9";
}

// Objects of the pages are checked by their bytes: the image data of these
// files is no picture a reader could decode.
std::string media_box(const std::string &pdf)
{
    std::size_t at = pdf.find("/MediaBox ");
    return at == std::string::npos ? "" : pdf.substr(at, pdf.find('\n', at) - at);
}

// Any number of pages, in flat memory: 5000 images make 5000 pages, each
// naming only its own image, and the file grows with the page count, not
// with its square.
TEST(SnapleafLimits, ThousandsOfPages)
{
    std::string dir = snapleaf_test::make_workspace();
    snapleaf_test::sh("convert -size 3x2 xc:gray -quality 50 " + dir + "/a.jpg");
    std::size_t sizes[2] = {0, 0};
    const int counts[2] = {1000, 5000};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(counts[k]);
        std::string names;
        for (int i = 0; i < counts[k]; ++i)
            names += " a.jpg";
        // GNU time tells the peak memory; the file names go through the shell.
        folium_test::CommandResult r = folium_test::run(
            {"sh", "-c", "exec /usr/bin/time -f %M -o rss \"$0\" -q -o out.pdf" + names,
             folium_test::snapleaf_path()},
            dir);
        ASSERT_EQ(r.status, 0) << r.err.substr(0, 300);
        long rss_kb = std::atol(folium_test::read_file(dir + "/rss").c_str());
        if (!address_sanitizer) {
            EXPECT_LT(rss_kb, 16 * 1024);
        }
        std::string pdf = folium_test::read_file(dir + "/out.pdf");
        sizes[k] = pdf.size();
        folium_test::PdfFile file(pdf);
        EXPECT_EQ(file.problems(), std::vector<std::string>{});
        const std::vector<folium_test::PdfPage> &pages = file.pages();
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(counts[k]));
        const folium_test::PdfValue *xobjects = file.get(pages.back().resources, "XObject");
        ASSERT_NE(xobjects, nullptr);
        EXPECT_EQ(xobjects->entries.size(), 1u);
        EXPECT_EQ(file.outlines().size(), static_cast<std::size_t>(counts[k]));
        EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf").substr(0, 2000), "");
    }
    double per_page_small = static_cast<double>(sizes[0]) / counts[0];
    double per_page_large = static_cast<double>(sizes[1]) / counts[1];
    EXPECT_LT(per_page_large, per_page_small * 1.05);
}

// The largest picture taken is 2^31 pixels (readers draw no larger one
// in reasonable time, or none at all), and a frame header gives at most
// 65535 pixels on a side: 65535 by 32768 pixels makes a page of 65535 by
// 32768 points, written in user units of 4.56 points so that its numbers
// stay within the 14400 that readers draw, in a PDF 1.6 file. One row more
// and the file is skipped.
TEST(SnapleafLimits, LargestImageSize)
{
    std::string dir = snapleaf_test::make_workspace();
    folium_test::write_file(dir + "/huge.jpg", header_only_jpeg(32768, 65535));
    folium_test::write_file(dir + "/larger.jpg", header_only_jpeg(32769, 65535));
    folium_test::CommandResult r = snapleaf_test::snapleaf({"-o", "out.pdf", "huge.jpg"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Processing image file huge.jpg...\n");
    std::string pdf = folium_test::read_file(dir + "/out.pdf");
    EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.6\n");
    EXPECT_EQ(media_box(pdf), "/MediaBox [0 0 14371.7 7185.96]");
    EXPECT_NE(pdf.find("/UserUnit 4.56\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Width 65535\n/Height 32768\n"), std::string::npos);
    EXPECT_NE(pdf.find("14372 0 0 7186 0 0 cm\n"), std::string::npos);

    r = snapleaf_test::snapleaf({"-o", "larger.pdf", "larger.jpg"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Processing image file larger.jpg...\n"
                     "snapleaf: larger.jpg: a picture of 65535 by 32769 pixels, more than PDF "
                     "readers draw (at most 65536 on a side and 2147483648 in all)\n"
                     "Error: Couldn't analyze image larger.jpg - skipped.\n"
                     "Error: no image could be converted.\n");
    EXPECT_FALSE(snapleaf_test::exists(dir + "/larger.pdf"));
}

// Images whose data would take the document past 10^10 bytes, which no
// cross-reference entry can address, are refused before anything is
// written: the files' sizes say so (here sparse files of gigabytes, whose
// image ends with the file). In ASCII mode the data grow by a quarter.
// Nothing is read beyond the files' headers and ends.
TEST(SnapleafLimits, DocumentsBeyondTenGigabytesAreRefusedAtOnce)
{
    std::string dir = snapleaf_test::make_workspace();
    const std::string image = header_only_jpeg(2, 3);
    auto sparse = [&](const std::string &name, long long size) {
        std::string path = dir + "/" + name;
        folium_test::write_file(path, image.substr(0, image.size() - 2));
        ASSERT_EQ(truncate(path.c_str(), size - 2), 0);
        FILE *fp = std::fopen(path.c_str(), "ab");
        ASSERT_NE(fp, nullptr);
        std::fputs("\xFF\xD9", fp);
        std::fclose(fp);
    };
    sparse("big1.jpg", 5000000000LL);
    sparse("big2.jpg", 5000000000LL);
    sparse("four1.jpg", 4100000000LL);
    sparse("four2.jpg", 4100000000LL);
    folium_test::write_file(dir + "/old.pdf", "%PDF-1.1\n% kept\n");
    const std::vector<std::string> runs[] = {
        {"-q", "-o", "old.pdf", "big1.jpg", "big2.jpg"},
        {"-q", "-a", "-o", "old.pdf", "four1.jpg", "four2.jpg"},
    };
    for (const std::vector<std::string> &args : runs) {
        folium_test::CommandResult r = snapleaf_test::snapleaf(args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("Error: the images would take at least ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(" bytes, more than the 10000000000 bytes a PDF file can hold; convert "
                             "them into several documents.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(folium_test::read_file(dir + "/old.pdf"), "%PDF-1.1\n% kept\n");
    }
    EXPECT_EQ(
        snapleaf_test::listing(dir),
        (std::vector<std::string>{"big1.jpg", "big2.jpg", "four1.jpg", "four2.jpg", "old.pdf"}));
}

// A file whose image is followed by more than its image (a phone's video,
// here gigabytes of a sparse file that does not end with an end-of-image
// marker) is not counted by its size: where its image ends is not known
// before its data are read, and the document of such files is made, with
// only the images in it.
TEST(SnapleafLimits, FilesWithMoreThanTheirImageAreNotCountedBySize)
{
    std::string dir = snapleaf_test::make_workspace();
    const std::string image = header_only_jpeg(2, 3);
    for (const char *name : {"clip1.jpg", "clip2.jpg", "clip3.jpg"}) {
        std::string path = dir + "/" + name;
        folium_test::write_file(path, image + "....ftypmp42");
        ASSERT_EQ(truncate(path.c_str(), 4000000000LL), 0);
    }
    folium_test::CommandResult r = snapleaf_test::snapleaf(
        {"-q", "-o", "out.pdf", "clip1.jpg", "clip2.jpg", "clip3.jpg"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LT(folium_test::read_file(dir + "/out.pdf").size(), 100000u);
    EXPECT_EQ(snapleaf_test::page_sizes(dir + "/out.pdf").size(), 3u);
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
    std::string longest =
        path + "/" + std::string(PATH_MAX - 1 - path.size() - 1 - 4, 'f') + ".jpg";
    ASSERT_EQ(longest.size(), static_cast<std::size_t>(PATH_MAX - 1));
    folium_test::write_file(longest, header_only_jpeg(2, 3));
    std::string too_long = longest.substr(0, longest.size() - 4) + "g.jpg";
    ASSERT_EQ(too_long.size(), static_cast<std::size_t>(PATH_MAX));

    folium_test::CommandResult r =
        snapleaf_test::snapleaf({"-o", dir + "/out.pdf", longest, too_long}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Processing image file " + longest + "...\nProcessing image file " + too_long +
                         "...\nsnapleaf: " + too_long + ": File name too long\nError: Couldn't " +
                         "analyze image " + too_long + " - skipped.\n");
    EXPECT_EQ(snapleaf_test::outline(dir + "/out.pdf"),
              (std::vector<std::pair<int, std::string>>{{1, longest}}));

    r = snapleaf_test::snapleaf({"-o", too_long, longest}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: cannot open output file " + too_long + ": File name too long.\n");
}

} // namespace
