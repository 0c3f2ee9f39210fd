// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// core_internal.h - document core routines shared across the library (never installed).
#pragma once

#include "folium.h"

#include <type_traits>

static_assert(std::is_trivially_copyable_v<PDF> && std::is_standard_layout_v<PDF>);
static_assert(std::is_trivially_copyable_v<PDF_info> && std::is_standard_layout_v<PDF_info>);
static_assert(std::is_trivially_copyable_v<PDF_outline> &&
              std::is_standard_layout_v<PDF_outline>);
static_assert(std::is_trivially_copyable_v<PDF_resource> &&
              std::is_standard_layout_v<PDF_resource>);
static_assert(std::is_trivially_copyable_v<PDF_font> && std::is_standard_layout_v<PDF_font>);
static_assert(std::is_trivially_copyable_v<PDF_image> && std::is_standard_layout_v<PDF_image>);

// Content states of the one open content stream.
enum { CONTENTS_NONE = 0, CONTENTS_PAGE = 1, CONTENTS_TEXT = 2 };

// Procedure-set bits, written into /ProcSet in this order.
enum { PROCSET_IMAGEB = 1, PROCSET_IMAGEC = 2, PROCSET_TEXT = 8 };

// Errors and memory (error.cpp, memory.cpp).
void pdf_error(PDF *pdf, int level, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void pdf_default_error_handler(int level, const char *format, va_list args);

// Test builds only: make the n-th PDF_malloc call from now fail (0: never).
#ifdef FOLIUM_TEST_HOOKS
void pdf_malloc_fail_after(long n);
#endif

// Objects (object.cpp). pdf_alloc_id returns 0 once the table is full and
// the handler returned; pdf_begin_obj then writes nothing.
long pdf_alloc_id(PDF *pdf);
long pdf_begin_obj(PDF *pdf, long id);

// Writes formatted text to the document's stream; numbers must already be
// text (pdf_float) so the caller's locale never shows. Does nothing once
// the document has failed.
void pdf_printf(PDF *pdf, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void pdf_puts(PDF *pdf, const char *text);

// True when nothing more may be written to the document.
inline bool pdf_failed(const PDF *pdf) { return pdf == nullptr || pdf->failed != 0; }

// True when content operators may be written now: a page is open and a
// content section is (or has just been) opened for them.
bool pdf_content_ready(PDF *pdf);

// Pages, content sections and resources (page.cpp).
void pdf_begin_contents_section(PDF *pdf);
void pdf_end_contents_section(PDF *pdf);
void pdf_begin_text(PDF *pdf);
void pdf_end_text(PDF *pdf);
PDF_resource *pdf_add_res_font(PDF *pdf, const char *name);
void pdf_add_res_xobject(PDF *pdf, long obj_id);
extern const char *const pdf_transition_names[8];

// Outlines (outline.cpp).
void pdf_write_outlines(PDF *pdf);

// Last step of PDF_close (document.cpp).
void pdf_finalize(PDF *pdf);
