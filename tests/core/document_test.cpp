// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// document_test.cpp - opening and closing documents: header, information, page tree, xref.
#include "core/core_internal.h"
#include "test_support.h"

#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace folium_test;

TEST(Open, HeaderAndReservedNumbers)
{
    TempDoc doc;
    PDF *pdf = doc.pdf();
    EXPECT_EQ(pdf->info_id, 1);
    EXPECT_EQ(pdf->pages_id, 2);
    EXPECT_EQ(pdf->root_id, 3);
    EXPECT_EQ(pdf->last_id, 3);
    EXPECT_EQ(pdf->xref[1], 15);
    EXPECT_EQ(pdf->xref[2], -1);
    EXPECT_EQ(pdf->xref[3], -1);
    EXPECT_EQ(pdf->xref[0], 0);
    EXPECT_EQ(doc.bytes_so_far().substr(0, 23), "%PDF-1.1\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
}

TEST(Open, NullInfoWritesNothing)
{
    std::FILE *fp = std::tmpfile();
    EXPECT_EQ(PDF_open(fp, nullptr), nullptr);
    EXPECT_EQ(std::ftell(fp), 0);
    std::fclose(fp);
}

TEST(Open, DefaultsOfTheOptionsRecord)
{
    PDF_info *info = PDF_get_info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->binary_mode, 0);
    EXPECT_EQ(info->error_handler, &pdf_default_error_handler);
    EXPECT_EQ(info->font_path, nullptr);
    EXPECT_EQ(info->title, nullptr);
    EXPECT_EQ(info->creator, nullptr);
    PDF_free(info);
}

// PDF_get_info() hands over the header's version and record sizes; a
// newer header, or a record of another size, is refused with a message
// that names both sides, and nothing is allocated. An older header with
// today's records is served.
TEST(Open, HandshakeRefusesOtherHeadersAndRecords)
{
    const std::size_t info = sizeof(PDF_info);
    const std::size_t image = sizeof(PDF_image);
    auto refusal = [&](const char *what, const char *header, std::size_t info_size,
                       std::size_t image_size) {
        return std::string("Folium ") + FOLIUM_VERSION_STRING + ": this program was built with " +
               what + " (folium.h " + header + ", PDF_info of " + std::to_string(info_size) +
               " bytes, PDF_image of " + std::to_string(image_size) + "; the library's are " +
               std::to_string(info) + " and " + std::to_string(image) +
               "): rebuild it against this library's header\n";
    };
    struct Case {
        int version;
        std::size_t info_size;
        std::size_t image_size;
        std::string message; // empty: served
    };
    const int v = FOLIUM_VERSION_NUMBER;
    const Case cases[] = {
        {v, info, image, ""},
        {600, info, image, ""},
        {v + 100, info, image, refusal("a newer header than the library", "0.8.0", info, image)},
        {10000, info, image, refusal("a newer header than the library", "1.0.0", info, image)},
        {v, info + 8, image,
         refusal("a PDF_info record of another size", "0.7.0", info + 8, image)},
        {v, info - 8, image,
         refusal("a PDF_info record of another size", "0.7.0", info - 8, image)},
        {v, info, image + 4,
         refusal("a PDF_image record of another size", "0.7.0", info, image + 4)},
        {v, info, 1000, refusal("a PDF_image record of another size", "0.7.0", info, 1000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.info_size) + " " +
                     std::to_string(c.image_size));
        testing::internal::CaptureStderr();
        PDF_info *got = PDF_get_info_checked(c.version, c.info_size, c.image_size);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        if (c.message.empty()) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->image_size, c.image_size);
            PDF_free(got);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
    // The macro passes this header's own values, and PDF_version agrees.
    PDF_info *own = PDF_get_info();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->image_size, sizeof(PDF_image));
    PDF_free(own);
    EXPECT_STREQ(PDF_version(), FOLIUM_VERSION_STRING);
    EXPECT_EQ(PDF_version_number(), FOLIUM_VERSION_NUMBER);
}

