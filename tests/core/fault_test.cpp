// fault_test.cpp - a whole document with text, fonts and an image, with memory running out at each allocation.
#include "core/core_internal.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

namespace {

using folium_test::Report;
using folium_test::reports;

// Small fixtures of the project: metrics for a standard font and for a font
// of its own, whose program (clear text, hexadecimal part, zeros) is
// embedded.
const char *const afm_text = "StartFontMetrics 4.1\n"
                             "FontName %s\n"
                             "Weight Bold\n"
                             "ItalicAngle -9.5\n"
                             "EncodingScheme AdobeStandardEncoding\n"
                             "StartCharMetrics 4\n"
                             "C 32 ; WX 278 ; N space ;\n"
                             "C 72 ; WX 722 ; N H ;\n"
                             "C 101 ; WX 556 ; N e ; L l el ;\n"
                             "C 108 ; WX 222 ; N l ;\n"
                             "EndCharMetrics\n"
                             "StartKernData\nStartKernPairs 1\nKPX H e -20\nEndKernPairs\n"
                             "EndKernData\n"
                             "EndFontMetrics\n";

std::string metrics(const char *name)
{
    char text[1024];
    std::snprintf(text, sizeof text, afm_text, name);
    return text;
}

std::string font_program()
{
    std::string text = "%!PS-AdobeFont-1.0: FoliumTest 001.000\n/FontName /FoliumTest def\n"
                       "currentfile eexec\n";
    text += std::string(64, 'A') + "\n" + std::string(64, '7') + "\n";
    for (int i = 0; i < 8; ++i)
        text += std::string(64, '0') + "\n";
    return text + "cleartomark\n";
}

// The folder with the fonts' files, and a JPEG that readers decode.
struct Fixtures {
    std::string fonts;
    std::string jpeg;
};

const Fixtures &fixtures()
{
    static const Fixtures f = [] {
        Fixtures made;
        made.fonts = folium_test::temp_path("fonts");
        mkdir(made.fonts.c_str(), 0700);
        folium_test::write_file(made.fonts + "/Helvetica.afm", metrics("Helvetica"));
        folium_test::write_file(made.fonts + "/FoliumTest.afm", metrics("FoliumTest"));
        folium_test::write_file(made.fonts + "/FoliumTest", font_program());
        made.jpeg = std::string(FOLIUM_SOURCE_DIR) + "/examples/images/colour.jpg";
        return made;
    }();
    return f;
}

// What one document run left behind.
struct Outcome {
    bool opened = false; // PDF_get_info and PDF_open both had memory
    std::string path;
    std::string file;
    std::string err;
};

// Writes the whole document: two pages, outlines, a standard font and an
// embedded one, text of every kind, an image as XObject and inline.
Outcome write_document(long fail_at, bool binary)
{
    Outcome outcome;
    std::string path = folium_test::temp_path("whole.pdf");
    outcome.path = path;
    folium_test::clear_reports();
    testing::internal::CaptureStderr();
    pdf_malloc_fail_after(fail_at);

    PDF_info *info = PDF_get_info();
    FILE *fp = std::fopen(path.c_str(), "wb");
    PDF *pdf = nullptr;
    if (info != nullptr) {
        info->binary_mode = binary ? 1 : 0;
        info->font_path = fixtures().fonts.c_str();
        info->title = "Memory";
        folium_test::record_reports(info);
        pdf = PDF_open(fp, info);
    }
    if (pdf == nullptr) {
        // Nothing was handed over: both are still ours to release.
        std::fclose(fp);
        PDF_free(info);
    } else {
        outcome.opened = true;
        PDF_begin_page(pdf, 300, 200);
        PDF_add_outline(pdf, "Text");
        PDF_set_font(pdf, "Helvetica", 12, WINANSI);
        PDF_show_xy(pdf, "Hello (there)", 10, 180);
        PDF_set_font(pdf, "FoliumTest", 10, BUILTIN);
        PDF_continue_text(pdf, "embedded");
        PDF_stringwidth(pdf, "Hel");
        PDF_image *image = PDF_open_JPEG(pdf, fixtures().jpeg.c_str());
        if (image != nullptr) {
            PDF_place_image(pdf, image, 10, 10, 1);
            PDF_place_inline_image(pdf, image, 100, 10, 0.5);
            PDF_close_image(pdf, image);
        }
        PDF_end_page(pdf);
        PDF_begin_page(pdf, 100, 100);
        PDF_add_outline(pdf, "Second");
        PDF_set_font(pdf, "Helvetica", 8, MACROMAN);
        PDF_show(pdf, "page two");
        PDF_close(pdf);
    }
    pdf_malloc_fail_after(0);
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.file = folium_test::read_file(path);
    return outcome;
}

// The structure a reader walks: startxref points at the table, every
// entry at its own "N 0 obj" line, and each stream's /Length object holds
// the number of bytes up to its "endstream". Returns what is wrong.
std::string structure_faults(const std::string &pdf)
{
    std::size_t sx = pdf.rfind("startxref\n");
    if (sx == std::string::npos)
        return "no startxref";
    std::size_t xref = std::strtoul(pdf.c_str() + sx + 10, nullptr, 10);
    if (pdf.compare(xref, 7, "xref\n0 ") != 0)
        return "startxref does not point at the table";
    long count = std::strtol(pdf.c_str() + xref + 7, nullptr, 10);
    std::size_t entries = pdf.find('\n', xref + 7) + 1;
    std::vector<std::size_t> offsets(static_cast<std::size_t>(count), 0);
    for (long n = 1; n < count; ++n) {
        std::size_t at = entries + 20 * static_cast<std::size_t>(n);
        offsets[static_cast<std::size_t>(n)] = std::strtoul(pdf.c_str() + at, nullptr, 10);
        std::string header = std::to_string(n) + " 0 obj\n";
        if (pdf.compare(offsets[static_cast<std::size_t>(n)], header.size(), header) != 0)
            return "entry " + std::to_string(n) + " points elsewhere";
    }
    for (long n = 1; n < count; ++n) {
        std::size_t start = offsets[static_cast<std::size_t>(n)];
        std::size_t dict_end = pdf.find(">>\nstream\n", start);
        if (dict_end == std::string::npos || dict_end > pdf.find("endobj\n", start))
            continue;
        std::size_t key = pdf.find("/Length ", start);
        long length_id = std::strtol(pdf.c_str() + key + 8, nullptr, 10);
        if (length_id <= 0 || length_id >= count)
            return "object " + std::to_string(n) + " has no length object";
        std::size_t value_at = pdf.find('\n', offsets[static_cast<std::size_t>(length_id)]) + 1;
        std::size_t length = std::strtoul(pdf.c_str() + value_at, nullptr, 10);
        if (pdf.compare(dict_end + 10 + length, 10, "endstream\n") != 0)
            return "the /Length of object " + std::to_string(n) + " is not what was written";
    }
    return "";
}

bool has_error_report()
{
    for (const Report &r : reports()) {
        if (r.level == PDF_FATAL_ERROR || r.level == PDF_INTERNAL_ERROR)
            return true;
    }
    return false;
}

// Every allocation of the document in turn fails, with a handler that
// returns. Each time: the allocator's one line naming the routine, no
// crash, and nothing left allocated afterwards (the leak checkers of the
// sanitizer and valgrind runs see to that). Either the file is complete and
// sound, or it was left unfinished after a fatal report; a document with a
// part missing (a font not written, an image without its data) has had a
// fatal report too, so no caller takes it for a good one.
TEST(MemoryFaults, WholeDocumentWithTextFontsAndImage)
{
    const std::regex allocator_line("^FOLIUM: couldn't allocate memory in [A-Za-z0-9_]+!\n");
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        // The run without failures: complete, sound, only the expected
        // warning (Helvetica here is a text font used with its builtin
        // encoding by no selection, so none at all).
        Outcome full = write_document(0, binary);
        ASSERT_TRUE(full.opened);
        EXPECT_EQ(full.err, "");
        EXPECT_FALSE(has_error_report());
        std::string complete = full.file;
        ASSERT_NE(complete.find("%%EOF"), std::string::npos);
        EXPECT_EQ(folium_test::qpdf_problems(full.path), "");

        long n = 1;
        for (; n < 400; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            Outcome o = write_document(n, binary);
            if (!std::regex_search(o.err, allocator_line)) {
                // Past the last allocation: the same document again.
                EXPECT_EQ(folium_test::mask_creation_date(o.file),
                          folium_test::mask_creation_date(complete));
                break;
            }
            if (!o.opened) {
                EXPECT_EQ(o.file, "");
                continue;
            }
            bool finished = o.file.size() >= 6 && o.file.compare(o.file.size() - 6, 6, "%%EOF\n") == 0;
            if (!finished) {
                EXPECT_TRUE(has_error_report()) << o.err;
                continue;
            }
            EXPECT_EQ(structure_faults(o.file), "") << o.err;
            EXPECT_TRUE(has_error_report() || folium_test::mask_creation_date(o.file) ==
                                                  folium_test::mask_creation_date(complete))
                << o.err;
        }
        EXPECT_LT(n, 400);
    }
}

} // namespace
