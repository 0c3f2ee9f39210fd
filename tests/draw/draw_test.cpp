// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// draw_test.cpp - path, painting, clipping and colour operators: their bytes and content states.
#include "draw/draw_internal.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace folium_test;

class DrawTest : public ::testing::Test {
  protected:
    void SetUp() override { PDF_begin_page(pdf(), 200, 200); }
    PDF *pdf() { return doc_.pdf(); }
    std::string written(const std::function<void()> &action) { return written_by(doc_, action); }
    TempDoc doc_;
};

struct OperatorCase {
    const char *name;
    std::function<void(PDF *)> call;
    const char *lines;
    bool ends_text; // path operators may not stand inside a text object; colour may
};

// Every routine once outside and once inside a text object.
TEST_F(DrawTest, EveryOperator)
{
    const OperatorCase cases[] = {
        {"moveto", [](PDF *p) { PDF_moveto(p, 10, 20.5); }, "10 20.5 m\n", true},
        {"lineto", [](PDF *p) { PDF_lineto(p, -3, 0.125); }, "-3 0.125 l\n", true},
        {"curveto", [](PDF *p) { PDF_curveto(p, 1, 2, 3.5, 4, 5, 1e-9); }, "1 2 3.5 4 5 0 c\n",
         true},
        {"rect", [](PDF *p) { PDF_rect(p, 10, 20, -30, 40.25); }, "10 20 -30 40.25 re\n", true},
        {"closepath", [](PDF *p) { PDF_closepath(p); }, "h\n", true},
        {"stroke", [](PDF *p) { PDF_stroke(p); }, "S\n", true},
        {"closepath_stroke", [](PDF *p) { PDF_closepath_stroke(p); }, "s\n", true},
        {"fill", [](PDF *p) { PDF_fill(p); }, "f\n", true},
        {"eofill", [](PDF *p) { PDF_eofill(p); }, "f*\n", true},
        {"fill_stroke", [](PDF *p) { PDF_fill_stroke(p); }, "B\n", true},
        {"closepath_fill_stroke", [](PDF *p) { PDF_closepath_fill_stroke(p); }, "b\n", true},
        {"endpath", [](PDF *p) { PDF_endpath(p); }, "n\n", true},
        {"clip", [](PDF *p) { PDF_clip(p); }, "W\n", true},
        {"eoclip", [](PDF *p) { PDF_eoclip(p); }, "W*\n", true},
        {"setgray_fill", [](PDF *p) { PDF_setgray_fill(p, 0.5); }, "0.5 g\n", false},
        {"setgray_stroke", [](PDF *p) { PDF_setgray_stroke(p, 0.25); }, "0.25 G\n", false},
        {"setgray", [](PDF *p) { PDF_setgray(p, 0); }, "0 g\n0 G\n", false},
        {"setrgbcolor_fill", [](PDF *p) { PDF_setrgbcolor_fill(p, 1, 0, 0.33333); },
         "1 0 0.3333 rg\n", false},
        {"setrgbcolor_stroke", [](PDF *p) { PDF_setrgbcolor_stroke(p, 0, 0, 1); }, "0 0 1 RG\n",
         false},
        {"setrgbcolor", [](PDF *p) { PDF_setrgbcolor(p, 0.1, 0.2, 0.3); },
         "0.1 0.2 0.3 rg\n0.1 0.2 0.3 RG\n", false},
        {"setcmykcolor_fill", [](PDF *p) { PDF_setcmykcolor_fill(p, 1, 0, 1, 0); }, "1 0 1 0 k\n",
         false},
        {"setcmykcolor_stroke", [](PDF *p) { PDF_setcmykcolor_stroke(p, 0.1, 0.2, 0.3, 0.4); },
         "0.1 0.2 0.3 0.4 K\n", false},
        {"setcmykcolor", [](PDF *p) { PDF_setcmykcolor(p, 0, 0, 0, 1); }, "0 0 0 1 k\n0 0 0 1 K\n",
         false},
    };
    for (const OperatorCase &c : cases) {
        SCOPED_TRACE(c.name);
        pdf_end_text(pdf());
        EXPECT_EQ(written([&] { c.call(pdf()); }), c.lines);
        EXPECT_EQ(pdf()->contents_state, CONTENTS_PAGE);

        pdf_begin_text(pdf());
        std::string expected = std::string(c.ends_text ? "ET\n" : "") + c.lines;
        EXPECT_EQ(written([&] { c.call(pdf()); }), expected);
        EXPECT_EQ(pdf()->contents_state, c.ends_text ? CONTENTS_PAGE : CONTENTS_TEXT);
    }
    EXPECT_TRUE(reports().empty());
    doc_.close();
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// Coloured text: a colour change between two pieces of text keeps the text
// object, so the second piece follows the first instead of starting over
// at the origin, as a new BT would make it.
TEST_F(DrawTest, ColourInsideText)
{
    std::string out = written([&] {
        PDF_set_font(pdf(), "Helvetica", 12, PDF_WINANSI);
        PDF_show_xy(pdf(), "black ", 10, 100);
        PDF_setrgbcolor_fill(pdf(), 1, 0, 0);
        PDF_show(pdf(), "red");
        PDF_rect(pdf(), 0, 0, 5, 5);
    });
    EXPECT_EQ(out, "BT\n/F0 12 Tf\n12 TL\n1 0 0 1 10 100 Tm\n(black )Tj\n1 0 0 rg\n(red)Tj\nET\n"
                   "0 0 5 5 re\n");
    doc_.close();
    EXPECT_EQ(run({"pdftotext", doc_.path(), "-"}).out.substr(0, 9), "black red");
}

// Between pages nothing is written, not even a warning's worth of output;
// after an image object ended the section, the next operator opens one.
TEST_F(DrawTest, NeedsAnOpenPage)
{
    pdf_end_contents_section(pdf());
    std::string reopened = written([&] { PDF_lineto(pdf(), 1, 2); });
    EXPECT_EQ(reopened.substr(reopened.size() - 16), ">>\nstream\n1 2 l\n");
    PDF_end_page(pdf());
    EXPECT_EQ(written([&] {
                  PDF_moveto(pdf(), 1, 2);
                  PDF_rect(pdf(), 1, 2, 3, 4);
                  PDF_fill(pdf());
                  PDF_clip(pdf());
                  PDF_setgray(pdf(), 0.5);
                  PDF_setcmykcolor_stroke(pdf(), 0, 0, 0, 1);
              }),
              "");
    EXPECT_EQ(pdf()->contents_state, CONTENTS_NONE);
    EXPECT_TRUE(reports().empty());
}

// A component outside 0 to 1, or NaN, is held at the nearer end with one
// warning; the "both" routines check once for both lines.
TEST_F(DrawTest, ColourValuesAreClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::function<void(PDF *)> call;
        const char *lines;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {[](PDF *p) { PDF_setgray_fill(p, -0.5); },
         "0 g\n",
         {"Colour value -0.5 out of range, clamped to 0"}},
        {[](PDF *p) { PDF_setgray(p, 1.5); },
         "1 g\n1 G\n",
         {"Colour value 1.5 out of range, clamped to 1"}},
        {[&](PDF *p) { PDF_setrgbcolor_stroke(p, nan, 0.5, 255); },
         "0 0.5 1 RG\n",
         {"Colour value nan out of range, clamped to 0",
          "Colour value 255 out of range, clamped to 1"}},
        {[](PDF *p) { PDF_setcmykcolor(p, 0, 1, 1.0000001, 0); },
         "0 1 1 0 k\n0 1 1 0 K\n",
         {"Colour value 1.0000001 out of range, clamped to 1"}},
        {[](PDF *p) { PDF_setrgbcolor(p, 0, 1, -0.0); }, "0 1 0 rg\n0 1 0 RG\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        clear_reports();
        EXPECT_EQ(written([&] { c.call(pdf()); }), c.lines);
        std::vector<std::string> seen;
        for (const Report &r : reports()) {
            EXPECT_EQ(r.level, PDF_WARNING);
            seen.push_back(r.message);
        }
        EXPECT_EQ(seen, c.warnings);
    }
}

// A path drawn with every operator is a sound content stream to qpdf and
// to both renderers, in binary and in ASCII mode.
TEST(DrawDocument, EveryOperatorReadsBack)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        TempDoc doc(binary);
        PDF *pdf = doc.pdf();
        PDF_begin_page(pdf, 100, 100);
        PDF_setcmykcolor(pdf, 0.1, 0.2, 0.3, 0.4);
        PDF_moveto(pdf, 10, 10);
        PDF_lineto(pdf, 90, 10);
        PDF_curveto(pdf, 90, 50, 50, 90, 10, 90);
        PDF_closepath(pdf);
        PDF_fill_stroke(pdf);
        PDF_rect(pdf, 20, 20, 10, 10);
        PDF_closepath_fill_stroke(pdf);
        PDF_rect(pdf, 40, 20, 10, 10);
        PDF_closepath_stroke(pdf);
        PDF_rect(pdf, 60, 20, 10, 10);
        PDF_eofill(pdf);
        PDF_save(pdf);
        PDF_rect(pdf, 0, 0, 50, 50);
        PDF_eoclip(pdf);
        PDF_endpath(pdf);
        PDF_setgray_stroke(pdf, 0.5);
        PDF_moveto(pdf, 0, 0);
        PDF_lineto(pdf, 100, 100);
        PDF_stroke(pdf);
        PDF_restore(pdf);
        doc.close();
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(qpdf_problems(doc.path()), "");
        CommandResult mu = run({"mutool", "draw", "-q", "-o", temp_path("every.png"), doc.path()});
        EXPECT_EQ(mu.status, 0) << mu.err;
        CommandResult pop = run({"pdftoppm", "-r", "30", doc.path(), temp_path("every")});
        EXPECT_EQ(pop.status, 0) << pop.err;
        EXPECT_EQ(pop.err, "");
    }
}

} // namespace
