// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pdf_reader_test.cpp - the tests' PDF reader on hand-made files, good and broken, and on the
// library's own.
#include "test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using folium_test::PdfFile;
using folium_test::PdfObject;
using folium_test::PdfValue;

// ---- Hand-made files ------------------------------------------------------

// How a hand-made file is laid out: its line ends, the end of each table
// entry, and what stands between "N 0 obj", the body and "endobj".
struct Layout {
    // Replaces each line feed in the text that make_pdf passes through its lines helper. Set to CR
    // LF, it lengthens the objects, so the offsets have to be measured after the replacement.
    std::string eol = "\n";
    // Added to a table entry as it stands, without going through eol. An entry is 18 bytes before
    // it ("0000000015 00000 n"), so this must hold exactly two bytes to reach the 20 that the
    // reader demands.
    std::string entry_eol = " \n";
    // Must hold at least one white-space character, or a body such as "15" would run into "obj"
    // and "endobj" and no longer be read as a value of its own.
    std::string around_body = "\n";
};

// A stream body: the dictionary entries, a direct /Length that fits, the data.
std::string stream(const std::string &entries, const std::string &data)
{
    // The line feed before "endstream" is not counted in /Length. For " 2071 2051>" the dictionary
    // says 11, and the line feed is the twelfth byte after the start of the data.
    return "<<" + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A file of the bodies as objects 1, 2, ..., with the table and the
// trailer that fit them. Line feeds in the bodies become the layout's line
// ends (stream data here holds none, so its length stays right).
std::string make_pdf(const std::vector<std::string> &bodies, const std::string &trailer_entries,
                     const Layout &layout = {}, long size = -1)
{
    // Works on a copy and builds new text, because a line feed may turn into two characters. It
    // must run before an offset is taken from the result, never afterwards.
    auto lines = [&](std::string text) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? layout.eol : std::string(1, c);
        // Line feeds inside stream data would be changed too, which leaves /Length too small under
        // a CR LF layout. Data that may hold the byte 0x0A therefore goes only with the default
        // layout, where this is the identity.
        return out;
    };
    std::string pdf = lines("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // Taken before the object's header is appended, so the offset is that of the first digit
        // of "N 0 obj" in the finished bytes, line ends already converted.
        offsets.push_back(pdf.size());
        // Objects are numbered from 1, while the vector counts from 0. References written in the
        // bodies rely on this: bodies[3] is object 4.
        pdf += std::to_string(i + 1) + " 0 obj" + layout.around_body + lines(bodies[i]) +
               layout.around_body + lines("endobj\n");
    }
    // Must be read before the table is appended. The same number is written after "startxref" and
    // has to be the offset of the "x" of "xref".
    std::size_t xref = pdf.size();
    // One section that starts at object 0, so its count is one more than the number of bodies: 12
    // bodies give "0 13".
    pdf += lines("xref\n0 " + std::to_string(bodies.size() + 1) + "\n");
    // Entry 0 belongs to no body. It is the head of the free list, with generation 65535, and the
    // reader reports a table where it is marked in use.
    pdf += "0000000000 65535 f" + layout.entry_eol;
    for (std::size_t offset : offsets) {
        char entry[32];
        // The offset is padded with zeros to ten digits, so the text is 10 + 1 + 5 + 1 + 1 = 18
        // characters and fits the buffer with its closing zero. The two bytes of entry_eol follow.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n", offset);
        pdf += entry + layout.entry_eol;
    }
    // A negative size means that /Size is worked out from the bodies. A size given by the caller
    // changes only the trailer: with 12 bodies and size 14 the table still says "0 13", which is
    // the mismatch one broken file needs.
    long entries = size >= 0 ? size : static_cast<long>(bodies.size()) + 1;
    pdf += lines("trailer\n<< /Size " + std::to_string(entries) + " " + trailer_entries +
                 " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return pdf;
}

// The hand-made document the cases start from: two pages under one node
// that passes its box and resources on, contents of one and of two streams
// (the first with an indirect /Length), an outline entry with a UTF-16 title,
// an information dictionary, and an object holding a value of each kind.
std::vector<std::string> base_bodies()
{
    // The object numbers here are fixed points for the whole file: with_body replaces by number,
    // and expected problems name them. Page 3 takes its box and resources from node 2, while page
    // 5 has its own, so both ways are covered. Object 9 is the length of "0 0 m 10 10 l S", 15
    // bytes, and must change with that text.
    return {
        /* 1 */ "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
        /* 2 */
        "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 200 100]\n"
        "/Resources << /ProcSet [/PDF] >> >>",
        /* 3 */ "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Rotate 90 >>",
        /* 4 */ "<< /Length 9 0 R >>\nstream\n0 0 m 10 10 l S\nendstream",
        /* 5 */
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50.5 60] /Contents [4 0 R 8 0 R]\n"
        "/Resources 10 0 R >>",
        /* 6 */ "<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
        /* 7 */ "<< /Title <FEFF00E9 0041 D83DDE00> /Parent 6 0 R /Dest [5 0 R /XYZ 0 0 0] >>",
        /* 8 */ stream(" /Filter /ASCIIHexDecode", " 2071 2051>"),
        /* 9 */ "15",
        /* 10 */ "<< /ProcSet [/PDF /Text] >>",
        /* 11 */ "<< /Title (Doc) /Producer (hand) >>",
        /* 12 */
        "[null true false 42 -7 +3 3.25 -.5 4. /Name /A#20B#23 /#2F (lit\\(e\\)ral\\n\\101"
        "\\0537\\z\\377) (a\\\nb) (x (nested) y) (line\nend) <48 65 6c6C 6> <</K /V>> 11 0 R]",
    };
}

// Names objects 1 and 11 by number. A case that spoils body 11 thereby also gets a problem about
// the trailer's /Info, which its list of expected problems has to include.
const std::string base_trailer = "/Root 1 0 R /Info 11 0 R";

