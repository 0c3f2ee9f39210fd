// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// real_images_test.cpp - the PNG and GIF readers on images other programs made, from Debian
// packages.
#include "pdf_reader.h"
#include "reader_test_util.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Folders that tools/install-deps fills: a decoder's test images (every
// bit depth, palettes, interlacing, odd sizes) and a manual's pictures.
const char *const folders[] = {
    "/usr/share/gocode/src/golang.org/x/image/testdata",
    "/usr/share/doc/imagemagick-6-common/html/images",
    "/usr/share/doc/imagemagick-6-common/html/www/Magick++",
};

std::vector<std::string> images_in(const char *folder)
{
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".png" || ext == ".gif"))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Each file is converted or refused (never a crash, never a failed run),
// and the document of all of them is sound and draws.
TEST(RealImages, EveryFileIsConvertedOrRefused)
{
    for (const char *folder : folders) {
        SCOPED_TRACE(folder);
        std::vector<std::string> files = images_in(folder);
        ASSERT_FALSE(files.empty()) << "tools/install-deps installs these images";
        for (bool ascii : {false, true}) {
            SCOPED_TRACE(ascii ? "ASCII" : "binary");
            std::string out = folium_test::temp_path("real.pdf");
            folium_test::CommandResult r = reader_test::convert(files, out, ascii);
            ASSERT_EQ(r.status, 0) << r.err;
            std::size_t skipped =
                static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n'));
            for (std::size_t at = 0; at < r.err.size();) {
                std::size_t end = r.err.find('\n', at);
                std::string line = r.err.substr(at, end - at);
                EXPECT_EQ(line.rfind("skipped ", 0), 0u) << line;
                at = end + 1;
            }
            EXPECT_LE(skipped, files.size() / 10) << r.err;
            EXPECT_EQ(folium_test::qpdf_problems(out), "");
            EXPECT_EQ(folium_test::page_sizes(out).size(), files.size() - skipped);
            // At a tenth of their size, so that the large pictures are quick.
            folium_test::CommandResult drawn =
                folium_test::run({"mutool", "draw", "-q", "-r", "7", "-o",
                                  folium_test::temp_path("real-%d.pnm"), out});
            EXPECT_EQ(drawn.status, 0) << drawn.err;
            EXPECT_EQ(drawn.err.find("error"), std::string::npos) << drawn.err;
            drawn = folium_test::run({"pdftoppm", "-r", "7", out, folium_test::temp_path("real")});
            EXPECT_EQ(drawn.status, 0) << drawn.err;
            EXPECT_EQ(drawn.err, "");
        }
    }
}

} // namespace
