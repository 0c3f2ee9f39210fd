// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// memory.cpp - zero-filled allocation for every record of the library.
#include "core_internal.h"

#include <cstdio>
#include <cstdlib>

namespace {

#ifdef FOLIUM_TEST_HOOKS
// Countdown of the allocation-failure hook: the call that brings it to 0
// fails. 0 means the hook is off.
long fail_countdown = 0;
#endif

bool hook_says_fail()
{
#ifdef FOLIUM_TEST_HOOKS
    if (fail_countdown > 0 && --fail_countdown == 0)
        return true;
#endif
    return false;
}

} // namespace

void pdf_malloc_fail_after(long n)
{
#ifdef FOLIUM_TEST_HOOKS
    fail_countdown = n > 0 ? n : 0;
#else
    (void)n;
#endif
}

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

void PDF_free(void *block) { std::free(block); }
