// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// show_test.cpp - text-state and text-showing operators and the text object they open.
#include "../font/font_test_util.h"

#include "gstate/gstate_internal.h"

#include <functional>

namespace {

using namespace font_test;

// A page with a font selected (text without one is refused: see
// misuse_test), its text object ended again.
class TextTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        PDF_begin_page(pdf(), 200, 200);
        PDF_set_font(pdf(), "Courier", 10, PDF_WINANSI);
        pdf_end_text(pdf());
    }
    PDF *pdf() { return doc_.pdf(); }
    std::string written(const std::function<void()> &action) { return written_by(doc_, action); }
    TempDoc doc_;
};

// Each call on a page whose content section has no text object open.
TEST_F(TextTest, EveryOperator)
{
    const struct {
        const char *what;
        std::function<void(PDF *)> call;
        const char *expected;
    } cases[] = {
        {"show a, show b",
         [](PDF *p) {
             PDF_show(p, "a");
             PDF_show(p, "b");
         },
         "BT\n(a)Tj\n(b)Tj\n"},
        {"show empty", [](PDF *p) { PDF_show(p, ""); }, "BT\n()Tj\n"},
        {"show escapes", [](PDF *p) { PDF_show(p, "(x)\\"); }, "BT\n(\\(x\\)\\\\)Tj\n"},
        {"show_xy", [](PDF *p) { PDF_show_xy(p, "Hi", 10, 20); }, "BT\n1 0 0 1 10 20 Tm\n(Hi)Tj\n"},
        {"continue_text", [](PDF *p) { PDF_continue_text(p, "x"); }, "BT\n(x)'\n"},
        {"rendering 7", [](PDF *p) { PDF_set_text_rendering(p, 7); }, "BT\n7 Tr\n"},
        {"rendering 0", [](PDF *p) { PDF_set_text_rendering(p, 0); }, "BT\n0 Tr\n"},
        {"horizontal scaling", [](PDF *p) { PDF_set_horiz_scaling(p, 100); }, "BT\n100 Tz\n"},
        {"char spacing", [](PDF *p) { PDF_set_char_spacing(p, 0.000001); }, "BT\n0 Tc\n"},
        {"negative word spacing", [](PDF *p) { PDF_set_word_spacing(p, -2.5); }, "BT\n-2.5 Tw\n"},
        {"leading", [](PDF *p) { PDF_set_leading(p, 14.4); }, "BT\n14.4 TL\n"},
        {"rise", [](PDF *p) { PDF_set_text_rise(p, -3); }, "BT\n-3 Ts\n"},
        {"matrix",
         [](PDF *p) {
             PDF_set_text_matrix(p, PDF_matrix{1, 0, 0, 1, 72, 720});
         },
         "BT\n1 0 0 1 72 720 Tm\n"},
        {"matrix of six values",
         [](PDF *p) {
             PDF_set_text_matrix(p, PDF_matrix{0.5, -1, 2.25, 3, -4, 1e6});
         },
         "BT\n0.5 -1 2.25 3 -4 1000000 Tm\n"},
        {"position", [](PDF *p) { PDF_set_text_pos(p, -1.5, 700); }, "BT\n1 0 0 1 -1.5 700 Tm\n"},
        {"null texts",
         [](PDF *p) {
             PDF_show(p, nullptr);
             PDF_continue_text(p, nullptr);
             PDF_show_xy(p, nullptr, 1, 2);
         },
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pdf_end_text(pdf());
        EXPECT_EQ(written([&] { c.call(pdf()); }), c.expected);
        if (*c.expected != '\0') {
            EXPECT_EQ(pdf()->contents_state, CONTENTS_TEXT);
        }
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(TextTest, BogusRenderingModeWritesNothingAtAll)
{
    pdf_end_text(pdf());
    for (int mode : {8, 255}) {
        clear_reports();
        EXPECT_EQ(written([&] { PDF_set_text_rendering(pdf(), static_cast<unsigned char>(mode)); }),
                  "");
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Bogus text rendering mode");
        EXPECT_EQ(pdf()->contents_state, CONTENTS_PAGE);
    }
}

// One text object lasts across text calls; a graphics operator closes it
// and the next text call opens another.
TEST_F(TextTest, GraphicsOperatorClosesTheTextObject)
{
    PDF_show(pdf(), "a");
    EXPECT_EQ(written([&] {
                  PDF_save(pdf());
                  PDF_set_word_spacing(pdf(), 2);
              }),
              "ET\nq\nBT\n2 Tw\n");
    EXPECT_NE(pdf()->procset & PROCSET_TEXT, 0);
}

// With no page open nothing is written; with a page open whose section
// has been ended, a new section is opened first.
TEST_F(TextTest, NoPageOrNoSection)
{
    pdf_end_contents_section(pdf());
    long section = pdf()->last_id + 1;
    std::string out = written([&] { PDF_show(pdf(), "x"); });
    EXPECT_EQ(out.rfind(std::to_string(section) + " 0 obj\n<</Length ", 0), 0u) << out;
    EXPECT_NE(out.find("stream\nBT\n(x)Tj\n"), std::string::npos) << out;

    PDF_end_page(pdf());
    EXPECT_EQ(written([&] {
                  PDF_show(pdf(), "x");
                  PDF_show_xy(pdf(), "x", 1, 1);
                  PDF_continue_text(pdf(), "x");
                  PDF_set_leading(pdf(), 1);
                  PDF_set_text_rise(pdf(), 1);
                  PDF_set_horiz_scaling(pdf(), 1);
                  PDF_set_char_spacing(pdf(), 1);
                  PDF_set_word_spacing(pdf(), 1);
                  PDF_set_text_rendering(pdf(), 1);
                  PDF_set_text_matrix(pdf(), PDF_matrix{1, 0, 0, 1, 0, 0});
                  PDF_set_text_pos(pdf(), 1, 1);
              }),
              "");
    EXPECT_TRUE(reports().empty());
}

// A page of text operators closes into a file that qpdf accepts, with
// "ET" inside the stream before "endstream".
TEST(TextDocument, TextBeforeEndPageIsClosedInsideTheStream)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 200, 200);
    PDF_set_leading(doc.pdf(), 12);
    PDF_set_text_pos(doc.pdf(), 10, 100);
    std::string pdf = doc.close();
    EXPECT_NE(pdf.find("stream\nBT\n12 TL\n1 0 0 1 10 100 Tm\nET\nendstream\n"), std::string::npos);
    EXPECT_NE(pdf.find("/ProcSet [/PDF /Text]"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

} // namespace
