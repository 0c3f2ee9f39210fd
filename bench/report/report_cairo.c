/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* report_cairo.c - the 1,000-page report of bench/report, written with cairo's PDF surface. */
#include <cairo-pdf.h>
#include <cairo.h>
#include <stdio.h>
#include <stdlib.h>

/* Draws pages of a blue title band and 60 ruled rows of two cells each into a PDF file, by default
   1,000 pages in report.pdf. The loop checks no call, as cairo keeps the first error in its
   objects; the surface's status, read once at the end, becomes the exit status. */
int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "report.pdf";
    int pages = argc > 2 ? atoi(argv[2]) : 1000;
    cairo_surface_t *surface = cairo_pdf_surface_create(path, 595, 842);
    cairo_t *cr = cairo_create(surface);
    char line[128];
    /* cairo's user space runs downwards: y is measured from the top. */
    for (int p = 0; p < pages; ++p) {
        cairo_set_source_rgb(cr, 0.18, 0.25, 0.45);
        cairo_rectangle(cr, 0, 0, 595, 50);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 14);
        snprintf(line, sizeof line, "Quarterly figures, page %d", p + 1);
        /* The baseline is 32 below the top edge, inside the band of 50. */
        cairo_move_to(cr, 40, 842 - 810);
        cairo_show_text(cr, line);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 0.3);
        /* The bold title font would otherwise carry on into the rows. */
        cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 9);
        for (int r = 0; r < 60; ++r) {
            /* Row 0 lies at 72 from the top, row 59 at 809.5. */
            double y = 842 - (770 - r * 12.5);
            snprintf(line, sizeof line, "Item %05d", p * 60 + r);
            cairo_move_to(cr, 40, y);
            cairo_show_text(cr, line);
            /* Page 0, row 1 reads "13 units at 31.01". */
            snprintf(line, sizeof line, "%d units at %d.%02d", (p * 7 + r * 13) % 997,
                     (r * 31) % 100, (p + r) % 100);
            cairo_move_to(cr, 200, y);
            cairo_show_text(cr, line);
            cairo_move_to(cr, 40, y + 3);
            cairo_line_to(cr, 555, y + 3);
            cairo_stroke(cr);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    /* Finishing writes out what is left, so the status must be read after it and before the
       surface is destroyed. */
    cairo_surface_finish(surface);
    int status = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? 0 : 1;
    cairo_surface_destroy(surface);
    return status;
}
