// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// afm_parse_test.cpp - the AFM parser: keywords, words and lines, sections, results, storage.
#include "allocation_sweep.h"
#include "font_test_util.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using namespace font_test;

// pdf_afm_no_keyword plays two parts: it is the index of the null entry that closes the table, and
// the code returned for a word the table does not hold. A keyword added to the table has to go in
// at its sorted place, with its code equal to its index.
TEST(AfmKeywords, TableIsSortedAndEveryKeywordFindsItsCode)
{
    ASSERT_EQ(pdf_afm_keywords[pdf_afm_no_keyword], nullptr);
    for (int code = 0; code < pdf_afm_no_keyword; ++code) {
        const char *keyword = pdf_afm_keywords[static_cast<std::size_t>(code)];
        SCOPED_TRACE(keyword);
        EXPECT_EQ(pdf_afm_keyword_code(keyword), code);
        // The first entry has no predecessor to compare with. The comparison is strict, so a
        // keyword entered twice fails here as well as one out of order.
        if (code > 0) {
            EXPECT_LT(std::strcmp(pdf_afm_keywords[static_cast<std::size_t>(code - 1)], keyword),
                      0);
        }
    }
    // Exact and case-sensitive; tokens outside the table at either end.
    for (const char *other : {"", "A", "c", "comment", "EndFontMetricsX", "Ascende", "Zzz", "~"})
        EXPECT_EQ(pdf_afm_keyword_code(other), pdf_afm_no_keyword) << other;
}

// The parser's table of edge cases, one small file each.
TEST(AfmParse, GlobalSectionEndingTheFile)
{
    Parsed p;
    // A header followed directly by EndFontMetrics is a complete file: the result is AFM_OK, and
    // char_metrics stays null because no StartCharMetrics was met.
    parse_text(p, "StartFontMetrics 4.1\nFontName X\nEndFontMetrics\n", LOADER_FLAGS);
    EXPECT_EQ(p.result, AFM_OK);
    EXPECT_EQ(p.info->char_metrics, nullptr);
    EXPECT_STREQ(p.g().font_name, "X");
}

TEST(AfmParse, DefaultsOfTheGlobalRecord)
{
    Parsed p;
    // Only the version is given, so each other field checked below shows the value it has before
    // its keyword is read. Strings start as null, not as empty text, and a caller has to allow for
    // that.
    parse_text(p, "StartFontMetrics 4.1\nEndFontMetrics\n", AFM_GLOBALS);
    ASSERT_EQ(p.result, AFM_OK);
    const pdf_afm_global_info &g = p.g();
    EXPECT_STREQ(g.afm_version, "4.1");
    EXPECT_EQ(g.font_name, nullptr);
    EXPECT_EQ(g.encoding_scheme, nullptr);
    EXPECT_EQ(g.italic_angle, 0.0);
    EXPECT_EQ(g.is_fixed_pitch, 1);
    // Without a FontBBox line the box is not empty: from -200 to 1000 across and from -200 to 900
    // upward, so 1200 by 1100 units.
    EXPECT_EQ(g.font_bbox.llx, -200);
    EXPECT_EQ(g.font_bbox.lly, -200);
    EXPECT_EQ(g.font_bbox.urx, 1000);
    EXPECT_EQ(g.font_bbox.ury, 900);
    EXPECT_EQ(g.underline_position, -100);
    EXPECT_EQ(g.underline_thickness, 50);
    EXPECT_EQ(g.cap_height, 700);
    EXPECT_EQ(g.x_height, 0);
    EXPECT_EQ(g.ascender, 800);
    EXPECT_EQ(g.descender, -200);
    EXPECT_EQ(g.std_vw, 0);
    EXPECT_EQ(g.std_hw, 0);
}

TEST(AfmParse, EveryGlobalKeyword)
{
    Parsed p;
    // The Comment line holds the word EndFontMetrics; if its text were read as keywords, parsing
    // would stop there and the later fields would keep their defaults. The numbers differ from
    // those defaults, such as 650 against 700 for CapHeight and -210 against -200 for Descender,
    // so a keyword that is passed over shows up.
    parse_text(p,
               "StartFontMetrics 3.0\nComment anything at all EndFontMetrics\n"
               "FontName Demo-Bold\nFullName Demo Bold\nFamilyName Demo\nWeight Bold\n"
               "ItalicAngle -12.5\nIsFixedPitch false\nFontBBox -1 -2 3 4\n"
               "UnderlinePosition -90\nUnderlineThickness 40\nVersion 001.002\n"
               "Notice (c) nobody\nEncodingScheme FontSpecific\nCapHeight 650\nXHeight 450\n"
               "Ascender 720\nDescender -210\nStdHW 30\nStdVW 80\nEndFontMetrics\n",
               AFM_GLOBALS);
    ASSERT_EQ(p.result, AFM_OK);
    const pdf_afm_global_info &g = p.g();
    EXPECT_STREQ(g.afm_version, "3.0");
    EXPECT_STREQ(g.font_name, "Demo-Bold");
    EXPECT_STREQ(g.full_name, "Demo Bold");
    EXPECT_STREQ(g.family_name, "Demo");
    EXPECT_STREQ(g.weight, "Bold");
    EXPECT_EQ(g.italic_angle, -12.5);
    EXPECT_EQ(g.is_fixed_pitch, 0);
    // The first and the last of the four box values are checked, which is enough to show that the
    // numbers are stored in the order of the file.
    EXPECT_EQ(g.font_bbox.llx, -1);
    EXPECT_EQ(g.font_bbox.ury, 4);
    EXPECT_EQ(g.underline_position, -90);
    EXPECT_EQ(g.underline_thickness, 40);
    EXPECT_STREQ(g.version, "001.002");
    EXPECT_STREQ(g.notice, "(c) nobody");
    EXPECT_STREQ(g.encoding_scheme, "FontSpecific");
    EXPECT_EQ(g.cap_height, 650);
    EXPECT_EQ(g.x_height, 450);
    EXPECT_EQ(g.ascender, 720);
    EXPECT_EQ(g.descender, -210);
    // StdHW stands before StdVW in the text and the two values differ, 30 and 80, so exchanged
    // fields would be noticed.
    EXPECT_EQ(g.std_hw, 30);
    EXPECT_EQ(g.std_vw, 80);
}

