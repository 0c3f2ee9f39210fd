// font_internal.h - font selection, metrics and embedding shared inside the library (never installed).
#pragma once

#include "../core/core_internal.h"

// Writes the font objects of every font resource; called by PDF_close.
void pdf_put_fonts(PDF *pdf);

// Reads the AFM metrics of `name` for `encoding` into pdf->font; 1 on
// success, 0 (after a report) otherwise.
int pdf_read_afm(PDF *pdf, const char *name, int encoding);

// Writes one font (and its descriptor and program when not standard).
void pdf_put_t1font(PDF *pdf, const char *name, long obj_id, int position, int embed);