// Information texts appear in a fixed order, only when set, as text
// strings: escaped where PDF needs it, UTF-16BE beyond ASCII.
TEST(Open, InformationDictionary)
{
    struct Case {
        const char *creator;
        const char *title;
        bool all;
        const char *expected;
    };
    const Case cases[] = {
        {"snapleaf", nullptr, false,
         "<</Creator (snapleaf)\n/CreationDate (D:00000000000000)\n/Producer (Folium V0.6)\n>>\n"},
        {nullptr, nullptr, false,
         "<</CreationDate (D:00000000000000)\n/Producer (Folium V0.6)\n>>\n"},
        {"c", "T (1", true,
         "<</Keywords (k)\n/Subject (s)\n/Title (T \\(1)\n/Creator (c)\n/Author (a)\n"
         "/CreationDate (D:00000000000000)\n/Producer (Folium V0.6)\n>>\n"},
        {"back\\slash", "Caf\xC3\xA9", false,
         "<</Title (\\376\\377\\000C\\000a\\000f\\000\\351)\n/Creator (back\\\\slash)\n"
         "/CreationDate (D:00000000000000)\n/Producer (Folium V0.6)\n>>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // The date ends with the local zone of the moment, masked as the
        // digits are.
        std::string expected = c.expected;
        std::size_t date = expected.find("(D:00000000000000)");
        expected.insert(date + 17, std::string(local_zone(std::time(nullptr)).size(), '0'));
        std::string path = temp_path("info.pdf");
        PDF_info *info = PDF_get_info();
        record_reports(info);
        info->creator = c.creator;
        info->title = c.title;
        if (c.all) {
            info->keywords = "k";
            info->subject = "s";
            info->author = "a";
        }
        PDF *pdf = PDF_open(std::fopen(path.c_str(), "wb"), info);
        PDF_begin_page(pdf, 10, 10);
        PDF_close(pdf);
        std::string bytes = mask_creation_date(read_file(path));
        EXPECT_EQ(object_text(bytes, 1), "1 0 obj\n" + expected + "endobj\n");
        EXPECT_EQ(qpdf_problems(path), "");
    }
}

// The five information texts of each file as pikepdf reads them, in UTF-8,
// file by file in the order of `keys`; "-" for a text that is absent.
std::vector<std::string> pikepdf_texts(const std::vector<std::string> &paths)
{
    std::vector<std::string> argv = {"/usr/bin/python3", "-c",
                                     "import pikepdf, sys\n"
                                     "for path in sys.argv[1:]:\n"
                                     "    pdf = pikepdf.open(path)\n"
                                     "    for key in ('/Keywords', '/Subject', '/Title',\n"
                                     "                '/Creator', '/Author'):\n"
                                     "        value = pdf.docinfo.get(key)\n"
                                     "        print('-' if value is None else\n"
                                     "              str(value).encode('utf-8').hex())\n"};
    argv.insert(argv.end(), paths.begin(), paths.end());
    CommandResult r = run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < r.out.size();) {
        std::size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end - at);
        std::string text;
        for (std::size_t i = 0; line != "-" && i + 1 < line.size(); i += 2)
            text += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        texts.push_back(line == "-" ? line : text);
        at = end == std::string::npos ? r.out.size() : end + 1;
    }
    return texts;
}

