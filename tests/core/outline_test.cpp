// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// outline_test.cpp - bookmarks: the root, the entries and their links, titles.
#include "core/core_internal.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace folium_test;

// The converter's pattern: page 4 with section 5 and length 6, then the
// root 7 and the entry 8, written after the catalog.
TEST(Outlines, OneEntry)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_add_outline(doc.pdf(), "photo.jpg");
    EXPECT_EQ(doc.pdf()->outline_id, 7);
    EXPECT_EQ(doc.pdf()->outlines[0].obj_id, 8);
    PDF_end_page(doc.pdf());
    std::string bytes = doc.close();
    EXPECT_TRUE(reports().empty());

    EXPECT_NE(object_text(bytes, 3).find("/PageMode /UseOutlines\n/Pages 2 0 R\n/Outlines 7 0 R\n"),
              std::string::npos);
    EXPECT_EQ(object_text(bytes, 7), "7 0 obj\n<</Count 1\n/First 8 0 R /Last 8 0 R\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 8), "8 0 obj\n<</Parent 7 0 R\n/Dest [4 0 R /XYZ 0 100 0]\n"
                                     "/Title (photo.jpg)\n>>\nendobj\n");
    EXPECT_LT(object_offset(bytes, 3), object_offset(bytes, 7));
    EXPECT_LT(object_offset(bytes, 7), object_offset(bytes, 8));
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

