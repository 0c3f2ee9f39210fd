// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// real_fonts_test.cpp - Debian's URW Type 1 fonts embedded, the genuine standard-font metrics
// and every AFM file of the installed packages loaded.
#include "../draw/draw_support.h"
#include "font_test_util.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace {

using namespace font_test;
namespace fs = std::filesystem;

const char *const URW_DIR = "/usr/share/fonts/type1/urw-base35";

std::string core_metrics_dir()
{
    for (const char *dir :
         {"/usr/share/matplotlib/mpl-data/fonts/pdfcorefonts",
          "/usr/lib/python3/dist-packages/matplotlib/mpl-data/fonts/pdfcorefonts"})
        if (fs::exists(fs::path(dir) / "Helvetica.afm"))
            return dir;
    return "";
}

// The ASCII form of a .t1 font as t1utils writes it: clear text, lower-case
// hexadecimal lines of 64 digits, zeros, cleartomark.
std::string ascii_form(const std::string &font, int line_length = 0)
{
    std::string out = temp_path(font + ".pfa");
    std::string wide = line_length > 0 ? " -l " + std::to_string(line_length) : "";
    CommandResult r = run({"sh", "-c",
                           "t1disasm '" + std::string(URW_DIR) + "/" + font + ".t1' | t1asm -a" +
                               wide + " > '" + out + "'"});
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(out);
}

// The same program with its hexadecimal lines in upper case.
std::string upper_cased(const std::string &program)
{
    std::istringstream in(program);
    std::string line, out;
    while (std::getline(in, line)) {
        bool hex = !line.empty() && std::all_of(line.begin(), line.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        });
        if (hex)
            std::transform(line.begin(), line.end(), line.begin(),
                           [](char c) { return static_cast<char>(std::toupper(c)); });
        out += line + "\n";
    }
    return out;
}

// The stream data of the font-file object of a document with one font.
std::string font_file_data(const std::string &pdf)
{
    PdfFile file(pdf);
    for (const PdfObject &o : file.objects()) {
        if (o.value.is(PdfValue::stream) && o.value.get("Length1") != nullptr)
            return o.value.data;
    }
    return "";
}

// Problems a reader finds when rendering the file; empty when none.
std::string render_problems(const std::string &path)
{
    std::string problems;
    CommandResult mu = run({"mutool", "draw", "-q", "-o", temp_path("page%d.png"), path});
    if (mu.status != 0 || mu.err.find("error") != std::string::npos)
        problems += "mutool: " + mu.err;
    CommandResult pop = run({"pdftoppm", "-r", "30", "-png", path, temp_path("pop")});
    if (pop.status != 0 || !pop.err.empty())
        problems += "pdftoppm: " + pop.err;
    return problems;
}

// The pdffonts line of a font: its columns.
std::vector<std::string> pdffonts_columns(const std::string &path, const std::string &font)
{
    CommandResult r = run({"pdffonts", path});
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> columns;
        std::string w;
        while (words >> w)
            columns.push_back(w);
        if (!columns.empty() && columns[0] == font)
            return columns;
    }
    return {};
}

struct Embedded {
    std::string pdf, path;
    std::vector<std::string> warnings;
};

// A page of text in the font `font`, its metrics (by default the URW
// file of that name) and ASCII program copied under the names the library
// looks for into the font path.
Embedded write_with_font(const std::string &font, const std::string &program, bool binary,
                         const char *text, const std::string &afm_file = "",
                         int encoding = PDF_WINANSI)
{
    std::string dir = temp_folder("fonts-" + font);
    fs::copy_file(afm_file.empty() ? std::string(URW_DIR) + "/" + font + ".afm" : afm_file,
                  dir + "/" + font + ".afm");
    write_file(dir + "/" + font, program);
    TempDoc doc(binary);
    doc.info()->font_path = dir.c_str();
    PDF_begin_page(doc.pdf(), 400, 200);
    PDF_set_font(doc.pdf(), font.c_str(), 24, encoding);
    PDF_show_xy(doc.pdf(), text, 20, 100);
    Embedded e;
    e.pdf = doc.close();
    e.path = doc.path();
    e.warnings = messages(PDF_WARNING);
    return e;
}

