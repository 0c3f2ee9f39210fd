// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// write.cpp - text output to the document's stream, and the content-stream gate.
#include "core_internal.h"

#include <cstdarg>
#include <cstdio>

void pdf_printf(PDF *pdf, const char *format, ...)
{
    if (pdf_failed(pdf))
        return;
    va_list args;
    va_start(args, format);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::vfprintf(pdf->fp, format, args);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    va_end(args);
}

void pdf_puts(PDF *pdf, const char *text)
{
    if (pdf_failed(pdf))
        return;
    std::fputs(text, pdf->fp);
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
