// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// error.cpp - reports: the document's handler, failure at the fatal levels, the default handler.
#include "core_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif

// The message of a report handler, whole: most fit the block on the
// stack; a longer one (a file name of thousands of bytes) is formatted
// again into memory of its size, or given cut short when there is none.
void deliver_message(PDF *pdf, const PDF_info *info, int level, const char *format, va_list args)
{
    char block[1024];
    va_list again;
    va_copy(again, args);
    int needed = std::vsnprintf(block, sizeof block, format, args);
    char *message = block;
    if (needed >= static_cast<int>(sizeof block)) {
        // std::malloc, not PDF_malloc: a report about memory must not
        // bring on another one.
        auto *whole = static_cast<char *>(std::malloc(static_cast<std::size_t>(needed) + 1));
        if (whole != nullptr) {
            std::vsnprintf(whole, static_cast<std::size_t>(needed) + 1, format, again);
            message = whole;
        }
    } else if (needed < 0) {
        block[0] = '\0';
    }
    va_end(again);
    info->report_handler(pdf, level, message, info->report_data);
    if (message != block)
        std::free(message);
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace

// A fatal or internal error fails the document before anyone hears of it,
// so whatever the handler does afterwards (return, or jump away) the
// document writes nothing more. A record without a handler (or without
// info) still reports, through the default handler.
void pdf_error(PDF *pdf, int level, const char *format, ...)
{
    if (pdf != nullptr && level != PDF_NOTE && level != PDF_WARNING)
        pdf->failed = 1;
    const PDF_info *info = pdf != nullptr ? pdf->info : nullptr;
    va_list args;
    va_start(args, format);
    if (info != nullptr && info->report_handler != nullptr) {
        deliver_message(pdf, info, level, format, args);
    } else {
        PDF_error_handler handler = info != nullptr && info->error_handler != nullptr
                                        ? info->error_handler
                                        : pdf_default_error_handler;
        handler(level, format, args);
    }
    va_end(args);
}

int PDF_status(const PDF *pdf) { return pdf_failed(pdf) ? -1 : 0; }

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
