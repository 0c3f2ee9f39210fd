// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fonts_test.cpp - fonts loaded from files: what loads and what is refused, what readers get back.
#include "text_support.h"

#include <cstring>
#include <sys/stat.h>

namespace {

using namespace text_test;

// A document of PDF 1.4, so that no version warning mixes with the
// reports a test looks at.
struct Doc : TempDoc {
    explicit Doc(bool binary = true, const char *name = "text.pdf") : TempDoc(binary, true, name, 4)
    {
    }
};

// Each font form the library reads, and the ways a file is refused, each
// with the warning that says why. A refused font leaves the document
// sound.
TEST(LoadFont, FormsAndRefusals)
{
    std::string dir = temp_folder("load");
    write_bytes(dir + "/notes.txt", "not a font at all\n");
    std::string fifo = dir + "/fifo.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The Type 1 font in its binary PFB and hexadecimal PFA forms, made
    // by t1utils, each with the metrics beside it.
    std::string stem = URW_T1.substr(0, URW_T1.size() - 3);
    ASSERT_EQ(run({"t1binary", URW_T1, dir + "/Nimbus.pfb"}).status, 0);
    ASSERT_EQ(run({"t1ascii", URW_T1, dir + "/Nimbus.pfa"}).status, 0);
    write_bytes(dir + "/Nimbus.afm", read_bytes(stem + ".afm"));
    write_bytes(dir + "/Lone.pfb", read_bytes(dir + "/Nimbus.pfb"));
    write_bytes(dir + "/Junk.afm", "StartFontMetrics 4.1\nthis is no metrics file\n");
    write_bytes(dir + "/Junk.pfb", read_bytes(dir + "/Nimbus.pfb"));

    const struct {
        const char *what;
        std::string path;
        int status;
        const char *warning; // a part of it
    } cases[] = {
        {"TrueType", DEJAVU, 0, nullptr},
        {"a collection's first font (CFF, CID-keyed)", CJK + "#0", 0, nullptr},
        {"a collection's last font", CJK + "#9", 0, nullptr},
        {"a collection without a number: its first font", CJK, 0, nullptr},
        {"OpenType with CFF outlines keyed by names", URW_OTF, 0, nullptr},
        {"Type 1 .t1 with its metrics", URW_T1, 0, nullptr},
        {"Type 1 PFB", dir + "/Nimbus.pfb", 0, nullptr},
        {"Type 1 PFA", dir + "/Nimbus.pfa", 0, nullptr},
        {"a collection number past its fonts", CJK + "#10", -1,
         "holds 10 fonts: there is no font number 10"},
        {"a number after a font that is no collection", DEJAVU + "#1", -1,
         "there is no font number 1"},
        {"no such file", dir + "/none.ttf", -1, "Couldn't open font file"},
        {"a folder", dir, -1, "Couldn't open font file"},
        {"a FIFO is not waited for", fifo, -1, "Couldn't open font file"},
        {"no font", dir + "/notes.txt", -1, "is no TrueType, OpenType or Type 1 font"},
        {"Type 1 without its metrics", dir + "/Lone.pfb", -1, "Couldn't open the metrics"},
        {"Type 1 with junk for metrics", dir + "/Junk.pfb", -1, "can't be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        EXPECT_EQ(PDF_load_font(doc.pdf(), "F", c.path.c_str()), c.status);
        std::vector<std::string> warnings = messages(PDF_WARNING);
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        }
        PDF_begin_page(doc.pdf(), 200, 100);
        PDF_set_font(doc.pdf(), c.status == 0 ? "F" : "Helvetica", 12, PDF_UTF8);
        PDF_show_xy(doc.pdf(), "Hello", 10, 50);
        doc.close();
        EXPECT_EQ(doc.status(), 0);
        EXPECT_EQ(reader_problems(doc.path()), "");
    }
}

TEST(LoadFont, CallerMistakes)
{
    Doc doc;
    const struct {
        const char *name;
        const char *path;
        const char *warning;
    } cases[] = {
        {nullptr, "x.ttf", "needs a font name and a file"},
        {"", "x.ttf", "needs a font name and a file"},
        {"F", nullptr, "needs a font name and a file"},
        {"F", "", "needs a font name and a file"},
    };
    for (const auto &c : cases) {
        clear_reports();
        EXPECT_EQ(PDF_load_font(doc.pdf(), c.name, c.path), -1);
        ASSERT_EQ(messages(PDF_WARNING).size(), 1u);
        EXPECT_NE(messages(PDF_WARNING)[0].find(c.warning), std::string::npos);
    }
    clear_reports();
    EXPECT_EQ(PDF_load_font(doc.pdf(), "Body", DEJAVU.c_str()), 0);
    EXPECT_EQ(PDF_load_font(doc.pdf(), "Body", DEJAVU.c_str()), -1);
    EXPECT_EQ(messages(PDF_WARNING),
              std::vector<std::string>{"A font named Body is loaded already"});
    EXPECT_EQ(PDF_load_font(nullptr, "Body", DEJAVU.c_str()), -1);
}

// The tables of a TrueType font, from its directory: tag, offset, length.
struct TableEntry {
    std::string tag;
    std::size_t offset;
    std::size_t length;
    std::size_t record; // where its directory record lies
};

std::size_t be16(const std::string &b, std::size_t at)
{
    return static_cast<std::size_t>(static_cast<unsigned char>(b[at]) << 8 |
                                    static_cast<unsigned char>(b[at + 1]));
}

std::size_t be32(const std::string &b, std::size_t at)
{
    return be16(b, at) << 16 | be16(b, at + 2);
}

std::vector<TableEntry> tables_of(const std::string &font)
{
    std::vector<TableEntry> tables;
    std::size_t count = be16(font, 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t record = 12 + 16 * i;
        tables.push_back(
            {font.substr(record, 4), be32(font, record + 8), be32(font, record + 12), record});
    }
    return tables;
}

// Draws a line in the font from `path` (when it loads) and closes: the
// document must be complete and every reader must take it.
void load_and_draw(const std::string &path, const std::string &what)
{
    SCOPED_TRACE(what);
    Doc doc;
    int status = PDF_load_font(doc.pdf(), "F", path.c_str());
    if (status != 0) {
        EXPECT_EQ(messages(PDF_WARNING).size(), 1u);
    }
    PDF_begin_page(doc.pdf(), 300, 100);
    PDF_set_font(doc.pdf(), status == 0 ? "F" : "Helvetica", 12, PDF_UTF8);
    PDF_show_xy(doc.pdf(), "Café office AVA", 10, 50);
    doc.close();
    EXPECT_EQ(doc.status(), 0);
    EXPECT_EQ(reader_problems(doc.path()), "");
}

// A font cut short at every table's start and in the middle of every
// table: refused with a warning, or drawn (with .notdef where glyphs are
// gone), never a crash or a document a reader refuses.
TEST(DamagedFonts, CutAtEveryTableBoundary)
{
    std::string font = read_bytes(DEJAVU);
    std::vector<std::size_t> cuts = {0, 4, 12, 12 + 16 * be16(font, 4)};
    for (const TableEntry &t : tables_of(font)) {
        cuts.push_back(t.offset);
        cuts.push_back(t.offset + t.length / 2);
    }
    std::string path = temp_path("cut.ttf");
    for (std::size_t cut : cuts) {
        write_bytes(path, font.substr(0, cut));
        load_and_draw(path, "cut at " + std::to_string(cut));
    }
}

// Tables overwritten with 0xFF, a table missing, no cmap, no glyphs, a
// licence that forbids embedding.
TEST(DamagedFonts, DamagedTables)
{
    std::string font = read_bytes(DEJAVU);
    std::string path = temp_path("damaged.ttf");
    for (const TableEntry &t : tables_of(font)) {
        std::string damaged = font;
        for (std::size_t i = t.offset; i < t.offset + t.length && i < damaged.size(); ++i)
            damaged[i] = '\xFF';
        write_bytes(path, damaged);
        load_and_draw(path, "table " + t.tag + " overwritten");
    }

    auto patched = [&](const char *tag, std::size_t at, const std::string &bytes) {
        std::string out = font;
        for (const TableEntry &t : tables_of(font))
            if (t.tag == tag)
                out.replace(t.offset + at, bytes.size(), bytes);
        return out;
    };
    auto renamed = [&](const char *tag, const char *as) {
        std::string out = font;
        for (const TableEntry &t : tables_of(font))
            if (t.tag == tag)
                out.replace(t.record, 4, as);
        return out;
    };
    const struct {
        const char *what;
        std::string bytes;
        const char *warning;
    } cases[] = {
        {"no cmap", renamed("cmap", "cmaq"), "has no character map"},
        {"no hmtx", renamed("hmtx", "hmtz"), "head, hhea or hmtx table is missing"},
        {"0 glyphs", patched("maxp", 4, std::string(2, '\0')), "has no glyphs"},
        {"no outlines", renamed("glyf", "glyq"), "has no outlines"},
        {"embedding forbidden", patched("OS/2", 8, std::string("\0\2", 2)), "forbids embedding"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(path, c.bytes);
        Doc doc;
        EXPECT_EQ(PDF_load_font(doc.pdf(), "F", path.c_str()), -1);
        ASSERT_EQ(messages(PDF_WARNING).size(), 1u);
        EXPECT_NE(messages(PDF_WARNING)[0].find(c.warning), std::string::npos)
            << messages(PDF_WARNING)[0];
    }
}

// Lines in every script the fonts cover: pdftotext gives back exactly the
// text shown, ligatures, joined Arabic, reordered Devanagari and
// right-to-left runs included; each font is embedded, subset and mapped.
TEST(Extraction, EveryScriptReadsBack)
{
    const struct {
        std::string font;
        const char *text;
    } lines[] = {
        {DEJAVU, "Café, naïve, office: ﬁ by hand, ffl by shaping"},
        {DEJAVU, "Zażółć gęślą jaźń — Polish"},
        {DEJAVU, "Ελληνικά: Καλημέρα κόσμε"},
        {DEJAVU, "Русский: Съешь же ещё этих булок"},
        {CJK + "#0", "中文：你好，世界"},
        {CJK + "#0", "日本語：こんにちは世界"},
        {ARABIC, "مرحبا بالعالم لا إلى اليسار"},
        {HEBREW, "שלום עולם"},
        {DEVANAGARI, "नमस्ते दुनिया, क्षत्रिय"},
        {URW_OTF, "OpenType CFF: Café"},
    };
    Doc doc;
    int n = 0;
    for (const auto &l : lines) {
        std::string name = "F" + std::to_string(n++);
        ASSERT_EQ(PDF_load_font(doc.pdf(), name.c_str(), l.font.c_str()), 0) << l.font;
    }
    PDF_begin_page(doc.pdf(), 500, 60 + 30.0 * n);
    for (int i = 0; i < n; ++i) {
        PDF_set_font(doc.pdf(), ("F" + std::to_string(i)).c_str(), 14, PDF_UTF8);
        PDF_show_xy(doc.pdf(), lines[i].text, 20, 30 + 30.0 * (n - i));
    }
    doc.close();
    ASSERT_EQ(doc.status(), 0);
    EXPECT_EQ(reports().size(), 0u);
    EXPECT_EQ(reader_problems(doc.path()), "");
    std::vector<std::string> expected;
    for (const auto &l : lines)
        expected.push_back(l.text);
    EXPECT_EQ(text_lines(doc.path()), expected);

    std::vector<std::string> fonts = font_lines(doc.path());
    ASSERT_EQ(fonts.size(), 10u);
    for (const std::string &f : fonts) {
        EXPECT_NE(f.find("Identity-H       yes yes yes"), std::string::npos) << f;
        EXPECT_EQ(f[6], '+') << f;
    }
}

// One byte of file per glyph drawn, roughly: two Chinese characters of a
// 20 MB collection, a page of Latin text.
TEST(Subsets, SmallAsTheirGlyphs)
{
    {
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "CJK", CJK.c_str()), 0);
        PDF_begin_page(doc.pdf(), PDF_A4[0], PDF_A4[1]);
        PDF_set_font(doc.pdf(), "CJK", 24, PDF_UTF8);
        PDF_show_xy(doc.pdf(), "中文", 100, 700);
        std::string file = doc.close();
        EXPECT_LT(file.size(), 30u * 1024);
        EXPECT_EQ(text_lines(doc.path()), std::vector<std::string>{"中文"});
    }
    {
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
        PDF_begin_page(doc.pdf(), PDF_A4[0], PDF_A4[1]);
        PDF_set_font(doc.pdf(), "Sans", 10, PDF_UTF8);
        const char *line = "The quick brown fox jumps over the lazy dog, 0123456789 (ÀÉÎÕÜ).";
        for (int i = 0; i < 60; ++i)
            PDF_show_xy(doc.pdf(), line, 40, 800 - 12.0 * i);
        std::string file = doc.close();
        EXPECT_LT(file.size(), 25u * 1024);
        EXPECT_EQ(text_lines(doc.path()).size(), 60u);
    }
}

