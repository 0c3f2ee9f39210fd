// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// base14_test.cpp - the standard fonts' built-in metrics against the genuine metrics files.
#include "font/base14_metrics.h"
#include "font_test_util.h"

#include <cstring>

namespace {

using namespace font_test;
namespace fs = std::filesystem;

// Installed by python-matplotlib-data (tools/install-deps); the built-in
// table was made from these files.
const char *const CORE_AFM_DIR = "/usr/share/matplotlib/mpl-data/fonts/pdfcorefonts";

bool is_symbol_font(const std::string &name) { return name == "Symbol" || name == "ZapfDingbats"; }

// Fills every field a metrics read must set with values no font has, so
// that a field the read forgets shows up.
void poison(PDF_font *font)
{
    for (char(*text)[64] : {&font->font_name, &font->weight, &font->encoding_scheme})
        std::strcpy(*text, "poison");
    font->italic_angle = -77.7;
    font->is_fixed_pitch = -7;
    font->font_bbox = PDF_bbox{-7, -7, -7, -7};
    font->underline_position = font->underline_thickness = -7;
    font->cap_height = font->ascender = font->descender = -7;
    font->std_vw = font->std_hw = -7;
    for (int &w : font->widths)
        w = -7;
}

void expect_same_metrics(const PDF_font &built_in, const PDF_font &from_file)
{
    EXPECT_STREQ(built_in.font_name, from_file.font_name);
    EXPECT_STREQ(built_in.weight, from_file.weight);
    EXPECT_STREQ(built_in.encoding_scheme, from_file.encoding_scheme);
    EXPECT_EQ(built_in.italic_angle, from_file.italic_angle);
    EXPECT_EQ(built_in.is_fixed_pitch, from_file.is_fixed_pitch);
    EXPECT_EQ(built_in.font_bbox.llx, from_file.font_bbox.llx);
    EXPECT_EQ(built_in.font_bbox.lly, from_file.font_bbox.lly);
    EXPECT_EQ(built_in.font_bbox.urx, from_file.font_bbox.urx);
    EXPECT_EQ(built_in.font_bbox.ury, from_file.font_bbox.ury);
    EXPECT_EQ(built_in.underline_position, from_file.underline_position);
    EXPECT_EQ(built_in.underline_thickness, from_file.underline_thickness);
    EXPECT_EQ(built_in.cap_height, from_file.cap_height);
    EXPECT_EQ(built_in.ascender, from_file.ascender);
    EXPECT_EQ(built_in.descender, from_file.descender);
    EXPECT_EQ(built_in.std_vw, from_file.std_vw);
    EXPECT_EQ(built_in.std_hw, from_file.std_hw);
    int differing = 0;
    for (int code = 0; code < 256; ++code) {
        if (built_in.widths[code] != from_file.widths[code] && ++differing <= 5)
            ADD_FAILURE() << "code " << code << ": built in " << built_in.widths[code] << ", file "
                          << from_file.widths[code];
    }
    EXPECT_EQ(differing, 0);
}

std::vector<std::string> all_messages()
{
    std::vector<std::string> out;
    for (const Report &r : reports())
        out.push_back(std::to_string(r.level) + " " + r.message);
    return out;
}

// Each test runs in a fresh, empty current directory with its own
// document, whose font path is the empty folder "fontdir" inside it.
class Base14Test : public ::testing::Test {
  protected:
    Base14Test() : dir_("base14")
    {
        fs::create_directory("fontdir");
        doc_.info()->font_path = "fontdir";
    }
    PDF *pdf() { return doc_.pdf(); }
    InFreshDir dir_;
    TempDoc doc_;
};

TEST_F(Base14Test, HelloInHelveticaWithAndWithoutAMetricsFile)
{
    ASSERT_TRUE(fs::exists(fs::path(CORE_AFM_DIR) / "Helvetica.afm"));
    const struct {
        const char *what;
        const char *font_path;
    } cases[] = {
        {"no metrics file, the default font path", "./fonts"},
        {"no metrics file, no font path", nullptr},
        {"the genuine metrics file in the font path", CORE_AFM_DIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc_.info()->font_path = c.font_path;
        poison(pdf()->font);
        clear_reports();
        PDF_set_font(pdf(), "Helvetica", 20, PDF_WINANSI);
        EXPECT_NEAR(PDF_stringwidth(pdf(), "Hello"), 45.56, 1e-9);
        EXPECT_EQ(all_messages(), std::vector<std::string>{});
    }
}

// The built-in metrics are those the loader reads from the genuine files:
// every field of the font record, every width, and the same warnings about
// the encoding, for each font and each encoding PDF_set_font keeps.
TEST_F(Base14Test, BuiltInMetricsEqualTheInstalledFiles)
{
    const struct {
        int encoding;
        const char *name;
    } encodings[] = {
        {PDF_WINANSI, "WINANSI"}, {PDF_MACROMAN, "MACROMAN"}, {PDF_BUILTIN, "BUILTIN"}};
    for (const char *name : pdf_base14fonts) {
        if (name == nullptr)
            continue;
        ASSERT_TRUE(fs::exists(fs::path(CORE_AFM_DIR) / (std::string(name) + ".afm"))) << name;
        for (const auto &e : encodings) {
            SCOPED_TRACE(std::string(name) + " " + e.name);
            doc_.info()->font_path = CORE_AFM_DIR;
            poison(pdf()->font);
            clear_reports();
            ASSERT_EQ(pdf_read_afm(pdf(), name, e.encoding), 1);
            PDF_font from_file = *pdf()->font;
            std::vector<std::string> file_reports = all_messages();

            doc_.info()->font_path = "fontdir";
            poison(pdf()->font);
            clear_reports();
            ASSERT_EQ(pdf_read_afm(pdf(), name, e.encoding), 1);
            expect_same_metrics(*pdf()->font, from_file);
            EXPECT_EQ(all_messages(), file_reports);

            // The warnings come from the font's scheme, as with a file.
            std::vector<std::string> expected;
            if (is_symbol_font(name) && e.encoding != PDF_BUILTIN)
                expected.push_back("2 Symbol font " + std::string(name) +
                                   " doesn't use builtin encoding");
            if (!is_symbol_font(name) && e.encoding == PDF_BUILTIN)
                expected.push_back("2 Text font " + std::string(name) + " uses builtin encoding");
            EXPECT_EQ(all_messages(), expected);
        }
    }
}

// A few facts of the fonts, so that the table is checked against
// something besides the loader reading the same files.
TEST_F(Base14Test, KnownWidths)
{
    const struct {
        const char *font;
        int encoding;
        const char *text;
        double width; // at 10 points
    } cases[] = {
        {"Courier", PDF_WINANSI, "\xE9t\xE9", 18.0}, // fixed pitch, 600 each
        {"Times-Roman", PDF_MACROMAN, "\x8E", 4.44}, // eacute at its Mac code
        {"Times-Roman", PDF_WINANSI, "\x8E", 3.5},   // bullet, where WinAnsi has no Zcaron
        {"Helvetica-Bold", PDF_WINANSI, "W", 9.44},
        {"Symbol", PDF_BUILTIN, "a", 6.31},                     // alpha
        {"ZapfDingbats", PDF_BUILTIN, "\x21\xFE", 9.74 + 9.18}, // a1, a191
        {"Times-Italic", PDF_BUILTIN, "\xE1", 8.89},            // AE by its AFM code
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        PDF_set_font(pdf(), c.font, 10, c.encoding);
        EXPECT_NEAR(PDF_stringwidth(pdf(), c.text), c.width, 1e-9);
    }
    const PDF_font &font = *pdf()->font; // Times-Italic, the last
    EXPECT_STREQ(font.font_name, "Times-Italic");
    EXPECT_STREQ(font.weight, "Medium");
    EXPECT_EQ(font.italic_angle, -15.5);
    EXPECT_EQ(font.is_fixed_pitch, 0);
    EXPECT_EQ(font.std_vw, 76);

    // Symbol gives no CapHeight, Ascender or Descender: the parser's
    // defaults stand in, as when the file is read.
    PDF_set_font(pdf(), "Symbol", 10, PDF_BUILTIN);
    EXPECT_EQ(pdf()->font->cap_height, 700);
    EXPECT_EQ(pdf()->font->ascender, 800);
    EXPECT_EQ(pdf()->font->descender, -200);
    EXPECT_STREQ(pdf()->font->encoding_scheme, "FontSpecific");
}

// A metrics file that is found comes before the built-in metrics, in the
// current directory and in the font path, also when it cannot be read.
TEST_F(Base14Test, AFoundMetricsFileWins)
{
    std::string mine =
        afm("FontName Helvetica\nWeight Medium\nEncodingScheme AdobeStandardEncoding\n",
            {"C 72 ; WX 1000 ; N H ;"});
    const struct {
        const char *file;
        const char *text;
        int result;
        const char *message; // the one report, or null
        int width_of_h;
    } cases[] = {
        {"Helvetica.afm", mine.c_str(), 1, nullptr, 1000},
        {"fontdir/Helvetica.afm", mine.c_str(), 1, nullptr, 1000},
        {"fontdir/Helvetica.afm", "StartFontMetrics 4.1\n", 0,
         "3 Error parsing AFM file fontdir/Helvetica.afm", -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        write_file(c.file, c.text);
        poison(pdf()->font);
        clear_reports();
        EXPECT_EQ(pdf_read_afm(pdf(), "Helvetica", PDF_WINANSI), c.result);
        EXPECT_EQ(pdf()->font->widths[0x48], c.width_of_h); // H
        EXPECT_EQ(all_messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        fs::remove(c.file);
    }
    // The file that cannot be read has given the document up; in a new
    // one, with the file gone, the built-in metrics again.
    EXPECT_EQ(PDF_status(pdf()), -1);
    TempDoc fresh;
    fresh.info()->font_path = "fontdir";
    EXPECT_EQ(pdf_read_afm(fresh.pdf(), "Helvetica", PDF_WINANSI), 1);
    EXPECT_EQ(fresh.pdf()->font->widths[0x48], 722);
}

// Only the exact names have built-in metrics; any other name still needs
// its file, and the record keeps what it held.
TEST_F(Base14Test, OtherNamesHaveNoBuiltInMetrics)
{
    ASSERT_EQ(pdf_read_afm(pdf(), "Courier", PDF_WINANSI), 1);
    for (const char *name : {"helvetica", "HELVETICA", "Helvetica ", " Helvetica", "Helvetica-",
                             "Helvetica-Narrow", "Times", "Zapf", "Symbol.afm", ""}) {
        SCOPED_TRACE(name);
        PDF_font before = *pdf()->font;
        clear_reports();
        EXPECT_EQ(pdf_read_afm(pdf(), name, PDF_WINANSI), 0);
        EXPECT_EQ(std::memcmp(&before, pdf()->font, sizeof before), 0);
        EXPECT_EQ(all_messages(), std::vector<std::string>{"2 Couldn't open AFM file for font " +
                                                           std::string(name)});
    }
}

// The table's fonts are the standard fonts, in the same order, each with
// its own characters.
TEST(Base14Table, HoldsTheStandardFonts)
{
    for (std::size_t i = 0; i < pdf_base14_metrics.size(); ++i) {
        const pdf_base14_font &font = pdf_base14_metrics[i];
        ASSERT_NE(pdf_base14fonts[i], nullptr);
        EXPECT_STREQ(font.globals->font_name, pdf_base14fonts[i]);
        EXPECT_GT(font.char_count, 100) << font.globals->font_name;
        EXPECT_STREQ(pdf_base14_glyph_name(font.chars[0]), "space") << font.globals->font_name;
    }
    EXPECT_EQ(pdf_base14fonts[pdf_base14_metrics.size()], nullptr);
}

// A whole document in the standard fonts, written in a folder without any
// metrics file: no report, and real readers accept it.
TEST_F(Base14Test, DocumentWithoutMetricsFiles)
{
    PDF_begin_page(pdf(), 300, 120);
    PDF_set_font(pdf(), "Helvetica", 20, PDF_WINANSI);
    PDF_show_xy(pdf(), "Hello", 20, 80);
    PDF_set_font(pdf(), "Times-Roman", 12, PDF_WINANSI);
    PDF_show_xy(pdf(), "built-in metrics", 20, 40);
    PDF_end_page(pdf());
    doc_.close();
    EXPECT_EQ(all_messages(), std::vector<std::string>{});
    EXPECT_EQ(qpdf_problems(doc_.path()), "");
    CommandResult text = run({"pdftotext", doc_.path(), "-"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Hello"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("built-in metrics"), std::string::npos) << text.out;
    CommandResult mu = run({"mutool", "draw", "-q", "-o", temp_path("base14.png"), doc_.path()});
    EXPECT_EQ(mu.status, 0) << mu.err;
    EXPECT_EQ(mu.err.find("error"), std::string::npos) << mu.err;
    CommandResult pop = run({"pdftoppm", "-r", "30", "-png", doc_.path(), temp_path("base14")});
    EXPECT_EQ(pop.status, 0) << pop.err;
    EXPECT_EQ(pop.err, "");
}

} // namespace
