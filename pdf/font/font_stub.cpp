// font_stub.cpp - placeholder text and font entry points until the font subsystem lands.
#include "font_internal.h"

// Accepts each call and discards its arguments: no operator is written, no error is raised, and
// the two functions that return a value give 0, so any string measures zero wide. The text-state
// and showing functions have the same signatures as those in text.cpp, so one program can link
// only one of the two definitions.
void pdf_put_fonts(PDF *) {}
int pdf_read_afm(PDF *, const char *, int) { return 0; }
void pdf_put_t1font(PDF *, const char *, long, int, int) {}
void PDF_set_font(PDF *, const char *, double, int) {}
double PDF_stringwidth(PDF *, const char *) { return 0.0; }
void PDF_set_leading(PDF *, double) {}
void PDF_set_text_rise(PDF *, double) {}
void PDF_set_horiz_scaling(PDF *, double) {}
void PDF_set_char_spacing(PDF *, double) {}
void PDF_set_word_spacing(PDF *, double) {}
void PDF_set_text_rendering(PDF *, unsigned char) {}
void PDF_set_text_matrix(PDF *, PDF_matrix) {}
void PDF_set_text_pos(PDF *, double, double) {}
void PDF_show(PDF *, const char *) {}
void PDF_continue_text(PDF *, const char *) {}
void PDF_show_xy(PDF *, const char *, double, double) {}