// Any text a caller sets reads back exactly in a reader: parentheses that
// pair and that do not, backslashes (one at the end too), control
// characters, UTF-8 beyond ASCII and beyond the 16-bit plane. Bytes that
// are not UTF-8 are taken as PDFDocEncoding, as readers decode them. Every
// text stands in every field once, in both output modes.
TEST(Open, InformationTextsReadBackInReaders)
{
    struct Case {
        const char *given;
        const char *read; // UTF-8
    };
    const Case cases[] = {
        {"Holiday (2026", "Holiday (2026"},
        {"a) b) (c", "a) b) (c"},
        {"C:\\photos\\ end\\", "C:\\photos\\ end\\"},
        {"tab\there\nand (\r)", "tab\there\nand (\r)"},
        // Control characters that PDFDocEncoding lacks: UTF-16, as themselves.
        {"bell\x07 and escape\x1B", "bell\x07 and escape\x1B"},
        {"caf\xE9\x01", "caf\u00e9\x01"},
        {"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 (\u0141\u00f3d\u017a",
         "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 (\u0141\u00f3d\u017a"},
        {"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \\ \u03ba\u03cc\u03c3\u03bc\u03b5)",
         "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \\ \u03ba\u03cc\u03c3\u03bc\u03b5)"},
        {"Photos \U0001F4F7 \U0001F304 (2026)", "Photos \U0001F4F7 \U0001F304 (2026)"},
        // Latin-1 bytes, a cut UTF-8 sequence: PDFDocEncoding's letters,
        // bullet (0x80) and euro sign (0xA0).
        {"caf\xE9 \x80 \xA0 (\xC3)", "caf\u00e9 \u2022 \u20ac (\u00c3)"},
        {"", ""},
    };
    const int count = static_cast<int>(std::size(cases));
    clear_reports();
    for (int binary = 0; binary <= 1; ++binary) {
        SCOPED_TRACE(binary != 0 ? "binary" : "ASCII");
        std::vector<std::string> paths;
        std::vector<std::string> expected;
        for (int d = 0; d < count; ++d) {
            std::string path =
                temp_path("texts" + std::to_string(binary) + "-" + std::to_string(d) + ".pdf");
            PDF_info *info = PDF_get_info();
            ASSERT_NE(info, nullptr);
            record_reports(info);
            info->binary_mode = binary;
            const char **fields[] = {&info->keywords, &info->subject, &info->title, &info->creator,
                                     &info->author};
            for (int f = 0; f < 5; ++f) {
                *fields[f] = cases[(d + f) % count].given;
                expected.emplace_back(cases[(d + f) % count].read);
            }
            PDF *pdf = PDF_open(std::fopen(path.c_str(), "wb"), info);
            PDF_begin_page(pdf, 10, 10);
            EXPECT_EQ(PDF_close(pdf), 0);
            EXPECT_EQ(qpdf_problems(path), "") << path;
            paths.push_back(path);
        }
        EXPECT_EQ(pikepdf_texts(paths), expected);
    }
    EXPECT_TRUE(reports().empty());
}

// D:, fourteen digits of local time, zero-padded, and the zone's offset.
TEST(Open, CreationDateIsLocalTime)
{
    std::time_t before = std::time(nullptr);
    TempDoc doc;
    std::time_t after = std::time(nullptr);
    std::smatch m;
    std::string bytes = doc.bytes_so_far();
    ASSERT_TRUE(std::regex_search(
        bytes, m, std::regex("/CreationDate \\(D:([0-9]{14})(Z|[-+][0-9]{2}'[0-9]{2}')\\)\n")));
    auto stamp = [](std::time_t t) {
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d%H%M%S", std::localtime(&t));
        return std::string(text);
    };
    EXPECT_GE(m[1].str(), stamp(before));
    EXPECT_LE(m[1].str(), stamp(after));
    EXPECT_EQ(m[2].str(), local_zone(after));
}

