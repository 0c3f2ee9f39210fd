// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pool.h - worker threads that open pictures ahead of the writer and prepare those decoded.
//
// The contract, in a few lines:
//   - the pool owns its threads, which it starts as pictures come, up to
//     its number of jobs, and joins when it is destroyed (after telling
//     them to stop: a picture being prepared then is finished, no new one
//     is begun);
//   - the pictures are added in the order of the inputs, from one thread,
//     while the survey goes on (a large picture is begun before the last
//     file is looked at), and the pool is told when the last has come;
//   - each worker opens its pictures without a document and prepares those
//     to be decoded (PDF_prepare_image), in the order they came, at most 16
//     pictures a worker ahead of the one the writer takes last, of them at
//     most 8 a worker prepared (a large picture late in the list is begun
//     early, while the others are still being written);
//   - the writer takes the pictures in order, each once, from the thread
//     that added them; a taken record is the writer's, to put and close; a
//     picture no worker has begun when the writer comes to it is opened
//     for the writer there and then, and not prepared;
//   - records prepared but never taken are closed by the pool; every
//     record taken must be closed before the pool is destroyed (its
//     spilled streams are read from the pool's files).
// Memory: at most 8 prepared pictures a worker wait, holding at most
// `memory_budget` bytes of their streams in memory between them (the rest
// goes to the worker's spill file), besides what the workers are decoding
// at the time: each holds the deflater's segments (about 2 MiB a stream)
// and what its reader holds while it decodes (a PNG's colour beside its
// opacity, up to 8 MB; a WebP or HEIF picture or a frame decoded whole,
// which the reader bounds and the record lets go once prepared).
#pragma once

#include "folium.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace snapleaf {

struct ImageFormat;

// One picture for the pool: its input's index among the inputs and its
// place among the `pictures` the input gives (a TIFF file's pages, an
// animation's frames), the path its reader opens, the name its messages
// give (as the user typed it, with the page's number for a file of
// several) and the reader the survey picked for it.
struct PoolInput {
    int index;
    int picture;
    int pictures;
    const char *path;
    std::string name;
    const ImageFormat *format;
    PDF_image *kept; // the survey's record, the pool's now; null: the worker opens the file
    bool prepare;    // decoded and compressed by the worker; else only opened
};

class Pool {
  public:
    // Up to `jobs` workers. Spill files are made in `spill_folder` (a
    // descriptor of a folder; -1: the system's temporary folder), unnamed,
    // so no exit leaves them behind.
    Pool(int jobs, int spill_folder);
    ~Pool();
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;

    // Adds the next picture, and starts a worker for it while there are
    // fewer than the jobs. Throws std::bad_alloc (the picture's record is
    // then closed).
    void add(PoolInput input);
    // No picture comes after the ones added: workers left with nothing end.
    void added_all();

    // Whether picture `picture` of input `index` is the pool's.
    bool handles(int index, int picture) const;
    // Waits for that picture (which must be the next of the pool's in
    // order) and hands its record over: null when the reader refused it.
    PDF_image *take(int index, int picture);

    // The bound of the memory the waiting pictures hold, in bytes.
    static constexpr std::size_t memory_budget = 16u * 1024 * 1024;

  private:
    struct Slot {
        PDF_image *image = nullptr;
        bool ready = false;
        bool prepared = false; // begun by a worker that prepares it
    };
    void work(int spill);
    void stop();
    void shut();
    bool may_begin() const;
    // The pool's slot of the picture, -1 when it is not the pool's.
    int slot_of(int index, int picture) const;

    std::size_t jobs_;
    std::size_t window_;         // pictures begun but not taken, at most
    std::size_t prepare_window_; // of them prepared, at most
    std::size_t memory_limit_;   // of each prepared picture's streams in memory
    int spill_folder_;
    // Elements stay where they are as others are added: a worker reads its
    // picture's while the writer adds more.
    std::deque<PoolInput> inputs_;
    std::deque<Slot> slots_;
    std::vector<int> position_; // by input index: its first place in inputs_, -1 when none
    std::mutex mutex_;
    std::condition_variable ready_;   // a slot became ready
    std::condition_variable advance_; // a picture came or was taken, or the pool stops
    std::size_t next_ = 0;            // the next picture a worker begins
    std::size_t taken_ = 0;           // pictures the writer has taken
    std::size_t prepared_ahead_ = 0;  // begun to be prepared and not taken
    std::size_t awaited_ = SIZE_MAX;  // the slot the writer waits for, if it does
    std::size_t idle_ = 0;            // workers waiting for a picture to begin
    bool all_added_ = false;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::vector<int> spills_; // the workers' spill files
};

// Work on items 0 to count - 1 done by worker threads ahead of one caller,
// which takes the items in order: the survey's look at each input. The
// workers take the items in order, a few at a time, and begin none more
// than `window` items past the last one the caller waited for, so that
// what the work leaves for the caller stays bounded. The caller begins
// alone; four workers, then up to `jobs`, start once the items prove slow
// enough to gain from them. `work` runs in a worker (or in the caller, for
// an item no worker has begun), never twice for an item, and must not
// throw; it writes only what belongs to its item. When the runner is destroyed, the workers stop
// after the items they are doing; the caller cleans up what the items that
// were done but not waited for left.
class Ahead {
  public:
    Ahead(std::size_t count, int jobs, std::size_t window, std::function<void(std::size_t)> work);
    ~Ahead();
    Ahead(const Ahead &) = delete;
    Ahead &operator=(const Ahead &) = delete;

    // Waits until item `item` is done, and returns the end of the run of
    // items done from it on: the caller's, in order, each once.
    std::size_t wait(std::size_t item);

  private:
    void run();
    void stop();
    void start_workers(std::size_t total);

    std::size_t count_;
    std::size_t window_;
    std::size_t planned_ = 0; // workers asked for
    std::function<void(std::size_t)> work_;
    std::vector<char> done_;
    std::mutex mutex_;
    std::condition_variable finished_; // an item is done
    std::condition_variable advance_;  // the caller moved on, or the runner stops
    std::size_t next_ = 0;             // the next item a worker begins
    std::size_t waited_ = 0;           // items the caller has waited for
    std::size_t awaited_;              // the item the caller waits for; count_: none
    bool held_ = false;                // a worker waits at the window's edge
    bool stopping_ = false;
    long long own_time_ = 0;           // nanoseconds of the caller's items in this probe
    std::size_t own_items_ = 0;        // ... and their number
    bool probed_ = false;              // a first probe has passed
    std::size_t timed_ = 0;            // batches timed
    std::size_t slow_batches_ = 0;     // of them, those whose items took long
    bool slow_ = false;                // the items take long enough for every worker
    std::vector<std::thread> workers_; // started and joined by the caller's thread
};

// Starts `work` in a new thread that takes none of the signals which end
// the run: those go to the main thread, whose handler removes the
// temporary document.
std::thread start_worker(std::function<void()> work);

// One worker per processor this process may run on.
int default_jobs();

} // namespace snapleaf