// The objects readers need: Type0 over CIDFontType2 with its map of codes
// to the subset's glyphs, or over CIDFontType0 with a bare CFF program.
TEST(Subsets, FontObjects)
{
    const struct {
        std::string font;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    } cases[] = {
        {DEJAVU,
         {"/Subtype /Type0", "/Encoding /Identity-H", "/Subtype /CIDFontType2", "/CIDToGIDMap ",
          "/FontFile2 ", "/Length1 ", "/ToUnicode ", "/W ["},
         {"/FontFile3"}},
        {CJK + "#2",
         {"/Subtype /CIDFontType0\n", "/FontFile3 ", "/Subtype /CIDFontType0C", "/ToUnicode "},
         {"/CIDToGIDMap", "/FontFile2"}},
        {URW_OTF, {"/Subtype /CIDFontType0\n", "/Subtype /CIDFontType0C"}, {"/CIDToGIDMap"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "F", c.font.c_str()), 0);
        PDF_begin_page(doc.pdf(), 200, 100);
        PDF_set_font(doc.pdf(), "F", 12, PDF_UTF8);
        PDF_show_xy(doc.pdf(), "Abc", 10, 50);
        std::string file = doc.close();
        for (const char *p : c.present)
            EXPECT_NE(file.find(p), std::string::npos) << p;
        for (const char *a : c.absent)
            EXPECT_EQ(file.find(a), std::string::npos) << a;
        EXPECT_EQ(reader_problems(doc.path()), "");
        EXPECT_EQ(text_lines(doc.path()), std::vector<std::string>{"Abc"});
    }
}

