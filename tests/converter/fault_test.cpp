// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fault_test.cpp - snapleaf in-process when memory runs out at each allocation of a whole
// conversion.
#include "convert.h"
#include "core/core_internal.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ChildRun {
    int status = -1; // exit status, or 128 + signal
    std::string err;
};

// Runs snapleaf_main in a child process with the n-th allocation from
// then on failing. The child ends through exit() (or the library's default
// handler does), so the leak checker of a sanitizer build looks at it too.
ChildRun run_failing_at(long n, std::vector<std::string> words, const std::string &err_path)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(127);
        close(fd);
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        pdf_malloc_fail_after(n);
        int status = snapleaf_main(static_cast<int>(words.size()), argv.data());
        std::fflush(nullptr);
        std::exit(status);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    ChildRun r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.err = folium_test::read_file(err_path);
    return r;
}

// Every allocation of a conversion of two images (one file refused) in turn
// fails. A failure in the look at the inputs before the document (a probe
// that the conversion does not rely on: it reads every file again) still
// gives the whole document. Any later one ends the run with status 99 after
// the allocator's line naming the routine, and the document that stood at
// the output is left as it was, with no temporary file beside it. Nothing
// crashes or leaks. Past the last allocation the run completes with 0.
TEST(SnapleafFaults, MemoryRunsOutAtEachAllocation)
{
    const std::regex allocator_line("FOLIUM: couldn't allocate memory in [A-Za-z0-9_]+!\n");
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

        long n = 1;
        int probes = 0;
        for (; n < 100; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            folium_test::write_file(out, old_document);
            ChildRun r = run_failing_at(n, words, folium_test::temp_path("err.txt"));
            EXPECT_EQ(snapleaf_test::listing(dir),
                      (std::vector<std::string>{"notes.txt", "out.pdf"}));
            bool failed = std::regex_search(r.err, allocator_line);
            if (!failed || r.status == 0) {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(folium_test::qpdf_problems(out), "");
                EXPECT_EQ(snapleaf_test::page_sizes(out).size(), 2u);
                if (!failed)
                    break; // nothing failed: this was the complete run
                ++probes;
                continue;
            }
            EXPECT_EQ(r.status, 99) << r.err;
            EXPECT_EQ(folium_test::read_file(out), old_document);
        }
        // The probe of each file, the options record, the document and its
        // font record, then per file the image record, and per image its
        // resource entry and its read buffer.
        EXPECT_EQ(probes, 3);
        EXPECT_EQ(n, 1 + 3 + 3 + 3 * 1 + 2 * 2);
    }
}

} // namespace
