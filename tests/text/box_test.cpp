// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// box_test.cpp - text boxes: where lines break, how they align, what the count says.
#include "text_support.h"

#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>

namespace {

using namespace text_test;

// One line as pdftotext lays it out: its words and its horizontal extent.
struct Line {
    std::string text;
    double left;
    double right;
    double top;
};

std::vector<Line> layout(const std::string &path)
{
    CommandResult r = run({"pdftotext", "-bbox-layout", path, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Line> lines;
    static const std::regex line_re(
        "<line xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">");
    static const std::regex word_re("<word [^>]*>([^<]*)</word>");
    std::istringstream in(r.out);
    std::string row;
    while (std::getline(in, row)) {
        std::smatch m;
        if (std::regex_search(row, m, line_re)) {
            lines.push_back({"", std::stod(m[1]), std::stod(m[3]), std::stod(m[2])});
        } else if (std::regex_search(row, m, word_re) && !lines.empty()) {
            std::string word = m[1];
            for (auto [entity, c] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}})
                for (std::size_t at = word.find(entity); at != std::string::npos;
                     at = word.find(entity))
                    word.replace(at, std::strlen(entity), c);
            lines.back().text += (lines.back().text.empty() ? "" : " ") + word;
        }
    }
    return lines;
}

// The words of a text, whatever the spaces between them.
std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

std::string joined(const std::vector<Line> &lines, const char *between)
{
    std::string out;
    for (const Line &l : lines)
        out += (out.empty() ? "" : between) + l.text;
    return out;
}

const char *const paragraph =
    "Folium sets paragraphs into boxes: it breaks the text into lines where Unicode allows, "
    "fills each line as far as it goes, and aligns it to the left, to the right, in the "
    "centre, or to both edges at once by widening the spaces between the words.";

struct Doc : TempDoc {
    Doc() : TempDoc(true, true, "box.pdf", 4) {}
};

// A box 50 units from the page's left edge, its top 50 below the page's.
constexpr double box_x = 50;
constexpr double page_height = 400;

int set_box(Doc &doc, const char *font, const char *text, double width, double height, int align,
            double size = 11)
{
    PDF_set_font(doc.pdf(), font, size, PDF_UTF8);
    return PDF_text_box(doc.pdf(), text, box_x, page_height - 50 - height, width, height, align);
}

// Every alignment, in a loaded font and in a standard one: all of the
// text placed, no line wider than the box, the words in their order, each
// line against its edge (or both, justified, but for the last).
TEST(TextBox, Alignments)
{
    const int aligns[] = {PDF_ALIGN_LEFT, PDF_ALIGN_RIGHT, PDF_ALIGN_CENTER, PDF_ALIGN_JUSTIFY};
    const double width = 200;
    for (const char *font : {"Sans", "Helvetica"}) {
        for (int align : aligns) {
            SCOPED_TRACE(std::string(font) + " " + std::to_string(align));
            Doc doc;
            ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
            PDF_begin_page(doc.pdf(), 300, page_height);
            EXPECT_EQ(set_box(doc, font, paragraph, width, 300, align),
                      static_cast<int>(std::strlen(paragraph)));
            doc.close();
            EXPECT_TRUE(reports().empty()) << reports()[0].message;
            std::vector<Line> lines = layout(doc.path());
            ASSERT_GE(lines.size(), 5u);
            EXPECT_EQ(words(joined(lines, " ")), words(paragraph));
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const Line &l = lines[i];
                SCOPED_TRACE(l.text);
                EXPECT_LE(l.right - l.left, width + 0.5);
                bool last = i + 1 == lines.size();
                if (align == PDF_ALIGN_LEFT || (align == PDF_ALIGN_JUSTIFY && last)) {
                    EXPECT_NEAR(l.left, box_x, 1.0);
                }
                if (align == PDF_ALIGN_RIGHT) {
                    EXPECT_NEAR(l.right, box_x + width, 1.0);
                }
                if (align == PDF_ALIGN_CENTER) {
                    EXPECT_NEAR((l.left + l.right) / 2, box_x + width / 2, 1.0);
                }
                if (align == PDF_ALIGN_JUSTIFY && !last) {
                    EXPECT_NEAR(l.left, box_x, 1.0);
                    EXPECT_NEAR(l.right, box_x + width, 1.0);
                }
            }
            // Lines a leading apart: the font size, the factor being 1.
            for (std::size_t i = 1; i < lines.size(); ++i)
                EXPECT_NEAR(lines[i].top - lines[i - 1].top, 11, 0.2);
        }
    }
}

// The edge cases, each with its count and the lines readers find.
TEST(TextBox, Cases)
{
    const std::string word = "Pneumonoultramicroscopicsilicovolcanoconiosis";
    const std::string cjk = "日本語の文章は単語の間に空白を置かずに書かれる";
    const struct {
        const char *what;
        const char *font;
        std::string text;
        double width;
        double height;
        int expected; // bytes placed; -2: all of them
        std::vector<std::string> lines;
    } cases[] = {
        {"a word longer than the box breaks between its letters", "Sans", word, 80, 200, -2, {}},
        {"an empty text", "Sans", "", 200, 100, 0, {}},
        {"newlines end lines, spaces at a break are not drawn",
         "Sans",
         "one\ntwo  \nthree",
         200,
         200,
         -2,
         {"one", "two", "three"}},
        {"CJK breaks between ideographs", "CJK", cjk, 60, 200, -2, {}},
        {"the part that fits, up to the start of the next line",
         "Sans",
         "alpha beta gamma delta",
         45,
         14,
         6,
         {"alpha"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
        ASSERT_EQ(PDF_load_font(doc.pdf(), "CJK", CJK.c_str()), 0);
        PDF_begin_page(doc.pdf(), 300, page_height);
        int expected = c.expected == -2 ? static_cast<int>(c.text.size()) : c.expected;
        std::string content = written_by(doc, [&] {
            EXPECT_EQ(set_box(doc, c.font, c.text.c_str(), c.width, c.height, PDF_ALIGN_LEFT),
                      expected);
        });
        doc.close();
        EXPECT_TRUE(reports().empty()) << reports()[0].message;
        EXPECT_EQ(reader_problems(doc.path()), "");
        std::vector<Line> lines = layout(doc.path());
        if (!c.lines.empty()) {
            std::vector<std::string> texts;
            for (const Line &l : lines)
                texts.push_back(l.text);
            EXPECT_EQ(texts, c.lines);
        }
        for (const Line &l : lines)
            EXPECT_LE(l.right - l.left, c.width + 0.5) << l.text;
        if (c.text == word) {
            EXPECT_GE(lines.size(), 3u);
            EXPECT_EQ(joined(lines, ""), word);
        }
        if (c.text == cjk) {
            EXPECT_GE(lines.size(), 4u);
            EXPECT_EQ(joined(lines, ""), cjk);
        }
        if (c.text.empty()) {
            EXPECT_EQ(content.find("Tm"), std::string::npos) << content;
        }
    }
}

// A box of exactly three lines takes three; a hair less takes two, and
// says where the third begins.
TEST(TextBox, FillsExactly)
{
    const char *text = "one\ntwo\nthree";
    for (const char *font : {"Sans", "Helvetica"}) {
        SCOPED_TRACE(font);
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
        ASSERT_EQ(PDF_set_leading_factor(doc.pdf(), 1.25), 0);
        PDF_begin_page(doc.pdf(), 300, page_height);
        PDF_set_font(doc.pdf(), font, 10, PDF_UTF8);
        const PDF_font *f = doc.pdf()->font;
        double exact = (f->ascender - f->descender) * 10 / 1000.0 + 2 * 12.5;
        EXPECT_EQ(set_box(doc, font, text, 200, exact, PDF_ALIGN_LEFT, 10), 13);
        EXPECT_EQ(set_box(doc, font, text, 200, exact - 0.01, PDF_ALIGN_LEFT, 10), 8);
        EXPECT_TRUE(reports().empty()) << reports()[0].message;
    }
}

// What is refused: a box too small for a line (0, a warning), no font, a
// bogus box or alignment (-1, a warning).
TEST(TextBox, Refusals)
{
    Doc doc;
    PDF_begin_page(doc.pdf(), 300, page_height);
    EXPECT_EQ(PDF_text_box(doc.pdf(), "text", 10, 10, 100, 100, PDF_ALIGN_LEFT), -1);
    EXPECT_EQ(messages(PDF_WARNING),
              std::vector<std::string>{"PDF_text_box needs a font selected, of a size above 0"});
    PDF_set_font(doc.pdf(), "Helvetica", 12, PDF_WINANSI);
    const struct {
        const char *text;
        double width;
        double height;
        int align;
        int result;
        const char *warning;
    } cases[] = {
        {"text", 100, 5, PDF_ALIGN_LEFT, 0, "is too small for a line"},
        {"text", 0, 100, PDF_ALIGN_LEFT, -1, "Bogus text box"},
        {"text", 100, NAN, PDF_ALIGN_LEFT, -1, "Bogus text box"},
        {"text", INFINITY, 100, PDF_ALIGN_LEFT, -1, "Bogus text box"},
        {"text", 100, 100, 4, -1, "Bogus text box alignment 4"},
        {nullptr, 100, 100, PDF_ALIGN_LEFT, -1, "needs a text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.warning);
        clear_reports();
        EXPECT_EQ(PDF_text_box(doc.pdf(), c.text, 10, 10, c.width, c.height, c.align), c.result);
        ASSERT_EQ(messages(PDF_WARNING).size(), 1u);
        EXPECT_NE(messages(PDF_WARNING)[0].find(c.warning), std::string::npos)
            << messages(PDF_WARNING)[0];
    }
    doc.close();
    EXPECT_EQ(doc.status(), 0);
}

// A long text over three pages, each box going on at text + n: every word
// once, in order, in one-byte text and in UTF-8 alike.
TEST(TextBox, ContinuesOverPages)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "word" + std::to_string(i) + (i % 17 == 16 ? "\n" : i % 3 == 0 ? "  " : " ");
    for (const char *font : {"Sans", "Helvetica"}) {
        SCOPED_TRACE(font);
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
        const char *rest = text.c_str();
        int pages = 0;
        while (*rest != '\0' && pages < 10) {
            PDF_begin_page(doc.pdf(), 300, page_height);
            PDF_set_font(doc.pdf(), font, 10, pages % 2 == 0 ? PDF_UTF8 : PDF_WINANSI);
            int n = PDF_text_box(doc.pdf(), rest, 20, 20, 260, 110, PDF_ALIGN_JUSTIFY);
            ASSERT_GT(n, 0);
            EXPECT_NE(rest[n], ' ');
            rest += n;
            PDF_end_page(doc.pdf());
            ++pages;
        }
        EXPECT_GE(pages, 3);
        doc.close();
        EXPECT_TRUE(reports().empty());
        // In the order the content draws it: pdftotext's own order takes
        // the gaps of widely justified lines for columns.
        CommandResult raw = run({"pdftotext", "-raw", doc.path(), "-"});
        EXPECT_EQ(words(raw.out), words(text));
    }
}

// Without a page open nothing is written, and the count is the same.
TEST(TextBox, CountsWithoutAPage)
{
    Doc doc;
    PDF_set_font(doc.pdf(), "Helvetica", 11, PDF_WINANSI);
    int counted = PDF_text_box(doc.pdf(), paragraph, 0, 0, 150, 40, PDF_ALIGN_LEFT);
    PDF_begin_page(doc.pdf(), 300, 300);
    PDF_set_font(doc.pdf(), "Helvetica", 11, PDF_WINANSI);
    EXPECT_EQ(PDF_text_box(doc.pdf(), paragraph, 0, 0, 150, 40, PDF_ALIGN_LEFT), counted);
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, static_cast<int>(std::strlen(paragraph)));
}

} // namespace

namespace {

// Bytes that are no UTF-8 break and draw as U+FFFD, in a loaded font and
// in a standard one, with a warning: every byte is counted.
TEST(TextBox, BytesThatAreNoUtf8)
{
    const char text[] = "caf\xC3 \xFF\xFE word \xE2\x82 end";
    for (const char *font : {"Sans", "Helvetica"}) {
        SCOPED_TRACE(font);
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
        PDF_begin_page(doc.pdf(), 300, page_height);
        EXPECT_EQ(set_box(doc, font, text, 200, 100, PDF_ALIGN_JUSTIFY),
                  static_cast<int>(std::strlen(text)));
        EXPECT_FALSE(messages(PDF_WARNING).empty());
        doc.close();
        EXPECT_EQ(doc.status(), 0);
        EXPECT_EQ(reader_problems(doc.path()), "");
    }
}

} // namespace