// The zone is the local one, east or west of UTC, to the minute, as
// poppler reads it back; UTC itself is "Z". A time the caller gives is
// written in UTC.
TEST(Open, CreationDateCarriesTheZone)
{
    std::string was = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    bool had = std::getenv("TZ") != nullptr;
    struct Zone {
        const char *tz;
        std::string suffix;
        std::string iso; // as pdfinfo -isodates prints it
    };
    const Zone zones[] = {
        {"UTC0", "Z", "Z"},
        {"<+0130>-1:30", "+01'30'", "+01:30"},
        {"<-0330>3:30", "-03'30'", "-03:30"},
        {"<+0545>-5:45", "+05'45'", "+05:45"},
    };
    for (const Zone &z : zones) {
        SCOPED_TRACE(z.tz);
        setenv("TZ", z.tz, 1);
        tzset();
        TempDoc doc;
        PDF_begin_page(doc.pdf(), 10, 10);
        std::string bytes = doc.close();
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(bytes, m, std::regex("/CreationDate \\(D:[0-9]{14}([^)]*)\\)")));
        EXPECT_EQ(m[1].str(), z.suffix);
        CommandResult info = run({"pdfinfo", "-isodates", doc.path()});
        std::size_t line = info.out.find("CreationDate:");
        ASSERT_NE(line, std::string::npos) << info.out;
        std::string date = info.out.substr(line, info.out.find('\n', line) - line);
        EXPECT_EQ(date.substr(date.size() - z.iso.size()), z.iso) << date;
    }
    if (had)
        setenv("TZ", was.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    PDF_info *info = PDF_get_info();
    info->creation_time = 1767225600;
    std::string path = temp_path("given.pdf");
    PDF *pdf = PDF_open(std::fopen(path.c_str(), "wb"), info);
    PDF_begin_page(pdf, 10, 10);
    PDF_close(pdf);
    EXPECT_NE(read_file(path).find("/CreationDate (D:20260101000000Z)\n"), std::string::npos);
}

TEST(Close, EmptyDocumentGetsABlankPage)
{
    TempDoc doc;
    std::string bytes = doc.close();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "Empty document!");
    EXPECT_EQ(object_text(bytes, 2),
              "2 0 obj\n<</Type /Pages\n/Count 1\n/Kids [4 0 R ]\n>>\nendobj\n");
    EXPECT_NE(object_text(bytes, 4).find("/MediaBox [0 0 100 100]\n"), std::string::npos);
    EXPECT_EQ(object_text(bytes, 5), "5 0 obj\n<</Length 6 0 R\n>>\nstream\nendstream\nendobj\n");
    EXPECT_EQ(object_text(bytes, 6), "6 0 obj\n0\nendobj\n");
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

// The whole closing sequence of a one-page document, byte for byte from
// the page tree on: open action, page tree, catalog, xref, trailer.
TEST(Close, ClosingStructures)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 640, 480);
    PDF_end_page(doc.pdf());
    std::string bytes = doc.close();
    EXPECT_TRUE(reports().empty());

    std::size_t tail = bytes.find("8 0 obj\n");
    ASSERT_NE(tail, std::string::npos);
    std::size_t xref = bytes.find("xref\n");
    char table[400];
    std::snprintf(table, sizeof table,
                  "xref\n0 9\n0000000000 65535 f \n%010zu 00000 n \n%010zu 00000 n \n"
                  "%010zu 00000 n \n%010zu 00000 n \n%010zu 00000 n \n%010zu 00000 n \n"
                  "%010zu 00000 n \n%010zu 00000 n \n",
                  object_offset(bytes, 1), object_offset(bytes, 2), object_offset(bytes, 3),
                  object_offset(bytes, 4), object_offset(bytes, 5), object_offset(bytes, 6),
                  object_offset(bytes, 7), tail);
    EXPECT_EQ(bytes.substr(tail), "8 0 obj\n[ 4 0 R /Fit ]\nendobj\n"
                                  "2 0 obj\n<</Type /Pages\n/Count 1\n/Kids [4 0 R ]\n>>\nendobj\n"
                                  "3 0 obj\n<</Type /Catalog\n/OpenAction 8 0 R\n/Pages 2 0 R\n"
                                  ">>\nendobj\n" +
                                      std::string(table) +
                                      "trailer\n<</Size 9\n/Info 1 0 R\n/Root 3 0 R\n>>\n"
                                      "startxref\n" +
                                      std::to_string(xref) + "\n%%EOF\n");
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

