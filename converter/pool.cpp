// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pool.cpp - worker threads that open pictures ahead of the writer and prepare those decoded.
#include "pool.h"

#include "pictures.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <unistd.h>

namespace snapleaf {

namespace {

// An unnamed file for a worker's spilled streams, in `folder` (beside the
// output, whose file system has room for the document anyway): made
// without a name where the system can, else named and removed at once.
// -1 when none can be made; the worker then holds everything in memory.
int open_spill_file(int folder)
{
    int at = folder >= 0 ? folder : AT_FDCWD;
    const char *where = folder >= 0 ? "." : nullptr;
    if (where == nullptr) {
        const char *tmp = std::getenv("TMPDIR");
        where = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
#ifdef O_TMPFILE
    int fd = openat(at, where, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/.snapleaf-spill-%d-%d", where, getpid(), attempt);
        fd = openat(at, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            unlinkat(at, name, 0);
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    return -1;
}

// A sanitizer's allocator stands in for the C library's, whose trim would
// then walk heaps that were never set up (and crash).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool own_allocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool own_allocator = false;
#else
constexpr bool own_allocator = true;
#endif
#else
constexpr bool own_allocator = true;
#endif

void give_back_freed_memory()
{
    if (own_allocator)
        malloc_trim(0);
}

// Tells the workers to stop (`stopping` is what they look at, under
// `mutex`, when `advance` wakes them) and joins them.
void stop_workers(std::mutex &mutex, bool &stopping, std::condition_variable &advance,
                  std::vector<std::thread> &workers)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    advance.notify_all();
    for (std::thread &t : workers)
        t.join();
    workers.clear();
}

} // namespace

std::thread start_worker(std::function<void()> work)
{
    sigset_t block, previous;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    struct Restore {
        sigset_t mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
    return std::thread(std::move(work));
}

int default_jobs()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

Pool::Pool(int jobs, int spill_folder)
    : jobs_(static_cast<std::size_t>(std::max(jobs, 1))), window_(16 * jobs_),
      prepare_window_(8 * jobs_),
      memory_limit_(std::max<std::size_t>(memory_budget / prepare_window_, 128 * 1024)),
      spill_folder_(spill_folder)
{
    // Room for every worker first: a thread once started must be kept.
    workers_.reserve(jobs_);
    spills_.reserve(jobs_);
}

Pool::~Pool() { shut(); }

void Pool::stop() { stop_workers(mutex_, stopping_, advance_, workers_); }

// Stops the workers and closes what the writer never took.
void Pool::shut()
{
    stop();
    for (std::size_t i = taken_; i < slots_.size(); ++i) {
        PDF_close_image(nullptr, slots_[i].image);
        slots_[i].image = nullptr;
    }
    // The survey's records that no worker began.
    for (std::size_t i = next_; i < inputs_.size(); ++i) {
        PDF_close_image(nullptr, inputs_[i].kept);
        inputs_[i].kept = nullptr;
    }
    for (int fd : spills_)
        close(fd);
    spills_.clear();
}

void Pool::add(PoolInput input)
{
    try {
        std::size_t index = static_cast<std::size_t>(input.index);
        if (position_.size() <= index)
            position_.resize(index + 1, -1);
        std::unique_lock<std::mutex> lock(mutex_);
        if (position_[index] < 0)
            position_[index] = static_cast<int>(inputs_.size());
        inputs_.push_back(std::move(input));
        try {
            slots_.emplace_back();
        } catch (...) {
            input = std::move(inputs_.back());
            inputs_.pop_back();
            throw;
        }
        bool wake = idle_ > 0;
        lock.unlock();
        if (wake)
            advance_.notify_one();
    } catch (...) {
        PDF_close_image(nullptr, input.kept);
        throw;
    }
    // A thread the system cannot start leaves its share to the others, or
    // to the writer, which opens what no worker began.
    if (workers_.size() < jobs_ && workers_.size() < inputs_.size()) {
        int spill = open_spill_file(spill_folder_);
        try {
            workers_.push_back(start_worker([this, spill] { work(spill); }));
            if (spill >= 0)
                spills_.push_back(spill);
        } catch (const std::system_error &) {
            if (spill >= 0)
                close(spill);
        }
    }
}

void Pool::added_all()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all_added_ = true;
    }
    advance_.notify_all();
}

// An input's pictures take consecutive slots, in the order of the pictures.
// Only the writer's thread adds them, so it reads them without the lock.
int Pool::slot_of(int index, int picture) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= position_.size())
        return -1;
    int first = position_[static_cast<std::size_t>(index)];
    if (first < 0)
        return -1;
    for (std::size_t at = static_cast<std::size_t>(first);
         at < inputs_.size() && inputs_[at].index == index; ++at)
        if (inputs_[at].picture == picture)
            return static_cast<int>(at);
    return -1;
}