TEST(AfmParse, IsFixedPitchIsZeroOnlyForLowerCaseFalse)
{
    // The row with an empty line leaves the keyword out altogether and so tests the default. The
    // other rows test the comparison, which is exact: "False" counts as true.
    const struct {
        const char *line;
        int expected;
    } cases[] = {{"IsFixedPitch false\n", 0},
                 {"IsFixedPitch False\n", 1},
                 {"IsFixedPitch true\n", 1},
                 {"", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        Parsed p;
        parse_text(p, std::string("StartFontMetrics 4.1\n") + c.line + "EndFontMetrics\n",
                   AFM_GLOBALS);
        EXPECT_EQ(p.result, AFM_OK);
        EXPECT_EQ(p.g().is_fixed_pitch, c.expected);
    }
}

// Words end at blanks, line ends, colons and semicolons, not at commas; a
// line value keeps inner and trailing blanks but not the line end.
TEST(AfmParse, WordsAndLines)
{
    Parsed p;
    parse_text(p,
               "StartFontMetrics 4.1\nFontName Name:\nWeight :\nVersion a,b\n"
               "FullName   Two Words  \r\nNotice\nEncodingScheme\tTabbed;\nEndFontMetrics\n",
               AFM_GLOBALS);
    EXPECT_EQ(p.result, AFM_OK);
    // FontName is read as a word, so the colon ends it and is not part of the value.
    EXPECT_STREQ(p.g().font_name, "Name");
    // Weight is read as a line, so a lone colon is its value; a word reader would treat the same
    // character as a separator.
    EXPECT_STREQ(p.g().weight, ":");
    EXPECT_STREQ(p.g().version, "a,b");
    // The blanks before the value are dropped, the two after it stay, and both characters of the
    // "\r\n" ending are removed.
    EXPECT_STREQ(p.g().full_name, "Two Words  ");
    // A line keyword with nothing after it gives an empty string, not null. The reader must also
    // stop at that line end: otherwise it would take the EncodingScheme line as the notice, and
    // the next check would fail.
    EXPECT_STREQ(p.g().notice, "");
    EXPECT_STREQ(p.g().encoding_scheme, "Tabbed");

    // Names, the weight, the version and the notice are free text to the
    // end of their line, separators and all.
    const std::string line = "Altsys Fontographer 3.5 ; 5/26/92: x,y  ";
    Parsed lines;
    // The same text goes into five fields, after a blank and a tab in one case and before "\r\n"
    // in another. A field read as a word would come back as "Altsys" alone, and the words left
    // over would be unknown keywords and make the file an error.
    parse_text(lines,
               afm("Version \t" + line + "\nWeight " + line + "\r\nFullName " + line +
                       "\nFamilyName " + line + "\nNotice " + line + "\n",
                   {"C 32 ; WX 250 ; N space ;"}),
               LOADER_FLAGS);
    EXPECT_EQ(lines.result, AFM_OK);
    for (const char *text : {lines.g().version, lines.g().weight, lines.g().full_name,
                             lines.g().family_name, lines.g().notice})
        EXPECT_EQ(std::string(text), line);
}

// Sets a locale for the life of the guard; `set` tells whether it exists.
class LocaleGuard {
  public:
    explicit LocaleGuard(const char *name)
    {
        // The string returned by setlocale may be overwritten by the next call, so it has to be
        // copied into saved_ before the new locale is set.
        const char *old = std::setlocale(LC_ALL, nullptr);
        saved_ = old != nullptr ? old : "C";
        // For a name the system does not know, setlocale returns null and changes nothing; set is
        // then false and the destructor just sets the old locale again.
        set = std::setlocale(LC_ALL, name) != nullptr;
    }
    // The locale belongs to the whole process, so without this the decimal comma would stay in
    // force for the tests that run later.
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
    // A copy would restore the locale a second time, at the end of its own life, so copying is
    // ruled out.
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;
    bool set = false;

  private:
    std::string saved_;
};

// A number is the leading number of its word, always with a decimal point,
// also for a caller whose locale writes a decimal comma. Integers clamp to
// the range of int; a real that double cannot hold (too large, or too small
// to keep its precision) or that is no number at all makes the file a
// parse error.
TEST(AfmParse, NumbersInEveryLocale)
{
    const double inf = HUGE_VAL;
    // This is 0. with 400 zeros and a 1, that is 1e-401, far below the smallest positive double of
    // about 4.9e-324.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    // This is 1 with 400 zeros, that is 1e400, above the largest double of about 1.8e308.
    const std::string huge = "1" + std::string(400, '0');
    // Each word is read once as a real and once as an integer, and the two can differ. The integer
    // reader stops at the first character that is no digit: "2.5e+3" is 2500 as a real but 2 as an
    // integer, and "1E-2" is 0.01 but 1.
    const struct {
        std::string word;
        double real;
        int integer;
        // The error rows fail because of the real. Clamping an integer is no error in itself:
        // 99999999999 fits a double, so that file is AFM_OK although its integer becomes INT_MAX.
        int result;
    } cases[] = {
        {"-12.5", -12.5, -12, AFM_OK},
        {"556.5", 556.5, 556, AFM_OK},
        {"12abc", 12, 12, AFM_OK},
        {"12,5", 12, 12, AFM_OK}, // a comma is no decimal sign in a metrics file
        {"abc", 0, 0, AFM_OK},
        {"-", 0, 0, AFM_OK},
        {":", 0, 0, AFM_OK},
        {".5", 0.5, 0, AFM_OK},
        {"5.", 5, 5, AFM_OK},
        {"-.5", -0.5, 0, AFM_OK},
        {"+5", 5, 5, AFM_OK},
        {"+.5", 0.5, 0, AFM_OK},
        {"+-5", 0, 0, AFM_OK},
        {"--5", 0, 0, AFM_OK},
        {"1e", 1, 1, AFM_OK},
        {"1e+", 1, 1, AFM_OK},
        {"1E-2", 0.01, 1, AFM_OK},
        {"2.5e+3", 2500, 2, AFM_OK},
        {"0x10", 0, 0, AFM_OK}, // decimal only
        {"99999999999", 99999999999.0, INT_MAX, AFM_OK},
        {"-99999999999", -99999999999.0, INT_MIN, AFM_OK},
        {"1e999", inf, 1, AFM_PARSE_ERROR},
        {"-1e999", -inf, -1, AFM_PARSE_ERROR},
        {"1e99999999999999999999", inf, 1, AFM_PARSE_ERROR},
        {huge, inf, INT_MAX, AFM_PARSE_ERROR},
        {"0.001e-999", 0, 0, AFM_PARSE_ERROR},
        {"-1e-99999999999999999999", 0, -1, AFM_PARSE_ERROR},
        {tiny, 0, 0, AFM_PARSE_ERROR},
        {"1e-310", 1e-310, 1, AFM_PARSE_ERROR},
        {"inf", inf, 0, AFM_PARSE_ERROR},
        {"-Infinity", -inf, 0, AFM_PARSE_ERROR},
        {"nan", NAN, 0, AFM_PARSE_ERROR},
    };
    // German writes 12,5 for twelve and a half. A reader that followed the locale would turn
    // "12,5" into 12.5 and stop at the point in "556.5", giving 556.
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        LocaleGuard guard(locale);
        // Without this check a missing locale would leave the second round running under the old
        // one, and it would pass without testing a decimal comma at all. The assertion returns
        // from the test, and the guard still restores the locale on the way out.
        ASSERT_TRUE(guard.set) << "the " << locale << " locale is missing";
        for (const auto &c : cases) {
            // The trace shows at most 30 characters, as two of the words are over 400 long.
            SCOPED_TRACE(testing::Message() << locale << ": " << c.word.substr(0, 30));
            Parsed p;
            parse_text(p, afm("ItalicAngle " + c.word + "\nCapHeight " + c.word + "\n", {}),
                       AFM_GLOBALS);
            EXPECT_EQ(p.result, c.result);
            // NaN is unequal to itself, so an equality check could not succeed for the "nan" row.
            if (std::isnan(c.real)) {
                EXPECT_TRUE(std::isnan(p.g().italic_angle));
            } else {
                // The value is compared in the error rows too: a parse error does not keep the
                // number from being stored. "1e999" leaves infinity in the record, and "1e-310"
                // keeps its reduced precision.
                EXPECT_EQ(p.g().italic_angle, c.real);
            }
            EXPECT_EQ(p.g().cap_height, c.integer);
        }
    }
}