// Kids six to a line: breaks after the 6th and the 12th page.
TEST(Close, KidsLineBreaks)
{
    TempDoc doc;
    for (int i = 0; i < 13; ++i) {
        PDF_begin_page(doc.pdf(), 100, 100);
        PDF_end_page(doc.pdf());
    }
    std::string bytes = doc.close();
    EXPECT_NE(bytes.find("/Count 13\n/Kids [4 0 R 8 0 R 12 0 R 16 0 R 20 0 R 24 0 R\n"
                         "28 0 R 32 0 R 36 0 R 40 0 R 44 0 R 48 0 R\n52 0 R ]\n>>\n"),
              std::string::npos);
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
    EXPECT_EQ(qpdf_problems(doc.path()), "");
    CommandResult info = run({"pdfinfo", doc.path()});
    EXPECT_NE(info.out.find("Pages:           13\n"), std::string::npos) << info.out;
}

// A page left open is ended first, so its stream is closed before the
// closing structures and the file is complete.
TEST(Close, EndsAnOpenPage)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 200, 300);
    PDF_save(doc.pdf());
    PDF_restore(doc.pdf());
    std::string bytes = doc.close();
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(object_text(bytes, 5),
              "5 0 obj\n<</Length 6 0 R\n>>\nstream\nq\nQ\nendstream\nendobj\n");
    EXPECT_EQ(object_text(bytes, 6), "6 0 obj\n4\nendobj\n");
    EXPECT_NE(object_text(bytes, 4).find("/MediaBox [0 0 200 300]\n"), std::string::npos);
    EXPECT_EQ(qpdf_problems(doc.path()), "");
}

// A number handed out but never written becomes an empty object with a
// warning. qpdf warns about empty objects, so the bytes are checked.
TEST(Close, UnusedNumbersBecomeEmptyObjects)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 100, 100);
    PDF_end_page(doc.pdf());
    EXPECT_EQ(pdf_alloc_id(doc.pdf()), 8);
    EXPECT_EQ(pdf_alloc_id(doc.pdf()), 9);
    std::string bytes = doc.close();
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "Object 8 allocated but not used (dummy inserted)!");
    EXPECT_EQ(reports()[1].message, "Object 9 allocated but not used (dummy inserted)!");
    EXPECT_EQ(object_text(bytes, 8), "8 0 obj\nendobj\n");
    EXPECT_EQ(object_text(bytes, 9), "9 0 obj\nendobj\n");
    EXPECT_EQ(object_text(bytes, 10), "10 0 obj\n[ 4 0 R /Fit ]\nendobj\n");
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
}

TEST(Objects, NumbersAndOffsets)
{
    TempDoc doc;
    PDF *pdf = doc.pdf();
    long reserved = pdf_alloc_id(pdf);
    EXPECT_EQ(reserved, 4);
    EXPECT_EQ(pdf->xref[4], -1);
    EXPECT_EQ(doc.bytes_so_far().size(), static_cast<std::size_t>(pdf_offset(pdf)));

    // begin_obj with 0 numbers and begins in one step; a reserved number is
    // begun wherever the document is at the call: the header line's offset.
    long at = static_cast<long>(pdf_offset(pdf));
    EXPECT_EQ(pdf_begin_obj(pdf, 0), 5);
    EXPECT_EQ(pdf->xref[5], at);
    pdf_puts(pdf, "(five)\nendobj\n");
    at = static_cast<long>(pdf_offset(pdf));
    EXPECT_EQ(pdf_begin_obj(pdf, reserved), 4);
    EXPECT_EQ(pdf->xref[4], at);
    pdf_puts(pdf, "(four)\nendobj\n");
    std::string bytes = doc.bytes_so_far();
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(pdf->xref[5])),
              "5 0 obj\n(five)\nendobj\n4 0 obj\n(four)\nendobj\n");
    EXPECT_EQ(pdf->last_id, 5);
}

