/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* report_libharu.c - the 1,000-page report of bench/report, written with libharu. */
#include <hpdf.h>
#include <stdio.h>
#include <stdlib.h>

/* Builds the report of title bands and 60 ruled rows a page in libharu's memory and saves it in
   one go at the end. An error in any libharu call lands in this handler, which prints it and ends
   the process with status 1, so the drawing code tests no results. */
static void on_error(HPDF_STATUS error, HPDF_STATUS detail, void *data)
{
    (void)data;
    fprintf(stderr, "libharu error %04X, detail %u\n", (unsigned)error, (unsigned)detail);
    exit(1);
}

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "report.pdf";
    int pages = argc > 2 ? atoi(argv[2]) : 1000;
    HPDF_Doc pdf = HPDF_New(on_error, NULL);
    if (pdf == NULL)
        return 1;
    /* Font handles belong to the document, not to a page, so one lookup serves every page. */
    HPDF_Font bold = HPDF_GetFont(pdf, "Helvetica-Bold", "WinAnsiEncoding");
    HPDF_Font plain = HPDF_GetFont(pdf, "Helvetica", "WinAnsiEncoding");
    char line[128];
    for (int p = 0; p < pages; ++p) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 595);
        HPDF_Page_SetHeight(page, 842);
        HPDF_Page_SetRGBFill(page, 0.18f, 0.25f, 0.45f);
        HPDF_Page_Rectangle(page, 0, 792, 595, 50);
        HPDF_Page_Fill(page);
        HPDF_Page_SetGrayFill(page, 1);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, bold, 14);
        snprintf(line, sizeof line, "Quarterly figures, page %d", p + 1);
        HPDF_Page_TextOut(page, 40, 810, line);
        HPDF_Page_EndText(page);
        HPDF_Page_SetGrayFill(page, 0);
        HPDF_Page_SetLineWidth(page, 0.3f);
        for (int r = 0; r < 60; ++r) {
            float y = 770 - r * 12.5f;
            HPDF_Page_BeginText(page);
            /* The font outlasts EndText, so setting it in the first row is enough for the page;
               the next page starts without one and needs it again. */
            if (r == 0)
                HPDF_Page_SetFontAndSize(page, plain, 9);
            snprintf(line, sizeof line, "Item %05d", p * 60 + r);
            HPDF_Page_TextOut(page, 40, y, line);
            snprintf(line, sizeof line, "%d units at %d.%02d", (p * 7 + r * 13) % 997,
                     (r * 31) % 100, (p + r) % 100);
            /* TextOut takes page coordinates, so this cell does not depend on where the first
               ended. */
            HPDF_Page_TextOut(page, 200, y, line);
            /* The text object must be closed before the rule's path begins. */
            HPDF_Page_EndText(page);
            HPDF_Page_MoveTo(page, 40, y - 3);
            HPDF_Page_LineTo(page, 555, y - 3);
            HPDF_Page_Stroke(page);
        }
    }
    int status = HPDF_SaveToFile(pdf, path) == HPDF_OK ? 0 : 1;
    HPDF_Free(pdf);
    return status;
}
