// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// type1.cpp - font descriptors and embedded Type 1 font programs.
#include "font_internal.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Font descriptor flag values (PDF flag bit n has the value 2^(n-1)).
constexpr long FLAG_FIXED_PITCH = 1;
constexpr long FLAG_SYMBOLIC = 4;
constexpr long FLAG_NONSYMBOLIC = 32;
constexpr long FLAG_ITALIC = 64;
constexpr long FLAG_SMALL_CAP = 131072;
constexpr long FLAG_FORCE_BOLD = 262144;

// The italic angle as an integer, truncated toward zero; values beyond
// the range of int (only a damaged file has them) are held at its ends.
int truncated_angle(double angle)
{
    if (std::isnan(angle))
        return 0;
    if (angle >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (angle <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(angle);
}

constexpr std::size_t T1_LINE_BUFFER = 256;
constexpr std::size_t T1_CHUNK_MAX = T1_LINE_BUFFER - 1; // and the terminating NUL
constexpr char EEXEC_LINE[] = "currentfile eexec";

// Whether a character of the encrypted part is a hexadecimal digit as
// the format writes them ('0' to 'F'; the few signs between '9' and 'A'
// pass too and count as 0).
bool plain_hex(unsigned char c) { return c >= '0' && c <= 'F'; }

bool lower_hex(unsigned char c) { return c >= 'a' && c <= 'f'; }

// White space between the digits, line ends included, carries nothing.
bool hex_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The value of one digit. Lower-case digits are reported (they are not
// the upper-case form), but they still give their true value so the font
// stays intact; every other character counts as 0.
unsigned hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    if (lower_hex(c))
        return static_cast<unsigned>(c - 'a' + 10);
    return 0;
}

// A character as a message shows it: itself when printable, else its
// code, so no message carries a control character or a NUL; a digit
// without a partner (-1) as "end of line".
struct shown_char {
    char text[16];
};
shown_char shown(int c)
{
    shown_char s{};
    if (c < 0)
        std::snprintf(s.text, sizeof s.text, "end of line");
    else if (c > 0x20 && c < 0x7F)
        std::snprintf(s.text, sizeof s.text, "%c", c);
    else
        std::snprintf(s.text, sizeof s.text, "0x%02X", static_cast<unsigned>(c));
    return s;
}

// Reports the first pair of a file with lower-case digits, and the first
// with any other character that is no digit (a digit without a partner
// included): a file whose every line is lower case says so once, not once
// per pair.
void check_pair(PDF *pdf, pdf_t1data *t1, unsigned char high, int low)
{
    bool low_plain = low >= 0 && plain_hex(static_cast<unsigned char>(low));
    if (plain_hex(high) && low_plain)
        return;
    bool lower = (plain_hex(high) || lower_hex(high)) &&
                 (low_plain || (low >= 0 && lower_hex(static_cast<unsigned char>(low))));
    int &warned = lower ? t1->warned_lower : t1->warned_bogus;
    if (warned != 0)
        return;
    warned = 1;
    pdf_error(pdf, PDF_WARNING, "Bogus Type 1 font ASCII data (%s, %s)", shown(high).text,
              shown(low).text);
}

// Decodes the digits of one chunk in place, two to a byte, white space
// skipped; a digit whose partner is in the next chunk of the same line
// waits for it. At the end of a line a digit left without a partner is
// completed by 0. Never writes ahead of what it has read. Returns the
// number of bytes.
std::size_t decode_hex(PDF *pdf, pdf_t1data *t1, unsigned char *chunk, std::size_t count,
                       bool line_ends)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char c = chunk[i];
        if (hex_space(c))
            continue;
        if (t1->pending_digit < 0) {
            t1->pending_digit = c;
            continue;
        }
        auto high = static_cast<unsigned char>(t1->pending_digit);
        t1->pending_digit = -1;
        check_pair(pdf, t1, high, c);
        chunk[out++] = static_cast<unsigned char>(16 * hex_value(high) + hex_value(c));
    }
    if (line_ends && t1->pending_digit >= 0) {
        auto high = static_cast<unsigned char>(t1->pending_digit);
        t1->pending_digit = -1;
        check_pair(pdf, t1, high, -1);
        chunk[out++] = static_cast<unsigned char>(16 * hex_value(high));
    }
    return out;
}