// Header keywords of the format that the record has no place for are
// passed over with their line; every other unknown token is an error.
TEST(AfmParse, UnusedHeaderKeywordsAreSkippedOthersAreErrors)
{
    for (const char *keyword :
         {"CharacterSet", "Characters", "IsBaseFont", "MetricsSets", "MappingScheme", "EscChar",
          "VVector", "IsFixedV", "CharWidth", "StartDirection", "EndDirection"}) {
        SCOPED_TRACE(keyword);
        Parsed p;
        // The words after the keyword would be errors if only the keyword were dropped, and a skip
        // that ran beyond the line end would lose the Weight line, so the two checks fix the skip
        // at exactly one line.
        parse_text(p,
                   afm(std::string(keyword) + " some value Weight\nWeight Bold\n",
                       {"C 32 ; WX 250 ; N space ;"}),
                   LOADER_FLAGS);
        EXPECT_EQ(p.result, AFM_OK);
        EXPECT_STREQ(p.g().weight, "Bold");
    }
    // These are an unknown word, a header keyword in the wrong case, and a keyword that belongs in
    // the kern pair section and not in the header.
    const char *errors[] = {"Foo bar\n", "characterset x\n", "KPX A B 3\n"};
    for (const char *line : errors) {
        SCOPED_TRACE(line);
        Parsed p;
        parse_text(p, afm(line, {"C 32 ; WX 250 ; N space ;"}), LOADER_FLAGS);
        EXPECT_EQ(p.result, AFM_PARSE_ERROR);
    }
}

TEST(AfmParse, CharacterEntryWithAllItsKeywords)
{
    Parsed p;
    // The three entries cover a character without ligatures, one with two of them, and one with
    // the code -1 whose width is given by W as a pair of numbers.
    parse_text(p,
               afm("", {"C 32 ; WX 278 ; N space ; B 0 0 0 0 ;",
                        "C 102 ; WX 300 ; N f ; B 1 2 3 4 ; L i fi ; L l fl ;",
                        "C -1 ; W 500 -20 ; N vert ;"}),
               ALL_SECTIONS);
    ASSERT_EQ(p.result, AFM_OK);
    ASSERT_EQ(p.info->char_count, 3);
    const pdf_afm_char_metrics &space = p.info->char_metrics[0];
    EXPECT_EQ(space.code, 32);
    EXPECT_EQ(space.wx, 278);
    EXPECT_STREQ(space.name, "space");
    EXPECT_EQ(space.char_bbox.llx, 0);
    EXPECT_EQ(space.char_bbox.ury, 0);
    EXPECT_EQ(space.ligatures, nullptr);
    const pdf_afm_char_metrics &f = p.info->char_metrics[1];
    EXPECT_EQ(f.char_bbox.ury, 0); // the values after B are dropped
    ASSERT_NE(f.ligatures, nullptr);
    EXPECT_STREQ(f.ligatures->successor, "i");
    EXPECT_STREQ(f.ligatures->ligature, "fi");
    ASSERT_NE(f.ligatures->next, nullptr);
    EXPECT_STREQ(f.ligatures->next->successor, "l");
    EXPECT_STREQ(f.ligatures->next->ligature, "fl");
    // The list ends after its second element; a loop over it relies on this null.
    EXPECT_EQ(f.ligatures->next->next, nullptr);
    const pdf_afm_char_metrics &vert = p.info->char_metrics[2];
    // The code -1 is stored as it stands, so code cannot be used as an array index without a
    // check.
    EXPECT_EQ(vert.code, -1);
    // W fills both wx and wy, where WX gives the horizontal width alone.
    EXPECT_EQ(vert.wx, 500);
    EXPECT_EQ(vert.wy, -20);
    // With the full records kept, no width table is built beside them.
    EXPECT_EQ(p.info->char_widths, nullptr);
}

