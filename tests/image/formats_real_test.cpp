// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// formats_real_test.cpp - the TIFF and WebP readers on files other programs made, from Debian
// packages: every file the peer converter takes converts, and draws as close as the peer's.
#include "formats_test_util.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Folders that tools/install-deps fills: a decoder's test images (bilevel,
// CCITT, tiled, 16-bit, palette TIFF; lossy, lossless and alpha WebP) and
// another's TIFF test and benchmark files. The large wallpapers of
// gnome-backgrounds are surveyed by bench/survey-formats.
const char *const folders[] = {
    "/usr/share/gocode/src/golang.org/x/image/testdata",
    "/usr/share/cargo/registry/tiff-0.7.3/tests",
};

std::vector<std::string> files_in(const char *folder)
{
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".tif" || ext == ".tiff" || ext == ".webp"))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The reference picture: ImageMagick's decode of a TIFF file, dwebp's of a
// WebP file, composited over white.
image_test::Pixmap reference_of(const std::string &file)
{
    if (file.size() > 5 && file.substr(file.size() - 5) == ".webp") {
        std::string png = folium_test::temp_path("real.png");
        folium_test::run({"dwebp", "-quiet", file, "-o", png});
        return reader_test::reference(png);
    }
    return reader_test::reference(file);
}

TEST(RealFormats, EveryFileThePeerTakesConvertsAndDrawsAsClose)
{
    int compared = 0;
    for (const char *folder : folders) {
        std::vector<std::string> files = files_in(folder);
        ASSERT_FALSE(files.empty()) << folder << ": tools/install-deps installs these files";
        for (const std::string &file : files) {
            SCOPED_TRACE(file);
            std::string peer = folium_test::temp_path("peer.pdf");
            folium_test::CommandResult taken = folium_test::run({"img2pdf", "-o", peer, file});
            if (taken.status != 0) {
                // Listed with the peer's reason, the first line of its message.
                std::printf("not compared %s: img2pdf does not take it (%s)\n", file.c_str(),
                            taken.err.substr(0, taken.err.find('\n')).c_str());
                // Taken all the same, and sound.
                std::string ours = folium_test::temp_path("ours.pdf");
                folium_test::CommandResult r = reader_test::convert({file}, ours, false);
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(folium_test::qpdf_problems(ours), "");
                continue;
            }
            std::string ours = folium_test::temp_path("ours.pdf");
            folium_test::CommandResult r = reader_test::convert({file}, ours, false);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(folium_test::qpdf_problems(ours), "");
            image_test::Pixmap want = reference_of(file);
            ASSERT_GT(want.width, 0);
            // Ours within 3 of the reference, or no further than the peer's
            // page is (some of these files have one-pixel detail that a
            // renderer smooths whatever draws it).
            const std::pair<const char *, image_test::Pixmap (*)(const std::string &, int)>
                renderers[] = {{"pdftoppm", image_test::render_poppler},
                               {"mutool", image_test::render_mupdf}};
            for (const auto &[name, render] : renderers) {
                SCOPED_TRACE(name);
                double our = image_test::mean_difference(render(ours, 1), want);
                double their = image_test::mean_difference(render(peer, 1), want);
                EXPECT_LE(our, std::max(3.0, their + 0.5)) << "the peer's: " << their;
            }
            ++compared;
        }
    }
    EXPECT_GE(compared, 20);
}

} // namespace
