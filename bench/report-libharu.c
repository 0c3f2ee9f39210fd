/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* report-libharu.c - bench/report.c's report, page for page, written with libharu. */
#include <hpdf.h>

#include <stdio.h>
#include <stdlib.h>

/* report-libharu OUTPUT.pdf [PAGES]: the pages bench/report.c writes, in
   the same fonts, sizes, places and order of operations, compressed as
   Folium's are (content streams). Time it with bench/report-peers. */
static void on_error(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    (void)data;
    /* Both codes are cast to unsigned to match the %04X and %u conversions, whatever integer type
       HPDF_STATUS is. */
    fprintf(stderr, "libharu error %04X, detail %u\n", (unsigned)error, (unsigned)detail);
    /* The handler does not return to libharu, so main needs no check after each drawing call. */
    exit(1);
}

/* Each string gets a text object of its own, closed again before main draws a path, because
   libharu refuses path operators between BeginText and EndText. The font chosen here stays the
   page's current one afterwards, which main relies on when it measures an amount. */
static void show_xy(HPDF_Page page, HPDF_Font font, float size, const char *text, float x, float y)
{
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, size);
    HPDF_Page_TextOut(page, x, y, text);
    HPDF_Page_EndText(page);
}

int main(int argc, char **argv)
{
    int pages = argc > 2 ? atoi(argv[2]) : 1000;
    /* atoi gives 0 for a word that is no number, so such a page count is refused here too. */
    if (argc < 2 || argc > 3 || pages < 1) {
        fprintf(stderr, "usage: report-libharu OUTPUT.pdf [PAGES]\n");
        return 2;
    }
    HPDF_Doc pdf = HPDF_New(on_error, NULL);
    if (pdf == NULL)
        return 1;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_TEXT);
    for (int page_number = 1; page_number <= pages; page_number++) {
        char text[128];
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 595);
        HPDF_Page_SetHeight(page, 842);
        HPDF_Page_SetGrayFill(page, 0.85f);
        HPDF_Page_Rectangle(page, 36, 790, 523, 30);
        HPDF_Page_Fill(page);
        /* Text is painted in the fill colour: without the change back to black the title would
           vanish into the grey band. */
        HPDF_Page_SetGrayFill(page, 0);
        HPDF_Font bold = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
        show_xy(page, bold, 14, "Quarterly figures by account", 44, 800);
        HPDF_Page_SetLineWidth(page, 0.3f);
        for (int row = 0; row < 60; row++) {
            /* Baselines run from 770 in row 0 down to 50.2 in row 59, which stays above the page
               number at 30. */
            float y = 770 - row * 12.2f;
            HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
            /* Page 1 starts at 00100 and page 2 at 00200; with 60 rows a page the numbers never
               meet. */
            snprintf(text, sizeof text, "Account %05d", page_number * 100 + row);
            show_xy(page, font, 9, text, 44, y);
            /* Page 1, row 1 gives 7919 + 104729 = 112648, the remainder 12648 and so 126.48. */
            snprintf(text, sizeof text, "%10.2f",
                     (page_number * 7919 + row * 104729) % 100000 / 100.0);
            /* The amount ends at x = 480. TextWidth measures in the page's current font, Helvetica
               9 as the call for the account name left it. */
            show_xy(page, font, 9, text, 480 - HPDF_Page_TextWidth(page, text), y);
            HPDF_Page_MoveTo(page, 40, y - 3);
            HPDF_Page_LineTo(page, 555, y - 3);
            HPDF_Page_Stroke(page);
        }
        HPDF_Font footer = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
        snprintf(text, sizeof text, "Page %d of %d", page_number, pages);
        show_xy(page, footer, 8, text, 500, 30);
    }
    /* libharu keeps the document in memory until this call writes it. */
    int status = HPDF_SaveToFile(pdf, argv[1]) == HPDF_OK ? 0 : 1;
    HPDF_Free(pdf);
    return status;
}