// A character the font lacks draws .notdef (code 0) with one warning per
// font and character; bytes that are no UTF-8 are a warning, not garbage.
TEST(Unicode, MissingCharactersAndBadBytes)
{
    Doc doc;
    ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
    PDF_begin_page(doc.pdf(), 300, 100);
    PDF_set_font(doc.pdf(), "Sans", 12, PDF_UTF8);
    std::string content = written_by(doc, [&] {
        PDF_show_xy(doc.pdf(), "a中b", 10, 60);
        PDF_show_xy(doc.pdf(), "中", 10, 40);
    });
    EXPECT_NE(content.find("0000"), std::string::npos) << content;
    EXPECT_EQ(messages(PDF_WARNING),
              std::vector<std::string>{"Font Sans has no glyph for U+4E2D: .notdef is drawn"});
    clear_reports();
    PDF_show_xy(doc.pdf(), "x\xC3(y\xF5", 10, 20);
    ASSERT_EQ(messages(PDF_WARNING).size(), 1u);
    EXPECT_NE(messages(PDF_WARNING)[0].find("not valid UTF-8 (at byte 1)"), std::string::npos);
    doc.close();
    EXPECT_EQ(doc.status(), 0);
    EXPECT_EQ(reader_problems(doc.path()), "");
    std::vector<std::string> lines = text_lines(doc.path());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "x\xEF\xBF\xBD(y\xEF\xBF\xBD");
}

