// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// memory_test.cpp - snapleaf in-process: memory running out before the pages, and runs one after
// another.
#include "allocation_sweep.h"
#include "convert.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {

// Runs snapleaf_main in this process with the n-th allocation from now
// failing; returns the status and what reached standard error.
std::pair<int, std::string> run_failing_at(long n, std::vector<std::string> words)
{
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int status = -1;
    folium_test::AllocationRun run = folium_test::run_failing_allocation(
        n, [&] { status = snapleaf_main(static_cast<int>(words.size()), argv.data()); });
    return {status, run.err};
}

const std::string grey = std::string(FOLIUM_SOURCE_DIR) + "/examples/images/grey.jpg";
const std::string old_document = "%PDF-1.1\n% the document before the run\n";

// The first allocation is the image record of the pass that looks at every
// input before anything is written, the second the options record, the
// third the document record and the fourth its font record. Each failure
// ends the run before a page is made and leaves the old document, with no
// temporary file beside it; the leak checker sees that the output stream
// is closed.
struct Row {
    long fail_at;
    int status;
    std::string err;
};

const Row rows[] = {
    // Without a document the reader cannot tell this from a refusal; the
    // run still fails, and the allocator has said why.
    {1, 1, "FOLIUM: couldn't allocate memory in PDF_open_JPEG!\n"},
    {2, 99, "FOLIUM: couldn't allocate memory in PDF_get_info!\n"},
    {3, 99, "FOLIUM: couldn't allocate memory in PDF_open!\n"},
    {4, 99, "FOLIUM: couldn't allocate memory in PDF_open!\n"},
};

TEST(SnapleafMemory, RunsOutBeforeThePages)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fail_at);
        std::string dir = snapleaf_test::make_workspace();
        std::string out = dir + "/out.pdf";
        folium_test::write_file(out, old_document);

        auto [status, err] = run_failing_at(row.fail_at, {"snapleaf", "-q", "-o", out, grey});
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(err.substr(0, row.err.size()), row.err);
        if (row.status == 99) {
            EXPECT_EQ(err, row.err);
        }
        EXPECT_EQ(folium_test::read_file(out), old_document);
        EXPECT_EQ(snapleaf_test::listing(dir), std::vector<std::string>{"out.pdf"});
    }
}

TEST(SnapleafInProcess, RunsAgainInTheSameProcess)
{
    // Nothing fails: the second call writes its own complete document, and
    // each leaves the signals as the caller had them.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction before[4] = {};
    for (int i = 0; i < 4; ++i)
        sigaction(signals[i], nullptr, &before[i]);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string dir = snapleaf_test::make_workspace();
        std::string out = dir + "/out.pdf";
        folium_test::write_file(out, old_document);
        auto [status, err] = run_failing_at(0, {"snapleaf", "-a", "-o", out, grey});
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, "Processing image file " + grey + "...\n");
        EXPECT_EQ(folium_test::qpdf_problems(out), "");
        EXPECT_EQ(snapleaf_test::listing(dir), std::vector<std::string>{"out.pdf"});
        for (int i = 0; i < 4; ++i) {
            struct sigaction now = {};
            sigaction(signals[i], nullptr, &now);
            EXPECT_EQ(now.sa_handler, before[i].sa_handler) << strsignal(signals[i]);
        }
    }
}

} // namespace
