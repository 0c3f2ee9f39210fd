// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fault_test.cpp - snapleaf in-process when memory runs out at each allocation of a whole
// conversion.
#include "allocation_sweep.h"
#include "convert.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// snapleaf_main in a child process, which inherits the allocation failure
// armed for it and standard error as captured (the library's default
// handler may end it too).
using snapleaf_test::main_in_child;

// Every allocation of a conversion of two images (one file refused) in turn
// fails. A failure in the look at the inputs before the document (a probe
// that the conversion does not rely on: it reads every file again) still
// gives the whole document. Any later one ends the run with status 99 after
// the allocator's line naming the routine, and the document that stood at
// the output is left as it was, with no temporary file beside it. Nothing
// crashes or leaks. Past the last allocation the run completes with 0.
TEST(SnapleafFaults, MemoryRunsOutAtEachAllocation)
{
    const std::string old_document = "%PDF-1.1\n% the document before the run\n";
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
        int probes = 0;
        long n = folium_test::sweep_allocations(
            [&] {
                folium_test::write_file(out, old_document);
                status = main_in_child(words);
            },
            [&](const folium_test::AllocationRun &r) {
                EXPECT_EQ(snapleaf_test::listing(dir),
                          (std::vector<std::string>{"notes.txt", "out.pdf"}));
                if (!r.met || status == 0) {
                    EXPECT_EQ(status, 0) << r.err;
                    EXPECT_EQ(folium_test::qpdf_problems(out), "");
                    EXPECT_EQ(snapleaf_test::page_sizes(out).size(), 2u);
                    if (r.met)
                        ++probes;
                    return;
                }
                EXPECT_EQ(status, 99) << r.err;
                EXPECT_EQ(folium_test::read_file(out), old_document);
            },
            99);
        // The probe of each file; the options record; the document with its
        // font record, its own state, its output buffer and its object
        // table; the first page's page tables and the first bookmark's
        // table; the tables of the page's resources and of the images by
        // number; then per image (the refused file is not read again: the
        // probe has its reason; the image's record is the probe's, kept)
        // its resource entry and its read buffer.
        EXPECT_EQ(probes, 3);
        EXPECT_EQ(n, 3 + 1 + 6 + 3 + 2 + 2 * 2);
    }
}

} // namespace