// Number 9999 is the last; the request for 10000 is refused. A handler
// that returns leaves the document failed: nothing more is written and
// close only gives the stream and memory back, leaving the file unfinished.
// Object numbers go as far as memory goes; the record's xref array mirrors
// the first PDF_MAX_OBJECTS entries.
TEST(Objects, NoCapOnNumbers)
{
    TempDoc doc;
    PDF *pdf = doc.pdf();
    PDF_begin_page(pdf, 100, 100);
    while (pdf->last_id < 30000)
        ASSERT_NE(pdf_alloc_id(pdf), 0);
    EXPECT_EQ(pdf_begin_obj(pdf, 29999), 29999);
    pdf_puts(pdf, "endobj\n");
    EXPECT_EQ(pdf->xref[9999], -1);
    PDF_end_page(pdf);
    clear_reports();
    std::string bytes = doc.close();
    EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
    EXPECT_NE(bytes.find("/Size 3000"), std::string::npos); // 30001 and the closing objects
}

// Running out of memory for the table is the one limit, and fatal.
TEST(ObjectsDeathTest, NoMemoryForTheTableUnderDefaultHandler)
{
    PDF_info *info = PDF_get_info();
    PDF *pdf = PDF_open(std::tmpfile(), info);
    while (pdf->last_id < 63)
        pdf_alloc_id(pdf);
    EXPECT_EXIT(
        {
            pdf_malloc_fail_after(1);
            pdf_alloc_id(pdf);
        },
        testing::ExitedWithCode(99),
        "^FOLIUM: couldn't allocate memory in pdf_alloc_id!\n"
        "Folium fatal error: Couldn't allocate the cross-reference table for object 64\n$");
    pdf->last_id = 3;
    PDF_close(pdf);
}

