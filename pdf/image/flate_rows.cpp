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
    pdf_deflater *deflater;
    std::size_t expected;
    const unsigned char *row; // what the segment had no room for of the last row
    std::size_t row_left;
    bool rows_done;   // next_row has said there are no more
    bool stream_done; // the zlib stream is complete
    bool out_of_memory;
};

namespace {

// libdeflate's levels by what the rows hold, chosen on the RGBA pictures
// of Debian's artwork and documentation: the decoded pictures come out
// no larger than a PNG encoder's default output of them (zlib's level 6,
// each row's filter chosen by the row), at about the time zlib's quickest
// levels took. Opacity is mostly runs, which level 6 finds about as fast
// as the quicker levels; photographs gain a hundredth from 7; flat
// pictures and indices repay the longer search of 9.
int level_of(pdf_flate_effort effort)
{
    return effort == FLATE_RUNS ? 6 : effort == FLATE_QUICK ? 7 : 9;
}

} // namespace

pdf_flate_rows *pdf_flate_rows_begin(pdf_flate_effort effort, std::size_t expected,
                                     const char *caller)
{
    auto *f = static_cast<pdf_flate_rows *>(PDF_malloc(sizeof(pdf_flate_rows), caller));
    if (f == nullptr)
        return nullptr;
    f->deflater = pdf_deflater_new(level_of(effort), caller);
    if (f->deflater == nullptr) {
        PDF_free(f);
        return nullptr;
    }
    f->expected = expected;
    return f;
}

namespace {

// Takes what it can of the row into the segment; the rest waits in the
// record. False when memory ran out.
bool take_row(pdf_flate_rows *f)
{
    std::size_t took = pdf_deflater_take(f->deflater, f->row, f->row_left, f->expected);
    if (took == 0 && f->row_left > 0)
        return false;
    f->row += took;
    f->row_left -= took;
    return true;
}

} // namespace

// Rows are taken only when the one before is all in a segment, so a row
// source may reuse its buffer from one row to the next. A chunk is handed
// out when a segment is full or the stream is complete; every non-zero
// return carries at least one byte.
int pdf_flate_fill(PDF *pdf, pdf_flate_rows *f, PDF_data_source *src, pdf_next_row next_row,
                   void *context)
{
    if (f == nullptr || f->stream_done)
        return 0;
    bool failed = false;
    const unsigned char *bytes = nullptr;
    std::size_t size = 0;
    while (size == 0 && !f->stream_done) {
        if (pdf_deflater_full(f->deflater)) {
            failed = !pdf_deflater_seal(f->deflater, false, &bytes, &size);
            f->stream_done = failed;
            continue;
        }
        if (f->row_left > 0) {
            failed = !take_row(f);
            f->stream_done = failed;
            continue;
        }
        if (!f->rows_done) {
            // The state is in the record before next_row runs: a source
            // that leaves it by longjmp finds the rows so far kept.
            const unsigned char *row = nullptr;
            std::size_t length = 0;
            if (next_row(context, &row, &length)) {
                f->row = row;
                f->row_left = length;
            } else {
                f->rows_done = true;
            }
            continue;
        }
        f->stream_done = true;
        failed = !pdf_deflater_seal(f->deflater, true, &bytes, &size);
    }
    // A stream cut short would be taken for the whole picture.
    if (failed) {
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for Flate compression");
        return 0;
    }
    if (size == 0)
        return 0;
    src->next_byte = const_cast<unsigned char *>(bytes);
    src->bytes_available = static_cast<long>(size);
    return 1;
}

void pdf_flate_rows_end(pdf_flate_rows *f)
{
    if (f == nullptr)
        return;
    pdf_deflater_free(f->deflater);
    PDF_free(f);
}

bool pdf_flate_push(pdf_flate_rows *f, const unsigned char *row, std::size_t length,
                    pdf_flate_take take, void *context)
{
    if (f == nullptr || f->stream_done)
        return false;
    f->row = row;
    f->row_left = length;
    while (f->row_left > 0) {
        if (!take_row(f)) {
            f->stream_done = f->out_of_memory = true;
            return false;
        }
        if (pdf_deflater_full(f->deflater)) {
            const unsigned char *bytes = nullptr;
            std::size_t size = 0;
            if (!pdf_deflater_seal(f->deflater, false, &bytes, &size)) {
                f->stream_done = f->out_of_memory = true;
                return false;
            }
            if (!take(context, bytes, size)) {
                f->stream_done = true;
                return false;
            }
        }
    }
    return true;
}

bool pdf_flate_push_end(pdf_flate_rows *f, pdf_flate_take take, void *context)
{
    if (f == nullptr || f->stream_done)
        return false;
    f->rows_done = true;
    f->stream_done = true;
    const unsigned char *bytes = nullptr;
    std::size_t size = 0;
    if (!pdf_deflater_seal(f->deflater, true, &bytes, &size)) {
        f->out_of_memory = true;
        return false;
    }
    return take(context, bytes, size);
}

bool pdf_flate_out_of_memory(const pdf_flate_rows *f) { return f != nullptr && f->out_of_memory; }
