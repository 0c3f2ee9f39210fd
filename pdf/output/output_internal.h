// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// output_internal.h - number and string syntax, data sources and encoders (never installed).
#pragma once

#include "../core/core_internal.h"

#include <cstddef>
#include <cstdio>

// Block reads and writes on the per-chunk paths of stream data. The library
// is single-threaded and each stream is its own, so stdio's per-call locking
// buys nothing there; glibc offers the unlocked forms.
inline std::size_t pdf_read_bytes(void *to, std::size_t n, FILE *fp)
{
#if defined(__GLIBC__)
    return fread_unlocked(to, 1, n, fp);
#else
    return std::fread(to, 1, n, fp);
#endif
}

inline std::size_t pdf_write_bytes(const void *from, std::size_t n, FILE *fp)
{
#if defined(__GLIBC__)
    return fwrite_unlocked(from, 1, n, fp);
#else
    return std::fwrite(from, 1, n, fp);
#endif
}

// Real numbers as PDF text, from a ring of six static buffers: a result
// stays valid until six further calls. Never uses exponent form and is
// independent of the caller's LC_NUMERIC.
const char *pdf_float(double x);

// Formats one double with a printf conversion ("%g", "%.4g", "%1.5f"...)
// into buf, with '.' as the decimal point whatever the locale.
void pdf_format_double(char *buf, std::size_t size, const char *conversion, double x);

// Writes `text` as a PDF string literal, parentheses included.
void pdf_quote_string(PDF *pdf, const char *text);

// Encoder output with 64-column line breaking (uses pdf->out_column).
void pdf_outbyte(PDF *pdf, unsigned char c);

// Run `src` to its end and write it ASCII85 ("~>\n" last) or hexadecimal
// (">\n" last).
void pdf_ASCII85Encode(PDF *pdf, PDF_data_source *src);
void pdf_ASCIIHexEncode(PDF *pdf, PDF_data_source *src);

// Runs `src` to its end and copies its bytes unchanged to the output.
void pdf_copy_source(PDF *pdf, PDF_data_source *src);
