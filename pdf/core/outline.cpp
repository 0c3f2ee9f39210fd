// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// outline.cpp - the flat bookmark list: one top-level item per entry.
#include "core_internal.h"

// The first entry also numbers the outlines root. The title is kept as the
// caller's pointer and read only when the outlines are written at close.
void PDF_add_outline(PDF *pdf, const char *title)
{
    if (pdf_failed(pdf))
        return;
    if (pdf->current_page == 0) {
        pdf_error(pdf, PDF_WARNING, "Outline entry without a page ignored!");
        return;
    }
    int n = pdf->outline_count;
    if (n >= PDF_MAX_OUTLINES) {
        pdf_error(pdf, PDF_WARNING, "Too many outline entries (%d)!", n + 1);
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
    PDF_outline &entry = pdf->outlines[n];
    entry.title = title;
    entry.page_id = pdf->page_ids[pdf->current_page - 1];
    entry.obj_id = obj_id;
    entry.parent_id = pdf->outline_id;
    if (n > 0) {
        entry.prev_id = pdf->outlines[n - 1].obj_id;
        pdf->outlines[n - 1].next_id = obj_id;
    }
    pdf->outline_count++;
}

// The root counts the entries and names the first and last; each entry
// jumps to the top left of its page at the viewer's current zoom
// (/XYZ 0 0 0) and links to its neighbours.
void pdf_write_outlines(PDF *pdf)
{
    if (pdf_failed(pdf) || pdf->outline_id == 0)
        return;
    pdf_begin_obj(pdf, pdf->outline_id);
    pdf_puts(pdf, "<<");
    if (pdf->outline_count > 0) {
        pdf_printf(pdf, "/Count %d\n", pdf->outline_open_count);
        pdf_printf(pdf, "/First %ld 0 R /Last %ld 0 R\n", pdf->outlines[0].obj_id,
                   pdf->outlines[pdf->outline_count - 1].obj_id);
    }
    pdf_puts(pdf, ">>\nendobj\n");

    for (int i = 0; i < pdf->outline_count; ++i) {
        const PDF_outline &entry = pdf->outlines[i];
        pdf_begin_obj(pdf, entry.obj_id);
        pdf_printf(pdf, "<</Parent %ld 0 R\n", entry.parent_id);
        pdf_printf(pdf, "/Dest [%ld 0 R /XYZ 0 0 0]\n", entry.page_id);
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
