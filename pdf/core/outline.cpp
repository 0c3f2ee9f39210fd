// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// outline.cpp - the flat bookmark list: one top-level item per entry.
#include "core_internal.h"

#include <climits>

// The first entry also numbers the outlines root. The title is kept as the
// caller's pointer and read only when the outlines are written at close.
// Entries are kept as far as memory goes; the record's outlines table
// mirrors the first PDF_MAX_OUTLINES for callers that read it.
void PDF_add_outline(PDF *pdf, const char *title)
{
    if (pdf_failed(pdf))
        return;
    if (pdf->current_page == 0) {
        pdf_error(pdf, PDF_WARNING, "Outline entry without a page ignored!");
        return;
    }
    int n = pdf->outline_count;
    pdf_table<PDF_outline> &entries = pdf->internal->outlines;
    if (n == INT_MAX || !pdf_table_reserve(entries, n + 1, "PDF_add_outline")) {
        pdf->failed = 1;
        pdf_error(pdf, PDF_FATAL_ERROR, "Too many outline entries (%d)!", n + 1);
        return;
    }
    if (n == 0) {
        pdf->outline_id = pdf_alloc_id(pdf);
        if (pdf->outline_id == 0)
            return;
    }
    long obj_id = pdf_alloc_id(pdf);
    if (obj_id == 0)
        return;

    pdf->outline_open_count++;
    PDF_outline &entry = entries.items[n];
    entry.title = title;
    entry.page_id = pdf_page_id(pdf, pdf->current_page);
    entry.obj_id = obj_id;
    entry.parent_id = pdf->outline_id;
    if (n > 0) {
        entry.prev_id = entries.items[n - 1].obj_id;
        entries.items[n - 1].next_id = obj_id;
        if (n <= PDF_MAX_OUTLINES)
            pdf->outlines[n - 1].next_id = obj_id;
    }
    if (n < PDF_MAX_OUTLINES)
        pdf->outlines[n] = entry;
    pdf->outline_count++;
}

// The root counts the entries and names the first and last; each entry
// jumps to the top left of its page at the viewer's current zoom
// (/XYZ 0 height 0) and links to its neighbours. The page's number and
// height are looked up by its object number, pages being numbered in
// order.
void pdf_write_outlines(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->outline_id == 0)
        return;
    const PDF_outline *entries = pdf->internal->outlines.items;
    pdf_begin_obj(pdf, pdf->outline_id);
    pdf_puts(pdf, "<<");
    if (pdf->outline_count > 0) {
        pdf_printf(pdf, "/Count %d\n", pdf->outline_open_count);
        pdf_printf(pdf, "/First %ld 0 R /Last %ld 0 R\n", entries[0].obj_id,
                   entries[pdf->outline_count - 1].obj_id);
    }
    pdf_puts(pdf, ">>\nendobj\n");

    int page = 1;
    for (int i = 0; i < pdf->outline_count; ++i) {
        const PDF_outline &entry = entries[i];
        while (page < pdf->current_page && pdf_page_id(pdf, page) != entry.page_id)
            ++page;
        if (pdf_page_id(pdf, page) != entry.page_id)
            page = 1;
        while (page < pdf->current_page && pdf_page_id(pdf, page) != entry.page_id)
            ++page;
        double top = pdf->internal->heights.items[page - 1];
        pdf_begin_obj(pdf, entry.obj_id);
        pdf_printf(pdf, "<</Parent %ld 0 R\n", entry.parent_id);
        pdf_printf(pdf, "/Dest [%ld 0 R /XYZ 0 %s 0]\n", entry.page_id,
                   pdf_float_general(top).text);
        pdf_puts(pdf, "/Title ");
        pdf_text_string(pdf_out(pdf), entry.title, pdf_ascii(pdf));
        pdf_puts(pdf, "\n");
        if (entry.prev_id != 0)
            pdf_printf(pdf, "/Prev %ld 0 R\n", entry.prev_id);
        if (entry.next_id != 0)
            pdf_printf(pdf, "/Next %ld 0 R\n", entry.next_id);
        pdf_puts(pdf, ">>\nendobj\n");
    }
}