// Old files give no count after "StartCharMetrics": every entry is taken,
// and its first word is read as a keyword of the section.
TEST(AfmParse, CharacterMetricsWithoutACount)
{
    // 300 entries make the array grow repeatedly and run past code 255, the last slot of the width
    // table. Each width is the code plus 1000, and the even entries alone carry a ligature, so an
    // entry mixed up with its neighbour is noticed.
    std::string lines;
    for (int code = 0; code < 300; ++code)
        lines += "C " + std::to_string(code) + " ; WX " + std::to_string(code + 1000) + " ; N g" +
                 std::to_string(code) + (code % 2 == 0 ? " ; L a b" : "") + " ;\n";
    // The word after StartCharMetrics is already the "C" of the first entry. Reading it as a count
    // must not use it up, or entry 0 would be lost. The kern pairs behind the section show that
    // its end was recognised.
    const std::string text = "StartFontMetrics 1.0\nFontName Old\nStartCharMetrics\n" + lines +
                             "EndCharMetrics\nStartKernPairs 1\nKPX g1 g2 -5\nEndKernPairs\n"
                             "EndFontMetrics\n";
    Parsed full;
    parse_text(full, text, ALL_SECTIONS);
    ASSERT_EQ(full.result, AFM_OK);
    ASSERT_EQ(full.info->char_count, 300);
    for (int code = 0; code < 300; ++code) {
        SCOPED_TRACE(code);
        const pdf_afm_char_metrics &entry = full.info->char_metrics[code];
        EXPECT_EQ(entry.code, code);
        EXPECT_EQ(entry.wx, code + 1000);
        EXPECT_EQ(std::string(entry.name), "g" + std::to_string(code));
        // The odd entries have to hold null: records added as the array grows need their ligature
        // list cleared.
        if (code % 2 == 0) {
            ASSERT_NE(entry.ligatures, nullptr);
            EXPECT_STREQ(entry.ligatures->ligature, "b");
            EXPECT_EQ(entry.ligatures->next, nullptr);
        } else {
            EXPECT_EQ(entry.ligatures, nullptr);
        }
    }
    EXPECT_EQ(full.info->kern_pairs[0].x_amount, -5);

    Parsed widths;
    // Without AFM_METRICS the same flags produce the width table instead of the records. Slot 255
    // holds 255 + 1000 = 1255, and the entries 256 to 299 have no slot and are dropped without an
    // error.
    parse_text(widths, text, LOADER_FLAGS & ~AFM_METRICS);
    EXPECT_EQ(widths.result, AFM_OK);
    EXPECT_EQ(widths.info->char_widths[255], 1255);
    Parsed skipped;
    // A section that is not kept must still be read to its end when it has no count, or the file
    // would not come out as AFM_OK.
    parse_text(skipped, text, AFM_GLOBALS);
    EXPECT_EQ(skipped.result, AFM_OK);
    EXPECT_STREQ(skipped.g().font_name, "Old");

    Parsed empty;
    parse_text(empty, "StartFontMetrics 1.0\nStartCharMetrics\nEndCharMetrics\nEndFontMetrics\n",
               ALL_SECTIONS);
    EXPECT_EQ(empty.result, AFM_OK);
    EXPECT_EQ(empty.info->char_count, 0);
    // Values before the first "C" have no entry to go to.
    for (const char *line : {"WX 7 ;", "N a ;", "L a b ;"}) {
        SCOPED_TRACE(line);
        Parsed before;
        // The stray value must not slip into the entry that follows: its width stays 0, its name
        // is "b" and its ligature list is null. This differs from a section with a count, where a
        // ligature before the first "C" goes to the first entry.
        parse_text(before,
                   std::string("StartFontMetrics 1.0\nStartCharMetrics\n") + line +
                       "\nC 1 ; N b ;\nEndCharMetrics\nEndFontMetrics\n",
                   ALL_SECTIONS);
        EXPECT_EQ(before.result, AFM_PARSE_ERROR);
        ASSERT_EQ(before.info->char_count, 1);
        EXPECT_EQ(before.info->char_metrics[0].wx, 0);
        EXPECT_STREQ(before.info->char_metrics[0].name, "b");
        EXPECT_EQ(before.info->char_metrics[0].ligatures, nullptr);
        // With the stray line alone, no entry may be created to hold its value, so the count stays
        // 0.
        Parsed alone;
        parse_text(alone,
                   std::string("StartFontMetrics 1.0\nStartCharMetrics\n") + line +
                       "\nEndCharMetrics\nEndFontMetrics\n",
                   ALL_SECTIONS);
        EXPECT_EQ(alone.result, AFM_PARSE_ERROR);
        EXPECT_EQ(alone.info->char_count, 0);
    }
    Parsed not_a_keyword;
    // A word that is neither a number nor a keyword does not pass as a missing count.
    parse_text(not_a_keyword,
               "StartFontMetrics 1.0\nStartCharMetrics many\nC 1 ;\nEndCharMetrics\n"
               "EndFontMetrics\n",
               ALL_SECTIONS);
    EXPECT_EQ(not_a_keyword.result, AFM_PARSE_ERROR);
}

// Ligatures stay in file order, however many a character has and wherever
// they stand: before the first "C" they belong to the first entry.
TEST(AfmParse, LigaturesInFileOrder)
{
    // One entry gets 20,000 ligatures. A list built by adding at the front would come back
    // reversed, and finding the tail from the head for each addition would take about 200 million
    // steps.
    std::string many = "C 102 ; N f ;";
    std::vector<std::string> expected;
    for (int i = 0; i < 20000; ++i) {
        std::string n = std::to_string(i);
        many += " L s" + n + " l" + n + " ;";
        expected.push_back("s" + n + " l" + n);
    }
    Parsed p;
    parse_text(p, afm("", {"L i fi ; C 101 ; L x ex ; N e ;", many, "C 103 ; L a ga ;"}),
               ALL_SECTIONS);
    ASSERT_EQ(p.result, AFM_OK);
    // Turns the linked list into strings of the form "successor ligature", so that one comparison
    // covers order, content and length.
    auto list = [](const pdf_afm_char_metrics &entry) {
        std::vector<std::string> out;
        for (const pdf_afm_ligature *l = entry.ligatures; l != nullptr; l = l->next)
            out.push_back(std::string(l->successor) + " " + l->ligature);
        return out;
    };
    EXPECT_EQ(list(p.info->char_metrics[0]), (std::vector<std::string>{"i fi", "x ex"}));
    EXPECT_EQ(list(p.info->char_metrics[1]), expected);
    EXPECT_EQ(list(p.info->char_metrics[2]), std::vector<std::string>{"a ga"});
}

TEST(AfmParse, CharacterCountMustMatch)
{
    const std::string head = "StartFontMetrics 4.1\nStartCharMetrics 3\n";
    Parsed fewer;
    // The section announces three characters and holds two; the shortfall is found when
    // EndCharMetrics arrives.
    parse_text(fewer, head + "C 1 ; WX 1 ;\nC 2 ; WX 2 ;\nEndCharMetrics\nEndFontMetrics\n",
               AFM_METRICS);
    EXPECT_EQ(fewer.result, AFM_PARSE_ERROR);

    // A fourth "C" ends the section; the main loop still reads the kern
    // pairs that follow.
    Parsed more;
    parse_text(more,
               head + "C 1 ; WX 1 ;\nC 2 ; WX 2 ;\nC 3 ; WX 3 ;\nC 4 ; WX 4 ;\nEndCharMetrics\n"
                      "StartKernPairs 1\nKPX A y -40\nEndKernPairs\nEndFontMetrics\n",
               AFM_METRICS | AFM_PAIR_KERNING);
    EXPECT_EQ(more.result, AFM_PARSE_ERROR);
    // The third record still holds code 3: the surplus entry has not been written over the last
    // one or beyond the array.
    EXPECT_EQ(more.info->char_metrics[2].code, 3);
    ASSERT_EQ(more.info->kern_pair_count, 1);
    EXPECT_STREQ(more.info->kern_pairs[0].name1, "A");
}

