// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// error.cpp - reports: the level prefixes and exit statuses of the default handler.
#include "core_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Hands the report to the document's handler. A record without a handler
// (or without info) still reports, through the default handler.
void pdf_error(PDF *pdf, int level, const char *format, ...)
{
    PDF_error_handler handler = pdf_default_error_handler;
    if (pdf != nullptr && pdf->info != nullptr && pdf->info->error_handler != nullptr)
        handler = pdf->info->error_handler;
    va_list args;
    va_start(args, format);
    handler(level, format, args);
    va_end(args);
}

// Notes and warnings print and return; a fatal error ends the program with
// status 99, an internal error with 88, and an unknown level counts as fatal.
void pdf_default_error_handler(int level, const char *format, va_list args)
{
    const char *prefix = "Folium fatal error: ";
    switch (level) {
    case PDF_NOTE:
        prefix = "Folium note: ";
        break;
    case PDF_WARNING:
        prefix = "Folium warning: ";
        break;
    case PDF_INTERNAL_ERROR:
        prefix = "Folium internal error: ";
        break;
    default:
        break;
    }
    std::fputs(prefix, stderr);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::vfprintf(stderr, format, args);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    std::fputc('\n', stderr);

    if (level == PDF_NOTE || level == PDF_WARNING)
        return;
    std::fflush(stderr);
    std::exit(level == PDF_INTERNAL_ERROR ? 88 : 99);
}
