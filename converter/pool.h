// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pool.h - worker threads that open and prepare the pictures to be decoded, ahead of the writer.
//
// The contract, in a few lines:
//   - the pool owns its threads, which it starts when it is made and joins
//     when it is destroyed (after telling them to stop: a picture being
//     prepared then is finished, no new one is begun);
//   - each worker opens its inputs without a document and prepares them
//     (PDF_prepare_image), in the order of the inputs, at most `window`
//     pictures ahead of the one the writer takes last;
//   - the writer takes the pictures in order, each once, from one thread;
//     a taken record is the writer's, to put and close;
//   - records prepared but never taken are closed by the pool; every
//     record taken must be closed before the pool is destroyed (its
//     spilled streams are read from the pool's files).
// Memory: at most `window` prepared pictures wait, each holding at most
// `memory_limit` bytes of its streams in memory (the rest goes to the
// worker's spill file), besides what the workers are decoding at the time.
#pragma once

#include "folium.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace snapleaf {

// One input for the pool: its index among the inputs, the path its reader
// opens, the name its messages give (as the user typed it) and the reader
// the survey picked for it.
struct PoolInput {
    int index;
    const char *path;
    const char *name;
    PDF_image *(*open)(PDF *pdf, const char *filename);
};

class Pool {
  public:
    // Starts `jobs` workers on `inputs` (in the order of the inputs). Spill
    // files are made in `spill_folder` (a descriptor of a folder; -1: the
    // system's temporary folder), unnamed, so no exit leaves them behind.
    Pool(std::vector<PoolInput> inputs, int jobs, int spill_folder);
    ~Pool();
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    // Whether input `index` is the pool's.
    bool handles(int index) const;
    // Waits for input `index` (which must be the next of the pool's in
    // order) and hands its record over: null when the reader refused it.
    PDF_image *take(int index);

    // The bound of the memory the waiting pictures hold, in bytes.
    static constexpr std::size_t memory_budget = 32u * 1024 * 1024;

  private:
    struct Slot {
        PDF_image *image = nullptr;
        bool ready = false;
    };
    void work();

    std::vector<PoolInput> inputs_;
    std::vector<int> position_; // by input index: its place in inputs_, -1 when not the pool's
    std::vector<Slot> slots_;
    std::size_t window_;
    std::size_t memory_limit_;
    int spill_folder_;
    std::mutex mutex_;
    std::condition_variable ready_;   // a slot became ready
    std::condition_variable advance_; // the writer took one, or the pool stops
    std::size_t next_ = 0;            // the next input a worker begins
    std::size_t taken_ = 0;           // inputs the writer has taken
    bool stopping_ = false;
    std::vector<int> spills_; // the workers' spill files
    std::vector<std::thread> workers_;
};

// One worker per processor this process may run on.
int default_jobs();

} // namespace snapleaf
