// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// navigation_test.cpp - page labels, links and viewer preferences, read back by real readers.
#include "core/core_internal.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace folium_test;

// What pikepdf (qpdf's page label helper) says of each page, one per line.
std::vector<std::string> page_labels(const std::string &path)
{
    CommandResult r = run({"/usr/bin/python3", "-c",
                           "import pikepdf, sys\n"
                           "pdf = pikepdf.open(sys.argv[1])\n"
                           "for page in pdf.pages:\n"
                           "    print(page.label.encode('utf-8').hex())\n",
                           path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> labels;
    for (std::size_t at = 0; at < r.out.size();) {
        std::size_t end = r.out.find('\n', at);
        std::string hex = r.out.substr(at, end - at);
        std::string text;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        labels.push_back(text);
        at = end + 1;
    }
    return labels;
}

// ---- page labels ------------------------------------------------------------

struct Range {
    int page;
    int style;
    const char *prefix;
    int first;
};

struct LabelCase {
    const char *what;
    int pages;
    std::vector<Range> ranges;
    std::vector<std::string> labels;
};

const LabelCase label_cases[] = {
    {"decimal", 3, {{1, PDF_LABEL_DECIMAL, nullptr, 1}}, {"1", "2", "3"}},
    {"roman, then decimal from 1",
     5,
     {{1, PDF_LABEL_ROMAN_LOWER, nullptr, 1}, {3, PDF_LABEL_DECIMAL, nullptr, 1}},
     {"i", "ii", "1", "2", "3"}},
    {"upper roman from 4", 3, {{1, PDF_LABEL_ROMAN_UPPER, nullptr, 4}}, {"IV", "V", "VI"}},
    // (Past Z, PDF counts AA, BB, CC, and pikepdf AA, AB, AC: the tree is
    // what NumberTreeAsWritten shows.)
    {"letters", 3, {{1, PDF_LABEL_LETTERS_UPPER, nullptr, 24}}, {"X", "Y", "Z"}},
    {"lower letters with a prefix",
     2,
     {{1, PDF_LABEL_LETTERS_LOWER, "App. ", 1}},
     {"App. a", "App. b"}},
    {"a prefix and decimal", 2, {{1, PDF_LABEL_DECIMAL, "A-", 7}}, {"A-7", "A-8"}},
    {"every page its own name",
     3,
     {{1, PDF_LABEL_NONE, "cover.jpg", 1},
      {2, PDF_LABEL_NONE, "IMG_0042.jpg", 1},
      {3, PDF_LABEL_NONE, "back.png", 1}},
     {"cover.jpg", "IMG_0042.jpg", "back.png"}},
    {"no style and no prefix", 2, {{2, PDF_LABEL_NONE, "", 1}}, {"1", ""}},
    {"the first range later: the pages before it count from 1",
     4,
     {{3, PDF_LABEL_ROMAN_LOWER, nullptr, 1}},
     {"1", "2", "i", "ii"}},
    {"given out of order",
     3,
     {{3, PDF_LABEL_NONE, "c", 1}, {1, PDF_LABEL_NONE, "a", 1}, {2, PDF_LABEL_NONE, "b", 1}},
     {"a", "b", "c"}},
    {"a second range at a page replaces the first",
     2,
     {{1, PDF_LABEL_DECIMAL, "x", 1}, {1, PDF_LABEL_NONE, "front", 1}},
     {"front", "front"}},
    {"text beyond ASCII and the syntax's own characters",
     3,
     {{1, PDF_LABEL_NONE, "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7.jpg", 1},
      {2, PDF_LABEL_NONE, "(a) \\ b).png", 1},
      {3, PDF_LABEL_NONE, "\xE9t\xE9.jpg", 1}},
     {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7.jpg", "(a) \\ b).png",
      // Not UTF-8: the bytes as PDFDocEncoding, which reads them as Latin-1.
      "\xC3\xA9t\xC3\xA9.jpg"}},
};

// Every range reads back as viewers compute labels, in both modes; the
// document is sound and needs no more than PDF 1.3.
TEST(PageLabels, ReadBackAsViewersShowThem)
{
    for (bool binary : {true, false}) {
        for (const LabelCase &c : label_cases) {
            SCOPED_TRACE(std::string(c.what) + (binary ? "" : ", ASCII"));
            TempDoc doc(binary, true, "labels.pdf", 3);
            for (int p = 1; p <= c.pages; ++p) {
                PDF_begin_page(doc.pdf(), 100, 100);
                PDF_end_page(doc.pdf());
            }
            for (const Range &r : c.ranges)
                EXPECT_EQ(PDF_add_page_label(doc.pdf(), r.page, r.style, r.prefix, r.first), 0);
            std::string bytes = doc.close();
            EXPECT_EQ(doc.status(), 0);
            EXPECT_TRUE(reports().empty());
            EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.3");
            EXPECT_EQ(qpdf_problems(doc.path()), "");
            EXPECT_EQ(page_labels(doc.path()), c.labels);
            if (!binary) {
                for (char ch : bytes.substr(bytes.find("/Nums")))
                    ASSERT_FALSE(static_cast<unsigned char>(ch) > 127) << "8-bit byte";
            }
            clear_reports();
        }
    }
}

// The tree as mupdf shows it: page 1 (index 0) first, /P as a text string
// in UTF-16BE where the prefix goes beyond ASCII.
TEST(PageLabels, NumberTreeAsWritten)
{
    TempDoc doc(true, true, "tree.pdf", 3);
    for (int p = 1; p <= 3; ++p) {
        PDF_begin_page(doc.pdf(), 100, 100);
        PDF_end_page(doc.pdf());
    }
    // Labels may be given before their page is begun, or after.
    PDF_add_page_label(doc.pdf(), 2, PDF_LABEL_NONE, "\xC3\xA9", 1);
    PDF_add_page_label(doc.pdf(), 3, PDF_LABEL_ROMAN_UPPER, "P", 3);
    PDF_add_page_label(doc.pdf(), 4, PDF_LABEL_LETTERS_LOWER, nullptr, 27);
    PDF_begin_page(doc.pdf(), 100, 100);
    doc.close();
    CommandResult shown = run({"mutool", "show", doc.path(), "trailer/Root/PageLabels"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find(
                  "  /Nums [ 0 <<\n        /S /D\n      >> 1 <<\n        /P <FEFF00E9>\n"
                  "      >> 2 <<\n        /S /R\n        /P (P)\n        /St 3\n      >> 3 <<\n"
                  "        /S /a\n        /St 27\n      >> ]"),
              std::string::npos)
        << shown.out;
}

// A header below PDF 1.3 gets the version warning once; a range beyond the
// last page is left out with a warning of its own; refused calls say why
// and change nothing.
TEST(PageLabels, WarningsAndRefusals)
{
    {
        TempDoc doc;
        PDF_begin_page(doc.pdf(), 100, 100);
        EXPECT_EQ(PDF_add_page_label(doc.pdf(), 1, PDF_LABEL_DECIMAL, nullptr, 1), 0);
        EXPECT_EQ(PDF_add_page_label(doc.pdf(), 5, PDF_LABEL_DECIMAL, nullptr, 1), 0);
        std::string bytes = doc.close();
        std::vector<std::string> messages;
        for (const Report &r : reports())
            messages.push_back(r.message);
        EXPECT_EQ(messages,
                  (std::vector<std::string>{
                      "The document holds page labels, which needs PDF 1.3, but its header says "
                      "PDF 1.1 (raise minor_version before PDF_open)",
                      "1 page label range(s) beyond the document's last page (1) left out"}));
        EXPECT_EQ(qpdf_problems(doc.path()), "");
        clear_reports();
    }

    struct Refused {
        int page, style, first;
        const char *message;
    };
    const Refused refused[] = {
        {0, PDF_LABEL_DECIMAL, 1, "Page label for page 0 ignored: pages count from 1"},
        {-3, PDF_LABEL_DECIMAL, 1, "Page label for page -3 ignored: pages count from 1"},
        {1, -1, 1, "Bogus page label style -1"},
        {1, PDF_LABEL_LETTERS_LOWER + 1, 1, "Bogus page label style 6"},
        {1, PDF_LABEL_DECIMAL, 0, "Page label numbers start at 1 or more, not 0"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.message);
        TempDoc doc(true, true, "refused.pdf", 3);
        PDF_begin_page(doc.pdf(), 100, 100);
        EXPECT_EQ(PDF_add_page_label(doc.pdf(), r.page, r.style, "x", r.first), -1);
        std::string bytes = doc.close();
        EXPECT_EQ(doc.status(), 0);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, r.message);
        EXPECT_EQ(bytes.find("/PageLabels"), std::string::npos);
        clear_reports();
    }
}

// ---- links --------------------------------------------------------------------

// Each link as pikepdf reads it: its page, /Rect, /Border and where it leads
// (the URI, or the target's page number and the top it names).
std::string pikepdf_links(const std::string &path)
{
    CommandResult r =
        run({"/usr/bin/python3", "-c",
             "import pikepdf, sys\n"
             "pdf = pikepdf.open(sys.argv[1])\n"
             "pages = [p.objgen for p in pdf.pages]\n"
             "for n, page in enumerate(pdf.pages, 1):\n"
             "    for a in page.obj.get('/Annots', []):\n"
             "        if a is None or not isinstance(a, pikepdf.Dictionary):\n"
             "            print(n, 'null')\n"
             "            continue\n"
             "        rect = ' '.join('%g' % float(x) for x in a.Rect)\n"
             "        border = ' '.join('%g' % float(x) for x in a.Border)\n"
             "        if '/A' in a:\n"
             "            to = 'URI ' + bytes(a.A.URI).decode('latin-1')\n"
             "        else:\n"
             "            d = a.Dest\n"
             "            to = 'page %d %s %g %g' % (pages.index(d[0].objgen) + 1, d[1], "
             "float(d[2]), float(d[3]))\n"
             "        print(n, str(a.Subtype), rect, '|', border, '|', to)\n",
             path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Each link as mupdf resolves it: page, bounds (from the page's top), and
// the URI or the page it leads to.
std::string mupdf_links(const std::string &path)
{
    std::string script = temp_path("links.js");
    FILE *f = std::fopen(script.c_str(), "w");
    std::fputs("var doc = new Document(scriptArgs[0]);\n"
               "for (var i = 0; i < doc.countPages(); i++) {\n"
               "  var links = doc.loadPage(i).getLinks();\n"
               "  for (var k = 0; k < links.length; k++) {\n"
               "    var l = links[k];\n"
               "    var to = l.uri.charAt(0) == '#' ? 'page ' + (doc.resolveLink(l.uri).page + 1)"
               " : l.uri;\n"
               "    print((i + 1) + ' [' + l.bounds + '] ' + to);\n"
               "  }\n"
               "}\n",
               f);
    std::fclose(f);
    CommandResult r = run({"mutool", "run", script, path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Links to a URI, to a later page, to the page itself (a negative size
// extends the rectangle to the left and down), with and without a border;
// the page without links names none. A link's place is the page's own,
// whatever the transformation in force.
TEST(Links, ReadBackByPikepdfMupdfAndPoppler)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        TempDoc doc(binary);
        PDF_begin_page(doc.pdf(), 200, 300);
        PDF_translate(doc.pdf(), 50, 50);
        PDF_scale(doc.pdf(), 2, 2);
        EXPECT_EQ(
            PDF_add_uri_link(doc.pdf(), 10, 20, 30, 40, "https://example.org/a(b)?q=\\x&y=%C3%A9"),
            0);
        EXPECT_EQ(PDF_add_page_link(doc.pdf(), 50, 60, 10, 20, 3), 0);
        EXPECT_EQ(PDF_add_page_link(doc.pdf(), 100, 100, -20, -10, 1), 0);
        PDF_begin_page(doc.pdf(), 200, 250);
        PDF_begin_page(doc.pdf(), 150, 400.5);
        EXPECT_EQ(PDF_set_link_border(doc.pdf(), 1.5), 0);
        EXPECT_EQ(PDF_add_page_link(doc.pdf(), 0, 0, 150, 20, 2), 0);
        doc.close();
        EXPECT_EQ(doc.status(), 0);
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(qpdf_problems(doc.path()), "");

        EXPECT_EQ(pikepdf_links(doc.path()),
                  "1 /Link 10 20 40 60 | 0 0 0 | URI https://example.org/a(b)?q=\\x&y=%C3%A9\n"
                  "1 /Link 50 60 60 80 | 0 0 0 | page 3 /XYZ 0 400.5\n"
                  "1 /Link 80 90 100 100 | 0 0 0 | page 1 /XYZ 0 300\n"
                  "3 /Link 0 0 150 20 | 0 0 1.5 | page 2 /XYZ 0 250\n");
        EXPECT_EQ(mupdf_links(doc.path()),
                  "1 [10,240,40,280] https://example.org/a(b)?q=\\x&y=%C3%A9\n"
                  "1 [50,220,60,240] page 3\n"
                  "1 [80,200,100,210] page 1\n"
                  "3 [0,380.5,150,400.5] page 2\n");
        CommandResult urls = run({"pdfinfo", "-url", doc.path()});
        EXPECT_EQ(urls.status, 0) << urls.err;
        EXPECT_NE(urls.out.find("   1  Annotation    https://example.org/a(b)?q=\\x&y=%C3%A9\n"),
                  std::string::npos)
            << urls.out;
        clear_reports();
    }
}

// A link to a page the document never gets: its object is null, which
// every reader passes over (poppler, mupdf and qpdf alike); the other links
// stay.
TEST(Links, ToAPageNeverBegunIsLeftOut)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 100, 100);
    EXPECT_EQ(PDF_add_page_link(doc.pdf(), 0, 0, 10, 10, 2), 0);
    EXPECT_EQ(PDF_add_uri_link(doc.pdf(), 0, 0, 10, 10, "mailto:a@example.org"), 0);
    doc.close();
    EXPECT_EQ(doc.status(), 0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message,
              "1 link(s) to pages beyond the document's last page (1) left out");
    EXPECT_EQ(qpdf_problems(doc.path()), "");
    EXPECT_EQ(pikepdf_links(doc.path()),
              "1 null\n1 /Link 0 0 10 10 | 0 0 0 | URI mailto:a@example.org\n");
    EXPECT_EQ(mupdf_links(doc.path()), "1 [0,90,10,100] mailto:a@example.org\n");
    for (const std::vector<std::string> &reader :
         {std::vector<std::string>{"pdfinfo", "-url", doc.path()},
          std::vector<std::string>{"pdftoppm", "-r", "10", doc.path(), temp_path("page")},
          std::vector<std::string>{"mutool", "draw", "-o", temp_path("page.png"), doc.path()}}) {
        CommandResult r = run(reader);
        EXPECT_EQ(r.status, 0) << reader[0] << ": " << r.err;
    }
    clear_reports();
}

// Calls that cannot make a link say why, return -1 and write nothing.
TEST(Links, RefusedCalls)
{
    const double nan = std::nan("");
    struct Refused {
        const char *message;
        bool page_open;
        int (*call)(PDF *pdf, double nan);
    };
    const Refused refused[] = {
        {"Link without an open page ignored", false,
         [](PDF *pdf, double) { return PDF_add_uri_link(pdf, 0, 0, 1, 1, "https://a"); }},
        {"Link without an open page ignored", false,
         [](PDF *pdf, double) { return PDF_add_page_link(pdf, 0, 0, 1, 1, 1); }},
        {"Bogus link rectangle ignored", true,
         [](PDF *pdf, double n) { return PDF_add_uri_link(pdf, n, 0, 1, 1, "https://a"); }},
        {"Bogus link rectangle ignored", true,
         [](PDF *pdf, double) { return PDF_add_page_link(pdf, 0, 0, 1, HUGE_VAL, 1); }},
        {"Link without a URI ignored", true,
         [](PDF *pdf, double) { return PDF_add_uri_link(pdf, 0, 0, 1, 1, nullptr); }},
        {"Link to page 0 ignored: pages count from 1", true,
         [](PDF *pdf, double) { return PDF_add_page_link(pdf, 0, 0, 1, 1, 0); }},
        {"Bogus link border width", true,
         [](PDF *pdf, double) { return PDF_set_link_border(pdf, -1); }},
        {"Bogus link border width", true,
         [](PDF *pdf, double n) { return PDF_set_link_border(pdf, n); }},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.message);
        TempDoc doc;
        PDF_begin_page(doc.pdf(), 100, 100);
        if (!r.page_open)
            PDF_end_page(doc.pdf());
        EXPECT_EQ(r.call(doc.pdf(), nan), -1);
        std::string bytes = doc.close();
        EXPECT_EQ(doc.status(), 0);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, r.message);
        EXPECT_EQ(bytes.find("/Annots"), std::string::npos);
        clear_reports();
    }
}

// ---- viewer preferences -----------------------------------------------------------

// /PageMode and /PageLayout as pikepdf reads them from the catalog; "-" for
// none.
std::string catalog_preferences(const std::string &path)
{
    CommandResult r = run({"/usr/bin/python3", "-c",
                           "import pikepdf, sys\n"
                           "root = pikepdf.open(sys.argv[1]).Root\n"
                           "print(root.get('/PageMode', '-'), root.get('/PageLayout', '-'))\n",
                           path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST(ViewerPreferences, CatalogEntries)
{
    struct Case {
        int mode;
        int layout;
        bool bookmarks;
        const char *entries;
    };
    const Case cases[] = {
        {PDF_PAGE_MODE_DEFAULT, PDF_PAGE_LAYOUT_DEFAULT, true, "/UseOutlines -\n"},
        {PDF_PAGE_MODE_DEFAULT, PDF_PAGE_LAYOUT_DEFAULT, false, "- -\n"},
        {PDF_PAGE_MODE_NONE, PDF_PAGE_LAYOUT_SINGLE, true, "/UseNone /SinglePage\n"},
        {PDF_PAGE_MODE_OUTLINES, PDF_PAGE_LAYOUT_ONE_COLUMN, false, "/UseOutlines /OneColumn\n"},
        {PDF_PAGE_MODE_THUMBS, PDF_PAGE_LAYOUT_TWO_COLUMN_LEFT, true,
         "/UseThumbs /TwoColumnLeft\n"},
        {PDF_PAGE_MODE_FULLSCREEN, PDF_PAGE_LAYOUT_TWO_COLUMN_RIGHT, true,
         "/FullScreen /TwoColumnRight\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entries);
        TempDoc doc;
        PDF_begin_page(doc.pdf(), 100, 100);
        if (c.bookmarks)
            PDF_add_outline(doc.pdf(), "page");
        // Before the first page or after the last: the last call counts.
        EXPECT_EQ(PDF_set_page_mode(doc.pdf(), PDF_PAGE_MODE_THUMBS), 0);
        EXPECT_EQ(PDF_set_page_mode(doc.pdf(), c.mode), 0);
        PDF_end_page(doc.pdf());
        EXPECT_EQ(PDF_set_page_layout(doc.pdf(), c.layout), 0);
        doc.close();
        EXPECT_EQ(doc.status(), 0);
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(qpdf_problems(doc.path()), "");
        EXPECT_EQ(catalog_preferences(doc.path()), c.entries);
        clear_reports();
    }

    TempDoc doc;
    EXPECT_EQ(PDF_set_page_mode(doc.pdf(), PDF_PAGE_MODE_FULLSCREEN + 1), -1);
    EXPECT_EQ(PDF_set_page_layout(doc.pdf(), -1), -1);
    doc.close();
    ASSERT_EQ(reports().size(), 3u); // and "Empty document!"
    EXPECT_EQ(reports()[0].message, "Bogus page mode 5");
    EXPECT_EQ(reports()[1].message, "Bogus page layout -1");
    clear_reports();
}

// A document that asks for the defaults is the one that asks for nothing,
// byte for byte.
TEST(ViewerPreferences, DefaultsKeepTheBytes)
{
    // The documents are made a moment apart: their dates are masked (the
    // document's time is read when it is opened, before a caller could set it).
    std::string plain, asked;
    for (bool ask : {false, true}) {
        TempDoc doc;
        PDF_begin_page(doc.pdf(), 100, 100);
        PDF_add_outline(doc.pdf(), "page");
        if (ask) {
            PDF_set_page_mode(doc.pdf(), PDF_PAGE_MODE_DEFAULT);
            PDF_set_page_layout(doc.pdf(), PDF_PAGE_LAYOUT_DEFAULT);
        }
        (ask ? asked : plain) = doc.close();
    }
    EXPECT_EQ(folium_test::mask_creation_date(asked), folium_test::mask_creation_date(plain));
    EXPECT_TRUE(reports().empty());
}

// ---- memory -----------------------------------------------------------------

// Each allocation of labels and links failing in turn, once the document
// is open: a fatal report and an unfinished file, until the countdown
// outlives them all and the document is whole; nothing leaks (the
// sanitizer and valgrind runs see to that).
TEST(NavigationMemory, EachAllocationFailing)
{
    bool completed = false;
    for (long n = 1; n < 100 && !completed; ++n) {
        SCOPED_TRACE(n);
        TempDoc doc(true, true, "memory.pdf", 3);
        pdf_malloc_fail_after(n);
        testing::internal::CaptureStderr();
        for (int p = 1; p <= 3 && PDF_status(doc.pdf()) == 0; ++p) {
            PDF_begin_page(doc.pdf(), 100, 100);
            PDF_add_page_label(doc.pdf(), p, PDF_LABEL_NONE, "name", 1);
            PDF_add_uri_link(doc.pdf(), 0, 0, 10, 10, "https://example.org");
            PDF_add_page_link(doc.pdf(), 0, 0, 10, 10, 3);
        }
        doc.close();
        pdf_malloc_fail_after(0);
        std::string err = testing::internal::GetCapturedStderr();
        if (err.empty()) {
            completed = true;
            EXPECT_EQ(doc.status(), 0);
            EXPECT_TRUE(reports().empty());
            EXPECT_EQ(qpdf_problems(doc.path()), "");
            continue;
        }
        EXPECT_NE(err.find("FOLIUM: couldn't allocate memory in "), std::string::npos) << err;
        EXPECT_EQ(doc.status(), -1);
        ASSERT_FALSE(reports().empty());
        EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR) << reports()[0].message;
        clear_reports();
    }
    EXPECT_TRUE(completed);
}

} // namespace
