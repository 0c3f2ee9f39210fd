// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// write.cpp - text into the document, through whatever writer takes it now, and the content-stream
// gate.
#include "core_internal.h"

#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The conversions of the library's own formats, written without vsnprintf
// (whose parsing and stdio set-up cost a quarter of a text page's time):
// %s, %c, %%, and %d, %u with the l, ll and z sizes. Anything else (a
// width, a precision) goes to vsnprintf. False, with `args` untouched,
// when the format holds anything else or the text would not fit.
bool format_simply(char *text, std::size_t capacity, std::size_t *length, const char *format,
                   va_list args)
{
    for (const char *f = format; *f != '\0'; ++f) {
        if (*f != '%')
            continue;
        ++f;
        while (*f == 'l' || *f == 'z')
            ++f;
        if (*f != 's' && *f != 'c' && *f != '%' && *f != 'd' && *f != 'u')
            return false;
    }
    va_list own;
    va_copy(own, args);
    std::size_t n = 0;
    bool fits = true;
    auto put = [&](const char *from, std::size_t size) {
        if (n + size > capacity) {
            fits = false;
            return;
        }
        std::memcpy(text + n, from, size);
        n += size;
    };
    for (const char *f = format; *f != '\0' && fits; ++f) {
        if (*f != '%') {
            const char *plain = f;
            while (f[1] != '\0' && f[1] != '%')
                ++f;
            put(plain, static_cast<std::size_t>(f - plain) + 1);
            continue;
        }
        ++f;
        int longs = 0;
        bool size_t_arg = false;
        for (; *f == 'l' || *f == 'z'; ++f) {
            longs += *f == 'l' ? 1 : 0;
            size_t_arg = size_t_arg || *f == 'z';
        }
        char digits[24];
        std::to_chars_result r{digits, std::errc()};
        switch (*f) {
        case 's': {
            const char *str = va_arg(own, const char *);
            if (str == nullptr)
                str = "(null)"; // as glibc's printf has it
            put(str, std::strlen(str));
            continue;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(own, int));
            put(&c, 1);
            continue;
        }
        case '%':
            put("%", 1);
            continue;
        case 'd':
            if (size_t_arg)
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, std::ptrdiff_t));
            else if (longs >= 2)
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, long long));
            else if (longs == 1)
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, long));
            else
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, int));
            break;
        default: // 'u'
            if (size_t_arg)
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, std::size_t));
            else if (longs >= 2)
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, unsigned long long));
            else if (longs == 1)
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, unsigned long));
            else
                r = std::to_chars(digits, digits + sizeof digits, va_arg(own, unsigned));
            break;
        }
        put(digits, static_cast<std::size_t>(r.ptr - digits));
    }
    va_end(own);
    *length = n;
    return fits;
}

void write_formatted(PDF *pdf, const char *format, va_list args)
{
    char text[4096];
    std::size_t simple = 0;
    if (format_simply(text, sizeof text, &simple, format, args)) {
        pdf_write(pdf_out(pdf), text, simple);
        return;
    }
    va_list again;
    va_copy(again, args);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    int length = std::vsnprintf(text, sizeof text, format, args);
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof text) {
        pdf_write(pdf_out(pdf), text, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        // Only a caller's text (a title, a font name) is this long.
        std::size_t size = static_cast<std::size_t>(length) + 1;
        auto *long_text = static_cast<char *>(PDF_malloc(size, "pdf_printf"));
        if (long_text == nullptr) {
            pdf->failed = 1;
            pdf_error(pdf, PDF_FATAL_ERROR, "Couldn't allocate memory for output text");
        } else {
            std::vsnprintf(long_text, size, format, again);
            pdf_write(pdf_out(pdf), long_text, static_cast<std::size_t>(length));
            PDF_free(long_text);
        }
    }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    va_end(again);
}

} // namespace

void pdf_printf(PDF *pdf, const char *format, ...)
{
    if (pdf_failed(pdf))
        return;
    va_list args;
    va_start(args, format);
    write_formatted(pdf, format, args);
    va_end(args);
}

void pdf_puts(PDF *pdf, const char *text)
{
    if (pdf_failed(pdf))
        return;
    pdf_write(pdf_out(pdf), std::string_view(text));
}

void pdf_flush(PDF *pdf)
{
    if (pdf != nullptr && pdf->internal != nullptr)
        pdf_sink_flush(&pdf->internal->sink);
}

// Content operators belong inside a content stream of an open page. With no
// page open nothing may be written; with a page open but its section ended
// (an image object was just written) a new section is opened first.
bool pdf_content_ready(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->page_open == 0)
        return false;
    pdf_begin_contents_section(pdf);
    return pdf->failed == 0;
}
