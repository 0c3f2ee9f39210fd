// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// flate.cpp - the Flate stage: stream data deflated by libdeflate on their way to the next writer.
#include "output_internal.h"

namespace {

// Content streams and font programs: libdeflate's level 6 makes them
// smaller than zlib's default did, in about half the time.
constexpr int stream_level = 6;

pdf_flate_stage *stage_of(pdf_writer *self) { return reinterpret_cast<pdf_flate_stage *>(self); }

// Memory ran out part-way: the stream would lack its data, and the
// document is told once.
void give_up(pdf_flate_stage *s)
{
    s->failed = 1;
    if (s->on_error != nullptr)
        s->on_error(s->context);
}

void pass_on(pdf_flate_stage *s, bool last)
{
    const unsigned char *bytes = nullptr;
    std::size_t size = 0;
    if (!pdf_deflater_seal(s->deflater, last, &bytes, &size)) {
        give_up(s);
        return;
    }
    pdf_write(s->writer.next, bytes, size);
}

void flate_write(pdf_writer *self, const unsigned char *data, std::size_t length)
{
    pdf_flate_stage *s = stage_of(self);
    if (s->failed != 0 || s->deflater == nullptr)
        return;
    s->dirty = 1;
    while (length != 0) {
        std::size_t took = pdf_deflater_take(s->deflater, data, length, 0);
        if (took == 0) {
            give_up(s);
            return;
        }
        data += took;
        length -= took;
        if (pdf_deflater_full(s->deflater)) {
            pass_on(s, false);
            if (s->failed != 0)
                return;
        }
    }
}

// Ends the zlib stream (its checksum included), so the stage can take the
// next stream's data.
void flate_finish(pdf_writer *self)
{
    pdf_flate_stage *s = stage_of(self);
    if (s->failed != 0 || s->deflater == nullptr)
        return;
    pass_on(s, true);
    s->dirty = 0;
}

} // namespace

bool pdf_flate_begin(pdf_flate_stage *stage, pdf_writer *next, void (*on_error)(void *context),
                     void *context, pdf_deflater **spare)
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
        stage->deflater = *spare;
        *spare = nullptr;
        return true;
    }
    stage->deflater = pdf_deflater_new(stream_level, "pdf_flate_begin");
    if (stage->deflater != nullptr)
        return true;
    stage->failed = 1;
    if (on_error != nullptr)
        on_error(context);
    return false;
}

void pdf_flate_release(pdf_flate_stage *stage)
{
    if (stage->deflater == nullptr)
        return;
    if (stage->spare != nullptr && *stage->spare == nullptr) {
        // A stream given up part-way (a failed document) is forgotten too.
        if (stage->dirty != 0)
            pdf_deflater_reset(stage->deflater);
        *stage->spare = stage->deflater;
    } else {
        pdf_deflater_free(stage->deflater);
    }
    stage->deflater = nullptr;
}

void pdf_flate_spare_end(pdf_deflater **spare)
{
    pdf_deflater_free(*spare);
    *spare = nullptr;
}
