// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// type1.cpp - font descriptors and embedded Type 1 font programs.
#include "font_internal.h"

#include <climits>
#include <cmath>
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
constexpr char EEXEC_LINE[] = "currentfile eexec";

// Whether a character of the encrypted part is a hexadecimal digit as
// the format writes them ('0' to 'F'; the few signs between '9' and 'A'
// pass too and count as 0).
bool plain_hex(unsigned char c) { return c >= '0' && c <= 'F'; }

// The value of one digit. Lower-case digits are reported (they are not
// the upper-case form), but they still give their true value so the font
// stays intact; every other character counts as 0.
unsigned hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    return 0;
}

// One line of at most 255 characters, the newline included when the line
// has one, then a NUL: what fgets reads, but with the true count even
// when the line holds NUL bytes.
std::size_t read_line(FILE *fp, unsigned char *buffer)
{
    std::size_t count = 0;
    while (count + 1 < T1_LINE_BUFFER) {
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

// A line of '0' characters (none or more) ended by a newline: the trailer
// of zeros begins with the first such line.
bool zeros_line(const unsigned char *line, std::size_t count)
{
    if (count == 0 || line[count - 1] != '\n')
        return false;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (line[i] != '0')
            return false;
    }
    return true;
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
    pdf_put_name(pdf, name);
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
void pdf_put_font_file(PDF *pdf, long fontfile_id, PDF_t1data *t1)
{
    int coding = pdf_compressed_coding(pdf, pdf_ascii(pdf) ? PDF_CODING_ASCIIHEX : PDF_CODING_RAW);
    pdf_stream file;
    if (pdf_stream_begin(pdf, &file, fontfile_id, coding, 3) == 0)
        return;
    pdf_write_filters(pdf, coding, nullptr, nullptr, false, false);
    pdf_stream_data(pdf, &file);

    PDF_data_source src{};
    src.init = t1data_init;
    src.fill = t1data_fill;
    src.terminate = t1data_terminate;
    src.private_data = t1;
    pdf_stream_copy(pdf, &file, &src);

    file.extra_lengths[0] = t1->length1;
    file.extra_lengths[1] = t1->length2;
    file.extra_lengths[2] = t1->length3;
    pdf_stream_end(pdf, &file);
}

void t1data_init(PDF *pdf, PDF_data_source *src)
{
    auto *t1 = static_cast<PDF_t1data *>(src->private_data);
    t1->portion = T1_CLEARTEXT;
    t1->length1 = 0;
    t1->length2 = 0;
    t1->length3 = 0;
    src->buffer_start = static_cast<unsigned char *>(PDF_malloc(T1_LINE_BUFFER, "t1data_init"));
    src->buffer_length = src->buffer_start != nullptr ? static_cast<long>(T1_LINE_BUFFER) : 0;
    src->next_byte = src->buffer_start;
    src->bytes_available = 0;
    // Without the buffer the source delivers nothing, and an empty program
    // must not pass for the embedded font.
    if (src->buffer_start == nullptr)
        pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate the read buffer for a font program");
}

// One line per chunk. Clear text and trailer lines are delivered as read;
// lines of the encrypted part are decoded from hexadecimal in place, two
// digits to a byte, the pairs stopping at the newline and never going past
// the characters read (an odd last digit pairs with the newline or the
// terminating NUL, which warns and counts as 0).
int t1data_fill(PDF *pdf, PDF_data_source *src)
{
    auto *t1 = static_cast<PDF_t1data *>(src->private_data);
    unsigned char *line = src->buffer_start;
    if (line == nullptr)
        return 0;
    std::size_t count = read_line(t1->fontfile, line);
    if (count == 0)
        return 0;

    if (zeros_line(line, count))
        t1->portion = T1_TRAILER;
    src->next_byte = line;
    long k = static_cast<long>(count);
    switch (t1->portion) {
    case T1_CLEARTEXT:
        t1->length1 += k;
        src->bytes_available = k;
        break;
    case T1_ENCRYPTED:
        t1->length2 += k / 2;
        src->bytes_available = k / 2;
        for (std::size_t i = 0; i < count && line[i] != '\n'; i += 2) {
            unsigned char high = line[i];
            unsigned char low = line[i + 1]; // at most the terminating NUL
            if (!plain_hex(high) || !plain_hex(low))
                pdf_error(pdf, PDF_WARNING, "Bogus Type 1 font ASCII data (%c, %c)", high, low);
            line[i / 2] = static_cast<unsigned char>(16 * hex_value(high) + hex_value(low));
        }
        break;
    default:
        t1->length3 += k;
        src->bytes_available = k;
        break;
    }

    if (t1->portion != T1_ENCRYPTED &&
        std::strncmp(reinterpret_cast<const char *>(line), EEXEC_LINE, sizeof EEXEC_LINE - 1) == 0)
        t1->portion = T1_ENCRYPTED;
    return 1;
}

void t1data_terminate(PDF *, PDF_data_source *src)
{
    PDF_free(src->buffer_start);
    src->buffer_start = nullptr;
    src->buffer_length = 0;
}