TEST(AfmParse, WidthsMode)
{
    Parsed p;
    // The table has a slot for each code from 0 to 255. Codes -1 and 300 have none and are left
    // out without an error, and the name, box and ligature on the first line are passed over.
    parse_text(p,
               afm("", {"C 65 ; WX 600 ; N A ; B 1 2 3 4 ; L x y ;", "C -1 ; WX 250 ; N u ;",
                        "C 300 ; WX 9 ;", "C 66 ; WX 700 ;"}),
               AFM_WIDTHS);
    EXPECT_EQ(p.result, AFM_OK);
    ASSERT_NE(p.info->char_widths, nullptr);
    EXPECT_EQ(p.info->char_metrics, nullptr);
    // AFM_GLOBALS was not asked for, so there is no global record to read in this mode.
    EXPECT_EQ(p.info->global_info, nullptr);
    EXPECT_EQ(p.info->char_widths[65], 600);
    EXPECT_EQ(p.info->char_widths[66], 700);
    // Every other slot must be 0; the widths 250 and 9 of the two characters without a slot would
    // show up here if they had been stored somewhere in the table.
    for (int code = 0; code < 256; ++code)
        if (code != 65 && code != 66) {
            EXPECT_EQ(p.info->char_widths[code], 0) << code;
        }

    Parsed w;
    // W is accepted when full records are kept, but the widths mode takes WX alone and reports W
    // as a parse error.
    parse_text(w, afm("", {"C 65 ; W 600 0 ;"}), AFM_WIDTHS);
    EXPECT_EQ(w.result, AFM_PARSE_ERROR);
}

TEST(AfmParse, KerningAndComposites)
{
    Parsed p;
    parse_text(p,
               afm("", {"C 65 ; WX 600 ; N A ;"},
                   "StartKernData\nStartTrackKern 1\nTrackKern -1 6 -0.1 72 -2.5\nEndTrackKern\n"
                   "StartKernPairs 2\nKPX A y -40\nKP A w -30 5\nEndKernPairs\nEndKernData\n"
                   "StartComposites 2\nCC Aacute 2 ; PCC A 0 0 ; PCC acute 150 200 ;\n"
                   "CC Adot 1 ;\nEndComposites\n"),
               ALL_SECTIONS);
    ASSERT_EQ(p.result, AFM_OK);
    ASSERT_EQ(p.info->track_kern_count, 1);
    EXPECT_EQ(p.info->track_kerns[0].degree, -1);
    EXPECT_EQ(p.info->track_kerns[0].min_point_size, 6);
    // The exact comparison holds because the parser gives the double nearest to -0.1, which is
    // also the value of the literal.
    EXPECT_EQ(p.info->track_kerns[0].min_kern_amount, -0.1);
    EXPECT_EQ(p.info->track_kerns[0].max_point_size, 72);
    EXPECT_EQ(p.info->track_kerns[0].max_kern_amount, -2.5);
    ASSERT_EQ(p.info->kern_pair_count, 2);
    const pdf_afm_kern_pair &kpx = p.info->kern_pairs[0];
    EXPECT_STREQ(kpx.name1, "A");
    EXPECT_STREQ(kpx.name2, "y");
    EXPECT_EQ(kpx.x_amount, -40);
    // KPX gives a horizontal amount only, so y_amount must be set to 0. KP, used by the second
    // pair, gives both amounts.
    EXPECT_EQ(kpx.y_amount, 0);
    EXPECT_EQ(p.info->kern_pairs[1].y_amount, 5);
    ASSERT_EQ(p.info->composite_count, 2);
    const pdf_afm_composite &aacute = p.info->composites[0];
    EXPECT_STREQ(aacute.name, "Aacute");
    // The number of parts is asserted before parts[1] is read, since a shorter array would make
    // that access invalid.
    ASSERT_EQ(aacute.part_count, 2);
    EXPECT_STREQ(aacute.parts[1].name, "acute");
    EXPECT_EQ(aacute.parts[1].delta_x, 150);
    EXPECT_EQ(aacute.parts[1].delta_y, 200);
    // The last composite's parts are never counted against its number.
    EXPECT_EQ(p.info->composites[1].part_count, 1);
    // The composite promised one part and none came. part_count keeps the promised number and the
    // slot exists with a null name, so code that walks the parts has to expect null names.
    EXPECT_EQ(p.info->composites[1].parts[0].name, nullptr);

    // Sections not asked for are read through and kept nowhere.
    Parsed skipped;
    // The section announces two pairs and holds one, yet the file is AFM_OK: the count of a
    // section that is not kept is not checked.
    parse_text(skipped,
               afm("", {"C 65 ; WX 600 ; N A ;"},
                   "StartKernPairs 2\nKPX A y -40\nEndKernPairs\n"
                   "StartComposites 1\nCC Aacute 1 ; PCC A 0 0 ;\nEndComposites\n"),
               AFM_GLOBALS);
    EXPECT_EQ(skipped.result, AFM_OK);
    EXPECT_EQ(skipped.info->kern_pairs, nullptr);
    EXPECT_EQ(skipped.info->kern_pair_count, 0);
    EXPECT_EQ(skipped.info->composites, nullptr);
    // char_count is filled in even when the character records themselves are not kept, so it does
    // not tell whether char_metrics may be read.
    EXPECT_EQ(skipped.info->char_count, 1);
}

TEST(AfmParse, CompositePartsAreCountedAtTheNextComposite)
{
    Parsed missing;
    // A promises two parts and has one. The shortfall comes to light when "CC B" starts the next
    // composite; for the last composite in a section there is no such moment.
    parse_text(missing,
               afm("", {}, "StartComposites 2\nCC A 2 ; PCC x 0 0 ;\nCC B 0 ;\nEndComposites\n"),
               AFM_COMPOSITES);
    EXPECT_EQ(missing.result, AFM_PARSE_ERROR);
    Parsed extra;
    // A surplus part is an error even in the last composite, because there is no slot for it. The
    // part stored before it stays intact.
    parse_text(extra,
               afm("", {}, "StartComposites 1\nCC A 1 ; PCC x 0 0 ; PCC y 1 1 ;\nEndComposites\n"),
               AFM_COMPOSITES);
    EXPECT_EQ(extra.result, AFM_PARSE_ERROR);
    EXPECT_STREQ(extra.info->composites[0].parts[0].name, "x");
}

