// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fault_test.cpp - snapleaf in-process when memory runs out at each allocation of a whole conversion.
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

// Every allocation of a conversion of two images (one of them refused) in
// turn fails. Each such run ends with status 99 after the allocator's line
// naming the routine, the file is left without its end, and nothing
// crashes or leaks. Past the last allocation the run completes with 0.
TEST(SnapleafFaults, MemoryRunsOutAtEachAllocation)
{
    const std::regex allocator_line("FOLIUM: couldn't allocate memory in [A-Za-z0-9_]+!\n");
    for (const char *mode : {"", "-a"}) {
        SCOPED_TRACE(*mode != '\0' ? "ASCII mode" : "binary mode");
        std::string dir = snapleaf_test::make_workspace();
        std::string out = dir + "/out.pdf";
        std::string notes = dir + "/notes.txt";
        folium_test::write_file(notes, "not an image\n");
        std::vector<std::string> words{"snapleaf", "-o", out, notes,
                                       std::string(FOLIUM_SOURCE_DIR) + "/examples/images/grey.jpg",
                                       std::string(FOLIUM_SOURCE_DIR) +
                                           "/examples/images/colour.jpg"};
        if (*mode != '\0')
            words.insert(words.begin() + 1, mode);

        long n = 1;
        for (; n < 100; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            ChildRun r = run_failing_at(n, words, dir + "/err.txt");
            if (!std::regex_search(r.err, allocator_line)) {
                // Nothing failed: this is the complete run.
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(folium_test::qpdf_problems(out), "");
                EXPECT_EQ(snapleaf_test::page_sizes(out).size(), 2u);
                break;
            }
            EXPECT_EQ(r.status, 99) << r.err;
            EXPECT_EQ(folium_test::read_file(out).find("%%EOF"), std::string::npos);
        }
        // The options record, the document with its font record, its own
        // state and its output buffer, then per file the image record, and
        // per image its resource entry and its read buffer.
        EXPECT_EQ(n, 1 + 5 + 3 * 1 + 2 * 2);
    }
}

} // namespace
