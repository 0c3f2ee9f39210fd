// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// type1_test.cpp - font descriptors, their flags, and embedded Type 1 programs in both stream
// modes.
#include "font_test_util.h"

#include <cstring>

namespace {

using namespace font_test;

PDF_font record(const char *scheme, const char *weight, double italic_angle, int fixed)
{
    PDF_font f{};
    std::strcpy(f.encoding_scheme, scheme);
    std::strcpy(f.weight, weight);
    f.italic_angle = italic_angle;
    f.is_fixed_pitch = fixed;
    return f;
}

TEST(FontFlags, Table)
{
    const char *text = "AdobeStandardEncoding";
    const struct {
        PDF_font font;
        const char *name;
        long flags;
    } cases[] = {
        {record(text, "Medium", 0, 0), "Demo", 32},
        {record(text, "Medium", -12, 0), "Demo", 96},
        {record(text, "Medium", -0.5, 0), "Demo", 96},
        {record(text, "Medium", 12, 0), "Demo", 32},
        {record(text, "Medium", 0, 1), "Demo", 33},
        {record(text, "Bold", 0, 0), "Demo", 262176},
        {record(text, "bold", 0, 0), "Demo", 32},
        {record(text, "Semibold", 0, 0), "Demo", 32},
        {record(text, "Medium", 0, 0), "DemoSC", 131104},
        {record(text, "Medium", 0, 0), "DemoCapsBold", 131104},
        {record(text, "Medium", 0, 0), "Demosc", 32},
        {record(text, "Medium", 0, 0), "DemoSCx", 32},
        {record(text, "Medium", 0, 0), "C", 32},
        {record("FontSpecific", "Medium", 0, 0), "Demo", 4},
        {record("adobestandardencoding", "Medium", 0, 0), "Demo", 4},
        {record("", "Bold", -10, 1), "SC", 1 + 4 + 64 + 131072 + 262144},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.font.weight << " "
                                        << c.font.italic_angle << " " << c.font.encoding_scheme);
        EXPECT_EQ(pdf_font_flags(&c.font, c.name), c.flags);
    }
}

// Four clear-text lines of 20, 30, 25 and 18 characters, the last one the
// eexec line; two lines of 64 digits; eight lines of zeros; cleartomark.
std::string example_program(bool lower_case = false)
{
    std::string p = std::string(19, 'a') + "\n" + std::string(29, 'b') + "\n" +
                    std::string(24, 'c') + "\n" + "currentfile eexec\n";
    const char *hex = lower_case ? "0123456789abcdef" : "0123456789ABCDEF";
    for (int line = 0; line < 2; ++line) {
        for (int i = 0; i < 32; ++i) {
            int byte = (line * 32 + i) * 7 % 256;
            p += hex[byte >> 4];
            p += hex[byte & 15];
        }
        p += "\n";
    }
    for (int line = 0; line < 8; ++line)
        p += std::string(64, '0') + "\n";
    return p + "cleartomark\n";
}

// The decoded form the stream holds.
std::string decoded_example()
{
    std::string p = std::string(19, 'a') + "\n" + std::string(29, 'b') + "\n" +
                    std::string(24, 'c') + "\n" + "currentfile eexec\n";
    for (int i = 0; i < 64; ++i)
        p += static_cast<char>(i * 7 % 256);
    for (int line = 0; line < 8; ++line)
        p += std::string(64, '0') + "\n";
    return p + "cleartomark\n";
}

// The digits through the ASCIIHex filter, as readers decode them; empty
// when they do not decode.
std::string unhex(const std::string &digits)
{
    std::string problem;
    return decode_ascii_hex(digits, problem).value_or("");
}

// What a document with one non-standard font wrote for it.
struct Written {
    std::string file, font, descriptor, stream_object, data;
    long ids[7] = {}; // font, descriptor, font file, /Length, /Length1..3
    long lengths[4] = {-1, -1, -1, -1};
};

class Type1Test : public ::testing::Test {
  protected:
    Type1Test() : dir_("cwd") { std::filesystem::create_directory("fontdir"); }