// A cross-reference entry holds ten digits of offset: an object that would
// begin at 10^10 bytes or later is a fatal error, not a broken table.
TEST(Objects, OffsetsPastTenDigits)
{
    TempDoc doc;
    PDF *pdf = doc.pdf();
    pdf->internal->sink.offset = 9999999999LL;
    EXPECT_NE(pdf_begin_obj(pdf, 0), 0);
    pdf_puts(pdf, "endobj\n");
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(pdf_begin_obj(pdf, 0), 0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(reports()[0].message, "PDF output file too large");
    EXPECT_NE(pdf->failed, 0);
}

// A full disk surfaces when buffered bytes are flushed: close reports it
// instead of finishing as if the file were written.
TEST(Close, WriteErrorIsReported)
{
    PDF_info *info = PDF_get_info();
    record_reports(info);
    clear_reports();
    PDF *pdf = PDF_open(std::fopen("/dev/full", "wb"), info);
    ASSERT_NE(pdf, nullptr);
    PDF_begin_page(pdf, 100, 100);
    PDF_close(pdf);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
    EXPECT_EQ(reports()[0].message, "Write error on PDF output file: No space left on device");
}

TEST(CloseDeathTest, WriteErrorEndsTheProgram)
{
    EXPECT_EXIT(
        {
            PDF_info *info = PDF_get_info();
            PDF *pdf = PDF_open(std::fopen("/dev/full", "wb"), info);
            PDF_begin_page(pdf, 100, 100);
            PDF_close(pdf);
            std::exit(0);
        },
        testing::ExitedWithCode(99),
        "^Folium fatal error: Write error on PDF output file: No space left on device\n$");
}

// A pipe has no position: the library counts its bytes itself, so a
// document with text and an image goes through a pipe to another process
// whole, in both modes, and real readers take it.
TEST(Open, WritesIntoAPipe)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::string path = temp_path(binary ? "piped.pdf" : "piped-ascii.pdf");
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t reader = fork();
        if (reader == 0) {
            // The other process: copies the pipe into the file.
            close(fds[1]);
            FILE *out = std::fopen(path.c_str(), "wb");
            char buffer[4096];
            ssize_t n;
            while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
                std::fwrite(buffer, 1, static_cast<std::size_t>(n), out);
            std::fclose(out);
            _exit(0);
        }
        close(fds[0]);
        PDF_info *info = PDF_get_info();
        info->binary_mode = binary ? 1 : 0;
        info->font_path = "/usr/share/matplotlib/mpl-data/fonts/pdfcorefonts";
        record_reports(info);
        clear_reports();
        PDF *pdf = PDF_open(fdopen(fds[1], "wb"), info);
        ASSERT_NE(pdf, nullptr);
        PDF_begin_page(pdf, 300, 200);
        PDF_set_font(pdf, "Helvetica", 14, PDF_WINANSI);
        PDF_show_xy(pdf, "Through a pipe", 20, 170);
        std::string photo = std::string(FOLIUM_SOURCE_DIR) + "/examples/images/colour.jpg";
        PDF_image *image = PDF_open_JPEG(pdf, photo.c_str());
        ASSERT_NE(image, nullptr);
        PDF_place_image(pdf, image, 20, 10, 0.5);
        PDF_close_image(pdf, image);
        PDF_end_page(pdf);
        PDF_close(pdf);
        int status = 0;
        waitpid(reader, &status, 0);
        EXPECT_TRUE(reports().empty());

        std::string bytes = read_file(path);
        EXPECT_EQ(pdf_problems(bytes), std::vector<std::string>{});
        EXPECT_EQ(qpdf_problems(path), "");
        CommandResult text = run({"pdftotext", path, "-"});
        EXPECT_NE(text.out.find("Through a pipe"), std::string::npos) << text.err;
        CommandResult poppler = run({"pdftoppm", "-r", "36", "-png", path, path + ".poppler"});
        EXPECT_EQ(poppler.status, 0);
        EXPECT_EQ(poppler.err, "");
        CommandResult mupdf = run({"mutool", "draw", "-q", "-o", path + ".png", path});
        EXPECT_EQ(mupdf.status, 0);
        EXPECT_EQ(mupdf.err.find("error"), std::string::npos) << mupdf.err;
    }
}

TEST(Open, NullStreamIsRefusedWithoutACrash)
{
    PDF_info *info = PDF_get_info();
    record_reports(info);
    clear_reports();
    PDF *pdf = PDF_open(nullptr, info);
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message, "Problem with PDF output file!");
    PDF_begin_page(pdf, 100, 100);
    PDF_close(pdf);
    EXPECT_EQ(reports().size(), 1u);
}

// The header names the version the caller asks for, within 1.1 to 1.7; a
// feature of a later version than the header's is reported once.
TEST(Open, HeaderVersion)
{
    struct Case {
        int asked;
        const char *header;
    };
    for (Case c : {Case{0, "%PDF-1.1\n"}, Case{1, "%PDF-1.1\n"}, Case{4, "%PDF-1.4\n"},
                   Case{9, "%PDF-1.7\n"}, Case{-3, "%PDF-1.1\n"}}) {
        SCOPED_TRACE(c.asked);
        TempDoc doc(true, true, "doc.pdf", c.asked);
        EXPECT_EQ(doc.close().substr(0, 9), c.header);
    }

    TempDoc doc(true, true, "doc.pdf", 3);
    PDF_image image{};
    image.filename = "masked";
    image.width = image.height = 1;
    image.bpc = 8;
    image.components = 1;
    image.colorspace = PDF_DEVICE_GRAY;
    unsigned char sample = 0;
    PDF_data_source_from_buf(nullptr, &image.src, &sample, 1);
    image.mask_count = 2; // PDF 1.3: within the header
    PDF_put_image(doc.pdf(), &image);
    EXPECT_TRUE(reports().empty());
    image.bpc = 16; // PDF 1.5, twice: one warning
    PDF_put_image(doc.pdf(), &image);
    PDF_put_image(doc.pdf(), &image);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "The document holds an image, which needs PDF 1.5, but its "
                                    "header says PDF 1.3 (raise minor_version before PDF_open)");
}

