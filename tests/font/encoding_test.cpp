// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// encoding_test.cpp - encoding names and glyph vectors, checked against ghostscript's encoding
// files.
#include "font_test_util.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace font_test;

// ---- ghostscript's encoding files -------------------------------------
// They define each vector as a list of literal names and pieces of other
// vectors ("StandardEncoding 0 39 getinterval aload pop"); that much
// PostScript is evaluated here. ".notdef" stands for a code without glyph.

std::string ghostscript_init_dir()
{
    namespace fs = std::filesystem;
    // The first subfolder that holds gs_wan_e.ps wins, and the iterator promises no order among
    // several. A missing /usr/share/ghostscript makes the iterator throw.
    for (const auto &entry : fs::directory_iterator("/usr/share/ghostscript")) {
        fs::path init = entry.path() / "Resource" / "Init";
        if (fs::exists(init / "gs_wan_e.ps"))
            return init.string();
    }
    // With an empty folder evaluate() opens nothing and yields an empty vector, which the size
    // check in expect_vector reports.
    return "";
}

using Vector = std::vector<std::string>;

// Splits the file into words, finds the definition "/name" and collects glyph names from there on.
// The result also goes into `known`, so a vector has to be evaluated before any that takes a piece
// of it.
Vector evaluate(const std::string &file, const std::string &name,
                std::map<std::string, Vector> &known)
{
    std::ifstream in(ghostscript_init_dir() + "/" + file);
    std::vector<std::string> tokens;
    std::string line;
    while (std::getline(in, line)) {
        // Drops a PostScript comment; without a '%' find gives npos and substr keeps the whole
        // line.
        std::istringstream words(line.substr(0, line.find('%')));
        std::string word;
        while (words >> word)
            tokens.push_back(word);
    }
    Vector v;
    std::size_t i = 0;
    while (i < tokens.size() && tokens[i] != "/" + name)
        ++i;
    // The first ++i steps over the "/name" token. Reading ends at 256 names, so what follows the
    // vector in the file is not looked at. A name that was not found leaves i past the end and v
    // empty.
    for (++i; v.size() < 256 && i < tokens.size();) {
        const std::string &t = tokens[i];
        if (t[0] == '/') {
            v.push_back(t.substr(1));
            ++i;
        } else if (known.count(t) != 0 && i + 5 < tokens.size() && tokens[i + 3] == "getinterval") {
            std::size_t start = std::stoul(tokens[i + 1]);
            std::size_t count = std::stoul(tokens[i + 2]);
            // at() throws if the source vector is shorter than the piece asks for.
            for (std::size_t k = start; k < start + count; ++k)
                v.push_back(known[t].at(k));
            i += 6;
        } else {
            // Nothing advances i here, so the break is also what keeps the loop from running
            // forever.
            ADD_FAILURE() << file << ": unexpected token " << t;
            break;
        }
    }
    known[name] = v;
    return v;
}

struct Ghostscript {
    Vector winansi, macroman, pdfdoc;
};

const Ghostscript &ghostscript()
{
    // Evaluated once, on first use, and shared by the tests. The Standard and ISOLatin1 vectors
    // come first only to fill `known` for the three that are kept.
    static Ghostscript gs = [] {
        std::map<std::string, Vector> known;
        evaluate("gs_std_e.ps", "StandardEncoding", known);
        evaluate("gs_il1_e.ps", "ISOLatin1Encoding", known);
        Ghostscript g;
        g.winansi = evaluate("gs_wan_e.ps", "WinAnsiEncoding", known);
        g.macroman = evaluate("gs_mro_e.ps", "MacRomanEncoding", known);
        g.pdfdoc = evaluate("gs_pdf_e.ps", "PDFDocEncoding", known);
        return g;
    }();
    return gs;
}

// Gives a null entry the name ghostscript uses, so that both sides compare as strings.
std::string glyph(const char *name) { return name == nullptr ? ".notdef" : name; }

// Each vector equals ghostscript's except at the listed codes, where the
// ghostscript glyph is the one named and ours is the other.
struct Difference {
    int code;
    const char *ghostscript;
    const char *ours; // null: no glyph
};

void expect_vector(const pdf_glyph_vector &ours, const Vector &theirs,
                   const std::vector<Difference> &differences)
{
    // ASSERT leaves the function here, so the indexing below never runs on a short vector.
    ASSERT_EQ(theirs.size(), 256u);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
        std::string expected = theirs[static_cast<std::size_t>(code)];
        for (const Difference &d : differences) {
            if (d.code == code) {
                // The listed ghostscript glyph is checked too, so a stale difference fails. At
                // WinAnsi 0x80, theirs must be "Euro", and then ours must be "bullet".
                EXPECT_EQ(expected, d.ghostscript);
                expected = glyph(d.ours);
            }
        }
        EXPECT_EQ(glyph(ours[static_cast<std::size_t>(code)]), expected);
        // glyph() would let a literal ".notdef" pass for a null entry; a code without glyph must
        // be null.
        if (ours[static_cast<std::size_t>(code)] != nullptr) {
            EXPECT_STRNE(ours[static_cast<std::size_t>(code)], ".notdef");
        }
    }
}

