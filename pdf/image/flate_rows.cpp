// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// flate_rows.cpp - rows of decoded samples deflated into a data source's chunks, and zlib's
// allocator.
#include "image_internal.h"

#include <cstdint>
#include <zlib.h>

// zlib asks for items * size bytes; a product that does not fit is refused
// as zlib's own allocator would.
void *pdf_zalloc(void *opaque, unsigned items, unsigned size)
{
    std::uint64_t bytes = static_cast<std::uint64_t>(items) * size;
    if (bytes > SIZE_MAX)
        return nullptr;
    return PDF_malloc(static_cast<std::size_t>(bytes),
                      opaque != nullptr ? static_cast<const char *>(opaque) : "zlib");
}

void pdf_zfree(void *, void *block) { PDF_free(block); }

struct pdf_flate_rows {
    z_stream z;
    unsigned char *out;
    std::size_t out_size;
    bool fresh;       // the next fill begins a new chunk
    bool rows_done;   // next_row has said there are no more
    bool stream_done; // the zlib stream is complete
};

// Level 4 is zlib's first with lazy matching, which flat pictures need to
// compress as well as a PNG encoder does; above it time grows fast and
// size shrinks little. Samples that repeat little gain little from it:
// level 3's search, inserting strings up to 32 bytes into a match, taking
// any match of the longest length at once and following chains of 8, is
// at most a few hundredths larger for them and takes half the time.
pdf_flate_rows *pdf_flate_rows_begin(pdf_flate_effort effort, std::size_t chunk, const char *caller)
{
    // The chunk after the record is written before it is read.
    auto *f = static_cast<pdf_flate_rows *>(
        pdf_malloc_head(sizeof(pdf_flate_rows) + chunk, sizeof(pdf_flate_rows), caller));
    if (f == nullptr)
        return nullptr;
    f->out = reinterpret_cast<unsigned char *>(f + 1);
    f->out_size = chunk;
    f->fresh = true;
    f->z.zalloc = pdf_zalloc;
    f->z.zfree = pdf_zfree;
    f->z.opaque = const_cast<char *>(caller);
    // deflateInit2's only failure here is memory; zlib has freed what it took.
    int level = effort == FLATE_QUICK ? 3 : 4;
    int strategy = effort == FLATE_RUNS ? Z_RLE : Z_DEFAULT_STRATEGY;
    if (deflateInit2(&f->z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) {
        PDF_free(f);
        return nullptr;
    }
    if (effort == FLATE_QUICK)
        deflateTune(&f->z, 4, 32, 258, 8);
    return f;
}

// Rows are taken only when deflate has used up the one before, so a row
// source may reuse its buffer from one row to the next. A chunk is handed
// out when it is full or the stream is complete; every non-zero return
// carries at least one byte.
int pdf_flate_fill(pdf_flate_rows *f, PDF_data_source *src, pdf_next_row next_row, void *context)
{
    if (f == nullptr || f->stream_done)
        return 0;
    if (f->fresh) {
        f->z.next_out = f->out;
        f->z.avail_out = static_cast<uInt>(f->out_size);
        f->fresh = false;
    }
    while (f->z.avail_out > 0 && !f->stream_done) {
        if (f->z.avail_in == 0 && !f->rows_done) {
            const unsigned char *row = nullptr;
            std::size_t length = 0;
            if (next_row(context, &row, &length)) {
                f->z.next_in = const_cast<unsigned char *>(row);
                f->z.avail_in = static_cast<uInt>(length);
            } else {
                f->rows_done = true;
            }
        }
        int status = deflate(&f->z, f->rows_done ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call could make no progress; a
        // stream error cannot come from a stream set up as above, but it
        // must not loop for ever either.
        if (status == Z_STREAM_END || status == Z_STREAM_ERROR)
            f->stream_done = true;
    }
    std::size_t produced = f->out_size - f->z.avail_out;
    f->fresh = true;
    if (produced == 0)
        return 0;
    src->next_byte = f->out;
    src->bytes_available = static_cast<long>(produced);
    return 1;
}

void pdf_flate_rows_end(pdf_flate_rows *f)
{
    if (f == nullptr)
        return;
    deflateEnd(&f->z);
    PDF_free(f);
}

namespace {

// Runs deflate over what zlib holds with `flush`, handing out each chunk
// that fills, until zlib wants more input or has ended the stream.
bool push_through(pdf_flate_rows *f, int flush, pdf_flate_take take, void *context)
{
    for (;;) {
        if (f->fresh) {
            f->z.next_out = f->out;
            f->z.avail_out = static_cast<uInt>(f->out_size);
            f->fresh = false;
        }
        int status = deflate(&f->z, flush);
        if (status == Z_STREAM_END || status == Z_STREAM_ERROR)
            f->stream_done = true;
        if (f->z.avail_out == 0 || f->stream_done) {
            std::size_t produced = f->out_size - f->z.avail_out;
            f->fresh = true;
            if (produced > 0 && !take(context, f->out, produced))
                return false;
        }
        if (f->stream_done || (flush == Z_NO_FLUSH && f->z.avail_in == 0 && !f->fresh))
            return true;
    }
}

} // namespace

bool pdf_flate_push(pdf_flate_rows *f, const unsigned char *row, std::size_t length,
                    pdf_flate_take take, void *context)
{
    if (f == nullptr || f->stream_done)
        return false;
    f->z.next_in = const_cast<unsigned char *>(row);
    f->z.avail_in = static_cast<uInt>(length);
    return push_through(f, Z_NO_FLUSH, take, context);
}

bool pdf_flate_push_end(pdf_flate_rows *f, pdf_flate_take take, void *context)
{
    if (f == nullptr || f->stream_done)
        return false;
    f->rows_done = true;
    f->z.next_in = nullptr;
    f->z.avail_in = 0;
    return push_through(f, Z_FINISH, take, context);
}