bool Pool::handles(int index, int picture) const { return slot_of(index, picture) >= 0; }

PDF_image *Pool::take(int index, int picture)
{
    std::size_t at = static_cast<std::size_t>(slot_of(index, picture));
    std::unique_lock<std::mutex> lock(mutex_);
    if (next_ <= at) {
        // No worker began it: the writer opens it, as with one job.
        next_ = at + 1;
        taken_ = at + 1;
        PoolInput &input = inputs_[at];
        PDF_image *kept = input.kept;
        input.kept = nullptr;
        lock.unlock();
        return kept != nullptr ? kept
                               : open_picture(*input.format, nullptr, input.path, input.picture,
                                              input.pictures);
    }
    if (!slots_[at].ready) {
        awaited_ = at;
        ready_.wait(lock, [&] { return slots_[at].ready; });
        awaited_ = SIZE_MAX;
    }
    PDF_image *image = slots_[at].image;
    slots_[at].image = nullptr;
    taken_ = at + 1;
    if (slots_[at].prepared)
        --prepared_ahead_;
    // Workers waiting at the window's edge go on when a prepared picture
    // leaves or half the window is free: waking them for every picture
    // would cost more than small pictures take.
    bool wake = idle_ > 0 && next_ < inputs_.size() &&
                (slots_[at].prepared || next_ + window_ / 2 <= taken_ + window_);
    lock.unlock();
    if (wake)
        advance_.notify_all();
    return image;
}

// Whether a worker may begin the next picture, or has nothing left to do.
bool Pool::may_begin() const
{
    if (stopping_)
        return true;
    if (next_ >= inputs_.size())
        return all_added_;
    if (next_ >= taken_ + window_)
        return false;
    return !inputs_[next_].prepare || prepared_ahead_ < prepare_window_;
}

// The records that spilled read their file until they are put: it is
// closed with the pool, after the writer is done with every record.
void Pool::work(int spill)
{
    for (;;) {
        std::size_t at;
        const PoolInput *input;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!may_begin()) {
                ++idle_;
                advance_.wait(lock);
                --idle_;
            }
            if (stopping_ || next_ >= inputs_.size())
                break;
            at = next_++;
            input = &inputs_[at];
            slots_[at].prepared = input->prepare;
            if (input->prepare)
                ++prepared_ahead_;
        }
        PDF_image *image = input->kept != nullptr
                               ? input->kept
                               : open_picture(*input->format, nullptr, input->path, input->picture,
                                              input->pictures);
        if (image != nullptr && input->prepare) {
            // What the decoding reports names the picture as the user did.
            image->filename = input->name.c_str();
            PDF_prepare_image(image, spill >= 0 ? memory_limit_ : 0, spill);
            // What the decoding freed goes back to the system: each worker's
            // heap would otherwise keep the most its largest picture took.
            give_back_freed_memory();
        }
        bool wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[at].image = image;
            slots_[at].ready = true;
            wake = awaited_ == at;
        }
        if (wake)
            ready_.notify_one();
    }
}

namespace {

// Items are taken a few at a time: the look at a small file costs about
// what handing it over between threads does.
constexpr std::size_t ahead_batch = 8;

// The caller begins alone, and times what it does: four workers start once
// its items prove to take `quick_item` nanoseconds each (in a run of
// `probe_items`), every worker once one takes `slow_item` or the workers'
// items prove that slow. Items quicker than that gain nothing from
// threads: the look at a JPEG file takes a few microseconds, about what
// handing it over costs, and small files' opens and closes wait for each
// other in the kernel (one table of descriptors). 5,000 times the same
// small JPEG file took 0.07 s alone and 0.10 s with four workers; 20,000
// tiny JPEG files took longer with fifteen workers than with four.
constexpr std::size_t first_workers = 4;
constexpr std::size_t probe_items = 32;
constexpr long long quick_item = 20'000;
constexpr long long slow_item = 200'000;

} // namespace

