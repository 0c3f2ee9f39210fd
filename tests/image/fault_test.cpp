// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fault_test.cpp - images when memory runs out, and images whose file changes between opening and
// writing.
#include "core/core_internal.h"
#include "image_test_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace image_test;
using folium_test::reports;
using folium_test::TempDoc;

// No memory for the image record is not a refusal of the file: a fatal
// report follows the allocator's line, so that a caller that skips refused
// files does not pass the run off as a success.
// A JPEG that readers can decode: one of the project's samples.
std::string sample_jpeg(const char *name)
{
    return folium_test::read_file(std::string(FOLIUM_SOURCE_DIR) + "/examples/images/" + name);
}

// qpdf's check, less its complaints that the image data no longer decode,
// or decode with a gap (which is what changing the file does; a cut JPEG
// ends with the end-of-image marker its file lacks, and libjpeg says its
// data end early): what is left are faults of the document's structure.
std::string structure_problems(const std::string &path)
{
    folium_test::CommandResult r = folium_test::run({"qpdf", "--check", path});
    std::string problems;
    std::string text = r.out + r.err;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find("WARNING") == std::string::npos && line.find("rror") == std::string::npos)
            continue;
        if (line.find("error decoding stream data for object") != std::string::npos ||
            line.find("stream will be re-processed without filtering") != std::string::npos ||
            line.rfind("No syntax or stream encoding errors found", 0) == 0 ||
            line == "errors that qpdf cannot detect" || line.rfind("Corrupt JPEG data: ", 0) == 0)
            continue;
        problems += line + "\n";
    }
    return r.status == 0 || r.status == 3 ? problems
                                          : "status " + std::to_string(r.status) + "\n" + text;
}

TEST(ImageMemory, RecordAllocationIsAFatalError)
{
    std::string path = temp_file("a.jpg", sample_jpeg("grey.jpg"));
    EXPECT_EXIT(
        {
            TempDoc doc(true, false);
            pdf_malloc_fail_after(1);
            PDF_open_JPEG(doc.pdf(), path.c_str());
        },
        testing::ExitedWithCode(99),
        "^FOLIUM: couldn't allocate memory in PDF_open_JPEG!\n"
        "Folium fatal error: Couldn't allocate the image record for JPEG file .*a\\.jpg\n$");

    // A returning handler gets null and a document that is given up: a
    // caller that took the null for a refusal of the file cannot go on to
    // report a complete document with the image missing.
    TempDoc doc;
    testing::internal::CaptureStderr();
    pdf_malloc_fail_after(1);
    EXPECT_EQ(PDF_open_JPEG(doc.pdf(), path.c_str()), nullptr);
    pdf_malloc_fail_after(0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(PDF_status(doc.pdf()), -1);
    EXPECT_EQ(PDF_open_JPEG(doc.pdf(), path.c_str()), nullptr);
    EXPECT_EQ(reports().size(), 1u);
}

// An image whose resource entry cannot be made could never be drawn under
// its name, and later images would take the wrong names: the document is
// given up (failed) after a fatal report, and nothing more is written.
TEST(ImageMemory, ResourceEntryAllocationFailsTheDocument)
{
    std::string path = temp_file("a.jpg", tiny_jpeg());
    EXPECT_EXIT(
        {
            TempDoc doc(true, false);
            PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
            PDF_begin_page(doc.pdf(), 3, 2);
            pdf_malloc_fail_after(1);
            PDF_put_image(doc.pdf(), image);
        },
        testing::ExitedWithCode(99),
        "^FOLIUM: couldn't allocate memory in pdf_add_res_xobject!\n"
        "Folium fatal error: Couldn't allocate the resource entry for image .*a\\.jpg\n$");

    TempDoc doc;
    PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
    ASSERT_NE(image, nullptr);
    PDF_begin_page(doc.pdf(), 3, 2);
    testing::internal::CaptureStderr();
    pdf_malloc_fail_after(1);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    pdf_malloc_fail_after(0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_NE(doc.pdf()->failed, 0);
    std::string before = doc.bytes_so_far();
    PDF_close_image(doc.pdf(), image);
    PDF_end_page(doc.pdf());
    EXPECT_EQ(doc.close(), before);
    EXPECT_EQ(before.find("/Subtype /Image"), std::string::npos);
}

// An image file cut short inside its image data or grown after opening: the
// page that holds it and the pages after it are complete, and every
// stream's /Length is what was written. (The stream itself is checked byte
// by byte in jpeg_test, with the changes that fail the document.)
TEST(ImageFileChanges, LaterPagesAreUnharmed)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const std::string image = tiny_jpeg(20, 30, 3);
        std::string changing = temp_file("changing.jpg", image + std::string(3000, '\x55'));
        std::string steady = temp_file("steady.jpg", tiny_jpeg(2, 3, 1));
        TempDoc doc(binary);
        PDF_image *first = PDF_open_JPEG(doc.pdf(), changing.c_str());
        ASSERT_NE(first, nullptr);
        // Cut inside its image data: written with a warning of what is missing.
        ASSERT_EQ(truncate(changing.c_str(), static_cast<off_t>(image.size() - 3)), 0);
        PDF_begin_page(doc.pdf(), 30, 20);
        PDF_place_image(doc.pdf(), first, 0, 0, 1);
        PDF_close_image(doc.pdf(), first);
        PDF_end_page(doc.pdf());

        // Grown under the same name: what follows the image stays out.
        PDF_image *second = PDF_open_JPEG(doc.pdf(), steady.c_str());
        ASSERT_NE(second, nullptr);
        folium_test::write_file(steady, tiny_jpeg(2, 3, 1) + std::string(5000, '\x42'));
        PDF_begin_page(doc.pdf(), 3, 2);
        PDF_place_image(doc.pdf(), second, 0, 0, 1);
        PDF_close_image(doc.pdf(), second);
        PDF_end_page(doc.pdf());
        std::string pdf = doc.close();
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);

        EXPECT_EQ(folium_test::pdf_problems(pdf), std::vector<std::string>{});
        EXPECT_EQ(structure_problems(doc.path()), "");
    }
}

} // namespace