// "Comment" lines are passed over wherever they stand, whatever words they
// hold and whichever sections are kept; so are groff's own lines after the
// character metrics.
TEST(AfmParse, CommentsWhereverTheyStand)
{
    // The text holds the end keyword of each section as well as a "C" and a KPX entry, so reading
    // any of it as keywords would end a section early or upset a count.
    const std::string c = "Comment EndFontMetrics EndCharMetrics EndKernPairs EndKernData "
                          "EndTrackKern EndComposites StartCharMetrics C 1 ; KPX a b 1 Bogus\n";
    const std::string text =
        "StartFontMetrics 4.1\n" + c + "FontName X\n" + c + "StartCharMetrics 1\n" + c +
        "C 65 ; WX 600 ; N A ;\n" + c + "EndCharMetrics\n" + c +
        "italicCorrection integral 67\nleftItalicCorrection integral 52\n"
        "subscriptCorrection integral -10\nStartKernData\n" +
        c + "StartTrackKern 1\n" + c + "TrackKern -1 6 -0.1 72 -2.5\n" + c + "EndTrackKern\n" + c +
        "StartKernPairs 1\n" + c + "KPX A y -40\n" + c + "EndKernPairs\n" + c + "EndKernData\n" +
        c + "StartComposites 1\n" + c + "CC Aacute 1 ;\n" + c + "PCC A 0 0 ;\n" + c +
        "EndComposites\n" + c + "EndFontMetrics\n";
    // The list needs one common type, hence the cast to int. With flags 0 nothing is kept, but all
    // sections are still read through.
    for (int flags : {ALL_SECTIONS, LOADER_FLAGS, static_cast<int>(AFM_WIDTHS), 0}) {
        SCOPED_TRACE(flags);
        Parsed p;
        parse_text(p, text, flags);
        EXPECT_EQ(p.result, AFM_OK);
        EXPECT_EQ(p.info->char_count, 1);
        // Only this set of flags keeps all the sections, so the pointers below are followed in
        // this case alone.
        if (flags == ALL_SECTIONS) {
            EXPECT_STREQ(p.g().font_name, "X");
            EXPECT_EQ(p.info->char_metrics[0].wx, 600);
            EXPECT_EQ(p.info->track_kerns[0].degree, -1);
            EXPECT_EQ(p.info->kern_pairs[0].x_amount, -40);
            EXPECT_STREQ(p.info->composites[0].parts[0].name, "A");
        }
    }
}

// Any other word between the sections is an error, yet the kerning and
// composites after it are still read; groff's lines are passed over only
// where groff puts them.
TEST(AfmParse, WordsOutOfPlaceBetweenSections)
{
    for (const char *line : {"Bogus here\n", "KPX A B 3\n", "italiccorrection integral 67\n"}) {
        SCOPED_TRACE(line);
        Parsed p;
        parse_text(p,
                   afm("", {"C 65 ; WX 600 ; N A ;"},
                       std::string(line) +
                           "StartKernPairs 1\nKPX A y -40\nEndKernPairs\n"
                           "StartComposites 1\nCC Aacute 1 ; PCC A 0 0 ;\nEndComposites\n"),
                   ALL_SECTIONS);
        EXPECT_EQ(p.result, AFM_PARSE_ERROR);
        ASSERT_EQ(p.info->kern_pair_count, 1);
        EXPECT_EQ(p.info->kern_pairs[0].x_amount, -40);
        ASSERT_EQ(p.info->composite_count, 1);
        EXPECT_STREQ(p.info->composites[0].parts[0].name, "A");
    }
    Parsed header;
    // The same line that is passed over behind the character metrics is an error in the header.
    parse_text(header, afm("italicCorrection integral 67\n", {"C 65 ; WX 600 ; N A ;"}),
               ALL_SECTIONS);
    EXPECT_EQ(header.result, AFM_PARSE_ERROR);
}

TEST(AfmParse, EarlyEndOfFile)
{
    // The stream ends inside a section, after an error, or right after a
    // keyword whose value is missing.
    const char *texts[] = {
        "StartFontMetrics 4.1\nFontName X\n",
        "StartFontMetrics 4.1\nBogus\nStartCharMetrics 1\nC 1 ; WX 2 ;\nEndCharMetrics\n",
        "StartFontMetrics 4.1\nFontName",
        "StartFontMetrics 4.1\nItalicAngle",
        "StartFontMetrics 4.1\nIsFixedPitch",
        "StartFontMetrics 4.1\nFontBBox 1 2 3",
        "StartFontMetrics 4.1\nStartCharMetrics",
        "StartFontMetrics 4.1\nStartCharMetrics 1\nC",
        "StartFontMetrics 4.1\nStartCharMetrics 1\nC 1 ; N",
        "StartFontMetrics 4.1\nStartCharMetrics 1\nC 1 ; L f",
        "StartFontMetrics 4.1\nStartCharMetrics 1\nC 1 ; B 1 2",
        "StartFontMetrics 4.1\nStartCharMetrics 0\nEndCharMetrics\nStartKernPairs",
        "StartFontMetrics 4.1\nStartCharMetrics 0\nEndCharMetrics\nStartKernPairs 1\nKPX A",
        "StartFontMetrics 4.1\nStartCharMetrics 0\nEndCharMetrics\nStartComposites 1\nCC",
        "StartFontMetrics 4.1\nStartCharMetrics 0\nEndCharMetrics\nStartComposites 1\nCC A",
        "StartFontMetrics 4.1\nStartCharMetrics 0\nEndCharMetrics\nStartComposites 1\n"
        "CC A 1 ; PCC a 1",
        "StartFontMetrics 4.1\nStartCharMetrics 0\nEndCharMetrics\nStartTrackKern 1\n"
        "TrackKern 1 2 3",
        "",
    };
    // The end of the file must be noticed both where values are stored and where they are skipped,
    // so each text is tried with everything kept, with widths only and with nothing kept.
    for (int flags : {ALL_SECTIONS, static_cast<int>(AFM_WIDTHS), 0}) {
        for (const char *text : texts) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ": " << text);
            Parsed p;
            parse_text(p, text, flags);
            // The end of the file takes precedence over an error found before it: the text with
            // "Bogus" reports AFM_EARLY_EOF, not AFM_PARSE_ERROR. A missing count at the very end
            // is likewise an early end, not a section without a count.
            EXPECT_EQ(p.result, AFM_EARLY_EOF);
        }
    }
}

