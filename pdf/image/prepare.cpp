// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// prepare.cpp - image streams decoded and compressed ahead of the document, possibly in another
// thread, and copied into it when the image is put.
//
// A prepared record keeps its reader's state and file; what changes is the
// source of each stream that was prepared, which now hands out the bytes
// kept (in memory, and past the caller's limit in the caller's spill file)
// and then the reports that the decoding made, and the close routine,
// which releases all of it before the reader's own.
#include "image_internal.h"

#include "png_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// A stream's decoding reports at most a few things (a read error, damage,
// no memory); more are dropped.
constexpr int max_reports = 4;

// The chunk in which spilled bytes are read back.
constexpr std::size_t spill_chunk = 256 * 1024;

struct prepared_record;

// One prepared stream: `size` bytes in memory, then `spilled` bytes at
// `spill_at` in the spill file, then its reports.
struct prepared_stream {
    prepared_record *owner;
    unsigned char *data;
    std::size_t size;
    std::size_t capacity;
    std::size_t memory_limit; // 0: no limit
    int spill_fd;
    long long spill_at;
    long long spilled;
    int report_count;
    int levels[max_reports];
    char *messages[max_reports]; // from std::malloc; null when that failed
    // One run of the source at put time.
    std::size_t served;
    long long read_back;
    bool reported;
    unsigned char *chunk;
};

struct prepared_record {
    void (*close)(PDF *pdf, PDF_image *image); // the reader's
    PDF_image *image;
    prepared_stream colour;
    prepared_stream mask;
};
static_assert(std::is_trivially_copyable_v<prepared_record>);

// ---- capture ------------------------------------------------------------------

void keep_report(prepared_stream *s, int level, const char *message)
{
    if (s->report_count >= max_reports)
        return;
    std::size_t length = std::strlen(message);
    // std::malloc, not PDF_malloc: a report about memory must not bring on
    // another one.
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, message, length + 1);
    s->levels[s->report_count] = level;
    s->messages[s->report_count] = copy;
    ++s->report_count;
}

extern "C" void capture_report(PDF *, int level, const char *message, void *data)
{
    keep_report(static_cast<prepared_stream *>(data), level, message);
}

// Appends bytes to the stream: into memory while the limit allows, then at
// the end of the spill file. False (with a kept report) when memory or the
// spill file fails; the capture then stops.
bool append(prepared_stream *s, const unsigned char *bytes, std::size_t n)
{
    bool to_memory = s->spilled == 0 &&
                     (s->spill_fd < 0 || s->memory_limit == 0 || s->size + n <= s->memory_limit);
    if (to_memory) {
        if (s->size + n > s->capacity) {
            std::size_t capacity = s->capacity > 0 ? s->capacity : 64 * 1024;
            while (capacity < s->size + n)
                capacity *= 2;
            auto *block = static_cast<unsigned char *>(PDF_malloc(capacity, "PDF_prepare_image"));
            if (block == nullptr) {
                keep_report(s, PDF_FATAL_ERROR, "Couldn't allocate memory to prepare an image");
                return false;
            }
            if (s->size > 0)
                std::memcpy(block, s->data, s->size);
            PDF_free(s->data);
            s->data = block;
            s->capacity = capacity;
        }
        std::memcpy(s->data + s->size, bytes, n);
        s->size += n;
        return true;
    }
    if (s->spilled == 0) {
        off_t end = lseek(s->spill_fd, 0, SEEK_END);
        if (end < 0) {
            keep_report(s, PDF_FATAL_ERROR, "Couldn't write the prepared data of an image");
            return false;
        }
        s->spill_at = end;
    }
    while (n > 0) {
        ssize_t wrote = pwrite(s->spill_fd, bytes, n, static_cast<off_t>(s->spill_at + s->spilled));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            char message[256];
            std::snprintf(message, sizeof message,
                          "Couldn't write the prepared data of an image to its spill file (%s)",
                          std::strerror(wrote < 0 ? errno : ENOSPC));
            keep_report(s, PDF_FATAL_ERROR, message);
            return false;
        }
        bytes += wrote;
        n -= static_cast<std::size_t>(wrote);
        s->spilled += wrote;
    }
    return true;
}

// Runs the source through its contract against the capturing document,
// keeping every byte and every report.
void capture(PDF *capturer, PDF_data_source *src, prepared_stream *s)
{
    capturer->failed = 0;
    capturer->info->report_data = s;
    src->init(capturer, src);
    while (src->fill(capturer, src) != 0) {
        if (src->bytes_available <= 0 || src->next_byte == nullptr)
            continue;
        if (!append(s, src->next_byte, static_cast<std::size_t>(src->bytes_available)))
            break;
    }
    src->terminate(capturer, src);
}

bool has_fatal(const prepared_stream &s)
{
    for (int i = 0; i < s.report_count; ++i)
        if (s.levels[i] != PDF_NOTE && s.levels[i] != PDF_WARNING)
            return true;
    return false;
}

// ---- the prepared source --------------------------------------------------------

const char *name_of(const PDF_image *image)
{
    return image->filename != nullptr ? image->filename : "";
}

void prepared_init(PDF *pdf, PDF_data_source *src)
{
    auto *s = static_cast<prepared_stream *>(src->private_data);
    src->next_byte = nullptr;
    src->bytes_available = 0;
    s->served = 0;
    s->read_back = 0;
    s->reported = false;
    if (s->spilled > 0 && s->chunk == nullptr) {
        s->chunk = static_cast<unsigned char *>(PDF_malloc(spill_chunk, "pdf_prepared_init"));
        if (s->chunk == nullptr)
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the read buffer for image %s",
                      name_of(s->owner->image));
    }
}

