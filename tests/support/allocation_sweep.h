// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// allocation_sweep.h - an action run with one of its allocations failing, and with each in turn.
#pragma once

#include <functional>
#include <string>

namespace folium_test {

// One run of an action with its n-th PDF_malloc call made to fail.
struct AllocationRun {
    long n = 0;       // the allocation that was to fail, counted from the action's start
    bool met = false; // the action made that many: the allocator's line is in err
    std::string err;  // what reached standard error during the run
};

// Runs `action` once with its n-th PDF_malloc call failing (0: none
// fails), capturing standard error; the failure is disarmed afterwards.
// A process the action forks inherits both: what it writes to standard
// error is captured, and its n-th allocation fails.
AllocationRun run_failing_allocation(long n, const std::function<void()> &action);

// Runs `action` with its n-th allocation failing for n = 1, 2, ... until a
// run meets no failure (the action makes fewer than n allocations) or
// `limit` runs have failed. `check` looks at every run, that last one too.
// Returns the n of the run that met no failure, limit + 1 when none did.
long sweep_allocations(const std::function<void()> &action,
                       const std::function<void(const AllocationRun &)> &check, long limit);

} // namespace folium_test
