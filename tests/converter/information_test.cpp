// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// information_test.cpp - snapleaf's document information and creation date, read back by readers.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A workspace with one small photograph.
std::string workspace()
{
    std::string dir = snapleaf_test::make_workspace();
    snapleaf_test::sh("cd '" + dir + "' && convert -size 8x6 xc:blue pic.jpg");
    return dir;
}

std::string from_hex(const std::string &hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The four texts as pikepdf decodes them (as UTF-8), in the order title,
// author, subject, keywords; "-" for one that is absent.
std::vector<std::string> pikepdf_information(const std::string &pdf)
{
    folium_test::CommandResult r =
        folium_test::run({"/usr/bin/python3", "-c",
                          "import pikepdf, sys\n"
                          "pdf = pikepdf.open(sys.argv[1])\n"
                          "for key in ('/Title', '/Author', '/Subject', '/Keywords'):\n"
                          "    value = pdf.docinfo.get(key)\n"
                          "    print('-' if value is None else str(value).encode('utf-8').hex())\n",
                          pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < r.out.size();) {
        std::size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end - at);
        texts.push_back(line == "-" ? line : from_hex(line));
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    return texts;
}

// The line "Key:   value" of pdfinfo's report in UTF-8.
std::string pdfinfo_line(const std::string &pdf, const std::string &key)
{
    folium_test::CommandResult r = folium_test::run({"pdfinfo", "-enc", "UTF-8", pdf});
    std::string report = "\n" + r.out;
    std::size_t at = report.find("\n" + key + ":");
    if (at == std::string::npos)
        return "(none)";
    at = report.find_first_not_of(' ', at + key.size() + 2);
    return report.substr(at, report.find('\n', at) - at);
}

// Every text reads back exactly: letters beyond ASCII, parentheses that
// do not pair, backslashes, a text that ends in a backslash.
TEST(DocumentInformation, ReadsBackExactly)
{
    std::string dir = workspace();
    const std::vector<std::string> texts = {
        "\xC3\x9Cn\xC3\xAF"
        "c\xC3\xB6"
        "d\xC3\xA9 (1) ) \\ back\\slash (",
        "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x80\x94 \xF0\x9F\x93\xB7",
        "a, b (c), d\\",
    };
    folium_test::CommandResult r = snapleaf_test::snapleaf(
        {"-q", "--title=" + texts[0], "--author", texts[1], "--subject=" + texts[2], "--keywords",
         texts[3], "-o", "out.pdf", "pic.jpg"},
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string pdf = dir + "/out.pdf";
    EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
    EXPECT_EQ(pikepdf_information(pdf), texts);
    EXPECT_EQ(pdfinfo_line(pdf, "Title"), texts[0]);
    EXPECT_EQ(pdfinfo_line(pdf, "Author"), texts[1]);
    EXPECT_EQ(pdfinfo_line(pdf, "Subject"), texts[2]);
    EXPECT_EQ(pdfinfo_line(pdf, "Keywords"), texts[3]);
    EXPECT_EQ(pdfinfo_line(pdf, "Creator"), "snapleaf");
}

// An ASCII text is written as the library writes any text: verbatim in
// parentheses, with the escapes of the syntax only where it needs them. The
// last of two values counts; a text not given is not written.
TEST(DocumentInformation, AsciiTextsAsTheLibraryWritesThem)
{
    std::string dir = workspace();
    folium_test::CommandResult r =
        snapleaf_test::snapleaf({"--title=First", "--title=Holiday 2026", "--keywords=a(b)c\\d",
                                 "--author=", "-q", "-o", "out.pdf", "pic.jpg"},
                                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pdf = folium_test::read_file(dir + "/out.pdf");
    EXPECT_NE(pdf.find("<</Keywords (a\\(b\\)c\\\\d)\n/Title (Holiday 2026)\n/Creator (snapleaf)\n"
                       "/Author ()\n/CreationDate (D:"),
              std::string::npos);
    EXPECT_EQ(pdf.find("/Subject"), std::string::npos);
    EXPECT_EQ(pikepdf_information(dir + "/out.pdf"),
              (std::vector<std::string>{"Holiday 2026", "", "-", "a(b)c\\d"}));
}

// SOURCE_DATE_EPOCH set to a number is the creation date, in UTC, so two
// runs give the same bytes; set but empty, it is not set; anything else
// ends the run before the output is touched.
TEST(CreationDate, FromSourceDateEpoch)
{
    std::string dir = workspace();
    auto run = [&](const std::string &epoch, const std::string &out) {
        snapleaf_test::Launch launch;
        launch.cwd = dir;
        launch.shell = "SOURCE_DATE_EPOCH='" + epoch + "' exec \"$SNAPLEAF\" -o " + out +
                       " --title=Same pic.jpg";
        return snapleaf_test::run(launch);
    };
    const std::string processing = "Processing image file pic.jpg...\n";
    for (const char *out : {"one.pdf", "two.pdf"}) {
        folium_test::CommandResult r = run("1767225600", out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, processing);
    }
    std::string one = folium_test::read_file(dir + "/one.pdf");
    EXPECT_EQ(one, folium_test::read_file(dir + "/two.pdf"));
    EXPECT_NE(one.find("/CreationDate (D:20260101000000Z)\n"), std::string::npos);
    EXPECT_EQ(folium_test::qpdf_problems(dir + "/one.pdf"), "");

    // The latest time a four-digit year holds.
    folium_test::CommandResult r = run("253402300799", "late.pdf");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(folium_test::read_file(dir + "/late.pdf").find("/CreationDate (D:99991231235959Z)"),
              std::string::npos);

    // Empty: the time of the run, in local time with its zone.
    r = run("", "now.pdf");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, processing);
    std::string now = folium_test::read_file(dir + "/now.pdf");
    std::size_t date = now.find("/CreationDate (D:");
    ASSERT_NE(date, std::string::npos);
    std::string zone = now.substr(date + 31, now.find(')', date) - date - 31);
    EXPECT_TRUE(zone == "Z" || (zone.size() == 7 && zone[3] == '\'' && zone[6] == '\''))
        << "zone " << zone;

    // 0 is what the library takes for "now": said, and the run goes on.
    r = run("0", "zero.pdf");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Warning: SOURCE_DATE_EPOCH=0 cannot be written; the document carries the "
                     "time of the run.\n" +
                         processing);

    for (const char *bad : {"soon", "-1", "1.5", " 1767225600", "1767225600s", "253402300800",
                            "99999999999999999999", "+5"}) {
        SCOPED_TRACE(bad);
        folium_test::write_file(dir + "/old.pdf", "old");
        r = run(bad, "old.pdf");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error: SOURCE_DATE_EPOCH is not a number of seconds since 1970 up to "
                         "253402300799: '" +
                             std::string(bad) + "'.\n");
        EXPECT_EQ(folium_test::read_file(dir + "/old.pdf"), "old");
    }
    EXPECT_EQ(snapleaf_test::listing(dir),
              (std::vector<std::string>{"late.pdf", "now.pdf", "old.pdf", "one.pdf", "pic.jpg",
                                        "two.pdf", "zero.pdf"}));
}

} // namespace
