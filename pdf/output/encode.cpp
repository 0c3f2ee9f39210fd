// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encode.cpp - data sources over memory, the pump that runs a source, and the ASCII85 and ASCIIHex
// stages.
#include "output_internal.h"

#include <array>

namespace {

// The memory source: the caller's whole block as one chunk, then nothing.
// init starts it over, so every run of the source delivers the block.
void memory_init(PDF *, PDF_data_source *src)
{
    src->next_byte = nullptr;
    src->bytes_available = 0;
}

void memory_terminate(PDF *, PDF_data_source *) {}

int memory_fill(PDF *, PDF_data_source *src)
{
    if (src->next_byte != nullptr)
        return 0;
    if (src->buffer_start == nullptr || src->buffer_length <= 0)
        return 0;
    src->next_byte = src->buffer_start;
    src->bytes_available = src->buffer_length;
    return 1;
}

// Stages collect their output in their own block and pass it on when it is
// full, so the writer after them sees few large writes.
template <typename Stage> void pass_on(Stage *stage)
{
    pdf_write(stage->writer.next, stage->out, stage->used);
    stage->used = 0;
}

// ---- ASCII85 -------------------------------------------------------------

// Powers of 85 from the most significant digit down.
constexpr std::array<unsigned int, 5> pow85 = {52200625u, 614125u, 7225u, 85u, 1u};

// Emits `n` encoded characters, breaking the line after the 64th.
void a85_emit(pdf_ascii85_stage *s, const unsigned char *chars, int n)
{
    for (int i = 0; i < n; ++i) {
        if (s->used + 2 > sizeof s->out)
            pass_on(s);
        s->out[s->used++] = chars[i];
        if (++s->column == 64) {
            s->out[s->used++] = '\n';
            s->column = 0;
        }
    }
}

// The first `count` base-85 digits of `value`, offset by '!'.
void a85_digits(pdf_ascii85_stage *s, unsigned int value, int count)
{
    unsigned char digits[5];
    for (int i = 0; i < count; ++i) {
        std::size_t k = static_cast<std::size_t>(i);
        unsigned int digit = value / pow85[k];
        digits[i] = static_cast<unsigned char>(digit + 33u);
        value -= digit * pow85[k];
    }
    a85_emit(s, digits, count);
}

void a85_group(pdf_ascii85_stage *s, unsigned int value)
{
    if (value == 0) {
        const unsigned char z = 'z';
        a85_emit(s, &z, 1);
        return;
    }
    a85_digits(s, value, 5);
}

void a85_write(pdf_writer *self, const unsigned char *p, std::size_t length)
{
    auto *s = reinterpret_cast<pdf_ascii85_stage *>(self);
    const unsigned char *end = p + length;
    s->taken += static_cast<long long>(length);
    while (s->pending_count != 0 && p != end) {
        s->pending = (s->pending << 8) | *p++;
        if (++s->pending_count == 4) {
            a85_group(s, s->pending);
            s->pending = 0;
            s->pending_count = 0;
        }
    }
    for (; end - p >= 4; p += 4) {
        unsigned int value = (static_cast<unsigned int>(p[0]) << 24) |
                             (static_cast<unsigned int>(p[1]) << 16) |
                             (static_cast<unsigned int>(p[2]) << 8) | p[3];
        a85_group(s, value);
    }
    for (; p != end; ++p) {
        s->pending = (s->pending << 8) | *p;
        ++s->pending_count;
    }
}

// The final partial group: missing low-order bytes are zero and only n + 1
// digits are written, never 'z'. The end mark is not counted in the line.
void a85_finish(pdf_writer *self)
{
    auto *s = reinterpret_cast<pdf_ascii85_stage *>(self);
    if (s->pending_count != 0) {
        unsigned int value = s->pending << (8 * (4 - s->pending_count));
        a85_digits(s, value, s->pending_count + 1);
    }
    pass_on(s);
    pdf_write(s->writer.next, "~>\n");
    pdf_ascii85_begin(s, s->writer.next);
}

// ---- ASCIIHex ---------------------------------------------------------------

void hex_write(pdf_writer *self, const unsigned char *p, std::size_t length)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    auto *s = reinterpret_cast<pdf_asciihex_stage *>(self);
    for (const unsigned char *end = p + length; p != end; ++p) {
        if (s->used + 3 > sizeof s->out)
            pass_on(s);
        s->out[s->used++] = static_cast<unsigned char>(digits[*p >> 4]);
        s->out[s->used++] = static_cast<unsigned char>(digits[*p & 0x0F]);
        s->column += 2;
        if (s->column >= 64) {
            s->out[s->used++] = '\n';
            s->column = 0;
        }
    }
}

void hex_finish(pdf_writer *self)
{
    auto *s = reinterpret_cast<pdf_asciihex_stage *>(self);
    pass_on(s);
    pdf_write(s->writer.next, ">\n");
    pdf_asciihex_begin(s, s->writer.next);
}

} // namespace

void PDF_data_source_from_buf(PDF *, PDF_data_source *src, unsigned char *buf, long length)
{
    if (src == nullptr)
        return;
    src->init = memory_init;
    src->fill = memory_fill;
    src->terminate = memory_terminate;
    src->buffer_start = buf;
    src->buffer_length = length;
    src->bytes_available = 0;
    src->next_byte = nullptr;
}

void pdf_ascii85_begin(pdf_ascii85_stage *stage, pdf_writer *next)
{
    stage->writer.write = a85_write;
    stage->writer.finish = a85_finish;
    stage->writer.next = next;
    stage->pending = 0;
    stage->pending_count = 0;
    stage->column = 0;
    stage->taken = 0;
    stage->used = 0;
}

void pdf_asciihex_begin(pdf_asciihex_stage *stage, pdf_writer *next)
{
    stage->writer.write = hex_write;
    stage->writer.finish = hex_finish;
    stage->writer.next = next;
    stage->column = 0;
    stage->used = 0;
}

// A chunk that fill announced but that holds nothing usable (no bytes, a
// negative count, no pointer) is taken as empty: the pump asks for the next
// one instead of reading beyond what the source gave.
long long pdf_pump(PDF *pdf, PDF_data_source *src, pdf_writer *to, const pdf_sink *sink)
{
    long long delivered = 0;
    src->init(pdf, src);
    while ((sink == nullptr || sink->failed == 0) && src->fill(pdf, src) != 0) {
        if (src->bytes_available <= 0 || src->next_byte == nullptr)
            continue;
        std::size_t n = static_cast<std::size_t>(src->bytes_available);
        pdf_write(to, src->next_byte, n);
        delivered += src->bytes_available;
    }
    src->terminate(pdf, src);
    return delivered;
}
