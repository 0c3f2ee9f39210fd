// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encode.cpp - data sources over memory, raw stream copy, ASCII85 and ASCIIHex encoders.
#include "output_internal.h"

#include <array>
#include <cstdio>

namespace {

// The memory source: one chunk, the caller's whole block, then nothing.
// init and terminate have nothing to acquire or release.
void memory_init(PDF *, PDF_data_source *) {}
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

// A chunk that fill announced but that holds nothing usable (no bytes, a
// negative count, no pointer) is taken as empty: every consumer then asks
// for the next one instead of reading beyond what the source gave.
bool chunk_empty(const PDF_data_source *src)
{
    return src->bytes_available <= 0 || src->next_byte == nullptr;
}

// Encoded output is gathered here and handed to the stream in large
// writes; a failed write is reported once per stream, with the message of
// the routine whose output it is, so a returning handler is not flooded.
class OutBuffer {
  public:
    OutBuffer(PDF *pdf, const char *message) : pdf_(pdf), message_(message) {}
    OutBuffer(const OutBuffer &) = delete;
    OutBuffer &operator=(const OutBuffer &) = delete;
    ~OutBuffer() { flush(); }

    void put(char c)
    {
        if (used_ == data_.size())
            flush();
        data_[used_++] = c;
    }
    // Room for `n` more characters without a flush in between.
    char *reserve(std::size_t n)
    {
        if (data_.size() - used_ < n)
            flush();
        return data_.data() + used_;
    }
    void commit(std::size_t n) { used_ += n; }

    void flush()
    {
        if (used_ == 0)
            return;
        std::size_t written = pdf_write_bytes(data_.data(), used_, pdf_->fp);
        if (written != used_ && !reported_) {
            reported_ = true;
            pdf_error(pdf_, PDF_FATAL_ERROR, "%s", message_);
        }
        used_ = 0;
    }