    // Metrics "Demo.afm" (with `globals`) and, unless null, the program
    // "Demo" in the current directory.
    Written embed(const std::string &globals, const char *program, bool binary = true,
                  const char *name = "Demo")
    {
        write_file(std::string(name) + ".afm",
                   afm(std::string("FontName ") + name + "\nIsFixedPitch false\n" + globals,
                       {"C 65 ; WX 600 ; N A ;", "C 66 ; WX 500 ; N B ;"}));
        if (program != nullptr)
            write_file(name, program);
        TempDoc doc(binary);
        doc.info()->font_path = "fontdir";
        PDF_begin_page(doc.pdf(), 300, 100);
        // A text font with a named encoding, a symbol font with its own, so
        // that neither warns.
        bool text_font = globals.find("AdobeStandardEncoding") != std::string::npos;
        PDF_set_font(doc.pdf(), name, 24, text_font ? PDF_WINANSI : PDF_BUILTIN);
        PDF_show_xy(doc.pdf(), "ABBA", 10, 40);
        Written w;
        w.ids[0] = doc.pdf()->fonts->obj_id;
        clear_reports();
        w.file = doc.close();
        path_ = doc.path();
        w.font = object_text(w.file, w.ids[0]);
        w.ids[1] = number_after(w.font, "/FontDescriptor ");
        w.descriptor = object_text(w.file, w.ids[1]);
        w.ids[2] = number_after(w.descriptor, "/FontFile ");
        if (w.ids[2] > 0) {
            w.stream_object = object_text(w.file, w.ids[2]);
            w.ids[3] = number_after(w.stream_object, "/Length ");
            w.ids[4] = number_after(w.stream_object, "/Length1 ");
            w.ids[5] = number_after(w.stream_object, "/Length2 ");
            w.ids[6] = number_after(w.stream_object, "/Length3 ");
            for (int i = 0; i < 4; ++i)
                w.lengths[i] = number_after(object_text(w.file, w.ids[3 + i]), " 0 obj\n");
            std::size_t at = w.stream_object.find(">>\nstream\n");
            if (at != std::string::npos && w.lengths[0] >= 0)
                w.data = w.stream_object.substr(at + 10, static_cast<std::size_t>(w.lengths[0]));
        }
        return w;
    }
    std::string path_;
    InFreshDir dir_;
};

TEST_F(Type1Test, LengthsOfTheExampleProgramInBothModes)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::string program = example_program();
        Written w = embed("EncodingScheme AdobeStandardEncoding\n", program.c_str(), binary);
        EXPECT_TRUE(reports().empty());
        ASSERT_GT(w.ids[2], 0) << w.descriptor;
        EXPECT_EQ(w.lengths[1], 93);
        EXPECT_EQ(w.lengths[2], 64);
        EXPECT_EQ(w.lengths[3], 532);
        // Seven objects in this order: font, descriptor, program, lengths.
        for (int i = 1; i < 7; ++i) {
            EXPECT_LT(w.file.find("\n" + std::to_string(w.ids[i - 1]) + " 0 obj\n"),
                      w.file.find("\n" + std::to_string(w.ids[i]) + " 0 obj\n"));
            if (i >= 2) {
                EXPECT_EQ(w.ids[i], w.ids[i - 1] + 1);
            }
        }
        if (binary) {
            EXPECT_EQ(w.stream_object.find("/Filter"), std::string::npos);
            EXPECT_EQ(w.lengths[0], 93 + 64 + 532);
            EXPECT_EQ(w.data, decoded_example());
        } else {
            EXPECT_NE(w.stream_object.find("<</Filter /ASCIIHexDecode\n/Length "),
                      std::string::npos);
            EXPECT_EQ(w.data.size(), static_cast<std::size_t>(w.lengths[0]));
            EXPECT_EQ(w.data.substr(w.data.size() - 2), ">\n");
            EXPECT_EQ(w.data.substr(0, 65).back(), '\n'); // lines of 64 digits
            EXPECT_EQ(unhex(w.data), decoded_example());
        }
        EXPECT_NE(w.file.find(">>\nstream\n" + w.data + "endstream\nendobj\n"), std::string::npos);
        EXPECT_EQ(qpdf_problems(path_), "");
    }
}

