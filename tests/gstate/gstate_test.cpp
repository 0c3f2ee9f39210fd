// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// gstate_test.cpp - graphics-state operators: what each writes, refuses and does to text.
#include "gstate/gstate_internal.h"
#include "test_support.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace folium_test;

// Each test gets a fresh fixture, so its own document with one open 200 by 200 page; tests that
// need another state end the section or page themselves.
class GstateTest : public ::testing::Test {
  protected:
    void SetUp() override { PDF_begin_page(pdf(), 200, 200); }
    PDF *pdf() { return doc_.pdf(); }
    std::string written(const std::function<void()> &action) { return written_by(doc_, action); }
    TempDoc doc_;
};

struct OperatorCase {
    const char *name;
    std::function<void(PDF *)> call;
    const char *line;
    // True when the operator first closes an open text object, which puts ET before the line and
    // leaves the page state behind.
    bool ends_text;
};

// Every routine once outside and once inside a text object: the same line,
// preceded by ET where the operator may not stand inside text.
TEST_F(GstateTest, EveryOperator)
{
    const double dashes[] = {3, 5};
    // The negative entry is not refused here: an array of one is expected to give the solid dash,
    // while RefusedArguments has -1 rejected in an array of two.
    const double single[] = {-4};
    // The order of the first two rows matters: each row runs twice, so save nests two levels deep
    // and restore then takes both back, leaving q and Q balanced for qpdf.
    const OperatorCase cases[] = {
        {"save", [](PDF *p) { PDF_save(p); }, "q\n", true},
        {"restore", [](PDF *p) { PDF_restore(p); }, "Q\n", true},
        {"concat",
         [](PDF *p) {
             pdf_concat(p, {612, 0, 0, 792, 0, 0});
         },
         "612 0 0 792 0 0 cm\n", true},
        {"concat small",
         [](PDF *p) {
             // Covers number formatting: 0.00001 must be written out without an exponent, and
             // -1e-9 must become a plain 0 without a sign.
             pdf_concat(p, {0.5, 0.00001, -1e-9, 1.5, 10.25, -3});
         },
         "0.5 0.00001 0 1.5 10.25 -3 cm\n", true},
        {"translate", [](PDF *p) { PDF_translate(p, 10, 20); }, "1 0 0 1 10 20 cm\n", false},
        {"scale", [](PDF *p) { PDF_scale(p, 2.5, 0); }, "2.5 0 0 0 0 0 cm\n", false},
        {"rotate", [](PDF *p) { PDF_rotate(p, 90); }, "0 1 -1 0 0 0 cm\n", false},
        {"setdash solid", [](PDF *p) { PDF_setdash(p, 0, 0); }, "[] 0 d\n", true},
        {"setdash", [](PDF *p) { PDF_setdash(p, 3, 0); }, "[3 0] 0 d\n", true},
        {"setpolydash", [&](PDF *p) { PDF_setpolydash(p, dashes, 2); }, "[3 5 ] 0 d\n", true},
        {"setpolydash empty", [](PDF *p) { PDF_setpolydash(p, nullptr, 0); }, "[] 0 d\n", false},
        {"setpolydash single", [&](PDF *p) { PDF_setpolydash(p, single, 1); }, "[] 0 d\n", false},
        {"setflat 100", [](PDF *p) { PDF_setflat(p, 100); }, "100 i\n", true},
        {"setflat 0", [](PDF *p) { PDF_setflat(p, 0); }, "0 i\n", true},
        {"setlinejoin", [](PDF *p) { PDF_setlinejoin(p, 2); }, "2 j\n", true},
        {"setlinejoin 0", [](PDF *p) { PDF_setlinejoin(p, 0); }, "0 j\n", true},
        {"setlinecap", [](PDF *p) { PDF_setlinecap(p, 2); }, "2 J\n", true},
        {"setmiterlimit", [](PDF *p) { PDF_setmiterlimit(p, 1); }, "1 M\n", true},
        {"setlinewidth", [](PDF *p) { PDF_setlinewidth(p, 2.5); }, "2.5 w\n", true},
        {"setlinewidth negative", [](PDF *p) { PDF_setlinewidth(p, -1); }, "-1 w\n", true},
    };
    for (const OperatorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A row that may stand inside text leaves the text object open, so it is closed here,
        // outside the capture, before the next row's run on the bare page.
        pdf_end_text(pdf());
        EXPECT_EQ(written([&] { c.call(pdf()); }), c.line);
        EXPECT_EQ(pdf()->contents_state, CONTENTS_PAGE);

        // Opened outside the capture, so BT is not part of the expected text.
        pdf_begin_text(pdf());
        // For example, setlinewidth 2.5 must give "ET\n2.5 w\n" here, but translate only its cm
        // line.
        std::string expected = std::string(c.ends_text ? "ET\n" : "") + c.line;
        EXPECT_EQ(written([&] { c.call(pdf()); }), expected);
        EXPECT_EQ(pdf()->contents_state, c.ends_text ? CONTENTS_PAGE : CONTENTS_TEXT);
    }
    EXPECT_TRUE(reports().empty());
    doc_.close();
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// A refused argument is reported and writes nothing, not even the ET of
// an open text object. The bounds themselves are accepted (EveryOperator).
TEST_F(GstateTest, RefusedArguments)
{
    // The first entry is valid, so the refusal has to come from looking at the later one.
    const double negative_second[] = {2, -1};
    struct Case {
        std::function<void(PDF *)> call;
        const char *message;
    };
    const Case cases[] = {
        {[](PDF *p) { PDF_setdash(p, -1, 2); }, "Negative dash values"},
        {[](PDF *p) { PDF_setdash(p, 1, -2); }, "Negative dash values"},
        {[](PDF *p) { PDF_setpolydash(p, nullptr, -1); }, "Negative dash array length"},
        {[&](PDF *p) { PDF_setpolydash(p, negative_second, 2); }, "Negative dash value"},
        {[](PDF *p) { PDF_setflat(p, 100.5); }, "Illegal flat value"},
        {[](PDF *p) { PDF_setflat(p, -0.5); }, "Illegal flat value"},
        {[](PDF *p) { PDF_setlinejoin(p, 3); }, "Bogus line join value"},
        {[](PDF *p) { PDF_setlinecap(p, 3); }, "Bogus line cap value"},
        {[](PDF *p) { PDF_setmiterlimit(p, 0.5); }, "Bogus miter limit"},
    };
    // Opened once for all rows: each refused call must leave it open, which the state check at the
    // end of the loop confirms.
    pdf_begin_text(pdf());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        clear_reports();
        EXPECT_EQ(written([&] { c.call(pdf()); }), "");
        // An assertion rather than an expectation, because the next lines index the first report.
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, c.message);
        EXPECT_EQ(pdf()->contents_state, CONTENTS_TEXT);
    }
}

