// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// share_test.cpp - photographs copied by the kernel at block-aligned offsets, and the fallback
// where blocks cannot be shared.
#include "image/image_internal.h"
#include "reader_test_util.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace image_test;
using folium_test::reports;
using folium_test::TempDoc;

// A JPEG file of noise, `side` pixels square, made by ImageMagick.
std::string photo(const std::string &name, int side)
{
    std::string path = folium_test::temp_path(name);
    folium_test::CommandResult r = folium_test::run(
        {"convert", "-seed", "3", "-size", std::to_string(side) + "x" + std::to_string(side),
         "xc:gray50", "+noise", "Random", "-quality", "95", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

struct Placed {
    std::string pdf;
    int status;
};

Placed place_all(const std::vector<std::string> &files, int sharing, bool binary = true)
{
    TempDoc doc(binary);
    if (sharing != PDF_SHARING_OFF)
        PDF_set_block_sharing(doc.pdf(), sharing);
    for (const std::string &f : files) {
        PDF_image *image = PDF_open_JPEG(doc.pdf(), f.c_str());
        EXPECT_NE(image, nullptr) << f;
        if (image == nullptr)
            continue;
        PDF_begin_page(doc.pdf(), image->width, image->height);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        PDF_end_page(doc.pdf());
    }
    std::string pdf = folium_test::mask_creation_date(doc.close());
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    return Placed{pdf, doc.status()};
}

// Sharing laid out on any file: each photograph of 64 KB or more begins at a
// multiple of 4096 bytes, its stream the file's bytes from its start of
// image to its end of image (what follows the image in its file is left
// out, and what comes before it); smaller ones are written as before. What
// the images' streams hold is the same with and without sharing.
TEST(BlockSharing, PhotographsBeginAtBlockOffsets)
{
    std::string large = photo("large.jpg", 400);
    std::string small = photo("small.jpg", 40);
    std::string body = folium_test::read_file(large);
    ASSERT_GT(body.size(), 70000u);
    std::string wrapped = temp_file("wrapped.jpg", std::string(300, 'A') + body + "trailing bytes");
    std::vector<std::string> files = {small, large, wrapped, small, large};
    Placed shared = place_all(files, PDF_SHARING_ALWAYS);
    Placed plain = place_all(files, PDF_SHARING_OFF);
    ASSERT_EQ(shared.status, 0);
    EXPECT_TRUE(reports().empty());
    std::vector<reader_test::Stream> a = reader_test::image_streams(shared.pdf);
    std::vector<reader_test::Stream> b = reader_test::image_streams(plain.pdf);
    ASSERT_EQ(a.size(), files.size());
    ASSERT_EQ(b.size(), files.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_TRUE(a[i].data == b[i].data);
        std::size_t at = shared.pdf.find(a[i].data);
        ASSERT_NE(at, std::string::npos);
        bool large_one = files[i] != small;
        EXPECT_EQ(at % 4096 == 0, large_one) << at;
        if (large_one) {
            EXPECT_TRUE(a[i].data == body);
        }
    }
}

// Where blocks cannot be shared, one note says why and the document is
// the one written without sharing: in ASCII mode, and into a pipe.
TEST(BlockSharing, WhereBlocksCannotBeShared)
{
    std::string large = photo("large.jpg", 400);
    Placed plain = place_all({large}, PDF_SHARING_OFF, false);
    Placed asked = place_all({large}, PDF_SHARING_ALWAYS, false);
    EXPECT_EQ(asked.status, 0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_NOTE);
    EXPECT_EQ(reports()[0].message, "The document cannot share its images' blocks (an ASCII "
                                    "document holds no image data as they are): they are copied");
    EXPECT_TRUE(asked.pdf == plain.pdf);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE *out = fdopen(ends[1], "wb");
    ASSERT_NE(out, nullptr);
    PDF_info *info = PDF_get_info();
    info->binary_mode = 1;
    folium_test::record_reports(info);
    folium_test::clear_reports();
    PDF *pdf = PDF_open(out, info);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(PDF_set_block_sharing(pdf, PDF_SHARING_ALWAYS), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message, "The document cannot share its images' blocks (the output "
                                    "is no regular file): they are copied");
    EXPECT_EQ(PDF_set_block_sharing(pdf, PDF_SHARING_OFF), 0);
    EXPECT_EQ(PDF_close(pdf), 0);
    close(ends[0]);
}

} // namespace