TEST(EncodingVectors, WinAnsiIsGhostscriptsWithoutEuroZcaronAndZcaron)
{
    expect_vector(
        pdf_winansi, ghostscript().winansi,
        {{0x80, "Euro", "bullet"}, {0x8E, "Zcaron", "bullet"}, {0x9E, "zcaron", "bullet"}});
}

TEST(EncodingVectors, MacRomanIsGhostscriptsExactly)
{
    expect_vector(pdf_macroman, ghostscript().macroman, {});
}

TEST(EncodingVectors, PdfDocIsGhostscriptsWithoutEuro)
{
    expect_vector(pdf_pdfdoc, ghostscript().pdfdoc, {{0xA0, "Euro", nullptr}});
}

TEST(EncodingVectors, EdgeCases)
{
    const struct {
        const pdf_glyph_vector *vector;
        int code;
        const char *expected;
    } cases[] = {
        {&pdf_winansi, 0x80, "bullet"},       {&pdf_winansi, 0x9D, "bullet"},
        {&pdf_winansi, 0xAD, "hyphen"},       {&pdf_winansi, 0xA0, "space"},
        {&pdf_winansi, 0x1F, nullptr},        {&pdf_winansi, 0x27, "quotesingle"},
        {&pdf_winansi, 0x60, "grave"},        {&pdf_macroman, 0xDC, "guilsinglleft"},
        {&pdf_macroman, 0xDB, "currency"},    {&pdf_macroman, 0xF0, nullptr},
        {&pdf_macroman, 0xCA, "space"},       {&pdf_macroman, 0xDD, "guilsinglright"},
        {&pdf_macroman, 0x27, "quotesingle"}, {&pdf_macroman, 0x60, "grave"},
        {&pdf_pdfdoc, 0x1F, "tilde"},         {&pdf_pdfdoc, 0xA0, nullptr},
        {&pdf_pdfdoc, 0x8A, "minus"},         {&pdf_pdfdoc, 0x18, "breve"},
        {&pdf_pdfdoc, 0x9E, "zcaron"},        {&pdf_pdfdoc, 0x9F, nullptr},
    };
    // These expectations are spelled out by hand and do not depend on the ghostscript files.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
        EXPECT_EQ(glyph((*c.vector)[static_cast<std::size_t>(c.code)]), glyph(c.expected));
    }

    // Where the WinAnsi bullets stand, and how many codes have no glyph.
    std::vector<int> bullets;
    for (int code = 0; code < 256; ++code) {
        if (glyph(pdf_winansi[static_cast<std::size_t>(code)]) == "bullet")
            bullets.push_back(code);
    }
    // The scan runs upwards, so the list is in code order. 0x80, 0x8E and 0x9E are the codes where
    // ghostscript has another glyph.
    EXPECT_EQ(bullets,
              (std::vector<int>{0x7F, 0x80, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x95, 0x9D, 0x9E}));
    const struct {
        const pdf_glyph_vector *vector;
        long without_glyph;
    } empties[] = {{&pdf_winansi, 32}, {&pdf_macroman, 48}, {&pdf_pdfdoc, 28}};
    // Counts null pointers. WinAnsi's 32 are the codes 0x00 to 0x1F, as 0x7F has a bullet.
    for (const auto &e : empties)
        EXPECT_EQ(std::count(e.vector->begin(), e.vector->end(), nullptr), e.without_glyph);
}

TEST(EncodingTables, NamesAndVectorsByEncodingNumber)
{
    EXPECT_EQ(pdf_encoding_names[PDF_BUILTIN], nullptr);
    EXPECT_EQ(pdf_encoding[PDF_BUILTIN], nullptr);
    EXPECT_STREQ(pdf_encoding_names[PDF_PDFDOC], "PDFDocEncoding");
    // Compares addresses: the table must point at the vector itself, not at a copy.
    EXPECT_EQ(pdf_encoding[PDF_PDFDOC], &pdf_pdfdoc);
    EXPECT_STREQ(pdf_encoding_names[PDF_MACROMAN], "MacRomanEncoding");
    EXPECT_EQ(pdf_encoding[PDF_MACROMAN], &pdf_macroman);
    EXPECT_STREQ(pdf_encoding_names[PDF_MACEXPERT], "MacExpertEncoding");
    // MacExpert has a name to write but no glyph vector, so a lookup by number must allow for null
    // here as well as for PDF_BUILTIN.
    EXPECT_EQ(pdf_encoding[PDF_MACEXPERT], nullptr);
    EXPECT_STREQ(pdf_encoding_names[PDF_WINANSI], "WinAnsiEncoding");
    EXPECT_EQ(pdf_encoding[PDF_WINANSI], &pdf_winansi);
}

} // namespace
