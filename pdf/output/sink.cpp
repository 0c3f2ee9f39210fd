// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// sink.cpp - the one way out for every byte: a counting, buffered writer that keeps its first
// error.
#include "output_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Large blocks go to the stream in one call. A stream on a file
// descriptor is written through it, so that each full buffer is one system
// write (stdio would split a block that does not start its own buffer);
// any other stream (over memory, or a caller's functions) through stdio,
// whose locking the single-threaded library does not need.
bool write_block(const pdf_sink *sink, const void *from, std::size_t n)
{
    if (sink->fd < 0) {
#if defined(__GLIBC__)
        return fwrite_unlocked(from, 1, n, sink->fp) == n;
#else
        return std::fwrite(from, 1, n, sink->fp) == n;
#endif
    }
    const auto *at = static_cast<const unsigned char *>(from);
    while (n != 0) {
        ssize_t written = ::write(sink->fd, at, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC; // a device that takes nothing more
        if (written <= 0)
            return false;
        at += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

// A pipe holds 64 KB by default: a writer of larger blocks then waits for
// its reader every 64 KB, and the switches cost more than the copying.
// Where the system lets it, the pipe is made to hold a whole buffer (it
// only ever grows, and a refusal changes nothing).
void grow_pipe(int fd, std::size_t capacity)
{
#if defined(F_GETPIPE_SZ) && defined(F_SETPIPE_SZ)
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<std::size_t>(size) < capacity)
        fcntl(fd, F_SETPIPE_SZ, static_cast<int>(capacity));
#else
    (void)fd;
    (void)capacity;
#endif
}

// What is buffered and a large block after it, in one system write where
// the stream has a descriptor: the block is not copied first.
bool write_two(const pdf_sink *sink, const unsigned char *first, std::size_t first_length,
               const unsigned char *second, std::size_t second_length)
{
    if (sink->fd < 0)
        return write_block(sink, first, first_length) && write_block(sink, second, second_length);
    iovec parts[2] = {{const_cast<unsigned char *>(first), first_length},
                      {const_cast<unsigned char *>(second), second_length}};
    iovec *part = first_length != 0 ? parts : parts + 1;
    int count = first_length != 0 ? 2 : 1;
    while (count != 0) {
        ssize_t written = ::writev(sink->fd, part, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            return false;
        auto done = static_cast<std::size_t>(written);
        while (count != 0 && done >= part->iov_len) {
            done -= part->iov_len;
            ++part;
            --count;
        }
        if (count != 0) {
            part->iov_base = static_cast<unsigned char *>(part->iov_base) + done;
            part->iov_len -= done;
        }
    }
    return true;
}

// Called right after the failed write, whose errno says why.
void fail(pdf_sink *sink)
{
    if (sink->failed != 0)
        return;
    sink->failed = 1;
    sink->error = errno != 0 ? errno : EIO;
    sink->used = 0;
    if (sink->on_error != nullptr)
        sink->on_error(sink->context);
}

bool drain(pdf_sink *sink)
{
    if (sink->failed != 0)
        return false;
    if (sink->used != 0 && !write_block(sink, sink->buffer, sink->used)) {
        fail(sink);
        return false;
    }
    sink->used = 0;
    return true;
}

// Everything is counted as it is accepted, so the offset is known at once
// whatever still waits in the buffer. The buffer goes to the stream only
// when it is full: stdio writes a block of a multiple of its own buffer's
// size in one call, where a part-filled one would cost a second write for
// its tail. A block of half the buffer or more (an image file's chunk) is
// not copied: it goes to the stream with what is buffered before it.
void sink_write(pdf_writer *self, const unsigned char *data, std::size_t length)
{
    auto *sink = reinterpret_cast<pdf_sink *>(self);
    if (sink->failed != 0)
        return;
    sink->offset += static_cast<long long>(length);
    if (length >= sink->capacity / 2) {
        if (!write_two(sink, sink->buffer, sink->used, data, length))
            fail(sink);
        sink->used = 0;
        return;
    }
    std::size_t room = sink->capacity - sink->used;
    if (length < room) {
        std::memcpy(sink->buffer + sink->used, data, length);
        sink->used += length;
        return;
    }
    std::memcpy(sink->buffer + sink->used, data, room);
    sink->used = sink->capacity;
    if (!drain(sink))
        return;
    std::memcpy(sink->buffer, data + room, length - room);
    sink->used = length - room;
}

// The end of a stream is no reason to flush: the document goes on.
void sink_finish(pdf_writer *) {}

} // namespace

bool pdf_sink_open(pdf_sink *sink, FILE *fp, long long start_offset, std::size_t capacity)
{
    *sink = pdf_sink{};
    sink->writer.write = sink_write;
    sink->writer.finish = sink_finish;
    sink->fp = fp;
    // What the caller may have left in the stream's own buffer goes first.
    sink->fd = fp != nullptr && std::fflush(fp) == 0 ? fileno(fp) : -1;
    grow_pipe(sink->fd, capacity);
    sink->offset = start_offset;
    sink->buffer = static_cast<unsigned char *>(PDF_malloc(capacity, "PDF_open"));
    if (sink->buffer == nullptr)
        return false;
    sink->capacity = capacity;
    return true;
}

bool pdf_sink_flush(pdf_sink *sink)
{
    if (!drain(sink))
        return false;
    if (sink->fd < 0 && (std::fflush(sink->fp) != 0 || std::ferror(sink->fp) != 0)) {
        fail(sink);
        return false;
    }
    return true;
}

// The kernel copies the range from file to file (and shares its blocks
// where the file system can); where it cannot copy between the two at all,
// the bytes pass through a block of the sink's own buffer instead.
bool pdf_sink_copy_range(pdf_sink *sink, int from, long long offset, long long length)
{
    if (sink->fd < 0 || !drain(sink))
        return false;
    long long done = 0;
    bool by_kernel = true;
    while (done < length) {
        std::size_t want =
            static_cast<std::size_t>(length - done < (1LL << 30) ? length - done : (1LL << 30));
        ssize_t n;
        if (by_kernel) {
            off_t in = static_cast<off_t>(offset + done);
            n = copy_file_range(from, &in, sink->fd, nullptr, want, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                          errno == EOPNOTSUPP || errno == EBADF)) {
                by_kernel = false;
                continue;
            }
        } else {
            std::size_t part = want < sink->capacity ? want : sink->capacity;
            n = pread(from, sink->buffer, part, static_cast<off_t>(offset + done));
            if (n > 0 && !write_block(sink, sink->buffer, static_cast<std::size_t>(n)))
                n = -1;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The input ended early (it shrank) or failed, or the output
            // did: what was copied is counted, and the caller reports.
            sink->offset += done;
            if (n < 0)
                fail(sink);
            return false;
        }
        done += n;
    }
    sink->offset += done;
    return true;
}

void pdf_sink_release(pdf_sink *sink)
{
    PDF_free(sink->buffer);
    sink->buffer = nullptr;
    sink->capacity = 0;
    sink->used = 0;
}
