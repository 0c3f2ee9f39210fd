// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// numbers_test.cpp - numbers that readers refuse: clamped operands, page sizes and durations.
#include "core/core_internal.h"
#include "test_support.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

using namespace folium_test;

std::vector<std::string> warnings()
{
    std::vector<std::string> out;
    for (const Report &r : reports()) {
        EXPECT_EQ(r.level, PDF_WARNING) << r.message;
        out.push_back(r.message);
    }
    std::sort(out.begin(), out.end()); // operands are formatted in no fixed order
    return out;
}

// Numbers beyond 32 bits would be written as integers that readers refuse:
// every content operator clamps them, with one warning each; the limit
// itself, and anything below it, passes unchanged.
TEST(ClampedOperands, ContentOperators)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::function<void(PDF *)> call;
        const char *lines;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"moveto at the limit",
         [](PDF *p) { PDF_moveto(p, 2147483647, -2147483647); },
         "2147483647 -2147483647 m\n",
         {}},
        {"lineto beyond",
         [](PDF *p) { PDF_lineto(p, 2147483648.0, -1e20); },
         "2147483647 -2147483647 l\n",
         {"Number -1e+20 out of range, clamped to -2147483647",
          "Number 2147483648 out of range, clamped to 2147483647"}},
        {"rect",
         [](PDF *p) { PDF_rect(p, 0, 0, 5e9, 1); },
         "0 0 2147483647 1 re\n",
         {"Number 5e+09 out of range, clamped to 2147483647"}},
        {"curveto",
         [](PDF *p) { PDF_curveto(p, 1, 2, 3, 4, 5, 1e300); },
         "1 2 3 4 5 2147483647 c\n",
         {"Number 1e+300 out of range, clamped to 2147483647"}},
        {"infinity is written as 0, as ever",
         [&](PDF *p) { PDF_moveto(p, inf, -inf); },
         "0 0 m\n",
         {}},
        {"translate",
         [](PDF *p) { PDF_translate(p, 1e10, 0); },
         "1 0 0 1 2147483647 0 cm\n",
         {"Number 1e+10 out of range, clamped to 2147483647"}},
        {"linewidth",
         [](PDF *p) { PDF_setlinewidth(p, -3e9); },
         "-2147483647 w\n",
         {"Number -3e+09 out of range, clamped to -2147483647"}},
        {"text position",
         [](PDF *p) { PDF_set_text_pos(p, 4e9, 5); },
         "BT\n1 0 0 1 2147483647 5 Tm\nET\n",
         {"Number 4e+09 out of range, clamped to 2147483647"}},
        {"text matrix",
         [](PDF *p) {
             PDF_set_text_matrix(p, {1, 0, 0, 1, 0, -9e12});
         },
         "BT\n1 0 0 1 0 -2147483647 Tm\nET\n",
         {"Number -9e+12 out of range, clamped to -2147483647"}},
        {"spacing",
         [](PDF *p) { PDF_set_char_spacing(p, 3e9); },
         "BT\n2147483647 Tc\nET\n",
         {"Number 3e+09 out of range, clamped to 2147483647"}},
        // One warning for the size, though both Tf and TL carry it.
        {"font size",
         [](PDF *p) { PDF_set_font(p, "Helvetica", 1e11, PDF_WINANSI); },
         "BT\n/F0 2147483647 Tf\n2147483647 TL\nET\n",
         {"Number 1e+11 out of range, clamped to 2147483647"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDoc doc;
        PDF_begin_page(doc.pdf(), 100, 100);
        std::string out = written_by(doc, [&] {
            c.call(doc.pdf());
            pdf_end_text(doc.pdf());
        });
        EXPECT_EQ(out, c.lines);
        EXPECT_EQ(warnings(), c.warnings);
        doc.close();
        EXPECT_EQ(qpdf_problems(doc.path()), "");
    }
}

// A page size that is no number or would read as 0 makes a page readers
// drop: it gives way to A4's, with one warning per page. Huge sizes are
// clamped; sizes readers accept, beyond the 14400 units of old readers and
// below 3 units too, are kept. Every page the caller made is there.
TEST(PageSizes, RefusedClampedAndKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double width, height;
        const char *media_box;
        std::vector<std::string> warnings;
        const char *poppler; // pdfinfo's "W x H"
    };
    const Case cases[] = {
        {0, 100, "[0 0 595 100]", {"Bogus page size"}, "595 x 100"},
        {nan, nan, "[0 0 595 842]", {"Bogus page size"}, "595 x 842"},
        {300, 0.0000001, "[0 0 300 842]", {"Bogus page size"}, "300 x 842"},
        {inf, -inf, "[0 0 595 842]", {"Bogus page size"}, "595 x 842"},
        {-0.0, 50, "[0 0 595 50]", {"Bogus page size"}, "595 x 50"},
        {3e9,
         500,
         "[0 0 2147483647 500]",
         {"Number 3e+09 out of range, clamped to 2147483647"},
         nullptr},
        {20000, 30000, "[0 0 20000 30000]", {}, "20000 x 30000"},
        {1, 2, "[0 0 1 2]", {}, "1 x 2"},
        {0.00001, 612, "[0 0 0.00001 612]", {}, nullptr},
    };
    TempDoc doc;
    std::vector<std::string> sizes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.media_box);
        clear_reports();
        PDF_begin_page(doc.pdf(), c.width, c.height);
        EXPECT_EQ(warnings(), c.warnings);
        std::string out = written_by(doc, [&] { PDF_end_page(doc.pdf()); });
        EXPECT_NE(out.find(std::string("/MediaBox ") + c.media_box + "\n"), std::string::npos)
            << out;
        sizes.push_back(c.poppler != nullptr ? c.poppler : "");
    }
    doc.close();
    EXPECT_EQ(qpdf_problems(doc.path()), "");
    std::vector<std::string> seen = page_sizes(doc.path());
    ASSERT_EQ(seen.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (!sizes[i].empty()) {
            EXPECT_EQ(seen[i], sizes[i]) << "page " << i + 1;
        }
    }
}

TEST(Durations, ClampedBeyondTheLimit)
{
    TempDoc doc;
    PDF_set_duration(doc.pdf(), 1e12);
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"Number 1e+12 out of range, clamped to 2147483647"});
    PDF_begin_page(doc.pdf(), 100, 100);
    std::string out = written_by(doc, [&] { PDF_end_page(doc.pdf()); });
    EXPECT_NE(out.find("/MediaBox [0 0 100 100]\n/Dur 2147483647\n"), std::string::npos) << out;
    doc.close();
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

} // namespace