Ahead::Ahead(std::size_t count, int jobs, std::size_t window, std::function<void(std::size_t)> work)
    : count_(count), window_(std::max(window, ahead_batch)), work_(std::move(work)),
      done_(count, 0), awaited_(count)
{
    std::size_t workers = static_cast<std::size_t>(std::max(jobs, 1));
    workers = std::min(workers, (count + ahead_batch - 1) / ahead_batch);
    planned_ = workers;
    // Room for every worker first: a thread once started must be kept.
    workers_.reserve(workers);
}

// A thread the system cannot start leaves its share to the others, or to
// the caller.
void Ahead::start_workers(std::size_t total)
{
    try {
        while (workers_.size() < total)
            workers_.push_back(start_worker([this] { run(); }));
    } catch (const std::system_error &) {
        std::lock_guard<std::mutex> lock(mutex_);
        planned_ = workers_.size();
    } catch (...) {
        stop();
        throw;
    }
}

Ahead::~Ahead() { stop(); }

void Ahead::stop() { stop_workers(mutex_, stopping_, advance_, workers_); }

std::size_t Ahead::wait(std::size_t item)
{
    std::unique_lock<std::mutex> lock(mutex_);
    waited_ = std::max(waited_, item + 1);
    auto grow = [&] {
        if (slow_ && workers_.size() < planned_) {
            lock.unlock();
            start_workers(planned_);
            lock.lock();
        }
    };
    grow();
    if (next_ <= item) {
        // No worker has begun it (there may be none): the caller does it,
        // and finds from the time it takes whether workers would gain.
        next_ = item + 1;
        lock.unlock();
        auto begun = std::chrono::steady_clock::now();
        work_(item);
        long long took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - begun)
                             .count();
        std::size_t wanted = workers_.size();
        if (took >= slow_item) {
            wanted = planned_;
        } else if (wanted < first_workers) {
            own_time_ += took;
            if (++own_items_ == probe_items) {
                // The first run pays for what is done once (the first
                // touch of the readers' memory and code): it is not judged.
                if (probed_ && own_time_ >= quick_item * static_cast<long long>(probe_items))
                    wanted = first_workers;
                probed_ = true;
                own_time_ = 0;
                own_items_ = 0;
            }
        }
        if (wanted > workers_.size())
            start_workers(std::min(wanted, planned_));
        lock.lock();
        done_[item] = 1;
    }
    // Workers stopped at the window's edge go on once half of it is free:
    // waking them for every item would cost more than the items.
    if (held_ && next_ < count_ && next_ + window_ / 2 <= waited_ + window_) {
        held_ = false;
        lock.unlock();
        advance_.notify_all();
        lock.lock();
    }
    // The workers also wake the caller when they find the items slow: it
    // starts the others while it waits.
    while (done_[item] == 0) {
        awaited_ = item;
        finished_.wait(lock,
                       [&] { return done_[item] != 0 || (slow_ && workers_.size() < planned_); });
        awaited_ = count_;
        grow();
    }
    // The items done just after it are the caller's too, without the lock
    // taken again for each.
    std::size_t end = item + 1;
    while (end < count_ && done_[end] != 0)
        ++end;
    waited_ = std::max(waited_, end);
    return end;
}

void Ahead::run()
{
    // A worker's first items are not timed: they pay for its start (its
    // own heap, the first touch of its memory).
    bool timing = false;
    for (;;) {
        std::size_t first, last;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!stopping_ && next_ < count_ && next_ >= waited_ + window_) {
                held_ = true;
                advance_.wait(lock);
            }
            if (stopping_ || next_ >= count_)
                return;
            // Fewer at a time near the end, so that the last heavy items
            // are shared out too.
            first = next_;
            std::size_t share = (count_ - first) / (4 * planned_ + 1);
            std::size_t batch = std::clamp<std::size_t>(share, 1, ahead_batch);
            last = std::min({count_, first + batch, waited_ + window_});
            next_ = last;
        }
        auto begun = std::chrono::steady_clock::now();
        for (std::size_t i = first; i < last; ++i)
            work_(i);
        auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - begun)
                        .count();
        bool wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (std::size_t i = first; i < last; ++i)
                done_[i] = 1;
            wake = awaited_ >= first && awaited_ < last;
            // By the count of slow batches, not the time in all: a worker
            // that the system sets aside for a while makes one batch slow.
            if (timing) {
                ++timed_;
                if (took >= slow_item * static_cast<long long>(last - first))
                    ++slow_batches_;
                bool was_slow = slow_;
                slow_ = 2 * slow_batches_ > timed_;
                wake = wake || (slow_ && !was_slow && awaited_ < count_);
            }
            timing = true;
        }
        if (wake)
            finished_.notify_one();
    }
}

} // namespace snapleaf
