// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fault_test.cpp - snapleaf in-process when memory runs out at each allocation of a whole conversion.
#include "allocation_sweep.h"
#include "convert.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs snapleaf_main in a child process, which inherits the allocation
// failure armed for it and standard error as captured. The child ends
// through exit() (or the library's default handler does), so the leak
// checker of a sanitizer build looks at it too. Returns its exit status,
// or 128 + signal.
int run_in_child(std::vector<std::string> words)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int status = snapleaf_main(static_cast<int>(words.size()), argv.data());
        std::fflush(nullptr);
        std::exit(status);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Every allocation of a conversion of two images (one of them refused) in
// turn fails. Each such run ends with status 99 after the allocator's line
// naming the routine, the file is left without its end, and nothing
// crashes or leaks. Past the last allocation the run completes with 0.
TEST(SnapleafFaults, MemoryRunsOutAtEachAllocation)
{
    for (const char *mode : {"", "-a"}) {
        SCOPED_TRACE(*mode != '\0' ? "ASCII mode" : "binary mode");
        std::string dir = snapleaf_test::make_workspace();
        std::string out = dir + "/out.pdf";
        std::string notes = dir + "/notes.txt";
        folium_test::write_file(notes, "not an image\n");
        std::vector<std::string> words{"snapleaf",
                                       "-o",
                                       out,
                                       notes,
                                       std::string(FOLIUM_SOURCE_DIR) + "/examples/images/grey.jpg",
                                       std::string(FOLIUM_SOURCE_DIR) +
                                           "/examples/images/colour.jpg"};
        if (*mode != '\0')
            words.insert(words.begin() + 1, mode);

        int status = -1;
        long n = folium_test::sweep_allocations(
            [&] { status = run_in_child(words); },
            [&](const folium_test::AllocationRun &r) {
                if (!r.met) {
                    // Nothing failed: this is the complete run.
                    EXPECT_EQ(status, 0) << r.err;
                    EXPECT_EQ(folium_test::qpdf_problems(out), "");
                    EXPECT_EQ(snapleaf_test::page_sizes(out).size(), 2u);
                    return;
                }
                EXPECT_EQ(status, 99) << r.err;
                EXPECT_EQ(folium_test::read_file(out).find("%%EOF"), std::string::npos);
            },
            99);
        // The options record; the document with its font record, its own
        // state, its output buffer and its object table; the first page's
        // page tables and the first bookmark's table; then per file the
        // image record, and per image its resource entry and its read
        // buffer.
        EXPECT_EQ(n, 1 + 6 + 3 + 3 * 1 + 2 * 2);
    }
}

} // namespace
