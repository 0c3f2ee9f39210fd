// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// allocation_sweep.cpp - an action run with one of its allocations failing, and with each in turn.
#include "allocation_sweep.h"

#include "core/core_internal.h"

#include <gtest/gtest.h>

#include <regex>

namespace folium_test {

AllocationRun run_failing_allocation(long n, const std::function<void()> &action)
{
    AllocationRun run;
    run.n = n;
    testing::internal::CaptureStderr();
    pdf_malloc_fail_after(n);
    action();
    pdf_malloc_fail_after(0);
    run.err = testing::internal::GetCapturedStderr();
    // PDF_malloc says which routine went without, once per failure.
    static const std::regex allocator_line("FOLIUM: couldn't allocate memory in [A-Za-z0-9_]+!\n");
    run.met = n > 0 && std::regex_search(run.err, allocator_line);
    return run;
}

long sweep_allocations(const std::function<void()> &action,
                       const std::function<void(const AllocationRun &)> &check, long limit)
{
    for (long n = 1; n <= limit; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        AllocationRun run = run_failing_allocation(n, action);
        check(run);
        if (!run.met)
            return n;
    }
    return limit + 1;
}

} // namespace folium_test
