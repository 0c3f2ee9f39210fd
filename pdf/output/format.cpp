// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// format.cpp - the one number syntax and the one string-literal syntax of all output.
#include "output_internal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// std::to_chars writes as printf would in the C locale, whatever the
// caller's LC_NUMERIC, and parses no format string.
pdf_number to_text(double x, std::chars_format format, int precision)
{
    pdf_number n{};
    std::to_chars_result r =
        std::to_chars(n.text, n.text + sizeof n.text - 1, x, format, precision);
    *r.ptr = '\0';
    return n;
}

bool has_exponent(const pdf_number &n) { return std::strchr(n.text, 'e') != nullptr; }

} // namespace

// "%.4g"; where that takes an exponent, "%1.5f" below 1 and "%1.0f" above.
pdf_number pdf_float(double x)
{
    if (!std::isfinite(x) || std::fabs(x) < 0.00001)
        return pdf_number{"0"};
    pdf_number n = to_text(x, std::chars_format::general, 4);
    if (!has_exponent(n))
        return n;
    return to_text(x, std::chars_format::fixed, std::fabs(x) < 1.0 ? 5 : 0);
}

// "%g"; where that takes an exponent, "%.0f" from a million up and
// pdf_float below. Values that are no number at all become 0.
pdf_number pdf_float_general(double x)
{
    if (!std::isfinite(x))
        return pdf_float(x);
    pdf_number n = to_text(x, std::chars_format::general, 6);
    if (!has_exponent(n))
        return n;
    if (std::fabs(x) >= 1e6)
        return to_text(x, std::chars_format::fixed, 0);
    return pdf_float(x);
}

// The literal is put together in blocks, so a long title costs few writes.
void pdf_quote_string(pdf_writer *to, const char *text, bool ascii)
{
    unsigned char block[512];
    std::size_t used = 0;
    block[used++] = '(';
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (used + 5 > sizeof block) { // room for an escape and the closing parenthesis
            pdf_write(to, block, used);
            used = 0;
        }
        auto c = static_cast<unsigned char>(*p);
        if (c == '\t') {
            std::memcpy(block + used, "    ", 4);
            used += 4;
        } else if (ascii && (c < 32 || c > 127)) {
            block[used++] = '\\';
            block[used++] = static_cast<unsigned char>('0' + (c >> 6));
            block[used++] = static_cast<unsigned char>('0' + ((c >> 3) & 7));
            block[used++] = static_cast<unsigned char>('0' + (c & 7));
        } else {
            if (c == '(' || c == ')' || c == '\\')
                block[used++] = '\\';
            block[used++] = c;
        }
    }
    block[used++] = ')';
    pdf_write(to, block, used);
}
