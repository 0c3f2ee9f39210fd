// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// font_test.cpp - metrics loading, font selection, string widths and the font dictionaries.
#include "font_test_util.h"

#include <cstring>

namespace {

using namespace font_test;

// A small metrics file: a text font unless `scheme` says otherwise.
std::string metrics(const std::string &font_name, const std::vector<std::string> &chars,
                    const std::string &more_globals = "",
                    const std::string &scheme = "EncodingScheme AdobeStandardEncoding\n")
{
    // The scheme line decides whether the loader sees a text or a symbol font. Passing an empty
    // scheme leaves the line out, which counts as a symbol font.
    return afm("FontName " + font_name + "\nWeight Medium\n" + scheme + more_globals, chars);
}

// Adieresis has code -1, so the built-in encoding gives it no width; it is reached by name, as at
// 0xC4 in WinAnsi.
const std::vector<std::string> some_chars = {"C 32 ; WX 250 ; N space ;", "C 65 ; WX 500 ; N A ;",
                                             "C 66 ; WX 600 ; N B ;",
                                             "C -1 ; WX 700 ; N Adieresis ;"};

// Each test runs in a fresh current directory with its own document; the
// font path is a folder "fontdir" inside it.
class FontTest : public ::testing::Test {
  protected:
    FontTest() : dir_("cwd")
    {
        std::filesystem::create_directory("fontdir");
        doc_.info()->font_path = "fontdir";
    }
    PDF *pdf() { return doc_.pdf(); }
    void put(const std::string &path, const std::string &text) { write_file(path, text); }
    std::string written(const std::function<void()> &action) { return written_by(doc_, action); }
    // The order of these two members matters: the directory is entered before the document is
    // made, and the document is destroyed before the directory object.
    InFreshDir dir_;
    TempDoc doc_;
};

TEST_F(FontTest, StandardFontSelectionAndItsDictionary)
{
    put("Helvetica.afm", metrics("Helvetica", some_chars));
    PDF_begin_page(pdf(), 200, 200);
    EXPECT_EQ(written([&] { PDF_set_font(pdf(), "Helvetica", 12, PDF_WINANSI); }),
              "BT\n/F0 12 Tf\n12 TL\n");
    EXPECT_EQ(written([&] { PDF_set_font(pdf(), "Helvetica", 9.5, PDF_WINANSI); }),
              "/F0 9.5 Tf\n9.5 TL\n");
    PDF_show(pdf(), "AB");
    long font_id = pdf()->fonts->obj_id;
    EXPECT_EQ(pdf()->fonts->next, nullptr);
    EXPECT_TRUE(reports().empty());
    std::string file = doc_.close();
    EXPECT_EQ(object_text(file, font_id),
              std::to_string(font_id) +
                  " 0 obj\n<</Type /Font\n/Subtype /Type1\n/Name /F0\n"
                  "/Encoding /WinAnsiEncoding\n/BaseFont /Helvetica\n>>\nendobj\n");
    EXPECT_NE(file.find("/Font <</F0 " + std::to_string(font_id) + " 0 R\n>>"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
    EXPECT_EQ(run({"pdftotext", doc_.path(), "-"}).out.substr(0, 2), "AB");
}

// Each font resource is the pair of font and encoding and is written with
// its own encoding; the built-in encoding writes no /Encoding. A font
// selected in two encodings is two resources.
TEST_F(FontTest, EachFontKeepsItsOwnEncoding)
{
    put("Helvetica.afm", metrics("Helvetica", some_chars));
    put("Times-Roman.afm", metrics("Times-Roman", some_chars));
    TempDoc doc;
    doc.info()->font_path = "fontdir";
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_set_font(doc.pdf(), "Helvetica", 10, PDF_WINANSI);
    EXPECT_EQ(written_by(doc, [&] { PDF_set_font(doc.pdf(), "Times-Roman", 10, PDF_MACROMAN); }),
              "/F1 10 Tf\n10 TL\n");
    EXPECT_EQ(written_by(doc, [&] { PDF_set_font(doc.pdf(), "Helvetica", 10, PDF_BUILTIN); }),
              "/F2 10 Tf\n10 TL\n");
    EXPECT_EQ(written_by(doc, [&] { PDF_set_font(doc.pdf(), "Helvetica", 12, PDF_WINANSI); }),
              "/F0 12 Tf\n12 TL\n");
    const PDF_resource *r = doc.pdf()->fonts;
    long ids[] = {r->obj_id, r->next->obj_id, r->next->next->obj_id};
    EXPECT_EQ(r->next->next->next, nullptr);
    std::string file = doc.close();
    const char *expected[] = {"/Name /F0\n/Encoding /WinAnsiEncoding\n/BaseFont /Helvetica\n",
                              "/Name /F1\n/Encoding /MacRomanEncoding\n/BaseFont /Times-Roman\n",
                              "/Name /F2\n/BaseFont /Helvetica\n"};
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(object_text(file, ids[i]).find(expected[i]), std::string::npos)
            << object_text(file, ids[i]);
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

TEST_F(FontTest, RefusedEncodingsBecomeBuiltin)
{
    put("Helvetica.afm", metrics("Helvetica", some_chars));
    PDF_begin_page(pdf(), 100, 100);
    // PDFDOC, MACEXPERT and numbers of no encoding.
    for (int encoding : {1, 3, 6, -1}) {
        SCOPED_TRACE(encoding);
        clear_reports();
        EXPECT_EQ(written([&] { PDF_set_font(pdf(), "Helvetica", 12, encoding); }),
                  "BT\n/F0 12 Tf\n12 TL\n");
        EXPECT_EQ(pdf()->font->encoding, PDF_BUILTIN);
        ASSERT_EQ(reports().size(), 2u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Bogus encoding for font Helvetica");
        EXPECT_EQ(reports()[1].message, "Text font Helvetica uses builtin encoding");
        pdf_end_text(pdf());
    }
}

// A name that differs from a standard font only in case is a font of its
// own: widths, a descriptor, no font program here.
TEST_F(FontTest, OtherFontsGetWidthsAndADescriptor)
{
    put("helvetica.afm", metrics("helvetica", some_chars));
    PDF_begin_page(pdf(), 100, 100);
    PDF_set_font(pdf(), "helvetica", 12, PDF_WINANSI);
    PDF_show(pdf(), "AB");
    long font_id = pdf()->fonts->obj_id;
    std::string file = doc_.close();
    std::string widths = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    std::string row2 = " 250 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    std::string row4 = " 0 500 600 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    std::string row12 = " 0 0 0 0 700 0 0 0 0 0 0 0 0 0 0 0\n"; // Adieresis at 0xC4
    std::string font = object_text(file, font_id);
    long descriptor_id = number_after(font, "/FontDescriptor ");
    std::string expected = std::to_string(font_id) +
                           " 0 obj\n<</Type /Font\n/Subtype /Type1\n/Name /F0\n/FirstChar 0\n"
                           "/LastChar 255\n/Widths [\n" +
                           widths + widths + row2 + widths + row4 + widths + widths + widths +
                           widths + widths + row2 + widths + row12 + widths + widths + widths +
                           "]\n/Encoding /WinAnsiEncoding\n/BaseFont /helvetica\n/FontDescriptor " +
                           std::to_string(descriptor_id) + " 0 R\n>>\nendobj\n";
    EXPECT_EQ(font, expected);
    std::string descriptor = object_text(file, descriptor_id);
    EXPECT_NE(descriptor.find("/Type /FontDescriptor\n"), std::string::npos);
    EXPECT_EQ(descriptor.find("/FontFile"), std::string::npos);
    ASSERT_EQ(messages(PDF_WARNING).size(), 1u);
    EXPECT_EQ(messages(PDF_WARNING)[0], "Couldn't open font file fontdir/helvetica");
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

TEST_F(FontTest, StringWidth)
{
    EXPECT_EQ(PDF_stringwidth(pdf(), "AB"), 0.0);
    put("Demo.afm", metrics("Demo", {"C 65 ; WX 500 ; N A ;", "C 66 ; WX 250 ; N B ;",
                                     "C 200 ; WX 1000 ; N Egrave ;"}));
    PDF_begin_page(pdf(), 100, 100);
    PDF_set_font(pdf(), "Demo", 12, PDF_BUILTIN);
    EXPECT_EQ(PDF_stringwidth(pdf(), "AB"), 9.0);
    EXPECT_EQ(PDF_stringwidth(pdf(), "\xC8"), 12.0); // bytes index as unsigned
    EXPECT_EQ(PDF_stringwidth(pdf(), ""), 0.0);
    EXPECT_EQ(PDF_stringwidth(pdf(), nullptr), 0.0);
    // The size changes with the selection even when metrics are missing.
    PDF_set_font(pdf(), "Missing", 24, PDF_BUILTIN);
    EXPECT_EQ(PDF_stringwidth(pdf(), "AB"), 18.0);
}

// Without a page, a selection writes nothing and makes no resource, but
// its metrics and size measure strings.
TEST_F(FontTest, SelectionWithoutAPage)
{
    put("Demo.afm", metrics("Demo", some_chars));
    EXPECT_EQ(written([&] { PDF_set_font(pdf(), "Demo", 10, PDF_BUILTIN); }), "");
    EXPECT_EQ(pdf()->fonts, nullptr);
    EXPECT_EQ(PDF_stringwidth(pdf(), "A"), 5.0);
    doc_.close();
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

// The current directory first, then the font path; no font path, no
// second attempt.
TEST_F(FontTest, MetricsSearchOrder)
{
    put("Demo.afm", metrics("Demo", {"C 65 ; WX 111 ; N A ;"}));
    put("fontdir/Demo.afm", metrics("Demo", {"C 65 ; WX 222 ; N A ;"}));
    put("fontdir/Other.afm", metrics("Other", {"C 65 ; WX 333 ; N A ;"}));
    EXPECT_EQ(pdf_read_afm(pdf(), "Demo", PDF_BUILTIN), 1);
    EXPECT_EQ(pdf()->font->widths[65], 111);
    EXPECT_EQ(pdf_read_afm(pdf(), "Other", PDF_BUILTIN), 1);
    EXPECT_EQ(pdf()->font->widths[65], 333);

    for (const char *path : {static_cast<const char *>(nullptr), ""}) {
        doc_.info()->font_path = path;
        clear_reports();
        EXPECT_EQ(pdf_read_afm(pdf(), "Other", PDF_BUILTIN), 0);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_WARNING);
        EXPECT_EQ(reports()[0].message, "Couldn't open AFM file for font Other");
    }
}

// Every failure leaves the font record exactly as it was.
TEST_F(FontTest, LoaderFailures)
{
    put("Good.afm", metrics("Good", some_chars, "StdVW 88\n"));
    ASSERT_EQ(pdf_read_afm(pdf(), "Good", PDF_WINANSI), 1);
    const struct {
        const char *file; // written in the font path
        const char *text;
        int level;
        const char *message;
    } cases[] = {
        {nullptr, nullptr, PDF_WARNING, "Couldn't open AFM file for font Bad"},
        {"fontdir/Bad.afm", "StartFontMetrics 4.1\nFontName Bad\n", PDF_FATAL_ERROR,
         "Error parsing AFM file fontdir/Bad.afm"},
        {"fontdir/Bad.afm",
         "StartFontMetrics 4.1\nBogus 1\nStartCharMetrics 0\nEndCharMetrics\n"
         "EndFontMetrics\n",
         PDF_FATAL_ERROR, "Error parsing AFM file fontdir/Bad.afm"},
        {"fontdir/Bad.afm", "StartFontMetrics 4.1\nFontName Bad\nEndFontMetrics\n", PDF_FATAL_ERROR,
         "Couldn't parse char metrics in AFM file fontdir/Bad.afm"},
        {"fontdir/Bad.afm", "\x01\x02\xff garbage\n", PDF_FATAL_ERROR,
         "Error parsing AFM file fontdir/Bad.afm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        if (c.file != nullptr)
            put(c.file, c.text);
        PDF_font before = *pdf()->font;
        clear_reports();
        // The loader on its own: each fatal report gives the document up,
        // and the next case starts from a working one.
        pdf()->failed = 0;
        EXPECT_EQ(pdf_read_afm(pdf(), "Bad", PDF_WINANSI), 0);
        EXPECT_EQ(std::memcmp(&before, pdf()->font, sizeof before), 0);
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, c.level);
        EXPECT_EQ(reports()[0].message, c.message);
    }
}

TEST(FontDeath, ParseErrorEndsTheProgramUnderTheDefaultHandler)
{
    InFreshDir dir("death");
    write_file("Bad.afm", "StartFontMetrics 4.1\n");
    EXPECT_EXIT(
        {
            TempDoc doc(true, false);
            PDF_begin_page(doc.pdf(), 10, 10);
            PDF_set_font(doc.pdf(), "Bad", 10, PDF_BUILTIN);
        },
        testing::ExitedWithCode(99), "Folium fatal error: Error parsing AFM file Bad.afm");
}

// Widths through the WinAnsi glyph names: bullet stands at ten codes.
TEST_F(FontTest, WinAnsiWidthsWithTheBulletCodes)
{
    put("Demo.afm",
        metrics("Demo", {"C 32 ; WX 250 ; N space ;", "C 183 ; WX 350 ; N bullet ;",
                         "C 45 ; WX 333 ; N hyphen ;", "C 1 ; WX 999 ; N controlglyph ;",
                         "C -1 ; WX 600 ; N Zcaron ;", "C 65 ; WX 1 ; N ;"}));
    ASSERT_EQ(pdf_read_afm(pdf(), "Demo", PDF_WINANSI), 1);
    const int *w = pdf()->font->widths;
    for (int code : {0x7F, 0x80, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x95, 0x9D, 0x9E})
        EXPECT_EQ(w[code], 350) << code;
    for (int code = 0; code < 0x20; ++code)
        EXPECT_EQ(w[code], 0) << code;
    EXPECT_EQ(w[0x20], 250);
    EXPECT_EQ(w[0xA0], 250); // space again
    EXPECT_EQ(w[0x2D], 333);
    EXPECT_EQ(w[0xAD], 333);
    EXPECT_EQ(w[0x41], 0); // "N ;" names no glyph
    EXPECT_EQ(w[0xB7], 0); // periodcentered is not listed
    EXPECT_EQ(w[0x8A], 0); // Scaron
}

// Built-in and MacExpert: the codes of the file, later entries winning.
TEST_F(FontTest, BuiltinWidthsByCode)
{
    put("Demo.afm", metrics("Demo", {"C 32 ; WX 250 ; N space ;", "C 32 ; WX 260 ; N space2 ;",
                                     "C -1 ; WX 600 ; N u ;", "C 256 ; WX 700 ; N v ;",
                                     "C 255 ; WX 800 ; N w ;"}));
    for (int encoding : {PDF_BUILTIN, PDF_MACEXPERT}) {
        ASSERT_EQ(pdf_read_afm(pdf(), "Demo", encoding), 1);
        const int *w = pdf()->font->widths;
        EXPECT_EQ(w[32], 260);
        EXPECT_EQ(w[255], 800);
        for (int code = 0; code < 255; ++code) {
            if (code != 32) {
                EXPECT_EQ(w[code], 0) << code;
            }
        }
    }
}

TEST_F(FontTest, TextAndSymbolFontWarnings)
{
    put("Text.afm", metrics("Text", some_chars));
    put("Sym.afm", metrics("Sym", some_chars, "", "EncodingScheme FontSpecific\n"));
    put("NoScheme.afm", metrics("NoScheme", some_chars, "", ""));
    const struct {
        const char *font;
        int encoding;
        const char *warning; // null: none
    } cases[] = {
        {"Text", PDF_BUILTIN, "Text font Text uses builtin encoding"},
        {"Text", PDF_WINANSI, nullptr},
        {"Text", PDF_MACROMAN, nullptr},
        {"Sym", PDF_WINANSI, "Symbol font Sym doesn't use builtin encoding"},
        {"Sym", PDF_BUILTIN, nullptr},
        {"NoScheme", PDF_MACROMAN, "Symbol font NoScheme doesn't use builtin encoding"},
        {"NoScheme", PDF_BUILTIN, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.encoding);
        clear_reports();
        EXPECT_EQ(pdf_read_afm(pdf(), c.font, c.encoding), 1);
        if (c.warning == nullptr) {
            EXPECT_TRUE(reports().empty());
        } else {
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].level, PDF_WARNING);
            EXPECT_EQ(reports()[0].message, c.warning);
        }
    }
    EXPECT_STREQ(pdf()->font->encoding_scheme, "");
}

// Global values reach the record; texts are cut to 63 characters; the
// stem width defaults from the weight.
TEST_F(FontTest, GlobalValuesAndStemWidthDefaults)
{
    const std::string long_name(100, 'N');
    put("Long.afm", afm("FontName " + long_name + "\nWeight " + std::string(70, 'W') +
                            "\nEncodingScheme " + std::string(64, 'E') +
                            "\nItalicAngle -9.7\nIsFixedPitch false\nFontBBox -10 -20 30 40\n"
                            "UnderlinePosition -77\nUnderlineThickness 33\nCapHeight 650\n"
                            "Ascender 710\nDescender -190\nStdHW 31\nStdVW 91\n",
                        some_chars));
    ASSERT_EQ(pdf_read_afm(pdf(), "Long", PDF_BUILTIN), 1);
    const PDF_font &f = *pdf()->font;
    EXPECT_EQ(std::string(f.font_name), std::string(63, 'N'));
    EXPECT_EQ(std::string(f.weight), std::string(63, 'W'));
    EXPECT_EQ(std::string(f.encoding_scheme), std::string(63, 'E'));
    EXPECT_EQ(f.italic_angle, -9.7);
    EXPECT_EQ(f.is_fixed_pitch, 0);
    EXPECT_EQ(f.font_bbox.llx, -10);
    EXPECT_EQ(f.font_bbox.ury, 40);
    EXPECT_EQ(f.underline_position, -77);
    EXPECT_EQ(f.underline_thickness, 33);
    EXPECT_EQ(f.cap_height, 650);
    EXPECT_EQ(f.ascender, 710);
    EXPECT_EQ(f.descender, -190);
    EXPECT_EQ(f.std_hw, 31);
    EXPECT_EQ(f.std_vw, 91);

    const struct {
        const char *globals;
        int std_vw;
    } cases[] = {{"Weight Bold\n", 130},
                 {"Weight bold\n", 75},
                 {"Weight Semibold\n", 105},
                 {"Weight Medium\n", 75},
                 {"", 75},
                 {"Weight Bold\nStdVW 0\n", 130},
                 {"Weight Bold\nStdVW 88\n", 88}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.globals);
        put("Stem.afm", afm(c.globals, some_chars));
        ASSERT_EQ(pdf_read_afm(pdf(), "Stem", PDF_BUILTIN), 1);
        EXPECT_EQ(pdf()->font->std_vw, c.std_vw);
    }
}

// Composed names longer than 255 characters are refused, never cut into
// the name of some other file; 255 characters still open.
TEST_F(FontTest, LongFileNames)
{
    // fontdir/ddd.../Name.afm with the folder chosen to make 255 characters.
    const std::string name = "Name";
    std::string folder = "fontdir/" + std::string(255 - 8 - 1 - name.size() - 4, 'd');
    std::filesystem::create_directories(folder);
    put(folder + "/" + name + ".afm", metrics(name, some_chars));
    doc_.info()->font_path = folder.c_str();
    ASSERT_EQ((folder + "/" + name + ".afm").size(), 255u);
    EXPECT_EQ(pdf_read_afm(pdf(), name.c_str(), PDF_BUILTIN), 1);

    std::string longer = "Name5";
    put(folder + "/" + longer + ".afm", metrics(longer, some_chars));
    clear_reports();
    EXPECT_EQ(pdf_read_afm(pdf(), longer.c_str(), PDF_BUILTIN), 0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message, "Couldn't open AFM file for font Name5");
}

// Metrics are read once, when the font is first selected: a metrics file
// gone by close time costs nothing, and the font keeps the widths read.
TEST_F(FontTest, MetricsReadOnceAtSelection)
{
    put("Gone.afm", metrics("Gone", some_chars));
    PDF_begin_page(pdf(), 100, 100);
    PDF_set_font(pdf(), "Gone", 10, PDF_BUILTIN);
    long font_id = pdf()->fonts->obj_id;
    std::filesystem::remove("Gone.afm");
    PDF_set_font(pdf(), "Gone", 12, PDF_BUILTIN);
    EXPECT_EQ(pdf()->font->size, 12);
    clear_reports();
    std::string file = doc_.close();
    EXPECT_EQ(messages(PDF_FATAL_ERROR).size(), 0u);
    EXPECT_NE(object_text(file, font_id).find("/Widths"), std::string::npos);
    EXPECT_EQ(doc_.status(), 0);
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
}

} // namespace

namespace {

// A PDF name holds white space, delimiters, '#' and bytes beyond printable
// ASCII only as #xx escapes; every other byte stands as it is.
TEST(FontNames, EscapesAsPdfNames)
{
    const struct {
        const char *name;
        const char *written;
    } cases[] = {
        {"Helvetica-BoldOblique", "/Helvetica-BoldOblique"},
        {"A_b.c+d*e!f~g", "/A_b.c+d*e!f~g"},
        {"My Font", "/My#20Font"},
        {"()<>[]{}/%#", "/#28#29#3C#3E#5B#5D#7B#7D#2F#25#23"},
        {"tab\there", "/tab#09here"},
        {"caf\xE9\x7F", "/caf#E9#7F"},
        {"", "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDoc doc;
        EXPECT_EQ(written_by(doc, [&] { pdf_put_name(pdf_out(doc.pdf()), c.name); }), c.written);
        EXPECT_EQ(pdf_name_has_escapes(c.name), std::strlen(c.written) != std::strlen(c.name) + 1);
    }
}

// A font whose name has a space and delimiters: its dictionary and its
// descriptor name it with escapes, which readers read back as the name
// given, and a PDF 1.1 document says once that escapes need PDF 1.2.
TEST(FontNames, FontWithDelimitersInItsName)
{
    InFreshDir dir("names");
    const std::string name = "My Font(1)#";
    write_file(name + ".afm", afm("FontName MyFont\nEncodingScheme AdobeStandardEncoding\n",
                                  {"C 65 ; WX 600 ; N A ;"}));
    for (int minor : {0, 2}) {
        SCOPED_TRACE(minor);
        TempDoc doc(true, true, "names.pdf", minor);
        PDF_begin_page(doc.pdf(), 200, 100);
        PDF_set_font(doc.pdf(), name.c_str(), 12, PDF_WINANSI);
        PDF_show_xy(doc.pdf(), "A", 10, 50);
        std::vector<std::string> warnings = messages(PDF_WARNING);
        std::string file = doc.close();
        EXPECT_NE(file.find("/BaseFont /My#20Font#281#29#23\n"), std::string::npos);
        EXPECT_NE(file.find("/FontName /My#20Font#281#29#23\n"), std::string::npos);
        if (minor == 0) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], "The document holds a font name written with #xx escapes, "
                                   "which needs PDF 1.2, but its header says PDF 1.1 (raise "
                                   "minor_version before PDF_open)");
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        EXPECT_EQ(qpdf_problems(doc.path()), "");
        CommandResult fonts = run({"pdffonts", doc.path()});
        EXPECT_NE(fonts.out.find("\nMy Font(1)#  "), std::string::npos) << fonts.out;
    }
}

} // namespace
