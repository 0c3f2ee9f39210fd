// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// format.cpp - the one number syntax and the one string-literal syntax of all output.
#include "output_internal.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "%1.0f" of the largest finite double has 309 digits; with a sign and the
// terminator every result fits, so no value is ever cut short.
constexpr std::size_t ring_size = 6;
constexpr std::size_t ring_buffer_length = 330;

char ring[ring_size][ring_buffer_length];
std::size_t ring_next = 0;

const char zero_text[] = "0";

} // namespace

// printf follows LC_NUMERIC, which the caller may have set to a locale with
// a comma (or a longer text) as the decimal point; PDF reads only '.'.
void pdf_format_double(char *buf, std::size_t size, const char *conversion, double x)
{
    if (size == 0)
        return;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::snprintf(buf, size, conversion, x);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    const char *point = std::localeconv()->decimal_point;
    if (point == nullptr || point[0] == '\0' || (point[0] == '.' && point[1] == '\0'))
        return;
    char *found = std::strstr(buf, point);
    if (found == nullptr)
        return;
    std::size_t point_length = std::strlen(point);
    *found = '.';
    std::memmove(found + 1, found + point_length, std::strlen(found + point_length) + 1);
}

// Four significant digits where that needs no exponent; else five decimals
// below 1 and a whole number above. Tiny values, NaN and the infinities
// give "0", which PDF reads where "nan" or "inf" would break the file.
const char *pdf_float(double x)
{
    char *buf = ring[ring_next];
    ring_next = (ring_next + 1) % ring_size;

    if (!std::isfinite(x) || std::fabs(x) < 0.00001)
        return zero_text;
    pdf_format_double(buf, ring_buffer_length, "%.4g", x);
    if (std::strchr(buf, 'e') == nullptr)
        return buf;
    pdf_format_double(buf, ring_buffer_length, std::fabs(x) < 1.0 ? "%1.5f" : "%1.0f", x);
    return buf;
}

// A string literal: parentheses and backslashes escaped, tabs as four
// spaces, and in ASCII mode every byte outside 32..127 as a three-digit
// octal escape so the file stays 7-bit. Written byte by byte.
void pdf_quote_string(PDF *pdf, const char *text)
{
    if (pdf_failed(pdf))
        return;
    FILE *fp = pdf->fp;
    const bool ascii = pdf->info->binary_mode == 0;
    std::putc('(', fp);
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '\t') {
            std::fputs("    ", fp);
        } else if (ascii && (c < 32 || c > 127)) {
            std::fprintf(fp, "\\%03o", c);
        } else {
            if (c == '(' || c == ')' || c == '\\')
                std::putc('\\', fp);
            std::putc(c, fp);
        }
    }
    std::putc(')', fp);
}