  private:
    PDF *pdf_;
    const char *message_;
    bool reported_ = false;
    std::size_t used_ = 0;
    std::array<char, 16384> data_{};
};

// Powers of 85 from the most significant digit down.
constexpr std::array<unsigned int, 5> pow85 = {52200625u, 614125u, 7225u, 85u, 1u};

// Writes the first `count` base-85 digits of `value` (offset by '!') into out.
void put_digits(char *out, unsigned int value, int count)
{
    for (int i = 0; i < count; ++i) {
        std::size_t k = static_cast<std::size_t>(i);
        unsigned int digit = value / pow85[k];
        out[i] = static_cast<char>(digit + 33u);
        value -= digit * pow85[k];
    }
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

// One byte of encoded output; lines are broken after 64 characters.
void pdf_outbyte(PDF *pdf, unsigned char c)
{
    if (pdf_failed(pdf))
        return;
    if (std::fputc(c, pdf->fp) == EOF)
        pdf_error(pdf, PDF_FATAL_ERROR, "Write error in pdf_outbyte()");
    if (++pdf->out_column >= 64) {
        std::fputc('\n', pdf->fp);
        pdf->out_column = 0;
    }
}

// ASCII85: big-endian groups of four bytes as five base-85 digits, 'z' for
// a whole group of zeros, a final partial group of n bytes as n + 1 digits,
// then "~>". The digits are laid out in lines of exactly 64 characters
// counted by out_column; the end mark is written after them without
// counting, so a last line may carry 65 characters.
void pdf_ASCII85Encode(PDF *pdf, PDF_data_source *src)
{
    if (pdf_failed(pdf) || src == nullptr)
        return;

    src->init(pdf, src);
    int more = src->fill(pdf, src);
    while (more != 0 && chunk_empty(src))
        more = src->fill(pdf, src);
    if (more == 0) {
        pdf_error(pdf, PDF_WARNING, "Data underrun in pdf_ASCII85Encode");
        src->terminate(pdf, src);
        std::fputs("~>\n", pdf->fp);
        return;
    }

    pdf->out_column = 0;
    int column = 0;
    {
        OutBuffer out(pdf, "Write error in pdf_outbyte()");

        // Emits n encoded characters, breaking the line at column 64.
        auto emit = [&](const char *chars, int n) {
            if (column + n < 64) {
                char *dst = out.reserve(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    dst[i] = chars[i];
                out.commit(static_cast<std::size_t>(n));
                column += n;
                return;
            }
            for (int i = 0; i < n; ++i) {
                out.put(chars[i]);
                if (++column == 64) {
                    out.put('\n');
                    column = 0;
                }
            }
        };
        auto emit_group = [&](unsigned int value) {
            if (value == 0) {
                emit("z", 1);
                return;
            }
            char digits[5];
            put_digits(digits, value, 5);
            emit(digits, 5);
        };

        // A group may straddle chunks: `pending` holds its first bytes.
        unsigned int pending = 0;
        int pending_count = 0;
        while (more != 0) {
            if (!chunk_empty(src)) {
                const unsigned char *p = src->next_byte;
                const unsigned char *end = p + src->bytes_available;
                while (pending_count != 0 && p != end) {
                    pending = (pending << 8) | *p++;
                    if (++pending_count == 4) {
                        emit_group(pending);
                        pending = 0;
                        pending_count = 0;
                    }
                }
                for (; end - p >= 4; p += 4) {
                    unsigned int value = (static_cast<unsigned int>(p[0]) << 24) |
                                         (static_cast<unsigned int>(p[1]) << 16) |
                                         (static_cast<unsigned int>(p[2]) << 8) | p[3];
                    emit_group(value);
                }
                for (; p != end; ++p) {
                    pending = (pending << 8) | *p;
                    ++pending_count;
                }
                src->next_byte = const_cast<unsigned char *>(end);
                src->bytes_available = 0;
            }
            more = src->fill(pdf, src);
        }

        // The final partial group: missing low-order bytes are zero and
        // only n + 1 digits are written, never 'z'.
        if (pending_count != 0) {
            unsigned int value = pending << (8 * (4 - pending_count));
            char digits[5];
            put_digits(digits, value, pending_count + 1);
            emit(digits, pending_count + 1);
        }
    }
    pdf->out_column = column;

    src->terminate(pdf, src);
    std::fputs("~>\n", pdf->fp);
}

// Hexadecimal: two upper-case digits per byte, 64 digits to a line
// whatever the chunk sizes, then ">".
void pdf_ASCIIHexEncode(PDF *pdf, PDF_data_source *src)
{
    if (pdf_failed(pdf) || src == nullptr)
        return;
    static constexpr char digits[] = "0123456789ABCDEF";

    src->init(pdf, src);
    {
        OutBuffer out(pdf, "Write error in pdf_ASCIIHexEncode()");
        int column = 0;
        while (src->fill(pdf, src) != 0) {
            if (chunk_empty(src))
                continue;
            const unsigned char *p = src->next_byte;
            const unsigned char *end = p + src->bytes_available;
            for (; p != end; ++p) {
                char *dst = out.reserve(3);
                dst[0] = digits[*p >> 4];
                dst[1] = digits[*p & 0x0F];
                column += 2;
                if (column >= 64) {
                    dst[2] = '\n';
                    column = 0;
                    out.commit(3);
                } else {
                    out.commit(2);
                }
            }
        }
    }
    src->terminate(pdf, src);
    std::fputs(">\n", pdf->fp);
}

// The raw copy of binary mode: every chunk as it comes. A failed write is
// a fatal error, reported once per stream.
void pdf_copy_source(PDF *pdf, PDF_data_source *src)
{
    if (pdf_failed(pdf) || src == nullptr)
        return;
    bool reported = false;
    src->init(pdf, src);
    while (src->fill(pdf, src) != 0) {
        if (chunk_empty(src))
            continue;
        std::size_t n = static_cast<std::size_t>(src->bytes_available);
        if (pdf_write_bytes(src->next_byte, n, pdf->fp) != n && !reported) {
            reported = true;
            pdf_error(pdf, PDF_FATAL_ERROR, "Write error in pdf_copy_source()");
        }
    }
    src->terminate(pdf, src);
}