// A count of 0 is a legal empty section, but any entry in it is an error;
// a negative count is an error and nothing is stored for it.
TEST(AfmParse, EmptyAndNegativeCounts)
{
    const struct {
        // This text is put between EndCharMetrics and EndFontMetrics, after a character section
        // that announces the count in chars and holds no entries.
        const char *rest;
        int chars;
        int expected;
    } cases[] = {
        {"", 0, AFM_OK},
        {"StartKernPairs 0\nEndKernPairs\nStartComposites 0\nEndComposites\n"
         "StartTrackKern 0\nEndTrackKern\n",
         0, AFM_OK},
        {"StartKernPairs 0\nKPX A B 1\nEndKernPairs\n", 0, AFM_PARSE_ERROR},
        {"StartComposites 0\nCC A 0 ;\nEndComposites\n", 0, AFM_PARSE_ERROR},
        {"StartComposites 1\nPCC A 0 0 ;\nCC A 0 ;\nEndComposites\n", 0, AFM_PARSE_ERROR},
        {"StartTrackKern 0\nTrackKern 1 2 3 4 5\nEndTrackKern\n", 0, AFM_PARSE_ERROR},
        {"StartKernPairs -1\nEndKernPairs\n", 0, AFM_PARSE_ERROR},
        {"StartComposites 1\nCC A -2 ; PCC x 1 1 ;\nEndComposites\n", 0, AFM_PARSE_ERROR},
        {"", -5, AFM_PARSE_ERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.chars << " " << c.rest);
        Parsed p;
        parse_text(p,
                   "StartFontMetrics 4.1\nStartCharMetrics " + std::to_string(c.chars) +
                       "\nEndCharMetrics\n" + c.rest + "EndFontMetrics\n",
                   ALL_SECTIONS);
        EXPECT_EQ(p.result, c.expected);
        if (c.chars == 0) {
            // A section with a count of 0 still gets an array. Null in char_metrics therefore
            // means that no such section was stored, not that it was empty.
            EXPECT_NE(p.info->char_metrics, nullptr);
        }
    }

    // Entry lines in a character section counted 0 have no entry to go to.
    for (const char *line : {"C 1 ;", "WX 5 ;", "N a ;", "L a b ;", "B 1 2 3 4 ;", "W 1 2 ;"}) {
        SCOPED_TRACE(line);
        Parsed p;
        // With no entry to write to, each keyword has to be refused before its value is stored;
        // this includes B, whose numbers would be dropped anyway.
        parse_text(p,
                   std::string("StartFontMetrics 4.1\nStartCharMetrics 0\n") + line +
                       "\nEndCharMetrics\nEndFontMetrics\n",
                   ALL_SECTIONS);
        EXPECT_EQ(p.result, AFM_PARSE_ERROR);
        EXPECT_EQ(p.info->char_count, 0);
    }
}

// Words and lines longer than the token buffer are cut to what fits, and
// the file is an error; reading goes on after them.
TEST(AfmParse, OverlongWordsAndLines)
{
    // 4095 characters are the longest word that is kept whole; the word of 4096 further down is
    // one too many.
    const std::string fits(4095, 'x');
    const std::string huge(10000, 'y');
    Parsed ok;
    parse_text(ok, "StartFontMetrics 4.1\nFontName " + fits + "\nEndFontMetrics\n", AFM_GLOBALS);
    EXPECT_EQ(ok.result, AFM_OK);
    EXPECT_EQ(std::strlen(ok.g().font_name), 4095u);

    for (const std::string &line : {"FontName " + huge, "FontName " + std::string(4096, 'z'),
                                    "Comment " + huge, "FullName " + huge, huge}) {
        SCOPED_TRACE(line.substr(0, 20));
        Parsed p;
        parse_text(p, "StartFontMetrics 4.1\n" + line + "\nWeight Bold\nEndFontMetrics\n",
                   AFM_GLOBALS);
        EXPECT_EQ(p.result, AFM_PARSE_ERROR);
        // The weight shows that reading resumes on the following line, after the rest of the
        // overlong one has been discarded.
        EXPECT_STREQ(p.g().weight, "Bold");
        // Only some of the lines set this field; for the others it is null, and strlen must not be
        // called on it.
        if (p.g().font_name != nullptr) {
            EXPECT_EQ(std::strlen(p.g().font_name), 4095u);
        }
        if (p.g().full_name != nullptr) {
            EXPECT_EQ(std::strlen(p.g().full_name), 4095u);
        }
    }
}

// Repeated keywords and sections replace what was there (the sanitizer
// run shows that the replaced storage is released).
TEST(AfmParse, RepeatedKeywordsAndSectionsReplace)
{
    Parsed p;
    // The repeats sit at several levels: header keywords, a name within one character entry, and
    // whole sections. A second section starts a new array and does not add to the old one, so
    // index 0 holds C, Y and 6, not A, X and 1.
    parse_text(p,
               afm("FontName First\nFontName Second\nNotice one\nNotice two\n",
                   {"C 1 ; N a ; N b ;"},
                   "StartKernPairs 1\nKPX A B 1\nEndKernPairs\nStartKernPairs 1\nKPX C D 2\n"
                   "EndKernPairs\nStartComposites 1\nCC X 1 ; PCC a 0 0 ;\nEndComposites\n"
                   "StartComposites 1\nCC Y 0 ;\nEndComposites\nStartTrackKern 1\n"
                   "TrackKern 1 2 3 4 5\nEndTrackKern\nStartTrackKern 1\nTrackKern 6 7 8 9 10\n"
                   "EndTrackKern\n"),
               ALL_SECTIONS);
    EXPECT_EQ(p.result, AFM_OK);
    EXPECT_STREQ(p.g().font_name, "Second");
    EXPECT_STREQ(p.g().notice, "two");
    EXPECT_STREQ(p.info->char_metrics[0].name, "b");
    EXPECT_STREQ(p.info->kern_pairs[0].name1, "C");
    EXPECT_STREQ(p.info->composites[0].name, "Y");
    EXPECT_EQ(p.info->track_kerns[0].degree, 6);
}