// Neighbours link both ways; entries point at the page begun last, and
// may be added after that page has ended.
TEST(Outlines, ThreeEntriesLinked)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_add_outline(doc.pdf(), "first");
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_add_outline(doc.pdf(), "second");
    PDF_end_page(doc.pdf());
    PDF_add_outline(doc.pdf(), "third");
    std::string bytes = doc.close();
    EXPECT_TRUE(reports().empty());

    // Page 1 is 4, root 7, entry 8; page 2 is 10, its entries 13 and 15.
    EXPECT_EQ(object_text(bytes, 7),
              "7 0 obj\n<</Count 3\n/First 8 0 R /Last 15 0 R\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 8), "8 0 obj\n<</Parent 7 0 R\n/Dest [4 0 R /XYZ 0 100 0]\n"
                                     "/Title (first)\n/Next 13 0 R\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 13), "13 0 obj\n<</Parent 7 0 R\n/Dest [10 0 R /XYZ 0 100 0]\n"
                                      "/Title (second)\n/Prev 8 0 R\n/Next 15 0 R\n>>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 15), "15 0 obj\n<</Parent 7 0 R\n/Dest [10 0 R /XYZ 0 100 0]\n"
                                      "/Title (third)\n/Prev 13 0 R\n>>\nendobj\n");
    EXPECT_EQ(qpdf_problems(doc.path()), "");

    CommandResult shown = run({"mutool", "show", doc.path(), "outline"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::size_t first = shown.out.find("first");
    std::size_t second = shown.out.find("second");
    std::size_t third = shown.out.find("third");
    ASSERT_NE(third, std::string::npos) << shown.out;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

// Titles go through the literal writer at close, not when added: the
// caller's text is read then, and escaped by the document's mode.
TEST(Outlines, TitlesAreEscapedAndReadAtClose)
{
    struct Case {
        bool binary;
        const char *literal;
    };
    const Case cases[] = {{true, "(a \\(b\\) c\\\\d\xe9)"}, {false, "(a \\(b\\) c\\\\d\\351)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.literal);
        TempDoc doc(c.binary);
        char title[] = "placeholder";
        PDF_begin_page(doc.pdf(), 100, 100);
        PDF_add_outline(doc.pdf(), title);
        std::snprintf(title, sizeof title, "%s", "a (b) c\\d\xe9");
        std::string bytes = doc.close();
        EXPECT_NE(object_text(bytes, 8).find(std::string("/Title ") + c.literal + "\n"),
                  std::string::npos)
            << object_text(bytes, 8);
        EXPECT_EQ(qpdf_problems(doc.path()), "");
    }
}

TEST(Outlines, NoEntryNoOutlineObjects)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 100, 100);
    std::string bytes = doc.close();
    std::string catalog = object_text(bytes, 3);
    EXPECT_EQ(catalog.find("/PageMode"), std::string::npos);
    EXPECT_EQ(catalog.find("/Outlines"), std::string::npos);
}

// An entry needs a page to point at; one before the first page is refused
// and uses up no number.
TEST(Outlines, EntryBeforeAnyPageIsRefused)
{
    TempDoc doc;
    PDF_add_outline(doc.pdf(), "nowhere");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "Outline entry without a page ignored!");
    EXPECT_EQ(doc.pdf()->outline_count, 0);
    EXPECT_EQ(doc.pdf()->last_id, 3);
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_add_outline(doc.pdf(), "page one");
    std::string bytes = doc.close();
    EXPECT_EQ(object_text(bytes, 7).find("/Count 1\n"), 10u);
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

// Entries go as far as memory goes; the record's outlines table mirrors
// the first PDF_MAX_OUTLINES.
TEST(Outlines, NoCapOnEntries)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 100, 100);
    for (int i = 0; i < 1500; ++i)
        PDF_add_outline(doc.pdf(), "entry");
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(doc.pdf()->outline_count, 1500);
    EXPECT_EQ(doc.pdf()->outlines[999].next_id, doc.pdf()->outlines[999].obj_id + 1);
    std::string bytes = doc.close();
    EXPECT_NE(object_text(bytes, 7).find("/Count 1500\n"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

} // namespace

namespace {

// Titles in UTF-8 with characters beyond ASCII (accents, CJK, a character
// beyond the basic plane) become UTF-16BE text strings that a reader gives
// back as the same UTF-8; ASCII titles and bytes that are not UTF-8 are
// written as before.
TEST(Outlines, Utf8TitlesReadBackExactly)
{
    struct Case {
        const char *title;
        const char *literal; // what the entry holds, in ASCII mode
    };
    const Case cases[] = {
        {"photo.jpg", "(photo.jpg)"},
        {"caf\xC3\xA9.jpg", "(\\376\\377\\000c\\000a\\000f\\000\\351\\000.\\000j\\000p\\000g)"},
        {"\xE5\x86\x99\xE7\x9C\x9F.jpg", "(\\376\\377Q\\231w\\037\\000.\\000j\\000p\\000g)"},
        {"\xF0\x9F\x93\xB7 (1)", "(\\376\\377\\330=\\334\\367\\000 \\000\\(\\0001\\000\\))"},
        {"latin-1 \xE9t\xE9", "(latin-1 \\351t\\351)"},
    };
    for (bool binary : {false, true}) {
        TempDoc doc(binary);
        for (const Case &c : cases) {
            PDF_begin_page(doc.pdf(), 100, 100);
            PDF_add_outline(doc.pdf(), c.title);
            PDF_end_page(doc.pdf());
        }
        std::string bytes = doc.close();
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(qpdf_problems(doc.path()), "");
        if (!binary) {
            for (const Case &c : cases)
                EXPECT_NE(bytes.find("/Title " + std::string(c.literal) + "\n"), std::string::npos)
                    << c.literal;
        }
        // qpdf decodes the text strings; JSON escapes nothing above ASCII.
        CommandResult json = run({"qpdf", "--json", "--json-key=outlines", doc.path()});
        for (const Case &c : cases) {
            std::string title = c.title;
            if (title.rfind("latin-1", 0) == 0)
                continue; // PDFDocEncoding bytes, shown as their own characters
            EXPECT_NE(json.out.find("\"title\": \"" + title + "\""), std::string::npos)
                << title << "\n"
                << json.out;
        }
    }
}

// The titles as pikepdf reads them, each as the hex digits of its UTF-8.
std::vector<std::string> pikepdf_titles(const std::string &path)
{
    CommandResult r = run({"/usr/bin/python3", "-c",
                           "import pikepdf, sys\n"
                           "with pikepdf.open(sys.argv[1]) as pdf:\n"
                           "    with pdf.open_outline() as outline:\n"
                           "        for item in outline.root:\n"
                           "            print(item.title.encode('utf-8').hex())\n",
                           path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> titles;
    for (std::size_t at = 0; at < r.out.size();) {
        std::size_t end = r.out.find('\n', at);
        titles.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    return titles;
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char byte : bytes) {
        auto c = static_cast<unsigned char>(byte);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A file name may hold control characters: each appears in the title as
// itself, not as spaces or a line feed. PDFDocEncoding has TAB, LF and CR,
// written as escapes; any other control character makes the title UTF-16,
// where it is itself (a title that is no UTF-8 keeps its other bytes as
// PDFDocEncoding reads them). Titles without control characters are
// written as before.
TEST(Outlines, ControlCharactersReadBackAsThemselves)
{
    std::string high; // every byte PDFDocEncoding gives a character from 0x80 on
    for (int c = 0x80; c <= 0xFF; ++c)
        high += static_cast<char>(c);
    struct Case {
        std::string title;
        std::string literal; // what the entry holds, in ASCII mode ("" to skip)
        std::string read;    // as pikepdf reads it, in UTF-8 ("": the title itself)
    };
    const Case cases[] = {
        {"a\tb.jpg", "(a\\011b.jpg)", ""},
        {"a\rb.jpg", "(a\\015b.jpg)", ""},
        {"a\nb.jpg", "(a\\012b.jpg)", ""},
        {"bell\x07.jpg", "(\\376\\377\\000b\\000e\\000l\\000l\\000\\007\\000.\\000j\\000p\\000g)",
         ""},
        {"cancel\x18", "", ""},
        {"delete\x7F", "", ""},
        {"caf\xC3\xA9\t.jpg", "", ""},
        // Not UTF-8: the other bytes are PDFDocEncoding's characters.
        {"caf\xE9\x01", "(\\376\\377\\000c\\000a\\000f\\000\\351\\000\\001)", "caf\xC3\xA9\x01"},
        {high + "\x01", "", ""},
        {high, "", ""},
    };
    for (bool binary : {false, true}) {
        TempDoc doc(binary);
        for (const Case &c : cases) {
            PDF_begin_page(doc.pdf(), 100, 100);
            PDF_add_outline(doc.pdf(), c.title.c_str());
            PDF_end_page(doc.pdf());
        }
        std::string bytes = doc.close();
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(qpdf_problems(doc.path()), "");
        if (!binary) {
            for (const Case &c : cases) {
                if (!c.literal.empty()) {
                    EXPECT_NE(bytes.find("/Title " + c.literal + "\n"), std::string::npos)
                        << c.literal;
                }
            }
        }
        std::vector<std::string> titles = pikepdf_titles(doc.path());
        ASSERT_EQ(titles.size(), std::size(cases));
        for (std::size_t i = 0; i + 2 < std::size(cases); ++i) {
            const Case &c = cases[i];
            EXPECT_EQ(titles[i], hex(c.read.empty() ? c.title : c.read)) << i;
        }
        // The same bytes beyond ASCII read the same, with the control
        // character or without: the table of PDFDocEncoding agrees.
        std::size_t last = std::size(cases) - 1;
        EXPECT_EQ(titles[last - 1], titles[last] + "01");
    }
}

} // namespace