// At most 255 characters of a line, the newline included when it comes
// within them, then a NUL: what fgets reads, but with the true count even
// when the line holds NUL bytes.
std::size_t read_chunk(FILE *fp, unsigned char *buffer)
{
    std::size_t count = 0;
    while (count < T1_CHUNK_MAX) {
        int ch = std::getc(fp);
        if (ch == EOF)
            break;
        buffer[count++] = static_cast<unsigned char>(ch);
        if (ch == '\n')
            break;
    }
    buffer[count] = '\0';
    return count;
}

// The trailer begins with the first line made only of '0' characters and
// ended by a newline (a carriage return before it allowed); a line of
// zeros longer than a chunk counts once its first chunk is all zeros. An
// empty line counts too, but not in the clear text, where programs keep
// blank lines of their own. `chunk` begins a line.
bool starts_trailer(const unsigned char *chunk, std::size_t count, int portion)
{
    std::size_t n = count;
    bool newline = n > 0 && chunk[n - 1] == '\n';
    if (newline) {
        --n;
        if (n > 0 && chunk[n - 1] == '\r')
            --n;
    } else if (count < T1_CHUNK_MAX) {
        return false; // the last line of the file, without a newline
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (chunk[i] != '0')
            return false;
    }
    return n > 0 || portion != T1_CLEARTEXT;
}

} // namespace

long pdf_font_flags(const PDF_font *font, const char *name)
{
    long flags = 0;
    if (font->is_fixed_pitch != 0)
        flags += FLAG_FIXED_PITCH;
    if (std::strcmp(font->encoding_scheme, "AdobeStandardEncoding") == 0)
        flags += FLAG_NONSYMBOLIC;
    else
        flags += FLAG_SYMBOLIC;
    if (font->italic_angle < 0)
        flags += FLAG_ITALIC;
    std::size_t length = std::strlen(name);
    if (std::strstr(name, "Caps") != nullptr ||
        (length >= 2 && std::strcmp(name + length - 2, "SC") == 0))
        flags += FLAG_SMALL_CAP;
    if (std::strcmp(font->weight, "Bold") == 0)
        flags += FLAG_FORCE_BOLD;
    return flags;
}

void pdf_put_font_descriptor(PDF *pdf, const char *name, long descriptor_id, long fontfile_id)
{
    const PDF_font *font = pdf->font;
    pdf_begin_obj(pdf, descriptor_id);
    pdf_puts(pdf, "<</Type /FontDescriptor\n");
    pdf_printf(pdf, "/Ascent %d\n/CapHeight %d\n/Descent %d\n", font->ascender, font->cap_height,
               font->descender);
    pdf_printf(pdf, "/Flags %ld\n", pdf_font_flags(font, name));
    pdf_printf(pdf, "/FontBBox [%d %d %d %d ]\n", font->font_bbox.llx, font->font_bbox.lly,
               font->font_bbox.urx, font->font_bbox.ury);
    pdf_puts(pdf, "/FontName ");
    pdf_put_name(pdf_out(pdf), name);
    pdf_puts(pdf, "\n");
    pdf_printf(pdf, "/ItalicAngle %d\n", truncated_angle(font->italic_angle));
    pdf_printf(pdf, "/StemV %d\n", font->std_vw);
    if (fontfile_id != 0)
        pdf_printf(pdf, "/FontFile %ld 0 R\n", fontfile_id);
    pdf_puts(pdf, ">>\nendobj\n");
}

