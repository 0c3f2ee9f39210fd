// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// memory_test.cpp - snapleaf in-process when memory runs out for its options or its document.
#include "convert.h"
#include "core/core_internal.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

namespace {

// Runs snapleaf_main in this process with the n-th allocation from now
// failing; returns the status and what reached standard error.
std::pair<int, std::string> run_failing_at(long n, std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    testing::internal::CaptureStderr();
    pdf_malloc_fail_after(n);
    int status = snapleaf_main(static_cast<int>(words.size()), argv.data());
    pdf_malloc_fail_after(0);
    return {status, testing::internal::GetCapturedStderr()};
}

// The options record is the first allocation, the document record the
// second and its font record the third. Each failure ends the run with 99
// after the allocator's one line, before anything is converted; the output
// file, opened by then for the document, is closed (a leak shows under the
// leak checker) and holds no complete document.
struct Row {
    long fail_at;
    std::string err;
    bool output_created;
};

const Row rows[] = {
    {1, "FOLIUM: couldn't allocate memory in PDF_get_info!\n", true},
    {2, "FOLIUM: couldn't allocate memory in PDF_open!\n", true},
    {3, "FOLIUM: couldn't allocate memory in PDF_open!\n", true},
};

TEST(SnapleafMemory, RunsOutForOptionsOrDocument)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fail_at);
        std::string dir = snapleaf_test::make_workspace();
        std::string out = dir + "/out.pdf";
        std::string image = dir + "/notes.txt";
        folium_test::write_file(image, "not an image\n");

        auto [status, err] = run_failing_at(row.fail_at, {"snapleaf", "-o", out, image});
        EXPECT_EQ(status, 99);
        EXPECT_EQ(err, row.err);
        EXPECT_EQ(snapleaf_test::exists(out), row.output_created);
        if (row.output_created) {
            EXPECT_EQ(folium_test::read_file(out).find("%%EOF"), std::string::npos);
        }
    }
}

TEST(SnapleafInProcess, RunsAgainInTheSameProcess)
{
    // Nothing fails: the second call starts with a fresh option parser and
    // writes its own complete document.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string dir = snapleaf_test::make_workspace();
        std::string out = dir + "/out.pdf";
        std::string image = dir + "/notes.txt";
        folium_test::write_file(image, "not an image\n");
        auto [status, err] = run_failing_at(0, {"snapleaf", "-a", "-o", out, image});
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, "Processing image file " + image + "...\nError: Couldn't analyze image " +
                           image + " - skipped.\nFolium warning: Empty document!\n");
        EXPECT_EQ(folium_test::qpdf_problems(out), "");
    }
}

} // namespace