TEST(RealFonts, UrwFontsEmbedInBothCasesAndModes)
{
    for (const char *font : {"NimbusSans-Regular", "NimbusRoman-Italic"}) {
        SCOPED_TRACE(font);
        std::string lower = ascii_form(font);
        ASSERT_NE(lower.find("currentfile eexec\n"), std::string::npos);
        std::string upper = upper_cased(lower);
        ASSERT_NE(upper, lower);

        Embedded from_lower = write_with_font(font, lower, true, "Hello, Folium!");
        Embedded from_upper = write_with_font(font, upper, true, "Hello, Folium!");
        Embedded ascii = write_with_font(font, upper, false, "Hello, Folium!");

        // Lower-case pairs warn, once for the file; upper case does not;
        // the bytes agree.
        EXPECT_TRUE(from_upper.warnings.empty());
        EXPECT_TRUE(ascii.warnings.empty());
        ASSERT_EQ(from_lower.warnings.size(), 1u);
        EXPECT_EQ(from_lower.warnings[0].rfind("Bogus Type 1 font ASCII data (", 0), 0u);
        std::string data = font_file_data(from_upper.pdf);
        EXPECT_EQ(font_file_data(from_lower.pdf), data);
        EXPECT_GT(data.size(), 10000u);
        EXPECT_EQ(data.compare(0, 2, "%!"), 0);

        for (const Embedded *e : {&from_lower, &from_upper, &ascii}) {
            EXPECT_EQ(qpdf_problems(e->path), "");
            std::vector<std::string> columns = pdffonts_columns(e->path, font);
            ASSERT_GE(columns.size(), 5u) << run({"pdffonts", e->path}).out;
            EXPECT_EQ(columns[1] + " " + columns[2], "Type 1");
            EXPECT_EQ(columns[4], "yes"); // embedded
            EXPECT_EQ(run({"pdftotext", e->path, "-"}).out.substr(0, 14), "Hello, Folium!");
            EXPECT_EQ(render_problems(e->path), "");
        }
        // The descriptor of the italic says so.
        if (std::string(font) == "NimbusRoman-Italic") {
            EXPECT_NE(from_upper.pdf.find("/Flags 96\n"), std::string::npos);
        }
    }
}

// The three part lengths of the one embedded program.
std::vector<long> part_lengths(const std::string &pdf)
{
    std::vector<long> lengths;
    for (const char *key : {"/Length1 ", "/Length2 ", "/Length3 "}) {
        long id = number_after(pdf, key);
        lengths.push_back(number_after(object_text(pdf, id), " 0 obj\n"));
    }
    return lengths;
}

// Lines of 400 digits, as t1asm -l 400 writes them, are longer than the
// reader's line buffer: read whole, they embed the very program that lines
// of 64 give, which both readers draw.
TEST(RealFonts, LongHexadecimalLines)
{
    const std::string font = "NimbusSans-Regular";
    std::string wide = ascii_form(font, 400);
    std::string narrow = ascii_form(font);
    std::size_t longest = 0;
    for (std::size_t at = 0, end; (end = wide.find('\n', at)) != std::string::npos; at = end + 1)
        longest = std::max(longest, end - at);
    ASSERT_EQ(longest, 400u);

    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        Embedded long_lines = write_with_font(font, wide, binary, "Long lines");
        Embedded short_lines = write_with_font(font, narrow, binary, "Long lines");
        EXPECT_EQ(long_lines.warnings.size(), 1u); // t1asm writes lower case
        EXPECT_TRUE(font_file_data(long_lines.pdf) == font_file_data(short_lines.pdf));
        EXPECT_EQ(part_lengths(long_lines.pdf), part_lengths(short_lines.pdf));
        EXPECT_EQ(qpdf_problems(long_lines.path), "");
        std::vector<std::string> columns = pdffonts_columns(long_lines.path, font);
        ASSERT_GE(columns.size(), 5u);
        EXPECT_EQ(columns[4], "yes");
        EXPECT_EQ(run({"pdftotext", long_lines.path, "-"}).out.substr(0, 10), "Long lines");
        EXPECT_EQ(render_problems(long_lines.path), "");
    }
}

// FontForge's FreeEuro, as groff ships it, has a blank line among its
// clear text: all 1791 bytes up to the eexec line are clear text, and the
// euro signs it draws show on the page.
TEST(RealFonts, BlankLineInTheClearText)
{
    const std::string groff = "/usr/share/groff/current/font/devps/freeeuro";
    std::string program = read_file(groff + ".pfa");
    ASSERT_NE(program.find("\n\n"), std::string::npos);
    std::size_t eexec = program.find("currentfile eexec\n");
    ASSERT_EQ(eexec + 18, 1791u);
    Embedded e =
        write_with_font("FreeEuro", program, true, "\x04\x08\x0c", groff + ".afm", PDF_BUILTIN);
    EXPECT_TRUE(e.warnings.empty());
    std::vector<long> lengths = part_lengths(e.pdf);
    EXPECT_EQ(lengths[0], 1791);
    EXPECT_GT(lengths[1], 1000);
    EXPECT_TRUE(font_file_data(e.pdf).substr(0, 1791) == program.substr(0, 1791));
    EXPECT_EQ(qpdf_problems(e.path), "");
    std::vector<std::string> columns = pdffonts_columns(e.path, "FreeEuro");
    ASSERT_GE(columns.size(), 5u);
    EXPECT_EQ(columns[4], "yes");
    EXPECT_EQ(render_problems(e.path), "");
    draw_test::Raster page = draw_test::render_mupdf(e.path);
    ASSERT_EQ(page.problems, "");
    int dark = 0;
    for (std::size_t i = 0; i < page.pixmap.data.size(); i += 3)
        dark += page.pixmap.data[i] < 128 ? 1 : 0;
    EXPECT_GT(dark, 100);
}