TEST_F(GstateTest, RotateTable)
{
    struct Case {
        double angle;
        const char *line;
    };
    // The matrix is cos, sin, -sin, cos with about four significant digits: sin 1 is 0.017452 and
    // becomes 0.01745, cos 30 is 0.8660 and loses its last zero. The tiny remainder of cos 90 must
    // come out as 0.
    const Case cases[] = {
        {90, "0 1 -1 0 0 0 cm\n"},
        {45, "0.7071 0.7071 -0.7071 0.7071 0 0 cm\n"},
        {30, "0.866 0.5 -0.5 0.866 0 0 cm\n"},
        {180, "-1 0 0 -1 0 0 cm\n"},
        {-90, "0 -1 1 0 0 0 cm\n"},
        {1, "0.9998 0.01745 -0.01745 0.9998 0 0 cm\n"},
        {0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(written([&] { PDF_rotate(pdf(), c.angle); }), c.line);
    }
    // Turning by zero writes nothing at all, not even a new section.
    pdf_end_contents_section(pdf());
    EXPECT_EQ(written([&] { PDF_rotate(pdf(), 0); }), "");
    EXPECT_EQ(pdf()->contents_state, CONTENTS_NONE);
}

// Between pages nothing is written; after an image object ended the
// section, the operator opens a new one.
TEST_F(GstateTest, NeedsAnOpenPage)
{
    pdf_end_contents_section(pdf());
    // Object 7 is the new content stream and 8 holds its length, given as a reference because the
    // stream is still being written.
    EXPECT_EQ(written([&] { PDF_translate(pdf(), 1, 2); }),
              "7 0 obj\n<</Length 8 0 R\n>>\nstream\n1 0 0 1 1 2 cm\n");
    PDF_end_page(pdf());
    // Unlike the ended section above, there is now no page to own a new stream, so none may be
    // opened.
    EXPECT_EQ(written([&] {
                  PDF_save(pdf());
                  pdf_concat(pdf(), {1, 0, 0, 1, 0, 0});
                  PDF_scale(pdf(), 2, 2);
                  PDF_setdash(pdf(), 1, 1);
                  PDF_setlinecap(pdf(), 1);
                  PDF_restore(pdf());
              }),
              "");
    doc_.close();
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// Pixels darker than mid-grey in a binary PGM (P5, 8 bits); -1 when it is none.
int dark_pixels(const std::string &pgm)
{
    Pixmap picture = parse_pnm(pgm);
    // A result of -1 also fails the callers' check for more than 50 dark pixels.
    if (picture.channels != 1)
        return -1;
    int dark = 0;
    for (unsigned char sample : picture.data)
        dark += sample < 128 ? 1 : 0;
    return dark;
}

// mupdf built without colour management says so on every run.
std::string without_icc_notice(std::string err)
{
    const std::string notice = "warning: ICC support is not available\n";
    // Only this exact line is taken out, and only once; whatever else was printed stays and fails
    // the comparison with an empty string.
    if (std::size_t at = err.find(notice); at != std::string::npos)
        err.erase(at, notice.size());
    return err;
}

// A page using every operator, with something to see: both renderers read
// it without complaint.
TEST(GstateRendering, ReadersAcceptTheOperators)
{
    TempDoc doc;
    PDF *pdf = doc.pdf();
    const double dashes[] = {6, 2, 1};
    PDF_begin_page(pdf, 120, 90);
    PDF_save(pdf);
    // Each matrix applies before the earlier ones, so points are shifted by (-20, -10), scaled,
    // rotated and then moved. Both strokes have their middle at (20, 10), which lands on (0, 0)
    // and then on the page centre (60, 45).
    PDF_translate(pdf, 60, 45);
    PDF_rotate(pdf, 30);
    PDF_scale(pdf, 1.5, 1.5);
    pdf_concat(pdf, {1, 0, 0, 1, -20, -10});
    PDF_setlinewidth(pdf, 3);
    PDF_setlinejoin(pdf, 1);
    PDF_setlinecap(pdf, 2);
    PDF_setmiterlimit(pdf, 4);
    PDF_setflat(pdf, 1);
    PDF_setpolydash(pdf, dashes, 3);
    // Raw path operators go straight into the section that the calls above have opened; this
    // stroke uses the 6 2 1 dash, the next one is solid.
    pdf_puts(pdf, "0 0 m 40 20 l S\n");
    PDF_setdash(pdf, 0, 0);
    pdf_puts(pdf, "0 20 m 40 0 l S\n");
    PDF_restore(pdf);
    doc.close();
    EXPECT_EQ(qpdf_problems(doc.path()), "");

    // Both renderers draw the two strokes: dark pixels on a white page.
    std::string base = temp_path("page");
    // The tool adds .pgm to the base name itself. At 72 dpi a point is a pixel, so the solid
    // stroke covers about 67 by 4.5 pixels, some 300, well over the 50 asked for.
    CommandResult poppler = run({"pdftoppm", "-gray", "-r", "72", "-singlefile", doc.path(), base});
    EXPECT_EQ(poppler.status, 0);
    EXPECT_EQ(poppler.err, "");
    EXPECT_GT(dark_pixels(read_file(base + ".pgm")), 50);
    // Here the output name is given in full, and its -mu part keeps it from overwriting the first
    // picture.
    CommandResult mupdf =
        run({"mutool", "draw", "-q", "-c", "gray", "-o", base + "-mu.pgm", doc.path()});
    EXPECT_EQ(mupdf.status, 0);
    EXPECT_EQ(without_icc_notice(mupdf.err), "");
    EXPECT_GT(dark_pixels(read_file(base + "-mu.pgm")), 50);
}

} // namespace
