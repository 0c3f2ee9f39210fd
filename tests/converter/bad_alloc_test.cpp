// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// bad_alloc_test.cpp - snapleaf in-process when the converter's own allocations (operator new)
// fail.
#include "convert.h"
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

// When above zero, the allocation that brings it to zero throws.
std::atomic<long> failing_in{0};

} // namespace

// This program's operator new: the library allocates through PDF_malloc,
// so these are the converter's own allocations (its vectors and strings).
void *operator new(std::size_t size)
{
    if (failing_in.load() > 0 && failing_in.fetch_sub(1) == 1)
        throw std::bad_alloc();
    void *block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// The form that gives null rather than throwing: std::stable_partition's
// buffer (in the library's page resources), which it does without when
// none is given. Replaced too, so that every block here comes from malloc
// and goes to free; never made to fail.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size != 0 ? size : 1);
}

// gcc takes the free() of a block from operator new for a mismatch; here
// operator new is malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

const std::string old_document = "%PDF-1.1\n% the document before the run\n";
const std::string grey = std::string(FOLIUM_SOURCE_DIR) + "/examples/images/grey.jpg";

// Runs snapleaf_main in a child process with the n-th allocation of the
// run failing. In the child the run may first become an unprivileged user
// whose /proc/self/fd is hidden, so that its new file cannot go without a
// name and takes a temporary one. Returns the exit status; standard error
// goes to `err`.
int run_failing_at(long n, bool named, const std::string &out, const std::string &picture,
                   const std::string &err)
{
    auto prepare = [&] {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(126);
        if (named) {
            std::string fds = "/proc/" + std::to_string(getpid()) + "/fd";
            if (unshare(CLONE_NEWNS) != 0 ||
                mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", fds.c_str(), "tmpfs", 0, nullptr) != 0 || setgid(65534) != 0 ||
                setuid(65534) != 0)
                _exit(125);
        }
    };
    auto failing = [n](int argc, char **argv) {
        failing_in = n;
        int status = snapleaf_main(argc, argv);
        failing_in = 0;
        return status;
    };
    return snapleaf_test::main_in_child({"snapleaf", "-q", "-o", out, picture, picture}, prepare,
                                        failing);
}

// Each of the converter's allocations in turn throws std::bad_alloc: the
// run catches it, says so, exits with 99 and leaves the old document and
// nothing beside it, whether its new file had a name or none. Past the
// last allocation the run completes.
TEST(SnapleafBadAlloc, EachAllocationFails)
{
    if (RUNNING_ON_VALGRIND)
        GTEST_SKIP() << "valgrind's allocator takes the place of this program's operator new";
    ASSERT_EQ(geteuid(), 0u) << "runs a child as another user in a mount namespace: run as root";
    chmod(folium_test::temp_dir().c_str(), 0711);
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named new file" : "unnamed new file");
        bool completed = false;
        for (long n = 1; n <= 100 && !completed; ++n) {
            SCOPED_TRACE(n);
            std::string dir = snapleaf_test::make_workspace();
            chmod(dir.c_str(), 0777);
            std::string out = dir + "/out.pdf";
            folium_test::write_file(out, old_document);
            chown(out.c_str(), 65534, 65534);
            // The picture lies where the unprivileged user can read it.
            std::string picture = dir + "/grey.jpg";
            folium_test::write_file(picture, folium_test::read_file(grey));
            chmod(picture.c_str(), 0644);
            std::string err = folium_test::temp_path("stderr");
            int status = run_failing_at(n, named, out, picture, err);
            if (status == 0) {
                completed = true;
                EXPECT_GT(n, 1) << "no allocation of the converter was made to fail";
                EXPECT_EQ(folium_test::qpdf_problems(out), "");
                continue;
            }
            EXPECT_EQ(status, 99);
            EXPECT_EQ(folium_test::read_file(err), "Error: out of memory.\n");
            EXPECT_EQ(folium_test::read_file(out), old_document);
            EXPECT_EQ(snapleaf_test::listing(dir),
                      (std::vector<std::string>{"grey.jpg", "out.pdf"}));
        }
        EXPECT_TRUE(completed);
    }
}

} // namespace