// Widths by code from a metrics file, the way the file lists them.
std::map<int, int> widths_by_code(const std::string &afm_text)
{
    std::map<int, int> widths;
    std::istringstream in(afm_text);
    std::string line;
    while (std::getline(in, line)) {
        int code = 0, wx = 0;
        if (std::sscanf(line.c_str(), "C %d ; WX %d ;", &code, &wx) == 2 && code >= 0)
            widths[code] = wx;
    }
    return widths;
}

int width_of_glyph(const std::string &afm_text, const std::string &glyph)
{
    std::size_t at = afm_text.find(" ; N " + glyph + " ;");
    if (at == std::string::npos)
        return -1;
    std::size_t line = afm_text.rfind("WX ", at);
    return std::atoi(afm_text.c_str() + line + 3);
}

TEST(RealFonts, StandardFontsWithTheirGenuineMetrics)
{
    std::string source = core_metrics_dir();
    ASSERT_NE(source, "") << "the standard fonts' metrics files are missing";
    std::string dir = temp_folder("core");
    TempDoc doc;
    doc.info()->font_path = dir.c_str();
    PDF_begin_page(doc.pdf(), 600, 800);
    double y = 760;
    for (const char *font : pdf_base14fonts) {
        if (font == nullptr)
            break;
        SCOPED_TRACE(font);
        fs::copy_file(source + "/" + font + ".afm", dir + "/" + font + ".afm");
        std::string afm_text = read_file(dir + "/" + font + ".afm");
        bool symbol = std::string(font) == "Symbol" || std::string(font) == "ZapfDingbats";

        // Built-in encoding: each code the file lists has its width.
        clear_reports();
        PDF_set_font(doc.pdf(), font, 1000, PDF_BUILTIN);
        EXPECT_TRUE(messages(PDF_FATAL_ERROR).empty());
        if (!symbol) {
            EXPECT_EQ(messages(PDF_WARNING),
                      std::vector<std::string>{"Text font " + std::string(font) +
                                               " uses builtin encoding"});
        }
        std::map<int, int> widths = widths_by_code(afm_text);
        EXPECT_GT(widths.size(), 90u);
        for (auto [code, wx] : widths) {
            char text[2] = {static_cast<char>(code), '\0'};
            EXPECT_EQ(PDF_stringwidth(doc.pdf(), text), wx) << code;
        }

        // WinAnsi for the text fonts: by glyph name, the bullets included.
        if (!symbol) {
            clear_reports();
            PDF_set_font(doc.pdf(), font, 10, PDF_WINANSI);
            EXPECT_TRUE(reports().empty());
            EXPECT_EQ(PDF_stringwidth(doc.pdf(), "A"), width_of_glyph(afm_text, "A") / 100.0);
            EXPECT_EQ(PDF_stringwidth(doc.pdf(), "\x95\x80\x7F"),
                      3 * width_of_glyph(afm_text, "bullet") / 100.0);
            EXPECT_EQ(PDF_stringwidth(doc.pdf(), "\xE9"),
                      width_of_glyph(afm_text, "eacute") / 100.0);
            PDF_show_xy(doc.pdf(), "Standard fonts", 20, y);
        } else {
            PDF_set_font(doc.pdf(), font, 10, PDF_BUILTIN);
            PDF_show_xy(doc.pdf(), "abc", 20, y);
        }
        y -= 40;
    }
    std::string pdf = doc.close();
    EXPECT_TRUE(messages(PDF_FATAL_ERROR).empty());
    EXPECT_EQ(pdf.find("/FontDescriptor"), std::string::npos);
    EXPECT_EQ(pdf.find("/FontFile"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc.path()), "");
    EXPECT_EQ(render_problems(doc.path()), "");
    for (const char *font : pdf_base14fonts) {
        if (font == nullptr)
            break;
        std::vector<std::string> columns = pdffonts_columns(doc.path(), font);
        ASSERT_GE(columns.size(), 5u) << font;
        EXPECT_EQ(columns[columns.size() - 5], "no") << font; // emb sub uni object ID
    }
    std::string text = run({"pdftotext", doc.path(), "-"}).out;
    EXPECT_NE(text.find("Standard fonts"), std::string::npos) << text;
}

