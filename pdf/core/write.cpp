// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// write.cpp - text into the document, through whatever writer takes it now, and the content-stream
// gate.
#include "core_internal.h"

#include <cstdarg>
#include <cstdio>

namespace {

void write_formatted(PDF *pdf, const char *format, va_list args)
{
    char text[4096];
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
