/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* report-cairo.c - bench/report.c's report, page for page, written with cairo's PDF surface. */
#include <cairo-pdf.h>
#include <cairo.h>

#include <stdio.h>
#include <stdlib.h>

/* report-cairo OUTPUT.pdf [PAGES]: the pages bench/report.c writes, in the
   same fonts (cairo embeds a subset of the system's Helvetica stand-in),
   sizes, places and order of operations. cairo's user space runs
   downwards, so every y is taken from the page's height. Time it with
   bench/report-peers. */
static void font(cairo_t *cr, cairo_font_weight_t weight, double size)
{
    cairo_select_font_face(cr, "Helvetica", CAIRO_FONT_SLANT_NORMAL, weight);
    cairo_set_font_size(cr, size);
}

static void show_xy(cairo_t *cr, const char *text, double x, double y)
{
    cairo_move_to(cr, x, 842 - y);
    cairo_show_text(cr, text);
}

int main(int argc, char **argv)
{
    int pages = argc > 2 ? atoi(argv[2]) : 1000;
    if (argc < 2 || argc > 3 || pages < 1) {
        fprintf(stderr, "usage: report-cairo OUTPUT.pdf [PAGES]\n");
        return 2;
    }
    cairo_surface_t *surface = cairo_pdf_surface_create(argv[1], 595, 842);
    cairo_t *cr = cairo_create(surface);
    for (int page = 1; page <= pages; page++) {
        char text[128];
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_rectangle(cr, 36, 842 - 790 - 30, 523, 30);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        font(cr, CAIRO_FONT_WEIGHT_BOLD, 14);
        show_xy(cr, "Quarterly figures by account", 44, 800);
        cairo_set_line_width(cr, 0.3);
        for (int row = 0; row < 60; row++) {
            double y = 770 - row * 12.2;
            cairo_text_extents_t extents;
            font(cr, CAIRO_FONT_WEIGHT_NORMAL, 9);
            snprintf(text, sizeof text, "Account %05d", page * 100 + row);
            show_xy(cr, text, 44, y);
            snprintf(text, sizeof text, "%10.2f", (page * 7919 + row * 104729) % 100000 / 100.0);
            cairo_text_extents(cr, text, &extents);
            show_xy(cr, text, 480 - extents.x_advance, y);
            cairo_move_to(cr, 40, 842 - (y - 3));
            cairo_line_to(cr, 555, 842 - (y - 3));
            cairo_stroke(cr);
        }
        font(cr, CAIRO_FONT_WEIGHT_NORMAL, 8);
        snprintf(text, sizeof text, "Page %d of %d", page, pages);
        show_xy(cr, text, 500, 30);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    int status = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? 0 : 1;
    cairo_surface_destroy(surface);
    return status;
}