TEST(AfmParse, StopsRightAfterEndFontMetrics)
{
    std::string text = afm("", {"C 1 ;"}) + "trailing words";
    FILE *fp = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(fp, nullptr);
    pdf_afm_font_info *info = nullptr;
    EXPECT_EQ(pdf_afm_parse(fp, &info, ALL_SECTIONS), AFM_OK);
    // The array starts as zeros and the read below is limited to 31 of its 32 bytes, so the text
    // always has a terminator for the comparison.
    char rest[32] = {};
    // The 15 bytes are the line end after EndFontMetrics and the 14 characters of "trailing
    // words". The parser leaves even that line end unread, and the stream stays open for its
    // caller to close.
    EXPECT_EQ(std::fread(rest, 1, sizeof rest - 1, fp), 15u);
    EXPECT_STREQ(rest, "\ntrailing words");
    std::fclose(fp);
    pdf_afm_free(info);
    // Freeing null is allowed, so a caller can release its pointer without checking it first.
    pdf_afm_free(nullptr);
}

// Every allocation of a parse fails in turn: the result is -3 each time
// (and the tree as far as it got is released), until the parse succeeds.
TEST(AfmParse, EveryAllocationFailureIsAStorageProblem)
{
    const std::string counted = afm(
        "FontName X\nWeight Bold\nEncodingScheme S\n",
        {"C 102 ; WX 300 ; N f ; L i fi ; L l fl ;", "C 105 ; WX 200 ; N i ;"},
        "StartTrackKern 1\nTrackKern 1 2 3 4 5\nEndTrackKern\nStartKernPairs 1\nKPX f i -5\n"
        "EndKernPairs\nStartComposites 1\nCC fi 2 ; PCC f 0 0 ; PCC i 300 0 ;\nEndComposites\n");
    // Without a count, the character array is moved as it grows.
    const std::string uncounted = "StartFontMetrics 1.0\nStartCharMetrics\nC 1 ; L a b ;\n"
                                  "C 2 ; L c d ;\nC 3 ;\nC 4 ;\nEndCharMetrics\nEndFontMetrics\n";
    for (const auto &[text, flag_set] :
         {std::pair{counted, ALL_SECTIONS}, std::pair{counted, AFM_GLOBALS | AFM_WIDTHS},
          std::pair{uncounted, ALL_SECTIONS}}) {
        // Named copies: a lambda may not capture a structured binding
        // before C++20 compilers all allow it.
        const std::string &input = text;
        const int flags = flag_set;
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        bool succeeded = false;
        FILE *fp = nullptr;
        // The address of a local variable serves as a marker that is never followed. Being
        // different from null, it tells a pointer that was left alone from one that was set to
        // null.
        auto *untouched = reinterpret_cast<pdf_afm_font_info *>(&succeeded);
        pdf_afm_font_info *info = untouched;
        int result = -1;
        folium_test::sweep_allocations(
            [&] {
                // Each run needs a stream of its own that starts at the first byte, as the one
                // before it has been read and closed.
                fp = fmemopen(const_cast<char *>(input.data()), input.size(), "r");
                // The marker is put back for each run, since the check after a run frees the tree
                // and leaves a stale pointer in info.
                info = untouched;
                if (fp != nullptr)
                    result = pdf_afm_parse(fp, &info, flags);
            },
            [&](const folium_test::AllocationRun &run) {
                // Inside a lambda this assertion ends only the lambda, not the whole test.
                ASSERT_NE(fp, nullptr);
                std::fclose(fp);
                if (run.n == 1) {
                    EXPECT_EQ(info, untouched); // the token buffer: the pointer is left alone
                    // The marker must not reach pdf_afm_free below, so it is replaced by null,
                    // which that function accepts.
                    info = nullptr;
                } else if (run.n == 2) {
                    EXPECT_EQ(info, nullptr); // the root itself
                }
                // While a run still meets a failing allocation, the storage error is expected. The
                // run that meets none has to end in AFM_OK, which is recorded for the check after
                // the sweep.
                if (run.met)
                    EXPECT_EQ(result, AFM_STORAGE_PROBLEM);
                else
                    succeeded = result == AFM_OK;
                // Releases a partial tree as well as a complete one, so the members not yet filled
                // in when an allocation failed have to be null or otherwise fit to free.
                pdf_afm_free(info);
            },
            99);
        // If no run got through without a failure, the checks inside the sweep could all pass
        // although the parse never succeeded.
        EXPECT_TRUE(succeeded);
    }
}

// Damaged input never crashes or hangs: random bytes, and every
// truncation of a complete file.
TEST(AfmParse, GarbageAndTruncatedFiles)
{
    // The seed is fixed and the generator's sequence is defined by the C++ standard, so a failing
    // round comes back in the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 2999, so an empty input can occur too.
        std::string bytes(static_cast<std::size_t>(random() % 3000), '\0');
        for (char &b : bytes)
            b = static_cast<char>(random());
        // Half the rounds mix keywords in, so that sections are entered.
        if (round % 2 == 1)
            bytes = "StartFontMetrics 4.1\nStartCharMetrics 3\nC 1 ; " + bytes +
                    "\nStartComposites 2\nCC " + bytes;
        Parsed p;
        // Rounds 0 and 1 of every four keep all sections and rounds 2 and 3 keep widths. As odd
        // rounds carry keywords, each of the four combinations gets 50 rounds.
        parse_text(p, bytes, round % 4 < 2 ? ALL_SECTIONS : AFM_WIDTHS);
        // Random bytes have no particular expected result, so only the range of the result codes
        // is checked.
        EXPECT_LE(p.result, AFM_OK);
        EXPECT_GE(p.result, AFM_EARLY_EOF);
    }
    const std::string text =
        afm("FontName X\nFullName X Y\n", {"C 102 ; WX 300 ; N f ; L i fi ;"},
            "StartKernPairs 1\nKPX f i -5\nEndKernPairs\nStartComposites 1\nCC fi 1 ; PCC f 0 0 ;\n"
            "EndComposites\n");
    // The longest piece lacks the last two characters, the line end and the final "s" of
    // EndFontMetrics. Without the line end alone the file would still be complete, as parsing
    // stops right after that keyword.
    for (std::size_t length = 0; length + 1 < text.size(); ++length) {
        SCOPED_TRACE(length);
        Parsed p;
        parse_text(p, text.substr(0, length), ALL_SECTIONS);
        // A cut in the middle of a keyword leaves a word such as "EndFontMetric", which is
        // unknown, yet the result is the early end of the file and not a parse error.
        EXPECT_EQ(p.result, AFM_EARLY_EOF);
    }
}

} // namespace