// UTF-8 in a standard font goes through WinAnsi: what it has is shown and
// reads back, what it lacks is '?' with one warning per font and character.
TEST(Unicode, StandardFontsTakeUtf8)
{
    Doc doc;
    PDF_begin_page(doc.pdf(), 300, 100);
    PDF_set_font(doc.pdf(), "Helvetica", 12, PDF_UTF8);
    EXPECT_EQ(doc.pdf()->font->encoding, PDF_UTF8);
    std::string content = written_by(doc, [&] { PDF_show_xy(doc.pdf(), "Café 25 €", 10, 60); });
    EXPECT_NE(content.find("(Caf\xE9 25 \x80)Tj"), std::string::npos) << content;
    double utf8_width = PDF_stringwidth(doc.pdf(), "Café €");
    PDF_set_font(doc.pdf(), "Helvetica", 12, PDF_WINANSI);
    EXPECT_DOUBLE_EQ(utf8_width, PDF_stringwidth(doc.pdf(), "Caf\xE9 \x80"));
    EXPECT_TRUE(reports().empty());

    PDF_set_font(doc.pdf(), "Helvetica", 12, PDF_UTF8);
    PDF_show_xy(doc.pdf(), "łódź ł", 10, 40);
    EXPECT_EQ(messages(PDF_WARNING),
              (std::vector<std::string>{
                  "Font Helvetica in WinAnsi encoding has no character U+0142: '?' is shown",
                  "Font Helvetica in WinAnsi encoding has no character U+017A: '?' is shown"}));
    std::string file = doc.close();
    // One resource serves UTF-8 and WinAnsi.
    EXPECT_EQ(occurrences(file, "/BaseFont /Helvetica"), 1u);
    EXPECT_EQ(text_lines(doc.path()), (std::vector<std::string>{"Café 25 €", "?ód? ?"}));
}

