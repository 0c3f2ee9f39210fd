// image_stub.cpp - placeholder image entry points until the image subsystem lands.
#include "image_internal.h"

PDF_image *PDF_open_JPEG(PDF *, const char *) { return nullptr; }
PDF_image *PDF_open_GIF(PDF *, const char *) { return nullptr; }
void PDF_put_image(PDF *, PDF_image *) {}
void PDF_execute_image(PDF *, PDF_image *, double, double, double) {}
void PDF_place_image(PDF *, PDF_image *, double, double, double) {}
void PDF_place_inline_image(PDF *, PDF_image *, double, double, double) {}
void PDF_close_image(PDF *, PDF_image *) {}