// A creation time given by the caller is written in UTC, so two runs write
// the same bytes.
TEST(Open, GivenCreationTimeInUtc)
{
    std::string first;
    for (int run = 0; run < 2; ++run) {
        PDF_info *info = PDF_get_info();
        info->creation_time = 1766275200; // 2025-12-21 00:00:00 UTC
        std::string path = temp_path("dated.pdf");
        PDF *pdf = PDF_open(std::fopen(path.c_str(), "wb"), info);
        PDF_close(pdf);
        std::string bytes = read_file(path);
        EXPECT_NE(bytes.find("/CreationDate (D:20251221000000Z)\n"), std::string::npos);
        if (run == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
    }
}

} // namespace

namespace {

// A full disk in every kind of stream (a content stream, an image raw and
// in ASCII85, an embedded font program), whatever the stream's own buffer
// size: exactly one "Write error on PDF output file: No space left on device", and status 99 under
// the default handler.
TEST(WriteErrorDeathTest, OneReportInEveryStreamKind)
{
    std::string fonts = temp_folder("fonts");
    write_file(fonts + "/Plain.afm", "StartFontMetrics 4.1\nFontName Plain\nEncodingScheme "
                                     "FontSpecific\nStartCharMetrics 1\nC 65 ; WX 600 ; N A ;\n"
                                     "EndCharMetrics\nEndFontMetrics\n");
    // A font program in its ASCII form, long enough to fill any buffer.
    std::string program = "%!FontType1\ncurrentfile eexec\n";
    for (int i = 0; i < 20000; ++i)
        program += std::string(64, 'A') + "\n";
    write_file(fonts + "/Plain", program + std::string(64, '0') + "\ncleartomark\n");
    std::vector<unsigned char> samples(600000, 0x5A);

    enum Kind { content, image_raw, image_ascii85, font_program };
    for (Kind kind : {content, image_raw, image_ascii85, font_program}) {
        for (int buffer : {-1, 0, 1, 4096}) { // -1: the stream's default buffer
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(buffer));
            EXPECT_EXIT(
                {
                    PDF_info *info = PDF_get_info();
                    info->binary_mode = kind == image_ascii85 ? 0 : 1;
                    info->font_path = fonts.c_str();
                    FILE *full = std::fopen("/dev/full", "wb");
                    if (buffer >= 0)
                        std::setvbuf(full, nullptr, buffer == 0 ? _IONBF : _IOFBF,
                                     static_cast<std::size_t>(buffer));
                    PDF *pdf = PDF_open(full, info);
                    PDF_begin_page(pdf, 100, 100);
                    if (kind == content) {
                        for (int i = 0; i < 40000; ++i)
                            PDF_setlinewidth(pdf, i);
                    } else if (kind == font_program) {
                        PDF_set_font(pdf, "Plain", 10, PDF_BUILTIN);
                        PDF_show(pdf, "A");
                    } else {
                        PDF_image image{};
                        image.width = 1000;
                        image.height = 600;
                        image.bpc = 8;
                        image.components = 1;
                        image.colorspace = PDF_DEVICE_GRAY;
                        PDF_data_source_from_buf(pdf, &image.src, samples.data(),
                                                 static_cast<long>(samples.size()));
                        PDF_place_image(pdf, &image, 0, 0, 0.1);
                    }
                    PDF_end_page(pdf);
                    PDF_close(pdf);
                    std::exit(0);
                },
                testing::ExitedWithCode(99),
                "^Folium fatal error: Write error on PDF output file: No space left on device\n$");
        }
    }
}

} // namespace