// Widths are those of the shaped text: kerning pairs come closer, a
// ligature is one glyph.
TEST(Shaping, WidthsAreShaped)
{
    Doc doc;
    ASSERT_EQ(PDF_load_font(doc.pdf(), "Sans", DEJAVU.c_str()), 0);
    PDF_set_font(doc.pdf(), "Sans", 10, PDF_UTF8);
    double a = PDF_stringwidth(doc.pdf(), "A");
    double v = PDF_stringwidth(doc.pdf(), "V");
    EXPECT_LT(PDF_stringwidth(doc.pdf(), "AV"), a + v - 0.1);
    EXPECT_NEAR(a, 6.84, 0.01); // 1401 of 2048 units
    // The record carries the font's own metrics.
    EXPECT_STREQ(doc.pdf()->font->font_name, "DejaVuSans");
    EXPECT_GT(doc.pdf()->font->ascender, 700);
    EXPECT_LT(doc.pdf()->font->descender, -200);
    EXPECT_EQ(PDF_stringwidth(doc.pdf(), ""), 0.0);
}

// A Type 1 font selected in two encodings has two dictionaries of widths
// and one program; so has one found in a font folder.
TEST(Type1, OneProgramForEveryEncoding)
{
    std::string stem = URW_T1.substr(0, URW_T1.size() - 3);
    std::string folder = temp_folder("t1folder");
    write_bytes(folder + "/NimbusSans-Regular.afm", read_bytes(stem + ".afm"));
    ASSERT_EQ(run({"t1binary", URW_T1, folder + "/NimbusSans-Regular.pfb"}).status, 0);
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded" : "from the font folder");
        Doc doc;
        doc.info()->font_path = folder.c_str();
        const char *name = loaded ? "Body" : "NimbusSans-Regular";
        if (loaded) {
            ASSERT_EQ(PDF_load_font(doc.pdf(), name, URW_T1.c_str()), 0);
        }
        PDF_begin_page(doc.pdf(), 300, 100);
        PDF_set_font(doc.pdf(), name, 12, PDF_WINANSI);
        PDF_show_xy(doc.pdf(), "Caf\xE9 WinAnsi", 10, 60);
        PDF_set_font(doc.pdf(), name, 12, PDF_MACROMAN);
        PDF_show_xy(doc.pdf(), "Caf\x8E MacRoman", 10, 40);
        std::string file = doc.close();
        EXPECT_EQ(doc.status(), 0);
        EXPECT_TRUE(reports().empty()) << reports()[0].message;
        EXPECT_EQ(occurrences(file, "/FontFile "), 1u);
        EXPECT_EQ(occurrences(file, "/Type /FontDescriptor"), 1u);
        EXPECT_EQ(occurrences(file, "/BaseFont /NimbusSans-Regular"), 2u);
        EXPECT_EQ(reader_problems(doc.path()), "");
        EXPECT_EQ(text_lines(doc.path()),
                  (std::vector<std::string>{"Café WinAnsi", "Café MacRoman"}));
        std::vector<std::string> fonts = font_lines(doc.path());
        ASSERT_EQ(fonts.size(), 2u);
        for (const std::string &f : fonts)
            EXPECT_NE(f.find("Type 1"), std::string::npos) << f;
    }
}