int prepared_fill(PDF *pdf, PDF_data_source *src)
{
    auto *s = static_cast<prepared_stream *>(src->private_data);
    if (s->served < s->size) {
        src->next_byte = s->data + s->served;
        src->bytes_available = static_cast<long>(s->size - s->served);
        s->served = s->size;
        return 1;
    }
    if (s->read_back < s->spilled && s->chunk != nullptr) {
        long long left = s->spilled - s->read_back;
        std::size_t want = left < static_cast<long long>(spill_chunk)
                               ? static_cast<std::size_t>(left)
                               : spill_chunk;
        ssize_t got;
        do
            got =
                pread(s->spill_fd, s->chunk, want, static_cast<off_t>(s->spill_at + s->read_back));
        while (got < 0 && errno == EINTR);
        if (got > 0) {
            s->read_back += got;
            src->next_byte = s->chunk;
            src->bytes_available = static_cast<long>(got);
            return 1;
        }
        s->read_back = s->spilled;
        pdf_error(pdf, PDF_FATAL_ERROR, "Read error on the prepared data of image %s",
                  name_of(s->owner->image));
    }
    // What the decoding said, now that the stream stands where it stopped.
    if (!s->reported) {
        s->reported = true;
        for (int i = 0; i < s->report_count; ++i)
            pdf_error(pdf, s->levels[i], "%s",
                      s->messages[i] != nullptr ? s->messages[i]
                                                : "Couldn't allocate memory for a report");
    }
    return 0;
}

void prepared_terminate(PDF *, PDF_data_source *src)
{
    auto *s = static_cast<prepared_stream *>(src->private_data);
    PDF_free(s->chunk);
    s->chunk = nullptr;
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

void release_stream(prepared_stream *s)
{
    PDF_free(s->data);
    PDF_free(s->chunk);
    for (int i = 0; i < s->report_count; ++i)
        std::free(s->messages[i]);
    *s = prepared_stream{};
}

prepared_record *record_of(const PDF_image *image)
{
    const PDF_image *parts[] = {image, image->soft_mask};
    for (const PDF_image *part : parts) {
        if (part != nullptr && part->src.init == prepared_init)
            return static_cast<prepared_stream *>(part->src.private_data)->owner;
    }
    return nullptr;
}

void prepared_close(PDF *pdf, PDF_image *image)
{
    if (image == nullptr)
        return;
    prepared_record *record = record_of(image);
    if (record == nullptr)
        return;
    void (*close)(PDF *, PDF_image *) = record->close;
    release_stream(&record->colour);
    release_stream(&record->mask);
    PDF_free(record);
    image->close = close;
    PDF_close_image(pdf, image);
}

// Whether the library decodes and compresses this stream when it is
// written (the others are copied from the file).
bool decodes(const PDF_data_source &src)
{
    return src.init == pdf_png_decode_init || src.init == pdf_gif_init;
}

void take_over(PDF_data_source *src, prepared_stream *s)
{
    *src = PDF_data_source{};
    src->init = prepared_init;
    src->fill = prepared_fill;
    src->terminate = prepared_terminate;
    src->private_data = s;
}

} // namespace

bool pdf_image_prepared(const PDF_image *image) { return image->close == prepared_close; }

int PDF_prepare_image(PDF_image *image, size_t memory_limit, int spill_fd)
{
    if (image == nullptr)
        return -1;
    if (pdf_image_prepared(image) || !pdf_image_from_reader(image))
        return 0;
    PDF_image *mask = image->soft_mask != image ? image->soft_mask : nullptr;
    bool colour = decodes(image->src);
    bool opacity = mask != nullptr && decodes(mask->src);
    if (!colour && !opacity)
        return 0;

    // The document the sources report to: it keeps what they say.
    struct capturing {
        PDF pdf;
        PDF_info info;
    };
    auto *capturer = static_cast<capturing *>(PDF_malloc(sizeof(capturing), "PDF_prepare_image"));
    auto *record =
        static_cast<prepared_record *>(PDF_malloc(sizeof(prepared_record), "PDF_prepare_image"));
    if (capturer == nullptr || record == nullptr) {
        PDF_free(capturer);
        PDF_free(record);
        return -1;
    }
    capturer->pdf.info = &capturer->info;
    capturer->info.report_handler = capture_report;
    record->close = image->close;
    record->image = image;
    for (prepared_stream *s : {&record->colour, &record->mask}) {
        s->owner = record;
        s->memory_limit = memory_limit;
        s->spill_fd = spill_fd;
    }
    // The soft mask first, as PDF_put_image writes it: a PNG's colour
    // samples come from the same decoding. A failure there fails the
    // document when it is put, before the image's own stream is needed.
    if (opacity)
        capture(&capturer->pdf, &mask->src, &record->mask);
    bool mask_failed = opacity && has_fatal(record->mask);
    if (colour && !mask_failed)
        capture(&capturer->pdf, &image->src, &record->colour);
    PDF_free(capturer);

    if (opacity)
        take_over(&mask->src, &record->mask);
    if (colour && !mask_failed)
        take_over(&image->src, &record->colour);
    image->close = prepared_close;
    return 0;
}
