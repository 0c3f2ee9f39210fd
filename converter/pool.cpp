// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pool.cpp - worker threads that open and prepare the pictures to be decoded, ahead of the writer.
#include "pool.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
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

} // namespace

int default_jobs()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

Pool::Pool(std::vector<PoolInput> inputs, int jobs, int spill_folder)
    : inputs_(std::move(inputs)), slots_(inputs_.size()), spill_folder_(spill_folder)
{
    int count = 0;
    for (const PoolInput &input : inputs_)
        count = std::max(count, input.index + 1);
    position_.assign(static_cast<std::size_t>(count), -1);
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        position_[static_cast<std::size_t>(inputs_[i].index)] = static_cast<int>(i);
    std::size_t workers = static_cast<std::size_t>(std::max(jobs, 1));
    workers = std::min(workers, inputs_.size());
    window_ = 2 * std::max<std::size_t>(workers, 1);
    memory_limit_ = std::max<std::size_t>(memory_budget / window_, 256 * 1024);

    // The fatal signals go to the writer's thread, whose handler removes
    // the temporary document; the workers never take them.
    sigset_t block, previous;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    for (std::size_t i = 0; i < workers; ++i)
        workers_.emplace_back([this] { work(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

Pool::~Pool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    advance_.notify_all();
    for (std::thread &t : workers_)
        t.join();
    for (std::size_t i = taken_; i < slots_.size(); ++i)
        if (slots_[i].image != nullptr)
            PDF_close_image(nullptr, slots_[i].image);
    for (int fd : spills_)
        close(fd);
}

bool Pool::handles(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < position_.size() &&
           position_[static_cast<std::size_t>(index)] >= 0;
}

PDF_image *Pool::take(int index)
{
    std::size_t at = static_cast<std::size_t>(position_[static_cast<std::size_t>(index)]);
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return slots_[at].ready; });
    PDF_image *image = slots_[at].image;
    slots_[at].image = nullptr;
    taken_ = at + 1;
    lock.unlock();
    advance_.notify_all();
    return image;
}

// The records that spilled read their file until they are put: it is
// closed with the pool, after the writer is done with every record.
void Pool::work()
{
    int spill = open_spill_file(spill_folder_);
    if (spill >= 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        spills_.push_back(spill);
    }
    for (;;) {
        std::size_t at;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            advance_.wait(lock, [&] {
                return stopping_ || next_ >= inputs_.size() || next_ < taken_ + window_;
            });
            if (stopping_ || next_ >= inputs_.size())
                break;
            at = next_++;
        }
        const PoolInput &input = inputs_[at];
        PDF_image *image = input.open(nullptr, input.path);
        if (image != nullptr) {
            // What the decoding reports names the picture as the user did.
            image->filename = input.name;
            PDF_prepare_image(image, spill >= 0 ? memory_limit_ : 0, spill);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[at].image = image;
            slots_[at].ready = true;
        }
        ready_.notify_all();
    }
}

} // namespace snapleaf
