/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* report_folium.c - the 1,000-page report of bench/report, written with Folium. */
#define FOLIUM_NO_SHORT_NAMES
#include "folium.h"

#include <stdio.h>
#include <stdlib.h>

/* Writes a report of title bands and 60 ruled rows a page through Folium, by default 1,000 pages
   to report.pdf. Coordinates count upwards from the page's lower edge, and the exit status comes
   from closing the document. */
int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "report.pdf";
    int pages = argc > 2 ? atoi(argv[2]) : 1000;
    FILE *fp = fopen(path, "wb");
    PDF_info *info = PDF_get_info();
    if (fp == NULL || info == NULL)
        return 1;
    info->binary_mode = 1;
    PDF *pdf = PDF_open(fp, info);
    char line[128];
    for (int p = 0; p < pages; ++p) {
        PDF_begin_page(pdf, 595, 842);
        /* The header band and its title. */
        PDF_setrgbcolor_fill(pdf, 0.18, 0.25, 0.45);
        PDF_rect(pdf, 0, 792, 595, 50);
        PDF_fill(pdf);
        /* Text takes the fill colour: white on the band here, black again before the rows. */
        PDF_setgray_fill(pdf, 1);
        PDF_set_font(pdf, "Helvetica-Bold", 14, PDF_WINANSI);
        snprintf(line, sizeof line, "Quarterly figures, page %d", p + 1);
        PDF_show_xy(pdf, line, 40, 810);
        /* Sixty rows of a table, a rule under each. */
        PDF_setgray_fill(pdf, 0);
        PDF_setlinewidth(pdf, 0.3);
        /* One selection serves all 60 rows of the page. */
        PDF_set_font(pdf, "Helvetica", 9, PDF_WINANSI);
        for (int r = 0; r < 60; ++r) {
            /* Baselines go from 770 down to 32.5. */
            double y = 770 - r * 12.5;
            /* Numbering runs on across pages: the second page starts at Item 00060. */
            snprintf(line, sizeof line, "Item %05d", p * 60 + r);
            PDF_show_xy(pdf, line, 40, y);
            snprintf(line, sizeof line, "%d units at %d.%02d", (p * 7 + r * 13) % 997,
                     (r * 31) % 100, (p + r) % 100);
            PDF_show_xy(pdf, line, 200, y);
            PDF_moveto(pdf, 40, y - 3);
            PDF_lineto(pdf, 555, y - 3);
            PDF_stroke(pdf);
        }
        PDF_end_page(pdf);
    }
    /* The document owns the stream and the options record, so neither is released here. */
    return PDF_close(pdf) == 0 ? 0 : 1;
}
