/* SPDX-License-Identifier: Apache-2.0 */
/* Copyright 2026 the Folium authors */
/* c_api_check.c - proves that folium.h compiles as C99 and links from C. */
#include "folium.h"

#include <stdlib.h>

int main(void)
{
    PDF_info *info = PDF_get_info();
    PDF_matrix m = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    FILE *fp;
    PDF *pdf;
    if (info == NULL)
        return 1;
    fp = tmpfile();
    if (fp == NULL)
        return 1;
    info->creator = "c_api_check";
    pdf = PDF_open(fp, info);
    if (pdf == NULL)
        return 1;
    PDF_begin_page(pdf, PDF_A4[0], PDF_A4[1]);
    PDF_add_outline(pdf, "C caller");
    PDF_save(pdf);
    PDF_set_text_matrix(pdf, m);
    PDF_restore(pdf);
    PDF_end_page(pdf);
    PDF_close(pdf);
    return EXIT_SUCCESS;
}