// The three forms of one Type 1 program embed the same bytes.
TEST(Type1, FormsEmbedTheSameProgram)
{
    std::string dir = temp_folder("forms");
    std::string stem = URW_T1.substr(0, URW_T1.size() - 3);
    write_bytes(dir + "/N.afm", read_bytes(stem + ".afm"));
    write_bytes(dir + "/N.t1", read_bytes(URW_T1));
    ASSERT_EQ(run({"t1binary", URW_T1, dir + "/N.pfb"}).status, 0);
    ASSERT_EQ(run({"t1ascii", URW_T1, dir + "/N.pfa"}).status, 0);
    std::vector<std::string> programs;
    for (const char *form : {"N.t1", "N.pfb", "N.pfa"}) {
        SCOPED_TRACE(form);
        Doc doc;
        ASSERT_EQ(PDF_load_font(doc.pdf(), "N", (dir + "/" + form).c_str()), 0);
        PDF_begin_page(doc.pdf(), 100, 100);
        PDF_set_font(doc.pdf(), "N", 12, PDF_WINANSI);
        PDF_show_xy(doc.pdf(), "N", 10, 50);
        std::string file = doc.close();
        PdfFile pdf(file);
        std::string data;
        for (const PdfObject &o : pdf.objects())
            if (o.value.is(PdfValue::stream) && o.value.get("Length1") != nullptr)
                data = o.value.data;
        // The encrypted part, between the line end after eexec and the
        // zeros of the trailer: the clear text's line ends are the
        // converters' own.
        std::size_t start = data.find("eexec");
        ASSERT_NE(start, std::string::npos);
        start += 5;
        while (data[start] == '\r' || data[start] == '\n')
            ++start;
        std::size_t end = data.find(std::string(64, '0'), start);
        ASSERT_NE(end, std::string::npos);
        programs.push_back(data.substr(start, end - start));
        EXPECT_EQ(reader_problems(doc.path()), "");
    }
    EXPECT_GT(programs[0].size(), 30000u);
    EXPECT_TRUE(programs[0] == programs[1]);
    EXPECT_TRUE(programs[0] == programs[2]);
}

} // namespace
