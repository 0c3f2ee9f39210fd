// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// colour.cpp - fill and stroke colours in the device grey, RGB and CMYK spaces.
#include "draw_internal.h"

#include <charconv>

namespace {

// The shortest text that reads back as `x`, for the message; locale-free.
struct value_text {
    char text[32];
};
value_text shown(double x)
{
    value_text t{};
    // One byte is held back because to_chars writes no terminator. The shortest form of a double
    // needs at most 24 characters, so it fits in the 31 offered.
    std::to_chars_result r = std::to_chars(t.text, t.text + sizeof t.text - 1, x);
    *r.ptr = '\0';
    return t;
}

} // namespace

// Values in 0 to 1 pass silently; others draw a warning and become the nearer end, so 1.5 gives 1
// and -0.2 gives 0. NaN fails both comparisons here and the one below, so it becomes 0.
double pdf_clamp_colour(PDF *pdf, double value)
{
    if (value >= 0.0 && value <= 1.0)
        return value;
    double clamped = value > 1.0 ? 1.0 : 0.0;
    pdf_error(pdf, PDF_WARNING, "Colour value %s out of range, clamped to %s", shown(value).text,
              shown(clamped).text);
    return clamped;
}

// A null operator skips that half, so one routine serves fill, stroke and both.
void pdf_put_colour(PDF *pdf, const double *values, int count, const char *fill_op,
                    const char *stroke_op)
{
    if (pdf_failed(pdf))
        return;
    double checked[4] = {};
    for (int i = 0; i < count && i < 4; ++i)
        checked[i] = pdf_clamp_colour(pdf, values[i]);
    // This comes after the clamping, so a bad value is reported even when no page is open and
    // nothing gets written.
    if (!pdf_content_ready(pdf))
        return;
    // Each PDF operator consumes its operands, so with both operators given the values are written
    // twice, once before each.
    for (const char *op : {fill_op, stroke_op}) {
        if (op == nullptr)
            continue;
        for (int i = 0; i < count && i < 4; ++i)
            pdf_printf(pdf, "%s ", pdf_float(checked[i]).text);
        pdf_printf(pdf, "%s\n", op);
    }
}

// Lower-case operators set the fill colour, upper-case ones the stroke colour.
void PDF_setgray_fill(PDF *pdf, double g) { pdf_put_colour(pdf, &g, 1, "g", nullptr); }
void PDF_setgray_stroke(PDF *pdf, double g) { pdf_put_colour(pdf, &g, 1, nullptr, "G"); }
void PDF_setgray(PDF *pdf, double g) { pdf_put_colour(pdf, &g, 1, "g", "G"); }

void PDF_setrgbcolor_fill(PDF *pdf, double r, double g, double b)
{
    const double values[] = {r, g, b};
    pdf_put_colour(pdf, values, 3, "rg", nullptr);
}

void PDF_setrgbcolor_stroke(PDF *pdf, double r, double g, double b)
{
    const double values[] = {r, g, b};
    pdf_put_colour(pdf, values, 3, nullptr, "RG");
}

void PDF_setrgbcolor(PDF *pdf, double r, double g, double b)
{
    const double values[] = {r, g, b};
    pdf_put_colour(pdf, values, 3, "rg", "RG");
}

void PDF_setcmykcolor_fill(PDF *pdf, double c, double m, double y, double k)
{
    const double values[] = {c, m, y, k};
    pdf_put_colour(pdf, values, 4, "k", nullptr);
}

void PDF_setcmykcolor_stroke(PDF *pdf, double c, double m, double y, double k)
{
    const double values[] = {c, m, y, k};
    pdf_put_colour(pdf, values, 4, nullptr, "K");
}

void PDF_setcmykcolor(PDF *pdf, double c, double m, double y, double k)
{
    const double values[] = {c, m, y, k};
    pdf_put_colour(pdf, values, 4, "k", "K");
}
