// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// memory.cpp - zero-filled allocation for every record of the library.
//
// The library's own build compiles this file plain. The tests and the fuzz
// targets compile it a second time, into an object library of their own,
// with FOLIUM_TEST_HOOKS defined: that copy adds the allocation-failure
// countdown, so no build of the library that is installed or shipped ever
// holds it.
#include "core_internal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef FOLIUM_TEST_HOOKS
// Countdown of the allocation-failure hook: the call that brings it to 0
// fails. 0 means the hook is off. Images may be prepared in other threads,
// so the countdown and the counts are atomic: exactly one call fails.
std::atomic<long> fail_countdown{0};
std::atomic<long long> steps_noted{0};
std::atomic<long long> allocations_made{0};
#endif

bool hook_says_fail()
{
#ifdef FOLIUM_TEST_HOOKS
    allocations_made.fetch_add(1, std::memory_order_relaxed);
    long left = fail_countdown.load(std::memory_order_relaxed);
    while (left > 0) {
        if (fail_countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return left == 1;
    }
#endif
    return false;
}

} // namespace

#ifdef FOLIUM_TEST_HOOKS
void pdf_malloc_fail_after(long n) { fail_countdown.store(n > 0 ? n : 0); }

pdf_work_count pdf_work_done()
{
    return pdf_work_count{steps_noted.load(), allocations_made.load()};
}

void pdf_note_steps(long n) { steps_noted.fetch_add(n, std::memory_order_relaxed); }
#else
void pdf_note_steps(long) {}
#endif

// Every block is zero-filled, so every field a routine does not set starts
// as 0 or null. No document may exist yet (PDF_get_info, PDF_open), so the
// failure goes to standard error directly rather than through pdf_error.
void *PDF_malloc(size_t size, const char *caller)
{
    void *block = hook_says_fail() ? nullptr : std::calloc(size != 0 ? size : 1, 1);
    if (block == nullptr)
        std::fprintf(stderr, "FOLIUM: couldn't allocate memory in %s!\n", caller);
    return block;
}

// The same without the zero-filling, for buffers whose bytes are all
// written before any is read (a read buffer, a stdio buffer): filling a
// large block with zeros cost more than reading a small file into it.
void *pdf_malloc_unfilled(std::size_t size, const char *caller)
{
    void *block = hook_says_fail() ? nullptr : std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        std::fprintf(stderr, "FOLIUM: couldn't allocate memory in %s!\n", caller);
    return block;
}

// A block whose first `zeroed` bytes are zero, the rest as it comes.
void *pdf_malloc_head(std::size_t size, std::size_t zeroed, const char *caller)
{
    void *block = pdf_malloc_unfilled(size, caller);
    if (block != nullptr)
        std::memset(block, 0, zeroed < size ? zeroed : size);
    return block;
}

void PDF_free(void *block) { std::free(block); }
