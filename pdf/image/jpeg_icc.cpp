// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_icc.cpp - ICC profiles of JPEG files: the APP2 chunk table, the profile header check and
// the source that copies the chunks from the file.
#include "jpeg_internal.h"

#include <cstring>

namespace {

// The profile source. init starts at the first chunk; each fill hands out
// up to 512 bytes of one chunk, seeking only when a chunk begins, so it can
// run any number of times and streams the same bytes each time.
void icc_init(PDF *, PDF_data_source *src)
{
    auto *record = pdf_jpeg_record_of(static_cast<PDF_image *>(src->private_data));
    pdf_icc_chunks &icc = record->icc;
    icc.at = 0;
    icc.done = 0;
    icc.placed = false;
    icc.ended = false;
    src->next_byte = nullptr;
    src->bytes_available = 0;
    src->buffer_start = record->icc_buffer;
    src->buffer_length = pdf_jpeg_chunk;
    // What the stream holds from an earlier read is dropped, as for the
    // image's own source: the bytes come from the file as it is now.
    std::clearerr(record->image.fp);
    std::fflush(record->image.fp);
}

int icc_fill(PDF *pdf, PDF_data_source *src)
{
    auto *record = pdf_jpeg_record_of(static_cast<PDF_image *>(src->private_data));
    pdf_icc_chunks &icc = record->icc;
    FILE *fp = record->image.fp;
    while (!icc.ended && icc.at < icc.count && icc.done >= icc.chunk[icc.at].length) {
        ++icc.at;
        icc.done = 0;
        icc.placed = false;
    }
    if (icc.ended || icc.at >= icc.count || fp == nullptr || record->read_failed)
        return 0;
    const pdf_icc_chunk &chunk = icc.chunk[icc.at];
    if (!icc.placed) {
        if (std::fseek(fp, chunk.offset + icc.done, SEEK_SET) != 0) {
            icc.ended = true;
            return 0;
        }
        icc.placed = true;
    }
    long left = chunk.length - icc.done;
    auto want = static_cast<std::size_t>(left < pdf_jpeg_chunk ? left : pdf_jpeg_chunk);
    std::size_t got = pdf_read_bytes(record->icc_buffer, want, fp);
    if (got < want) {
        // The file ends early (it shrank since it was opened), or fails.
        icc.ended = true;
        if (std::ferror(fp)) {
            pdf_jpeg_read_error(pdf, record);
            return 0;
        }
    }
    icc.done += static_cast<long>(got);
    src->next_byte = record->icc_buffer;
    src->bytes_available = static_cast<long>(got);
    return got != 0 ? 1 : 0;
}

void icc_terminate(PDF *, PDF_data_source *src)
{
    src->next_byte = nullptr;
    src->bytes_available = 0;
    src->buffer_start = nullptr;
}

} // namespace

void pdf_icc_note_chunk(pdf_icc_chunks *icc, int sequence, int count, long offset, long length)
{
    if (icc->broken)
        return;
    if (sequence < 1 || count < 1 || sequence > count || (icc->count != 0 && count != icc->count) ||
        icc->chunk[sequence - 1].offset != 0) {
        icc->broken = true;
        return;
    }
    icc->count = count;
    icc->chunk[sequence - 1] = pdf_icc_chunk{offset, length};
    ++icc->noted;
}

long pdf_icc_size(const pdf_icc_chunks *icc)
{
    if (icc->broken || icc->count == 0 || icc->noted != icc->count)
        return 0;
    long size = 0;
    for (int i = 0; i < icc->count; ++i)
        size += icc->chunk[i].length;
    return size;
}

bool pdf_jpeg_profile_fits(pdf_jpeg_record *record, bool *read_error)
{
    *read_error = false;
    long size = pdf_icc_size(&record->icc);
    if (size == 0)
        return false;
    // The header may in principle be spread over several chunks.
    unsigned char header[pdf_icc_header_size];
    std::size_t have = 0;
    FILE *fp = record->image.fp;
    for (int i = 0; i < record->icc.count && have < sizeof header; ++i) {
        const pdf_icc_chunk &chunk = record->icc.chunk[i];
        std::size_t want = sizeof header - have;
        if (static_cast<std::size_t>(chunk.length) < want)
            want = static_cast<std::size_t>(chunk.length);
        if (std::fseek(fp, chunk.offset, SEEK_SET) != 0)
            return false;
        std::size_t got = pdf_read_bytes(header + have, want, fp);
        have += got;
        if (got < want) {
            *read_error = std::ferror(fp) != 0;
            return false;
        }
    }
    return pdf_icc_components(header, have, static_cast<std::size_t>(size)) ==
           static_cast<int>(record->image.components);
}

void pdf_jpeg_icc_source(pdf_jpeg_record *record)
{
    PDF_image &image = record->image;
    image.icc.init = icc_init;
    image.icc.fill = icc_fill;
    image.icc.terminate = icc_terminate;
    image.icc.private_data = &image;
    image.icc_components = static_cast<int>(image.components);
}
