/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* report.c - a text report of many pages: a header band, 60 lines of Helvetica a page, rules. */
#include <folium.h>

#include <stdio.h>
#include <stdlib.h>

/* report OUTPUT.pdf [PAGES]: PAGES pages (1000 by default) of a table in
   the standard fonts, the way a generated report looks: a grey header
   band with a bold title, 60 rows of Helvetica a page, a rule under each
   row, a page number. Each row selects its font again, as code that
   writes cells one by one does. Time it with bench/text. */
int main(int argc, char **argv)
{
    PDF_info *info;
    PDF *pdf;
    FILE *fp;
    int pages = argc > 2 ? atoi(argv[2]) : 1000;
    int page, row;

    if (argc < 2 || argc > 3 || pages < 1) {
        fprintf(stderr, "usage: report OUTPUT.pdf [PAGES]\n");
        return 2;
    }
    info = PDF_get_info();
    fp = fopen(argv[1], "wb");
    if (info == NULL || fp == NULL)
        return 1;
    info->binary_mode = 1;
    info->compress = 1;
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return 1;
    for (page = 1; page <= pages; page++) {
        char text[128];
        PDF_begin_page(pdf, PDF_A4[0], PDF_A4[1]);
        PDF_setgray_fill(pdf, 0.85);
        PDF_rect(pdf, 36, 790, 523, 30);
        PDF_fill(pdf);
        PDF_setgray_fill(pdf, 0);
        PDF_set_font(pdf, "Helvetica-Bold", 14, PDF_WINANSI);
        PDF_show_xy(pdf, "Quarterly figures by account", 44, 800);
        PDF_setlinewidth(pdf, 0.3);
        for (row = 0; row < 60; row++) {
            double y = 770 - row * 12.2;
            PDF_set_font(pdf, "Helvetica", 9, PDF_WINANSI);
            snprintf(text, sizeof text, "Account %05d", page * 100 + row);
            PDF_show_xy(pdf, text, 44, y);
            snprintf(text, sizeof text, "%10.2f", (page * 7919 + row * 104729) % 100000 / 100.0);
            PDF_show_xy(pdf, text, 480 - PDF_stringwidth(pdf, text), y);
            PDF_moveto(pdf, 40, y - 3);
            PDF_lineto(pdf, 555, y - 3);
            PDF_stroke(pdf);
        }
        PDF_set_font(pdf, "Helvetica", 8, PDF_WINANSI);
        snprintf(text, sizeof text, "Page %d of %d", page, pages);
        PDF_show_xy(pdf, text, 500, 30);
        PDF_end_page(pdf);
    }
    return PDF_close(pdf) == 0 ? 0 : 1;
}