TEST_F(Type1Test, DescriptorOfAnUprightTextFont)
{
    Written w =
        embed("EncodingScheme AdobeStandardEncoding\nWeight Medium\nFontBBox -5 -6 700 800\n"
              "Ascender 720\nDescender -210\nCapHeight 650\nItalicAngle 0\nStdVW 77\n",
              example_program().c_str());
    EXPECT_EQ(w.descriptor, std::to_string(w.ids[1]) +
                                " 0 obj\n<</Type /FontDescriptor\n/Ascent 720\n/CapHeight 650\n"
                                "/Descent -210\n/Flags 32\n/FontBBox [-5 -6 700 800 ]\n"
                                "/FontName /Demo\n/ItalicAngle 0\n/StemV 77\n/FontFile " +
                                std::to_string(w.ids[2]) + " 0 R\n>>\nendobj\n");
}

TEST_F(Type1Test, ItalicAngleStemWidthAndFlagsFromTheMetrics)
{
    const struct {
        const char *globals;
        const char *angle;
        const char *stem;
        long flags;
    } cases[] = {
        {"ItalicAngle -9.7\n", "/ItalicAngle -9\n", "/StemV 75\n", 4 + 64},
        {"ItalicAngle -12.5\nEncodingScheme AdobeStandardEncoding\n", "/ItalicAngle -12\n",
         "/StemV 75\n", 32 + 64},
        {"ItalicAngle -0.5\n", "/ItalicAngle 0\n", "/StemV 75\n", 4 + 64},
        {"ItalicAngle 0\n", "/ItalicAngle 0\n", "/StemV 75\n", 4},
        {"ItalicAngle 1e300\n", "/ItalicAngle 2147483647\n", "/StemV 75\n", 4},
        {"Weight Bold\n", "/ItalicAngle 0\n", "/StemV 130\n", 4 + 262144},
        {"Weight Semibold\n", "/ItalicAngle 0\n", "/StemV 105\n", 4},
        {"Weight Bold\nStdVW 90\nIsFixedPitch true\n", "/ItalicAngle 0\n", "/StemV 90\n",
         1 + 4 + 262144},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.globals);
        Written w = embed(c.globals, nullptr);
        EXPECT_NE(w.descriptor.find(c.angle), std::string::npos) << w.descriptor;
        EXPECT_NE(w.descriptor.find(c.stem), std::string::npos) << w.descriptor;
        EXPECT_EQ(number_after(w.descriptor, "/Flags "), c.flags);
    }
}

// Without a program file: the warning names the last name tried, and the
// descriptor has no /FontFile.
TEST_F(Type1Test, MissingProgram)
{
    Written w = embed("", nullptr);
    ASSERT_EQ(messages(PDF_WARNING).size(), 1u);
    EXPECT_EQ(messages(PDF_WARNING)[0], "Couldn't open font file fontdir/Demo");
    EXPECT_EQ(w.descriptor.find("/FontFile"), std::string::npos);
    EXPECT_NE(w.descriptor.find("/Type /FontDescriptor"), std::string::npos);
    EXPECT_EQ(object_text(w.file, w.ids[1] + 1), "");
    EXPECT_EQ(qpdf_problems(path_), "");
}

// The program is looked for in the current directory, then the font path;
// a standard font is never embedded, whatever files there are.
TEST_F(Type1Test, ProgramSearchAndStandardFonts)
{
    write_file("fontdir/Demo", "%!only in the font path\n");
    Written w = embed("", nullptr);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(w.data, "%!only in the font path\n");
    Written w2 = embed("", "%!here\n");
    EXPECT_EQ(w2.data, "%!here\n");

    write_file("Helvetica", example_program());
    Written standard = embed("", nullptr, true, "Helvetica");
    EXPECT_EQ(standard.font.find("/FontDescriptor"), std::string::npos);
    EXPECT_EQ(standard.font.find("/Widths"), std::string::npos);
    EXPECT_EQ(standard.file.find("/FontFile"), std::string::npos);
    EXPECT_EQ(standard.file.find("stream\n%"), std::string::npos);
}