// The folders where Debian packages put AFM files. The packages that
// tools/install-deps installs must have given files to each folder marked
// `installed`; the others (texlive's, where a machine has it) are read
// when they are there.
const struct {
    const char *dir;
    bool installed;
} afm_folders[] = {
    {"/usr/share/fonts", true},                                  // fonts-urw-base35
    {"/usr/share/matplotlib", true},                             // python-matplotlib-data
    {"/usr/share/groff", true},                                  // groff-base, groff
    {"/usr/share/gocode/src/github.com/jung-kurt/gofpdf", true}, // its -dev package
    {"/usr/share/ghostscript", false},
    {"/usr/share/texlive", false},
    {"/usr/share/texmf", false},
};

// The word after `key` at the start of a line of `text`; empty when none.
std::string header_word(const std::string &text, const std::string &key)
{
    std::istringstream in(text);
    std::string line, word;
    while (std::getline(in, line)) {
        if (line.rfind(key + " ", 0) == 0) {
            std::istringstream(line.substr(key.size())) >> word;
            return word;
        }
    }
    return "";
}

// Every installed metrics file loads through the library's loader as a
// user gets it, from the font path: no fatal report (a warning about the
// encoding is fine), the font's name and the widths of its codes.
TEST(RealFonts, EveryInstalledAfmFileLoads)
{
    InFreshDir cwd("installed-afm");
    std::size_t total = 0;
    for (const auto &folder : afm_folders) {
        SCOPED_TRACE(folder.dir);
        if (!fs::exists(folder.dir)) {
            EXPECT_FALSE(folder.installed) << "missing: run tools/install-deps";
            continue;
        }
        CommandResult found = run({"find", folder.dir, "-name", "*.afm"});
        ASSERT_EQ(found.status, 0) << found.err;
        std::istringstream list(found.out);
        std::size_t files = 0;
        for (std::string path; std::getline(list, path); ++files) {
            SCOPED_TRACE(path);
            fs::path file(path);
            std::string text = read_file(path);
            std::string dir = file.parent_path().string();
            TempDoc doc;
            doc.info()->font_path = dir.c_str();
            clear_reports();
            int loaded = pdf_read_afm(doc.pdf(), file.stem().c_str(), PDF_BUILTIN);
            for (const Report &r : reports())
                EXPECT_EQ(r.level, PDF_WARNING) << r.message;
            if (loaded != 1) {
                ADD_FAILURE() << "not loaded";
                continue;
            }
            EXPECT_EQ(doc.pdf()->font->font_name, header_word(text, "FontName").substr(0, 63));
            std::map<int, int> widths = widths_by_code(text);
            EXPECT_FALSE(widths.empty());
            for (auto [code, wx] : widths) {
                if (code <= 255) {
                    EXPECT_EQ(doc.pdf()->font->widths[code], wx) << code;
                }
            }
        }
        EXPECT_TRUE(files > 0 || !folder.installed) << "no AFM files: run tools/install-deps";
        total += files;
    }
    EXPECT_GT(total, 100u);
}

// Damaged copies of real files: a fatal parse error or a sound file, never
// a crash, a hang or a leak.
TEST(RealFonts, TruncatedRealFiles)
{
    std::string afm_text = read_file(core_metrics_dir() + "/Helvetica.afm");
    std::string dir = temp_folder("cut");
    for (std::size_t length :
         {std::size_t{0}, std::size_t{500}, afm_text.size() / 3, afm_text.size() - 20}) {
        SCOPED_TRACE(length);
        write_file(dir + "/Helvetica.afm", afm_text.substr(0, length));
        TempDoc doc;
        doc.info()->font_path = dir.c_str();
        EXPECT_EQ(pdf_read_afm(doc.pdf(), "Helvetica", PDF_WINANSI), 0);
        EXPECT_EQ(messages(PDF_FATAL_ERROR),
                  std::vector<std::string>{"Error parsing AFM file " + dir + "/Helvetica.afm"});
    }

    std::string program = ascii_form("NimbusSans-Regular");
    std::size_t eexec = program.find("currentfile eexec\n");
    for (std::size_t length : {eexec + 18 + 1000 + 33, eexec / 2, program.size() - 300}) {
        SCOPED_TRACE(length);
        Embedded e = write_with_font("NimbusSans-Regular", program.substr(0, length), false, "x");
        EXPECT_EQ(qpdf_problems(e.path), "");
    }
}

} // namespace