std::string base_pdf(const Layout &layout = {})
{
    // Only the line ends and spacing differ between layouts. The bodies and the trailer stay the
    // same, so the expected values can be shared.
    return make_pdf(base_bodies(), base_trailer, layout);
}

// The same document with body `n` (from 1) replaced.
std::string with_body(int n, const std::string &body, const std::string &trailer = base_trailer)
{
    std::vector<std::string> bodies = base_bodies();
    // n must lie between 1 and 12, as the index is not checked. With n = 8 the element bodies[7]
    // is replaced.
    bodies[static_cast<std::size_t>(n - 1)] = body;
    // The file is built anew rather than patched, so offsets, table and startxref fit the new
    // body, whatever its length. A problem found in the result thus comes from the body itself and
    // not from shifted offsets.
    return make_pdf(bodies, trailer);
}

// The file with the first `from` after `after` replaced by `to`.
std::string edited(std::string pdf, const std::string &after, const std::string &from,
                   const std::string &to)
{
    // The search begins at the first `after`, which skips equal text earlier in the file, such as
    // the same digits inside an object. If `after` is absent the inner find gives npos, and the
    // outer one then finds nothing either.
    std::size_t at = pdf.find(from, pdf.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    // Nothing behind the change is adjusted. A replacement of another length must therefore stand
    // after the objects and the start of the table, or the recorded offsets no longer fit. When
    // nothing was found, the file comes back unchanged and the expectation above has already
    // failed.
    return at == std::string::npos ? pdf : pdf.replace(at, from.size(), to);
}

std::string on_disk(const std::string &name, const std::string &bytes)
{
    // qpdf reads a file by its path while PdfFile takes the bytes. Writing the same string lets
    // both judge identical content.
    std::string path = folium_test::temp_path(name);
    folium_test::write_file(path, bytes);
    return path;
}

std::string offset_text(const std::string &pdf, long n)
{
    // Gives plain digits without the table's leading zeros, so in a search they match the end of
    // the ten-digit field, as in "174" within "0000000174 00000 n".
    return std::to_string(folium_test::object_offset(pdf, n));
}

// ---- Good files -----------------------------------------------------------

// The base document in three layouts: every value, page, outline entry
// and stream reads the same, and qpdf finds the files sound.
TEST(PdfReader, GoodFileInEveryLayout)
{
    // Each entry end is two bytes long, in the three forms LF after a space, CR LF, and CR after a
    // space. The last layout also puts single spaces around the bodies, so "9 0 obj 15 endobj"
    // stands on one line.
    const Layout layouts[] = {
        {},
        {"\r\n", "\r\n", "\r\n"},
        {"\n", " \r", " "},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(testing::PrintToString(layout.eol) + testing::PrintToString(layout.entry_eol));
        std::string pdf = base_pdf(layout);
        // qpdf judges the file first. If make_pdf itself went wrong, this fails too and shows that
        // the fault is not the reader's alone.
        EXPECT_EQ(folium_test::qpdf_problems(on_disk("good.pdf", pdf)), "");
        PdfFile file(pdf);
        EXPECT_EQ(file.problems(), std::vector<std::string>{});
        EXPECT_EQ(file.version(), "1.4");
        EXPECT_FALSE(file.scanned());
        // Twelve objects and the free entry 0 make 13 entries. The free entry yields no object,
        // hence the 12 objects expected further down.
        ASSERT_EQ(file.xref().size(), 13u);
        EXPECT_FALSE(file.xref()[0].in_use);
        // The first "4 0 obj" in the bytes is the header of object 4 itself, since there is no
        // object 14 or 24 whose header would contain the same text.
        EXPECT_EQ(file.xref()[4].offset, static_cast<long>(pdf.find("4 0 obj")));
        ASSERT_EQ(file.objects().size(), 12u);

        ASSERT_EQ(file.pages().size(), 2u);
        const folium_test::PdfPage &first = file.pages()[0];
        EXPECT_EQ(first.number, 3);
        // Object 3 has no /MediaBox, so this value can only come from its parent, node 2.
        EXPECT_EQ(first.media_box, (std::vector<double>{0, 0, 200, 100}));
        EXPECT_EQ(first.rotate, 90);
        ASSERT_NE(first.resources.get("ProcSet"), nullptr);
        EXPECT_EQ(first.resources.get("ProcSet")->items.size(), 1u);
        // The data is 15 bytes long according to object 9, which stands after the stream in the
        // file. The reader has to look the length up through the table before it can end the
        // stream.
        EXPECT_EQ(first.contents, "0 0 m 10 10 l S");
        const folium_test::PdfPage &second = file.pages()[1];
        EXPECT_EQ(second.media_box, (std::vector<double>{0, 0, 50.5, 60}));
        EXPECT_EQ(second.rotate, 0);
        // Resources of the page's own replace the inherited ones. The two names come from object
        // 10, reached through a reference.
        EXPECT_EQ(second.resources.get("ProcSet")->items.size(), 2u);
        // The space before "q" is part of the second stream: " 2071 2051>" decodes to the bytes 20
        // 71 20 51, which is " q Q". The two streams are joined with nothing added between them.
        EXPECT_EQ(second.contents, "0 0 m 10 10 l S q Q");

        ASSERT_EQ(file.outlines().size(), 1u);
        const folium_test::PdfOutlineEntry &entry = file.outlines()[0];
        EXPECT_EQ(entry.number, 7);
        // The raw bytes keep the FE FF mark. The length 10 is given because the title holds zero
        // bytes, at which a plain C string would end.
        EXPECT_EQ(entry.title, std::string("\xFE\xFF\x00\xE9\x00\x41\xD8\x3D\xDE\x00", 10));
        // 00E9 becomes C3 A9, 0041 is "A", and the pair D83D DE00 is the single character U+1F600,
        // four bytes in UTF-8. The literal is split because "A" is a hexadecimal digit and would
        // otherwise be taken into the escape \xA9.
        EXPECT_EQ(entry.title_utf8, "\xC3\xA9"
                                    "A\xF0\x9F\x98\x80");
        // The destination names object 5, the second page. Pages are counted from 1 here, although
        // pages() is indexed from 0.
        EXPECT_EQ(entry.page, 2);
        ASSERT_EQ(entry.dest.size(), 5u);
        EXPECT_TRUE(entry.dest[1].is_name("XYZ"));

        ASSERT_NE(file.info(), nullptr);
        EXPECT_EQ(file.info()->get("Producer")->text, "hand");
        EXPECT_EQ(file.trailer().get("Size")->number, 13);
        // The text runs from the object's number up to and including the line end after "endobj",
        // with the bytes of the layout unchanged.
        EXPECT_EQ(file.object_text(9), "9 0 obj" + layout.around_body + "15" + layout.around_body +
                                           "endobj" + layout.eol);
    }
}

// Each kind of value, with the escapes of names and strings decoded.
TEST(PdfReader, ValuesOfEveryKind)
{
    // CR LF is chosen because it tests the line ends inside strings: the bodies' line feeds reach
    // the reader as two bytes there.
    PdfFile file(base_pdf({"\r\n", "\r\n", "\r\n"}));
    const PdfValue *zoo = file.object(12);
    ASSERT_NE(zoo, nullptr);
    ASSERT_TRUE(zoo->is(PdfValue::array));
    const std::vector<PdfValue> &v = zoo->items;
    // "11 0 R" counts as one value, not as two integers and a stray R. That makes 19 items and not
    // more.
    ASSERT_EQ(v.size(), 19u);
    EXPECT_TRUE(v[0].is(PdfValue::null));
    EXPECT_TRUE(v[1].is(PdfValue::boolean) && v[1].flag);
    EXPECT_TRUE(v[2].is(PdfValue::boolean) && !v[2].flag);
    EXPECT_TRUE(v[3].is(PdfValue::integer) && v[3].number == 42);
    EXPECT_EQ(v[4].number, -7);
    EXPECT_EQ(v[5].number, 3);
    EXPECT_TRUE(v[6].is(PdfValue::real) && v[6].real_number == 3.25);
    // A real may lack digits on one side of the point: "-.5" and "4." are both valid and read as
    // -0.5 and 4.
    EXPECT_EQ(v[7].as_number(), -0.5);
    EXPECT_EQ(v[8].as_number(), 4.0);
    EXPECT_TRUE(v[9].is_name("Name"));
    // In a name #20 stands for a space and #23 for "#" itself. The next name, /#2F, has the slash
    // as its only character, distinct from the slash that opens a name.
    EXPECT_TRUE(v[10].is_name("A B#")) << v[10].text;
    EXPECT_TRUE(v[11].is_name("/"));
    // An octal escape takes three digits at most, so \0537 is "+" (octal 53) followed by "7". \101
    // is "A", \377 is the byte FF, and the backslash of the unknown escape \z is dropped.
    EXPECT_EQ(v[12].text, "lit(e)ral\nA+7z\xFF");
    // A backslash right before a line end joins the two lines. Here that line end is CR LF, and
    // both of its bytes must vanish.
    EXPECT_EQ(v[13].text, "ab");
    EXPECT_EQ(v[14].text, "x (nested) y");
    EXPECT_EQ(v[15].text, "line\nend"); // a line end in a string reads as a line feed
    EXPECT_TRUE(v[16].is(PdfValue::string) && v[16].hex);
    // An odd number of digits is filled up with a zero: the final 6 reads as 60, the character
    // "`". White space between the digits is skipped and the case of the letters does not matter.
    EXPECT_EQ(v[16].text, "Hell`");
    ASSERT_TRUE(v[17].is(PdfValue::dictionary));
    EXPECT_TRUE(v[17].get("K")->is_name("V"));
    // A missing key gives a null pointer and not a null value, so callers must check before they
    // follow it.
    EXPECT_EQ(v[17].get("Missing"), nullptr);
    EXPECT_TRUE(v[18].is(PdfValue::reference) && v[18].number == 11 && v[18].generation == 0);
    // The item stays a reference in the array. Only resolve leads to the information dictionary,
    // object 11.
    EXPECT_TRUE(file.resolve(v[18]).is(PdfValue::dictionary));
}

// ---- Broken files: each kind of problem ------------------------------------

struct Broken {
    // Used as the trace text, so that a failure names its case.
    const char *what;
    // Called by the test only after broken_files has returned. A lambda stored here must capture
    // what it uses by value, since references to the locals of that function would dangle.
    std::function<std::string()> make;
    // Each problem starts with its text here, in this order.
    std::vector<std::string> problems;
    // Whether the reader is expected to give up the table and search for objects by their header
    // lines. Most faults leave the table usable.
    bool scanned = false;
};

std::vector<Broken> broken_files()
{
    std::string good = base_pdf();
    // The first "xref\n" is the start of the table. The one inside "startxref" comes later in the
    // file.
    std::string xref = std::to_string(good.find("xref\n"));
    // 150 levels of arrays, beyond the 100 that the reader accepts. The brackets are balanced, so
    // depth is the only fault.
    std::string deep = std::string(150, '[') + std::string(150, ']');
    // Consequences are listed along with their cause. When object 8 cannot be read as a stream,
    // page 2 also reports its /Contents, and when object 4 cannot, both pages do, since both use
    // it. A new case has to name such later problems as well, in the order in which the reader
    // reports them.
    return {
        {"header missing", [=] { return "%XDF" + good.substr(4); }, {"no %PDF- header"}},
        {"startxref one byte late",
         [=] { return edited(good, "startxref", xref, std::to_string(good.find("xref\n") + 1)); },
         {"startxref " + std::to_string(good.find("xref\n") + 1) + " does not point at \"xref\""},
         true},
        {"no startxref: cut off before it",
         [=] { return good.substr(0, good.find("startxref")); },
         {"no startxref"},
         true},
        {"no %%EOF", [=] { return good.substr(0, good.size() - 6); }, {"no %%EOF after startxref"}},
        {"an entry of 19 bytes",
         [=] {
             // Dropping the space before the line feed makes this entry 19 bytes, and the entries
             // behind it move up by one. The start of the table is unmoved, so startxref still
             // points at it and the entry is the first thing found wrong.
             return edited(good, "xref", offset_text(good, 3) + " 00000 n \n",
                           offset_text(good, 3) + " 00000 n\n");
         },
         {"entry for object 3 is not 20 bytes"},
         true},
        {"an entry one byte into \"12 0 obj\", at \"2 0 obj\"",
         [=] {
             char wrong[11];
             // One byte past the start of "12 0 obj" stands "2 0 obj", which looks like the header
             // that entry 2 should lead to. The reader must notice that the number began earlier.
             // Without object 2 there is no page tree, so the references to it and the outline's
             // destination fail too.
             std::snprintf(wrong, sizeof wrong, "%010zu", folium_test::object_offset(good, 12) + 1);
             char right[11];
             std::snprintf(right, sizeof right, "%010zu", folium_test::object_offset(good, 2));
             return edited(good, "xref", right, wrong);
         },
         {"table entry for object 2 (offset", "object 1: 2 0 R names no object",
          "object 3: 2 0 R names no object", "object 5: 2 0 R names no object",
          "outline entry 7: /Dest does not name a page"}},
        {"entry 0 not free",
         [=] { return edited(good, "xref", "0000000000 65535 f", "0000000000 65535 n"); },
         {"entry 0 is not the head of the free list", "table entry for object 0 (offset 0)"}},
        {"/Size one too many",
         [] { return make_pdf(base_bodies(), base_trailer, {}, 14); },
         {"trailer /Size is 14, not 13"}},
        {"an update appended",
         [] { return make_pdf(base_bodies(), base_trailer + " /Prev 9"); },
         {"trailer has /Prev"}},
        {"/Length one short",
         [] {
             // The data " 2071 2051>" has 11 bytes, so a length of 10 stops before the ">" and
             // what follows is not "endstream".
             return with_body(8, "<< /Filter /ASCIIHexDecode /Length 10 >>\n"
                                 "stream\n 2071 2051>\nendstream");
         },
         {"object 8: /Length 10 does not end at \"endstream\"",
          "page 2: /Contents holds something other than streams"}},
        {"/Length into \"endstream\"",
         [] {
             // Eleven bytes of data and the line feed make 12, so a length of 13 takes in the "e"
             // of "endstream" as well.
             return with_body(8, "<< /Filter /ASCIIHexDecode /Length 13 >>\n"
                                 "stream\n 2071 2051>\nendstream");
         },
         {"object 8: /Length 13 does not end at \"endstream\"",
          "page 2: /Contents holds something other than streams"}},
        {"/Length past the end of the file",
         [] { return with_body(8, "<< /Length 99999 >>\nstream\nq\nendstream"); },
         {"object 8: /Length 99999 runs past the end of the file",
          "page 2: /Contents holds something other than streams"}},
        {"indirect /Length that is no integer",
         [] { return with_body(4, "<< /Length 10 0 R >>\nstream\n0 0 m 10 10 l S\nendstream"); },
         {"object 4: /Length 10 0 R is not an integer object",
          "page 1: /Contents holds something other than streams",
          "page 2: /Contents holds something other than streams"}},
        {"stream keyword and a lone CR",
         [] { return with_body(8, "<< /Length 1 >>\nstream\rq\nendstream"); },
         {"object 8: \"stream\" not followed by LF or CR LF",
          "page 2: /Contents holds something other than streams"}},
        {"a reference to a missing object",
         [] { return with_body(10, "<< /Font 20 0 R >>"); },
         {"object 10: 20 0 R names no object"}},
        {"a key without a value",
         [] { return with_body(10, "<< /ProcSet >>"); },
         {"object 10: dictionary key /ProcSet has no value", "page 2: /Resources is not a dict"}},
        {"a key that is no name",
         [] { return with_body(10, "<< 1 /ProcSet >>"); },
         {"object 10: dictionary key is not a name", "page 2: /Resources is not a dict"}},
        {"a dictionary not closed",
         [] { return with_body(11, "<< /Title (Doc)"); },
         {"object 11: dictionary not closed", "trailer /Info is not a dictionary"}},
        {"a key given twice",
         [] { return with_body(10, "<< /ProcSet [] /ProcSet [/PDF] >>"); },
         {"object 10: dictionary key /ProcSet given twice"}},
        {"a bad #xx escape",
         [] { return with_body(12, "/A#4"); },
         {"object 12: bad #xx escape in name /A#4"}},
        {"a zero byte in a name",
         [] { return with_body(12, "/A#00"); },
         {"object 12: #00 in name /A#00"}},
        {"a string not closed",
         [] { return with_body(12, "(open \\) paren"); },
         {"object 12: string not closed"}},
        {"a hexadecimal string with a letter beyond F",
         [] { return with_body(12, "<4G>"); },
         {"object 12: 'G' in a hexadecimal string"}},
        {"values nested too deep",
         [=] { return with_body(12, deep); },
         {"object 12: values nested deeper than 100"}},
        {"ASCIIHex data with a letter beyond F",
         [] { return with_body(8, stream(" /Filter /ASCIIHexDecode", "71G>")); },
         {"object 8: /ASCIIHexDecode: byte 71 at 2 is no hexadecimal digit"}},
        {"ASCII85 data without its end",
         [] { return with_body(8, stream(" /Filter /ASCII85Decode", "9jqo^")); },
         {"object 8: /ASCII85Decode: no end mark \"~>\""}},
        {"Flate data that is not zlib",
         [] { return with_body(8, stream(" /Filter /FlateDecode", "not zlib")); },
         {"object 8: /FlateDecode: zlib: incorrect header check"}},
        {"a filter the reader does not know",
         [] { return with_body(8, stream(" /Filter /RunLengthDecode", "q")); },
         {"object 8: /RunLengthDecode: filter not read"}},
        {"a filter after DCTDecode",
         [] { return with_body(8, stream(" /Filter [/DCTDecode /ASCIIHexDecode]", "71>")); },
         {"object 8: a filter follows /DCTDecode"}},
        {"parameters that do not match the filters",
         [] {
             // One filter but two entries of parameters. That both are null does not excuse the
             // different number.
             return with_body(8,
                              stream(" /Filter [/ASCIIHexDecode] /DecodeParms [null null]", "71>"));
         },
         {"object 8: /DecodeParms does not match /Filter"}},
        {"/Count one too many",
         [] {
             return with_body(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 /MediaBox [0 0 "
                                 "200 100] /Resources << >> >>");
         },
         {"page tree node 2: /Count is not 2"}},
        {"a page whose /Parent is another page",
         [] { return with_body(3, "<< /Type /Page /Parent 5 0 R /Contents 4 0 R >>"); },
         {"page tree node 3: /Parent is not 2 0 R"}},
        {"a page listed twice",
         [] {
             // The second visit to page 3 is reported and not counted. Only two pages remain,
             // which is why /Count 3 gives a problem of its own.
             return with_body(2, "<< /Type /Pages /Kids [3 0 R 3 0 R 5 0 R] /Count 3 /MediaBox "
                                 "[0 0 200 100] >>");
         },
         {"page tree node 3 is reached twice", "page tree node 2: /Count is not 2"}},
        {"a kid that is no page",
         [] {
             // Object 10 is a resource dictionary with neither /Parent nor /Type, hence two
             // problems. It does not count as a page, so /Count 2 is right here and adds no third.
             return with_body(2, "<< /Type /Pages /Kids [3 0 R 10 0 R 5 0 R] /Count 2 /MediaBox "
                                 "[0 0 200 100] >>");
         },
         {"page tree node 10: /Parent is not 2 0 R",
          "page tree node 10 is neither /Type /Pages nor /Type /Page"}},
        {"a page without a box",
         [] { return with_body(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>"); },
         {"page 1 has no /MediaBox"}},
        {"a box of three numbers",
         [] {
             // The page's own box is the one judged. The good box of node 2 does not step in for
             // it.
             return with_body(3,
                              "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /MediaBox [0 0 1] >>");
         },
         {"page 1: /MediaBox is not four numbers"}},
        {"a quarter turn and a half",
         [] { return with_body(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Rotate 135 >>"); },
         {"page 1: /Rotate is not a multiple of 90"}},
        {"contents that are no stream",
         [] { return with_body(3, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R >>"); },
         {"page 1: /Contents holds something other than streams"}},
        {"an outline entry under the wrong parent",
         [] { return with_body(7, "<< /Title (t) /Parent 1 0 R /Dest [5 0 R /Fit] >>"); },
         {"outline entry 7: /Parent is not 6 0 R"}},
        {"an outline that ends elsewhere",
         [] { return with_body(6, "<< /Type /Outlines /First 7 0 R /Last 5 0 R /Count 1 >>"); },
         {"outline item 6: /Last is not 7 0 R"}},
        {"an outline entry that names no page",
         [] { return with_body(7, "<< /Title (t) /Parent 6 0 R /Dest [10 0 R /Fit] >>"); },
         {"outline entry 7: /Dest does not name a page"}},
        {"an outline entry with half a UTF-16 unit",
         [] { return with_body(7, "<< /Title <FEFF0041D8> /Parent 6 0 R /Dest [5 0 R /Fit] >>"); },
         {"outline entry 7: /Title is not well-formed UTF-16BE"}},
        {"an outline entry without a title",
         [] { return with_body(7, "<< /Parent 6 0 R /Dest [5 0 R /Fit] >>"); },
         {"outline entry 7 has no /Title string"}},
    };
}

// Every kind of fault gives its problem, and no other (a reader that
// reports too much is as useless as one that reports too little).
TEST(PdfReader, BrokenFilesAndTheirProblems)
{
    for (const Broken &b : broken_files()) {
        SCOPED_TRACE(b.what);
        std::string pdf = b.make();
        PdfFile file(pdf);
        // The number is asserted before the loop below uses the same index in both lists. A wrong
        // number ends the whole test at this case, with the problems found printed.
        ASSERT_EQ(file.problems().size(), b.problems.size())
            << testing::PrintToString(file.problems());
        // rfind with position 0 can match only at the very start, so this tests for a prefix. The
        // rest of the message may vary without breaking the test.
        for (std::size_t i = 0; i < b.problems.size(); ++i)
            EXPECT_EQ(file.problems()[i].rfind(b.problems[i], 0), 0u) << file.problems()[i];
        EXPECT_EQ(file.scanned(), b.scanned);
        // Without a table the objects are found by their header lines.
        EXPECT_FALSE(file.objects().empty());
    }
}

// A file whose table cannot be used still gives its objects, pages and
// outline, found by their header lines and the last trailer.
TEST(PdfReader, ObjectsFoundByScanningWithoutATable)
{
    std::string good = base_pdf();
    // The new offset 7 lies within the "%PDF-1.4" line. The number stands behind the objects and
    // the table, so its shorter length moves none of them.
    PdfFile file(edited(good, "startxref", std::to_string(good.find("xref\n")), "7"));
    EXPECT_TRUE(file.scanned());
    EXPECT_EQ(file.objects().size(), 12u);
    EXPECT_EQ(file.pages().size(), 2u);
    EXPECT_EQ(file.outlines().size(), 1u);
    // Scanning must find the same bounds of an object as the table does. Object 10 is compared
    // with the same object read from the good file.
    EXPECT_EQ(file.object_text(10), PdfFile(good).object_text(10));
}

// ---- Filters ----------------------------------------------------------------

std::string zlib(const std::string &data)
{
    // An upper bound for the compressed size. compress2 needs that much room, then overwrites
    // `size` with the number of bytes it really wrote, to which the string is cut below.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                        reinterpret_cast<const Bytef *>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// Rows of `row` bytes filtered as PNG does it, row r with the type
// types[r % types.size()], against the row above and the byte `pixel`
// bytes to the left.
std::string png_rows(const std::string &samples, std::size_t row, std::size_t pixel,
                     const std::vector<int> &types = {0, 1, 2, 3, 4})
{
    std::string out;
    // The first row has nothing above it, and PNG takes that row as zeros.
    std::string above(row, '\0');
    // The size of `samples` must be a multiple of `row`. A short last row would be read past its
    // end in the inner loop.
    for (std::size_t r = 0; r * row < samples.size(); ++r) {
        std::string line = samples.substr(r * row, row);
        int type = types[r % types.size()];
        // Each output row is one byte longer than its samples: the type comes first, and the
        // decoder picks its rule for the row from it.
        out += static_cast<char>(type);
        for (std::size_t i = 0; i < row; ++i) {
            // The cast to unsigned char keeps bytes from 128 up positive where char is signed. The
            // first `pixel` bytes of a row have no left neighbour and use zero.
            int a = i >= pixel ? static_cast<unsigned char>(line[i - pixel]) : 0;
            int b = static_cast<unsigned char>(above[i]);
            int c = i >= pixel ? static_cast<unsigned char>(above[i - pixel]) : 0;
            // Paeth's estimate. The neighbour nearest to it becomes the prediction, and on a tie
            // the left one goes before the one above, and that before the upper left one; the
            // decoder must use the same order to get the samples back.
            int p = a + b - c;
            int nearest = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c)
                              ? a
                          : std::abs(p - b) <= std::abs(p - c) ? b
                                                               : c;
            // The average is taken in int, so a sum of up to 510 does not wrap before it is
            // halved. The half is rounded down: 20 and 51 give 35.
            int predicted = type == 0   ? 0
                            : type == 1 ? a
                            : type == 2 ? b
                            : type == 3 ? (a + b) / 2
                                        : nearest;
            // Differences are kept modulo 256: 5 less a prediction of 20 is -15, stored as 241.
            // The decoder adds 20, gets 261 and keeps 5.
            out += static_cast<char>((static_cast<unsigned char>(line[i]) - predicted) & 0xFF);
        }
        // The next row is predicted from the plain samples and not from the filtered bytes,
        // because the plain ones are what a decoder has by then.
        above = line;
    }
    return out;
}

// Bytes that look random, so every branch of every PNG filter is met.
std::string noise(std::size_t n)
{
    std::string out;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<char>(random() & 0xFF);
    return out;
}

// Each filter, and lists of them applied in order, on data made here;
// qpdf decodes the same stream of the same file to the same bytes.
TEST(PdfReader, StreamFilters)
{
    struct Case {
        const char *what;
        std::string entries; // /Filter and /DecodeParms
        // The stream's bytes as they stand in the file, from which stream() works out /Length.
        std::string data;
        std::string decoded;
        // False where the reader leaves the data encoded, as it does with DCT, so there is no
        // decoded output to compare with qpdf's.
        bool qpdf_decodes = true;
    };
    // A row is 5 pixels of 3 bytes, so png_rows gets a row of 15 and a left neighbour 3 bytes
    // back. These numbers must agree with /Columns and /Colors in the case below.
    std::string samples = noise(5 * 3 * 200); // 200 rows of 5 RGB pixels
    std::string wide = noise(3 * 2 * 100);    // 100 rows of 3 two-byte samples
    // 20 bits fill two bytes and half of a third, and rows start on whole bytes. With pixels
    // smaller than a byte, the left neighbour is simply the byte before, hence the pixel size of
    // 1.
    std::string bits = noise(3 * 100);        // 100 rows of 20 one-bit samples (3 bytes)
    // The PNG cases name predictors 10, 12, 14 and 15, yet most hold rows of all five types: the
    // byte in front of each row decides, not the number in the dictionary. In the tie case the
    // estimate is 20 + 50 - 30 = 40, ten away from both 50 and 30. Taking 50, the byte 99 is
    // stored as 49.
    const Case cases[] = {
        {"no filter", "", "q 1 0 0 1 0 0 cm Q", "q 1 0 0 1 0 0 cm Q"},
        {"ASCIIHex: white space, lower case, odd last digit", " /Filter /ASCIIHexDecode",
         "48 65\r\n6c6C\t6f 2>", "Hello "},
        {"ASCII85: z, a short last group, white space", " /Filter /ASCII85Decode",
         "87cURD]i,\"Ebo80z\n9jqo^ Bla~>",
         std::string("Hello World!") + std::string(4, '\0') + "Man is"},
        {"Flate", " /Filter /FlateDecode", zlib("BT /F1 12 Tf (text) Tj ET"),
         "BT /F1 12 Tf (text) Tj ET"},
        {"Flate with the PNG predictor, 3 colours",
         " /Filter /FlateDecode /DecodeParms "
         "<< /Predictor 12 /Colors 3 /Columns 5 >>",
         zlib(png_rows(samples, 15, 3)), samples},
        {"Flate with the PNG predictor, 16-bit samples",
         " /Filter /FlateDecode /DecodeParms "
         "<< /Predictor 15 /BitsPerComponent 16 /Columns 3 >>",
         zlib(png_rows(wide, 6, 2)), wide},
        {"Flate with the PNG predictor, 1-bit samples",
         " /Filter /FlateDecode /DecodeParms "
         "<< /Predictor 10 /BitsPerComponent 1 /Columns 20 >>",
         zlib(png_rows(bits, 3, 1)), bits},
        // Left 20, above 50, upper left 30: above and upper left are as
        // near as each other, and the one above is taken.
        {"Flate with the PNG predictor, Paeth's tie",
         " /Filter /FlateDecode /DecodeParms "
         "<< /Predictor 14 /Columns 2 >>",
         zlib(png_rows("\x1E\x32\x14\x63", 2, 1, {4})), "\x1E\x32\x14\x63"},
        {"ASCIIHex, then Flate", " /Filter [/ASCIIHexDecode /FlateDecode]",
         "789C0B0E08720300032A013C>", "SPRF"},
        {"ASCII85, then DCT left as it is", " /Filter [/ASCII85Decode /DCTDecode]",
         "s4IA0!\"_al8O`[\\!<<*#~>",
         std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01", 16), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // with_body uses the default layout, which matters here: compressed data may hold line
        // feeds, and another layout would change those bytes. Object 8 is also the second stream
        // of page 2, so the reader meets it as contents too.
        std::string pdf = with_body(8, stream(c.entries, c.data));
        PdfFile file(pdf);
        EXPECT_EQ(file.problems(), std::vector<std::string>{});
        ASSERT_NE(file.find(8), nullptr);
        // The raw data must survive beside the decoded form, without the line feed before
        // "endstream".
        EXPECT_EQ(file.find(8)->value.data, c.data);
        EXPECT_EQ(file.find(8)->decoded, c.decoded);
        if (c.qpdf_decodes) {
            std::string path = on_disk("filters.pdf", pdf);
            folium_test::CommandResult q =
                folium_test::run({"qpdf", "--show-object=8", "--filtered-stream-data", path});
            EXPECT_EQ(q.status, 0) << q.err;
            EXPECT_EQ(q.out, c.decoded);
        }
    }
}

// ---- Object text --------------------------------------------------------------

TEST(PdfReader, ObjectText)
{
    std::string pdf = base_pdf();
    EXPECT_EQ(folium_test::object_text(pdf, 9), "9 0 obj\n15\nendobj\n");
    EXPECT_EQ(folium_test::object_text(pdf, 8),
              "8 0 obj\n<< /Filter /ASCIIHexDecode /Length 11 >>\nstream\n 2071 2051>\n"
              "endstream\nendobj\n");
    // Neither 13, one past the last object, nor 0, which is free, has a text. Both give an empty
    // string and not an error.
    EXPECT_EQ(folium_test::object_text(pdf, 13), "");
    EXPECT_EQ(folium_test::object_text(pdf, 0), "");
    // Cut off inside object 9: the rest of the file from its header.
    std::string cut = pdf.substr(0, pdf.find("15\nendobj") + 4);
    EXPECT_EQ(folium_test::object_text(cut, 9), "9 0 obj\n15\ne");
    // The cut file has lost its table, yet an object that ends before the cut must read as it did
    // in the whole file.
    EXPECT_EQ(folium_test::object_text(cut, 8), folium_test::object_text(pdf, 8));
}

// ---- Documents the library writes -------------------------------------------

// Lines of `qpdf ARGS FILE`'s output.
std::vector<std::string> qpdf_lines(const std::vector<std::string> &args, const std::string &path)
{
    std::vector<std::string> argv{"qpdf"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    // The exit status is not looked at here. A failed run shows itself when the lines are compared
    // with the expected ones.
    folium_test::CommandResult r = folium_test::run(argv);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < r.out.size()) {
        std::size_t end = r.out.find('\n', at);
        // Without a final line feed `end` is npos, and substr then stops at the end of the text,
        // so a last unfinished line is kept. Empty lines are kept as well.
        lines.push_back(r.out.substr(at, end - at));
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    return lines;
}

struct Written {
    const char *what;
    // Handed to TempDoc when the document is made, so each entry is written in one form only. The
    // JPEG appears in both, in two entries.
    bool binary;
    std::function<void(PDF *)> write;
};

// FOLIUM_SOURCE_DIR has to be a string literal defined by the build, which lets the tests run from
// another directory.
std::string jpeg_sample() { return std::string(FOLIUM_SOURCE_DIR) + "/examples/images/colour.jpg"; }

// The entries share no state: each gets a new document. A lambda ends its own pages but leaves
// closing the document to the test.
const Written written[] = {
    {"an empty page", true,
     [](PDF *pdf) {
         PDF_begin_page(pdf, 100, 200);
         PDF_end_page(pdf);
     }},
    {"text in two fonts on two pages, with outlines", false,
     [](PDF *pdf) {
         PDF_begin_page(pdf, 300, 200);
         // The parentheses here, and the backslash in the text shown below, are the characters
         // that a literal string must escape. Titles are compared with qpdf's, so an escaping
         // mistake on either side shows.
         PDF_add_outline(pdf, "first (page)");
         PDF_set_font(pdf, "Helvetica", 12, PDF_WINANSI);
         PDF_show_xy(pdf, "Hello (there) \\ again", 10, 180);
         PDF_end_page(pdf);
         PDF_begin_page(pdf, 612, 792);
         PDF_add_outline(pdf, "second");
         PDF_set_font(pdf, "Times-Roman", 10, PDF_MACROMAN);
         PDF_show_xy(pdf, "page two", 20, 20);
         // Two outline entries for one page: the comparison pairs each title with its page number,
         // so both must give 2.
         PDF_add_outline(pdf, "third");
         PDF_end_page(pdf);
     }},
    {"a JPEG as XObject and inline, ASCII", false,
     [](PDF *pdf) {
         PDF_image *image = PDF_open_JPEG(pdf, jpeg_sample().c_str());
         // An ASSERT returns from this lambda only. The test that called it goes on to close the
         // document and check it, with the failure already recorded.
         ASSERT_NE(image, nullptr);
         PDF_begin_page(pdf, 200, 200);
         PDF_place_image(pdf, image, 0, 0, 1);
         PDF_place_inline_image(pdf, image, 100, 100, 0.5);
         // The image is closed after its last use but while the page is still open.
         PDF_close_image(pdf, image);
         PDF_end_page(pdf);
     }},
    {"a JPEG as XObject, binary", true,
     [](PDF *pdf) {
         PDF_image *image = PDF_open_JPEG(pdf, jpeg_sample().c_str());
         ASSERT_NE(image, nullptr);
         PDF_begin_page(pdf, 50, 60);
         PDF_add_outline(pdf, "image");
         PDF_place_image(pdf, image, 0, 0, 0.25);
         PDF_close_image(pdf, image);
         PDF_end_page(pdf);
     }},
};

// What qpdf finds sound the reader finds sound, and both read the same
// table, pages, contents and outline; poppler reads the same page sizes.
TEST(PdfReader, DocumentsTheLibraryWrites)
{
    for (const Written &w : written) {
        SCOPED_TRACE(w.what);
        folium_test::TempDoc doc(w.binary);
        // Set before w.write runs, as the calls in there choose fonts.
        doc.info()->font_path = "/usr/share/matplotlib/mpl-data/fonts/pdfcorefonts";
        w.write(doc.pdf());
        // Closing must come before qpdf looks at the path, because only then do the table and
        // trailer exist.
        std::string pdf = doc.close();
        // The message is evaluated only when the expectation fails, which is when the list has a
        // first element to index.
        EXPECT_TRUE(folium_test::reports().empty()) << folium_test::reports()[0].message;
        ASSERT_EQ(folium_test::qpdf_problems(doc.path()), "");
        PdfFile file(pdf);
        EXPECT_EQ(file.problems(), std::vector<std::string>{});

        std::vector<std::string> table;
        for (const folium_test::PdfXrefEntry &e : file.xref()) {
            // Builds the lines as qpdf prints them, such as "1/0: uncompressed; offset = 15". Free
            // entries are left out since qpdf does not list them.
            if (e.in_use)
                table.push_back(std::to_string(e.number) + "/" + std::to_string(e.generation) +
                                ": uncompressed; offset = " + std::to_string(e.offset));
        }
        EXPECT_EQ(qpdf_lines({"--show-xref"}, doc.path()), table);

        std::vector<std::string> pages;
        std::vector<std::string> sizes;
        for (std::size_t i = 0; i < file.pages().size(); ++i) {
            const folium_test::PdfPage &page = file.pages()[i];
            pages.push_back("page " + std::to_string(i + 1) + ": " + std::to_string(page.number) +
                            " 0 R");
            pages.push_back("  content:");
            std::string contents;
            // Walks /Contents as an array of references, so part.number is the object number of
            // one stream. qpdf decodes each, and the pieces are joined with nothing between them,
            // the way the reader fills page.contents.
            for (const PdfValue &part :
                 file.resolve(*file.object(page.number)->get("Contents")).items) {
                pages.push_back("    " + std::to_string(part.number) + " 0 R");
                contents +=
                    folium_test::run({"qpdf", "--show-object=" + std::to_string(part.number),
                                      "--filtered-stream-data", doc.path()})
                        .out;
            }
            EXPECT_EQ(page.contents, contents);
            // Asserted because the lines below index up to 3.
            ASSERT_EQ(page.media_box.size(), 4u);
            char size[64];
            // A size is the difference of the corners, so a box that does not start at zero would
            // still come out right. %g drops trailing zeros: "100 x 200".
            std::snprintf(size, sizeof size, "%g x %g", page.media_box[2] - page.media_box[0],
                          page.media_box[3] - page.media_box[1]);
            sizes.push_back(size);
        }
        EXPECT_EQ(qpdf_lines({"--show-pages"}, doc.path()), pages);
        EXPECT_EQ(folium_test::page_sizes(doc.path()), sizes);

        std::vector<std::pair<int, std::string>> outline;
        // The raw title is used and not title_utf8, so the comparison is of the bytes in the
        // string.
        for (const folium_test::PdfOutlineEntry &e : file.outlines())
            outline.emplace_back(e.page, e.title);
        EXPECT_EQ(folium_test::qpdf_outline(doc.path()), outline);
        ASSERT_NE(file.info(), nullptr);
        EXPECT_NE(file.info()->get("Producer"), nullptr);
    }
}

// A document still being written: no table yet, the objects so far found
// by their header lines, the open page's stream cut off; every shorter
// cut of a finished file reads without a crash and never as sound.
TEST(PdfReader, UnfinishedDocuments)
{
    folium_test::TempDoc doc(true);
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_set_font(doc.pdf(), "Courier", 10, PDF_WINANSI);
    PDF_show_xy(doc.pdf(), "so far", 10, 10);
    // Taken while the page is open, so the last object is a stream whose end has not been written.
    PdfFile so_far(doc.bytes_so_far());
    EXPECT_TRUE(so_far.scanned());
    EXPECT_EQ(so_far.problems().front(), "no startxref");
    ASSERT_NE(so_far.find(1), nullptr);
    EXPECT_TRUE(so_far.find(1)->complete);
    // back() on an empty list is undefined, so the test must stop here if nothing was found.
    ASSERT_FALSE(so_far.objects().empty());
    EXPECT_FALSE(so_far.objects().back().complete);
    // The page was never ended, and the closed document is still expected to have no problems.
    std::string pdf = doc.close();
    ASSERT_EQ(folium_test::pdf_problems(pdf), std::vector<std::string>{});

    // The longest cut stops before the last "%%EOF", so each one lacks at least that mark. The
    // first is empty. A step of 11 bytes lets the cuts fall at varied places within objects, table
    // and trailer without trying every length.
    for (std::size_t length = 0; length < pdf.rfind("%%EOF"); length += 11) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(folium_test::pdf_problems(pdf.substr(0, length)).empty());
    }
}

} // namespace
