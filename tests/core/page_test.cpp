// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// page_test.cpp - pages, content sections, the text-object state, resources and transitions.
#include "core/core_internal.h"
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace folium_test;

// A document with page 1 begun: page 4, its first section 5 with length 6.
class PageTest : public ::testing::Test {
  protected:
    void SetUp() override { PDF_begin_page(pdf(), 100, 100); }
    PDF *pdf() { return doc_.pdf(); }
    template <typename Action> std::string written(Action action)
    {
        return written_by(doc_, action);
    }
    TempDoc doc_;
};

// Every row of the content-state table, from a prepared state; plus the
// case where text starts while no section is open, which opens one first.
TEST_F(PageTest, ContentStateTransitions)
{
    enum Op { BEGIN_SECTION, END_SECTION, BEGIN_TEXT, END_TEXT };
    struct Case {
        int from;
        Op op;
        int to;
        const char *written; // %L is the length object's number, %S the section's
    };
    const Case cases[] = {
        {CONTENTS_NONE, BEGIN_SECTION, CONTENTS_PAGE, "%S 0 obj\n<</Length %L 0 R\n>>\nstream\n"},
        {CONTENTS_PAGE, BEGIN_SECTION, CONTENTS_PAGE, ""},
        {CONTENTS_TEXT, BEGIN_SECTION, CONTENTS_TEXT, ""},
        {CONTENTS_PAGE, BEGIN_TEXT, CONTENTS_TEXT, "BT\n"},
        {CONTENTS_TEXT, BEGIN_TEXT, CONTENTS_TEXT, ""},
        {CONTENTS_TEXT, END_TEXT, CONTENTS_PAGE, "ET\n"},
        {CONTENTS_NONE, END_TEXT, CONTENTS_NONE, ""},
        {CONTENTS_PAGE, END_TEXT, CONTENTS_PAGE, ""},
        {CONTENTS_TEXT, END_SECTION, CONTENTS_NONE, "ET\nendstream\nendobj\n%L 0 obj\n6\nendobj\n"},
        {CONTENTS_PAGE, END_SECTION, CONTENTS_NONE, "endstream\nendobj\n%L 0 obj\n0\nendobj\n"},
        {CONTENTS_NONE, END_SECTION, CONTENTS_NONE, ""},
        {CONTENTS_NONE, BEGIN_TEXT, CONTENTS_TEXT, "%S 0 obj\n<</Length %L 0 R\n>>\nstream\nBT\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " op " << c.op);
        // Prepare: a fresh section, then the starting state.
        pdf_end_contents_section(pdf());
        if (c.from != CONTENTS_NONE)
            pdf_begin_contents_section(pdf());
        if (c.from == CONTENTS_TEXT)
            pdf_begin_text(pdf());
        ASSERT_EQ(pdf()->contents_state, c.from);

        long next_section = pdf()->last_id + 1;
        long open_length = pdf()->length_id;
        std::string out = written([&] {
            switch (c.op) {
            case BEGIN_SECTION:
                pdf_begin_contents_section(pdf());
                break;
            case END_SECTION:
                pdf_end_contents_section(pdf());
                break;
            case BEGIN_TEXT:
                pdf_begin_text(pdf());
                break;
            case END_TEXT:
                pdf_end_text(pdf());
                break;
            }
        });
        std::string expected = c.written;
        bool opens = expected.find("%S") != std::string::npos;
        auto put = [&](const std::string &key, long value) {
            for (std::size_t at; (at = expected.find(key)) != std::string::npos;)
                expected.replace(at, key.size(), std::to_string(value));
        };
        put("%S", next_section);
        put("%L", opens ? next_section + 1 : open_length);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(pdf()->contents_state, c.to);
    }
    doc_.close();
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// Text right before the end of the page is closed inside the stream; two
// text operations share one BT, and a graphics operation between them
// closes the text object.
TEST_F(PageTest, TextObjectsInsideTheStream)
{
    pdf_begin_text(pdf());
    pdf_begin_text(pdf());
    PDF_setlinewidth(pdf(), 2);
    pdf_begin_text(pdf());
    PDF_end_page(pdf());
    std::string bytes = doc_.close();
    EXPECT_EQ(object_text(bytes, 5),
              "5 0 obj\n<</Length 6 0 R\n>>\nstream\nBT\nET\n2 w\nBT\nET\nendstream\nendobj\n");
    EXPECT_EQ(object_text(bytes, 6), "6 0 obj\n16\nendobj\n");
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// With no page open nothing is written, whatever is asked; with a page
// open but its section ended, the next operation opens a new section, and
// /Contents lists both.
TEST_F(PageTest, OperationsNeedAnOpenPage)
{
    pdf_end_contents_section(pdf());
    std::string out = written([&] { PDF_save(pdf()); });
    EXPECT_EQ(out, "7 0 obj\n<</Length 8 0 R\n>>\nstream\nq\n");
    PDF_restore(pdf());
    PDF_end_page(pdf());

    out = written([&] {
        PDF_end_page(pdf());
        PDF_save(pdf());
        PDF_setlinewidth(pdf(), 1);
        PDF_rotate(pdf(), 90);
        pdf_begin_text(pdf());
        pdf_end_text(pdf());
        pdf_begin_contents_section(pdf());
        pdf_end_contents_section(pdf());
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(pdf()->contents_state, CONTENTS_NONE);

    std::string bytes = doc_.close();
    EXPECT_NE(object_text(bytes, 4).find("/Contents [5 0 R 7 0 R ]\n"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// Beginning a page while one is open ends that one first.
TEST_F(PageTest, BeginPageEndsTheOpenPage)
{
    PDF_save(pdf());
    PDF_begin_page(pdf(), 200, 300);
    EXPECT_EQ(pdf()->current_page, 2);
    PDF_restore(pdf());
    std::string bytes = doc_.close();
    EXPECT_TRUE(reports().empty());
    EXPECT_LT(bytes.find("4 0 obj\n<</Type /Page\n"), bytes.find("9 0 obj\n<</Length 10 0 R"));
    EXPECT_NE(object_text(bytes, 5).find("stream\nq\nendstream\n"), std::string::npos);
    EXPECT_NE(object_text(bytes, 9).find("stream\nQ\nendstream\n"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
    EXPECT_EQ(page_sizes(doc_.path()), (std::vector<std::string>{"100 x 100", "200 x 300"}));
}

// /ProcSet names what the document has needed so far, in a fixed order,
// on every later page too.
TEST_F(PageTest, ProcedureSetsAccumulate)
{
    pdf_begin_text(pdf());
    PDF_end_page(pdf());
    PDF_begin_page(pdf(), 100, 100);
    PDF_end_page(pdf());
    PDF_begin_page(pdf(), 100, 100);
    pdf()->procset |= PROCSET_IMAGEC;
    PDF_end_page(pdf());
    PDF_begin_page(pdf(), 100, 100);
    pdf()->procset |= PROCSET_IMAGEB;
    PDF_end_page(pdf());
    std::string bytes = doc_.close();
    EXPECT_EQ(object_text(bytes, 7), "7 0 obj\n<</ProcSet [/PDF /Text]\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 11), "11 0 obj\n<</ProcSet [/PDF /Text]\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 15), "15 0 obj\n<</ProcSet [/PDF /ImageC /Text]\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 19),
              "19 0 obj\n<</ProcSet [/PDF /ImageB /ImageC /Text]\n>>\nendobj\n");
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// Fonts are found by exact name; names are numbered in order of first
// use; every page lists every resource used so far in the document.
// Each page names the resources made or used while it is open, no more:
// a page taken out of the document takes only what it draws. A font
// resource is the pair of font and encoding.
TEST_F(PageTest, EachPageNamesItsOwnResources)
{
    PDF_resource *helvetica = pdf_add_res_font(pdf(), "Helvetica", PDF_WINANSI);
    ASSERT_NE(helvetica, nullptr);
    EXPECT_STREQ(helvetica->name, "/F0");
    EXPECT_STREQ(helvetica->font_name, "Helvetica");
    EXPECT_EQ(helvetica->obj_id, 7);
    EXPECT_EQ(pdf_add_res_font(pdf(), "Helvetica", PDF_WINANSI), helvetica);
    PDF_resource *times = pdf_add_res_font(pdf(), "Times-Roman", PDF_WINANSI);
    ASSERT_NE(times, nullptr);
    EXPECT_STREQ(times->name, "/F1");
    EXPECT_NE(pdf_add_res_font(pdf(), "helvetica", PDF_WINANSI), helvetica);
    PDF_resource *mac = pdf_add_res_font(pdf(), "Helvetica", PDF_MACROMAN);
    ASSERT_NE(mac, helvetica);
    EXPECT_STREQ(mac->name, "/F3");
    EXPECT_EQ(pdf_resource_encoding(mac), PDF_MACROMAN);
    pdf_add_res_xobject(pdf(), 40);
    PDF_end_page(pdf());

    PDF_begin_page(pdf(), 100, 100);
    pdf_add_res_xobject(pdf(), 41);
    PDF_end_page(pdf());
    PDF_begin_page(pdf(), 100, 100);
    pdf_use_resource(pdf(), times);
    pdf_use_resource(pdf(), pdf_xobject_resource(pdf(), 0));
    PDF_end_page(pdf());
    EXPECT_STREQ(pdf()->xobjects->name, "/I0");
    EXPECT_STREQ(pdf()->xobjects->next->name, "/I1");
    EXPECT_EQ(pdf()->font_res_count, 4);
    EXPECT_EQ(pdf()->xobject_res_count, 2);

    // Fonts are written by the font code at close; here only the
    // dictionaries' bytes are of interest.
    std::string bytes = doc_.bytes_so_far();
    EXPECT_EQ(object_text(bytes, 11), "11 0 obj\n<</ProcSet [/PDF]\n/Font <</F0 7 0 R\n/F1 8 0 R\n"
                                      "/F2 9 0 R\n/F3 10 0 R\n>>\n/XObject <</I0 40 0 R\n>>\n>>\n"
                                      "endobj\n");
    EXPECT_EQ(object_text(bytes, 15),
              "15 0 obj\n<</ProcSet [/PDF]\n/XObject <</I1 41 0 R\n>>\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 19), "19 0 obj\n<</ProcSet [/PDF]\n/Font <</F1 8 0 R\n>>\n"
                                      "/XObject <</I0 40 0 R\n>>\n>>\nendobj\n");
}

// Names past /F999 and /I999 keep all their digits.
TEST_F(PageTest, ResourceNamesBeyondAThousand)
{
    char font[16];
    PDF_resource *last = nullptr;
    for (int i = 0; i <= 1000; ++i) {
        std::snprintf(font, sizeof font, "Font%d", i);
        last = pdf_add_res_font(pdf(), font, PDF_WINANSI);
        pdf_add_res_xobject(pdf(), 5);
    }
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->name, "/F1000");
    const PDF_resource *image = pdf()->xobjects;
    while (image->next != nullptr)
        image = image->next;
    EXPECT_STREQ(image->name, "/I1000");
    std::string out = written([&] { PDF_end_page(pdf()); });
    EXPECT_NE(out.find("/F1000 1007 0 R\n>>\n"), std::string::npos);
    EXPECT_NE(out.find("/I1000 5 0 R\n>>\n"), std::string::npos);
}

// When memory runs out for a node or its name, nothing is added and the
// caller gets null, after the allocator's message.
TEST_F(PageTest, ResourceNodesWithoutMemory)
{
    for (long n : {1L, 2L}) {
        SCOPED_TRACE(n);
        pdf_malloc_fail_after(n);
        testing::internal::CaptureStderr();
        EXPECT_EQ(pdf_add_res_font(pdf(), "Courier", PDF_WINANSI), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "FOLIUM: couldn't allocate memory in pdf_add_res_font!\n");
        EXPECT_EQ(pdf()->fonts, nullptr);
        EXPECT_EQ(pdf()->font_res_count, 0);
        EXPECT_EQ(pdf()->last_id, 6);
    }
    pdf_malloc_fail_after(1);
    testing::internal::CaptureStderr();
    pdf_add_res_xobject(pdf(), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "FOLIUM: couldn't allocate memory in pdf_add_res_xobject!\n");
    EXPECT_EQ(pdf()->xobjects, nullptr);
    EXPECT_EQ(pdf()->xobject_res_count, 0);

    PDF_resource *courier = pdf_add_res_font(pdf(), "Courier", PDF_WINANSI);
    ASSERT_NE(courier, nullptr);
    EXPECT_STREQ(courier->name, "/F0");
}

// What a page costs does not grow with the pages and images before it: a
// document of four times the pages looks at about four times the entries
// of its lists and tables, and makes about four times the allocations.
// Each page draws an image of its own, one drawn on every page since the
// first, and text in two fonts, one of them named before the page began.
TEST(PageCost, GrowsWithThePagesOnly)
{
    struct Cost {
        long long steps;
        long long allocations;
    };
    auto cost_of = [](int pages) {
        TempDoc doc;
        PDF *pdf = doc.pdf();
        unsigned char sample = 0x80;
        auto image_record = [&sample] {
            PDF_image image{};
            image.filename = "hand-made";
            image.width = 1;
            image.height = 1;
            image.bpc = 8;
            image.components = 1;
            image.colorspace = PDF_DEVICE_GRAY;
            PDF_data_source_from_buf(nullptr, &image.src, &sample, 1);
            return image;
        };
        PDF_image logo = image_record();
        PDF_image photo = image_record();
        pdf_work_count before = pdf_work_done();
        for (int p = 0; p < pages; ++p) {
            PDF_set_font(pdf, "Times-Roman", 10, PDF_WINANSI);
            PDF_begin_page(pdf, 100, 100);
            if (p == 0)
                PDF_put_image(pdf, &logo);
            PDF_execute_image(pdf, &logo, 0, 0, 1);
            PDF_data_source_from_buf(nullptr, &photo.src, &sample, 1);
            PDF_place_image(pdf, &photo, 10, 10, 1);
            PDF_show_xy(pdf, "page", 10, 50);
            PDF_set_font(pdf, "Helvetica", 10, PDF_WINANSI);
            PDF_show_xy(pdf, "text", 10, 60);
            PDF_end_page(pdf);
        }
        pdf_work_count after = pdf_work_done();
        doc.close();
        EXPECT_EQ(doc.status(), 0);
        return Cost{after.steps - before.steps, after.allocations - before.allocations};
    };
    Cost small = cost_of(250);
    Cost large = cost_of(1000);
    ASSERT_GT(small.steps, 0);
    ASSERT_GT(small.allocations, 0);
    EXPECT_LE(large.steps, small.steps * 41 / 10) << small.steps << " steps for 250 pages";
    EXPECT_LE(large.allocations, small.allocations * 41 / 10)
        << small.allocations << " allocations for 250 pages";
}

// Transitions apply to pages ended from then on; 0 removes the entry, an
// illegal value is refused and the previous one stays.
TEST_F(PageTest, Transitions)
{
    const char *names[] = {"", "Split", "Blinds", "Box", "Wipe", "Dissolve", "Glitter", "R"};
    for (int t = 0; t <= 7; ++t) {
        SCOPED_TRACE(t);
        PDF_set_transition(pdf(), t);
        long page = pdf()->page_ids[pdf()->current_page - 1];
        PDF_end_page(pdf());
        std::string page_text = object_text(doc_.bytes_so_far(), page);
        std::string entry =
            std::string("/MediaBox [0 0 100 100]\n/Trans <</S /") + names[t] + ">>\n/Contents";
        if (t == 0)
            EXPECT_EQ(page_text.find("/Trans"), std::string::npos);
        else
            EXPECT_NE(page_text.find(entry), std::string::npos) << page_text;
        PDF_begin_page(pdf(), 100, 100);
    }
    EXPECT_TRUE(reports().empty());
    for (int bad : {8, -1}) {
        PDF_set_transition(pdf(), bad);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Illegal page transition value");
        EXPECT_EQ(pdf()->transition, 7);
        clear_reports();
    }
    PDF_set_transition(pdf(), 0);
    long last = pdf()->page_ids[pdf()->current_page - 1];
    PDF_end_page(pdf());
    std::string bytes = doc_.close();
    EXPECT_EQ(object_text(bytes, last).find("/Trans"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// The display duration goes right after /MediaBox, as pdf_float writes
// it; 0 or less writes nothing.
TEST_F(PageTest, Duration)
{
    struct Case {
        double seconds;
        const char *entry;
    };
    const Case cases[] = {
        {2.5, "/Dur 2.5\n"}, {10, "/Dur 10\n"}, {0.333333, "/Dur 0.3333\n"}, {0, ""}, {-3, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        PDF_set_duration(pdf(), c.seconds);
        long page = pdf()->page_ids[pdf()->current_page - 1];
        PDF_end_page(pdf());
        std::string page_text = object_text(doc_.bytes_so_far(), page);
        EXPECT_NE(page_text.find(std::string("/MediaBox [0 0 100 100]\n") + c.entry + "/Contents"),
                  std::string::npos)
            << page_text;
        PDF_begin_page(pdf(), 100, 100);
    }
    doc_.close();
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// /MediaBox writes what %g writes, but never an exponent and never "nan";
// a size beyond 32 bits is clamped, and one that would read as 0 (or is no
// number) gives way to A4's.
TEST(MediaBox, Numbers)
{
    struct Case {
        double v;
        const char *text;
    };
    const Case cases[] = {
        {640, "640"},
        {841.89, "841.89"},
        {595.2756, "595.276"},
        {0.5, "0.5"},
        {100000, "100000"},
        {1e6, "1000000"},
        {1234567.8, "1234568"},
        {2.5e7, "25000000"},
        {1e20, "2147483647"},
        {999999.7, "1000000"},
        {0.00001, "0.00001"},
        {0.0000567, "0.00006"},
        {0.0000001, "595"},
        {std::numeric_limits<double>::quiet_NaN(), "595"},
        {std::numeric_limits<double>::infinity(), "595"},
    };
    TempDoc doc;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        PDF_begin_page(doc.pdf(), c.v, 480);
        std::string out = written_by(doc, [&] { PDF_end_page(doc.pdf()); });
        EXPECT_NE(out.find(std::string("/MediaBox [0 0 ") + c.text + " 480]\n"), std::string::npos)
            << out;
    }
}

TEST(MediaBox, SizesAsReadersSeeThem)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 640, 480);
    PDF_begin_page(doc.pdf(), 595.2756, 841.89);
    PDF_begin_page(doc.pdf(), PDF_LETTER[0], PDF_LETTER[1]);
    doc.close();
    EXPECT_EQ(qpdf_problems(doc.path()), "");
    EXPECT_EQ(page_sizes(doc.path()),
              (std::vector<std::string>{"640 x 480", "595.276 x 841.89", "612 x 792"}));
}

TEST(PageSizes, Constants)
{
    struct Case {
        const double *size;
        double width;
        double height;
    };
    const Case cases[] = {
        {a0, 2380, 3368},   {a1, 1684, 2380},   {a2, 1190, 1684},    {a3, 842, 1190},
        {a4, 595, 842},     {a5, 421, 595},     {a6, 297, 421},      {b5, 501, 709},
        {letter, 612, 792}, {legal, 612, 1008}, {ledger, 1224, 792}, {p11x17, 792, 1224},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.size[0], c.width);
        EXPECT_EQ(c.size[1], c.height);
    }
}

// Pages go as far as memory goes, in flat memory; the record's page_ids
// mirrors the first PDF_MAX_PAGES.
TEST(Capacity, Pages)
{
    TempDoc doc;
    for (int i = 0; i < 5000; ++i)
        PDF_begin_page(doc.pdf(), 10, 10 + i % 7);
    PDF_end_page(doc.pdf());
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(doc.pdf()->current_page, 5000);
    EXPECT_EQ(doc.pdf()->page_ids[999], pdf_page_id(doc.pdf(), 1000));
    std::string bytes = doc.close();
    EXPECT_NE(bytes.find("/Type /Pages\n/Count 5000\n"), std::string::npos);
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
    EXPECT_EQ(qpdf_problems(doc.path()), "");
    EXPECT_EQ(page_sizes(doc.path()).size(), 5000u);
}

// 512 content sections fit on one page; the 513th is refused.
TEST(Capacity, ContentSections)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 10, 10);
    for (int i = 1; i < 512; ++i) {
        pdf_end_contents_section(doc.pdf());
        PDF_save(doc.pdf());
    }
    EXPECT_EQ(doc.pdf()->contents_count, 512);
    EXPECT_TRUE(reports().empty());
    pdf_end_contents_section(doc.pdf());
    std::string before = doc.bytes_so_far();

    PDF_restore(doc.pdf());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(reports()[0].message, "Too many content sections on page (512)!");
    EXPECT_NE(doc.pdf()->failed, 0);
    EXPECT_EQ(doc.close(), before);
}

// The last section in the table still makes a complete, readable page.
TEST(Capacity, FullPageIsComplete)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 10, 10);
    for (int i = 1; i < 512; ++i) {
        pdf_end_contents_section(doc.pdf());
        PDF_save(doc.pdf());
        PDF_restore(doc.pdf());
    }
    std::string bytes = doc.close();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

} // namespace

namespace {

// The user unit applies to the pages ended from then on; 1 writes nothing
// and a value below 1 is refused.
TEST(UserUnit, PagesEndedFromNowOn)
{
    folium_test::TempDoc doc(true, true, "doc.pdf", 6);
    PDF_begin_page(doc.pdf(), 10000, 5000);
    PDF_set_user_unit(doc.pdf(), 2);
    PDF_end_page(doc.pdf());
    PDF_set_user_unit(doc.pdf(), 1);
    PDF_begin_page(doc.pdf(), 10, 10);
    PDF_end_page(doc.pdf());
    for (double bogus : {0.5, 0.0, -3.0}) {
        folium_test::clear_reports();
        PDF_set_user_unit(doc.pdf(), bogus);
        ASSERT_EQ(folium_test::reports().size(), 1u);
        EXPECT_EQ(folium_test::reports()[0].message, "Bogus user unit");
    }
    folium_test::clear_reports();
    std::string bytes = doc.close();
    EXPECT_TRUE(folium_test::reports().empty());
    EXPECT_NE(object_text(bytes, 4).find("/MediaBox [0 0 10000 5000]\n/UserUnit 2\n"),
              std::string::npos);
    EXPECT_EQ(object_text(bytes, 8).find("/UserUnit"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
}

} // namespace