// The font-file stream holds the program as PDF wants it: clear text,
// the encrypted part in binary, the trailer; /Length1 to /Length3 count
// those three parts of the decoded program, /Length the bytes stored
// (hexadecimal digits in ASCII mode).
void pdf_put_font_file(PDF *pdf, long fontfile_id, pdf_t1data *t1)
{
    int coding = pdf_compressed_coding(pdf, pdf_ascii(pdf) ? CODING_ASCIIHEX : CODING_RAW);
    pdf_stream file;
    if (pdf_stream_begin(pdf, &file, fontfile_id, coding, 3) == 0)
        return;
    pdf_write_filters(pdf, coding, nullptr, nullptr, false, false);
    pdf_stream_data(pdf, &file);

    PDF_data_source src{};
    src.init = pdf_t1data_init;
    src.fill = pdf_t1data_fill;
    src.terminate = pdf_t1data_terminate;
    src.private_data = t1;
    pdf_stream_copy(pdf, &file, &src);

    file.extra_lengths[0] = t1->length1;
    file.extra_lengths[1] = t1->length2;
    file.extra_lengths[2] = t1->length3;
    pdf_stream_end(pdf, &file);
}

void pdf_t1data_init(PDF *pdf, PDF_data_source *src)
{
    auto *t1 = static_cast<pdf_t1data *>(src->private_data);
    t1->portion = T1_CLEARTEXT;
    t1->length1 = 0;
    t1->length2 = 0;
    t1->length3 = 0;
    t1->mid_line = 0;
    t1->pending_digit = -1;
    t1->warned_lower = 0;
    t1->warned_bogus = 0;
    src->buffer_start = static_cast<unsigned char *>(PDF_malloc(T1_LINE_BUFFER, "pdf_t1data_init"));
    src->buffer_length = src->buffer_start != nullptr ? static_cast<long>(T1_LINE_BUFFER) : 0;
    src->next_byte = src->buffer_start;
    src->bytes_available = 0;
    // Without the buffer the source delivers nothing, and an empty program
    // must not pass for the embedded font.
    if (src->buffer_start == nullptr)
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the read buffer for a font program");
}

// One line per chunk, a line longer than the buffer in several. Clear text
// and trailer are delivered as read; the encrypted part is decoded from
// hexadecimal in place. The portions change only at the start of a line:
// the eexec line starts the encrypted part with the line after it, the
// first line of zeros starts the trailer.
int pdf_t1data_fill(PDF *pdf, PDF_data_source *src)
{
    auto *t1 = static_cast<pdf_t1data *>(src->private_data);
    unsigned char *chunk = src->buffer_start;
    if (chunk == nullptr)
        return 0;
    std::size_t count = read_chunk(t1->fontfile, chunk);
    if (count == 0) {
        // A file that ends right after a full chunk of digits may leave
        // one without its partner.
        if (t1->portion != T1_ENCRYPTED || t1->pending_digit < 0)
            return 0;
        src->next_byte = chunk;
        src->bytes_available = static_cast<long>(decode_hex(pdf, t1, chunk, 0, true));
        t1->length2 += src->bytes_available;
        return 1;
    }

    bool line_start = t1->mid_line == 0;
    // A chunk shorter than the buffer that holds no newline ends the file.
    bool line_ends = chunk[count - 1] == '\n' || count < T1_CHUNK_MAX;
    t1->mid_line = line_ends ? 0 : 1;
    if (line_start && starts_trailer(chunk, count, t1->portion))
        t1->portion = T1_TRAILER;
    src->next_byte = chunk;
    long k = static_cast<long>(count);
    switch (t1->portion) {
    case T1_CLEARTEXT:
        t1->length1 += k;
        src->bytes_available = k;
        break;
    case T1_ENCRYPTED: {
        long bytes = static_cast<long>(decode_hex(pdf, t1, chunk, count, line_ends));
        t1->length2 += bytes;
        src->bytes_available = bytes;
        break;
    }
    default:
        t1->length3 += k;
        src->bytes_available = k;
        break;
    }

    if (line_start && t1->portion != T1_ENCRYPTED &&
        std::strncmp(reinterpret_cast<const char *>(chunk), EEXEC_LINE, sizeof EEXEC_LINE - 1) == 0)
        t1->portion = T1_ENCRYPTED;
    return 1;
}

void pdf_t1data_terminate(PDF *, PDF_data_source *src)
{
    PDF_free(src->buffer_start);
    src->buffer_start = nullptr;
    src->buffer_length = 0;
}
