// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// flate.cpp - the Flate stage: stream data deflated by zlib on their way to the next writer.
#include "output_internal.h"

#include <climits>
#include <zlib.h>

namespace {

// zlib asks for its memory through these, so running out of it is seen
// where every other allocation of the library is seen.
voidpf flate_alloc(voidpf, uInt items, uInt size)
{
    return PDF_malloc(static_cast<std::size_t>(items) * size, "pdf_flate_begin");
}

void flate_free(voidpf, voidpf block) { PDF_free(block); }

pdf_flate_stage *stage_of(pdf_writer *self) { return reinterpret_cast<pdf_flate_stage *>(self); }

// Runs deflate over what zlib holds as input with `flush`, passing each
// block on, until a block is left with room: zlib then wants more input
// or, finishing, has ended the zlib stream.
void deflate_into_blocks(pdf_flate_stage *s, int flush)
{
    z_stream *z = s->zlib;
    do {
        z->next_out = s->out;
        z->avail_out = sizeof s->out;
        deflate(z, flush);
        pdf_write(s->writer.next, s->out, sizeof s->out - z->avail_out);
    } while (z->avail_out == 0);
}

void flate_write(pdf_writer *self, const unsigned char *data, std::size_t length)
{
    pdf_flate_stage *s = stage_of(self);
    if (s->failed != 0 || s->zlib == nullptr)
        return;
    s->dirty = 1;
    // zlib counts its input in uInt; larger writes go in parts.
    while (length != 0) {
        uInt part = length > UINT_MAX ? UINT_MAX : static_cast<uInt>(length);
        s->zlib->next_in = const_cast<Bytef *>(data);
        s->zlib->avail_in = part;
        deflate_into_blocks(s, Z_NO_FLUSH);
        data += part;
        length -= part;
    }
}

// Ends the zlib stream (its checksum included) and starts a new one, so
// the stage can take the next stream's data.
void flate_finish(pdf_writer *self)
{
    pdf_flate_stage *s = stage_of(self);
    if (s->failed != 0 || s->zlib == nullptr)
        return;
    s->zlib->next_in = nullptr;
    s->zlib->avail_in = 0;
    deflate_into_blocks(s, Z_FINISH);
    deflateReset(s->zlib);
    s->dirty = 0;
}

} // namespace

bool pdf_flate_begin(pdf_flate_stage *stage, pdf_writer *next, void (*on_error)(void *context),
                     void *context, z_stream **spare)
{
    stage->writer.write = flate_write;
    stage->writer.finish = flate_finish;
    stage->writer.next = next;
    stage->on_error = on_error;
    stage->context = context;
    stage->failed = 0;
    stage->dirty = 0;
    stage->spare = spare;
    if (spare != nullptr && *spare != nullptr) {
        stage->zlib = *spare;
        *spare = nullptr;
        return true;
    }
    stage->zlib = static_cast<z_stream *>(PDF_malloc(sizeof(z_stream), "pdf_flate_begin"));
    if (stage->zlib != nullptr) {
        stage->zlib->zalloc = flate_alloc;
        stage->zlib->zfree = flate_free;
        stage->zlib->opaque = nullptr;
        if (deflateInit(stage->zlib, Z_DEFAULT_COMPRESSION) == Z_OK)
            return true;
        // What deflateInit took it has given back already.
        PDF_free(stage->zlib);
        stage->zlib = nullptr;
    }
    stage->failed = 1;
    if (on_error != nullptr)
        on_error(context);
    return false;
}

void pdf_flate_release(pdf_flate_stage *stage)
{
    if (stage->zlib == nullptr)
        return;
    if (stage->spare != nullptr && *stage->spare == nullptr) {
        // A stream given up part-way (a failed document) is reset too.
        if (stage->dirty != 0)
            deflateReset(stage->zlib);
        *stage->spare = stage->zlib;
    } else {
        deflateEnd(stage->zlib);
        PDF_free(stage->zlib);
    }
    stage->zlib = nullptr;
}

void pdf_flate_spare_end(z_stream **spare)
{
    if (*spare == nullptr)
        return;
    deflateEnd(*spare);
    PDF_free(*spare);
    *spare = nullptr;
}