// A long composed name is refused, and the warning names all of it.
TEST_F(Type1Test, LongProgramNameIsRefused)
{
    std::string name(240, 'L');
    std::string folder = "fontdir"; // fontdir/ + 240 = 248 characters: fits
    write_file("fontdir/" + name, "%!fits\n");
    Written fits = embed("", nullptr, true, name.c_str());
    EXPECT_EQ(fits.data, "%!fits\n");

    std::string deep = "fontdir/" + std::string(20, 'd');
    std::filesystem::create_directories(deep);
    write_file(deep + "/" + name, "%!too long\n");
    write_file(name + ".afm", afm("", {"C 65 ; WX 600 ; N A ;"}));
    TempDoc doc;
    doc.info()->font_path = deep.c_str();
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_set_font(doc.pdf(), name.c_str(), 10, PDF_BUILTIN);
    clear_reports();
    std::string file = doc.close();
    ASSERT_EQ(messages(PDF_WARNING).size(), 1u);
    EXPECT_EQ(messages(PDF_WARNING)[0], "Couldn't open font file " + deep + "/" + name);
    EXPECT_EQ(file.find("/FontFile"), std::string::npos);
}

// Where the portions change, and what each counts. A blank line among
// the clear text stays clear text (FontForge writes one before the eexec
// line); among the encrypted lines it starts the trailer, as a line of
// zeros does anywhere.
TEST_F(Type1Test, PortionSwitches)
{
    const struct {
        const char *name;
        std::string program;
        long lengths[3];
        std::string data;
    } cases[] = {
        {"blank line in the clear text",
         "clear\n\nmore\ncurrentfile eexec\nABCD\n0000\ncleartomark\n",
         {30, 2, 5 + 12},
         "clear\n\nmore\ncurrentfile eexec\n\xAB\xCD"
         "0000\ncleartomark\n"},
        {"zeros in the clear text",
         "clear\n000\nmore\ncurrentfile eexec\nABCD\n",
         {6, 2, 4 + 5 + 18},
         "clear\n000\nmore\ncurrentfile eexec\n\xAB\xCD"},
        {"blank line after the encrypted part",
         "currentfile eexec\nABCD\n\nEF\n",
         {18, 2, 1 + 3},
         "currentfile eexec\n\xAB\xCD\nEF\n"},
        {"carriage returns",
         "currentfile eexec\r\nABCD\r\nEF01\r\n0000\r\ncleartomark\r\n",
         {19, 4, 6 + 13},
         "currentfile eexec\r\n\xAB\xCD\xEF\x01"
         "0000\r\ncleartomark\r\n"},
        {"a line of zeros longer than the buffer",
         "currentfile eexec\nABCD\n" + std::string(600, '0') + "\ncleartomark\n",
         {18, 2, 601 + 12},
         "currentfile eexec\n\xAB\xCD" + std::string(600, '0') + "\ncleartomark\n"},
        {"eexec only at the start of a line",
         std::string(300, 'x') + "currentfile eexec\nAB\n",
         {300 + 18 + 3, 0, 0},
         std::string(300, 'x') + "currentfile eexec\nAB\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Written w = embed("", c.program.c_str());
        EXPECT_EQ(w.lengths[1], c.lengths[0]);
        EXPECT_EQ(w.lengths[2], c.lengths[1]);
        EXPECT_EQ(w.lengths[3], c.lengths[2]);
        EXPECT_EQ(w.data, c.data);
        EXPECT_TRUE(reports().empty());
    }
}

// Lower-case digits keep their value, so both cases embed the same bytes,
// and are reported once for the file, with the first such pair.
TEST_F(Type1Test, LowerCaseDigitsWarnOnceAndKeepTheirValue)
{
    Written upper = embed("", example_program().c_str());
    EXPECT_TRUE(reports().empty());
    Written lower = embed("", example_program(true).c_str());
    EXPECT_EQ(lower.data, upper.data);
    EXPECT_EQ(messages(PDF_WARNING),
              std::vector<std::string>{"Bogus Type 1 font ASCII data (0, e)"}); // byte 7 * 2
}

// Digits pair across white space and across the chunks of a long line;
// a digit left alone at the end of a line is completed by 0. Signs between
// '9' and 'A' count as 0 without a warning; other characters count as 0
// and are reported once, shown so that no message holds a control
// character.
TEST_F(Type1Test, OddHexadecimalLines)
{
    const struct {
        std::string encrypted;
        std::string bytes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"ABC\n", "\xAB\xC0", {"Bogus Type 1 font ASCII data (C, end of line)"}},
        {"A\n", "\xA0", {"Bogus Type 1 font ASCII data (A, end of line)"}},
        {"1:;@\n", std::string("\x10\x00", 2), {}},
        {"G1zz\n", std::string("\x01\x00", 2), {"Bogus Type 1 font ASCII data (G, 1)"}},
        {"12", "\x12", {}}, // the file ends without a newline
        {"123", "\x12\x30", {"Bogus Type 1 font ASCII data (3, end of line)"}},
        {"AB CD\tEF\n", "\xAB\xCD\xEF", {}},
        {std::string("A\0\x01"
                     "B\n",
                     5),
         std::string("\xA0\x0B", 2),
         {"Bogus Type 1 font ASCII data (A, 0x00)"}},
        {"ab\nG1\n",
         "\xAB\x01",
         {"Bogus Type 1 font ASCII data (a, b)", "Bogus Type 1 font ASCII data (G, 1)"}},
        // Lines longer than the 255-byte buffer, read whole.
        {std::string(300, '7') + "\n", std::string(150, '\x77'), {}},
        {std::string(301, '7') + "\n",
         std::string(150, '\x77') + "\x70",
         {"Bogus Type 1 font ASCII data (7, end of line)"}},
        {std::string(255, '7'),
         std::string(127, '\x77') + "\x70",
         {"Bogus Type 1 font ASCII data (7, end of line)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.encrypted.substr(0, 20)));
        std::string program = std::string("currentfile eexec\n") + c.encrypted;
        write_file("Demo", program);
        Written w = embed("", nullptr);
        EXPECT_EQ(w.lengths[1], 18);
        EXPECT_EQ(w.lengths[2], static_cast<long>(c.bytes.size()));
        EXPECT_EQ(w.data.substr(18), c.bytes);
        EXPECT_EQ(messages(PDF_WARNING), c.warnings);
    }
    EXPECT_EQ(qpdf_problems(path_), "");
}

// Damaged programs never crash or hang and still give a sound file.
TEST_F(Type1Test, DamagedPrograms)
{
    std::string garbage;
    for (int i = 0; i < 5000; ++i)
        garbage += static_cast<char>((i * 131 + 7) % 256);
    const std::string programs[] = {
        "",
        garbage,
        "currentfile eexec\n" + garbage,
        std::string(1000, '\0'),
        "currentfile eexec\n" + std::string(600, 'F'),
        "currentfile eexec\n\n\n\n",
        "currentfile eexeccurrentfile eexec\nAB\ncurrentfile eexec\nCD\n",
    };
    for (bool binary : {true, false}) {
        for (const std::string &program : programs) {
            SCOPED_TRACE(testing::Message() << binary << " " << program.size());
            write_file("Demo", program);
            Written w = embed("", nullptr, binary);
            ASSERT_GT(w.ids[2], 0);
            EXPECT_EQ(w.lengths[1] + w.lengths[2] + w.lengths[3] >= 0, true);
            if (binary) {
                EXPECT_EQ(w.lengths[0], w.lengths[1] + w.lengths[2] + w.lengths[3]);
            }
            EXPECT_EQ(qpdf_problems(path_), "");
        }
    }
}

} // namespace
