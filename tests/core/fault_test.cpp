// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// fault_test.cpp - a whole document with text, fonts and an image, with memory running out at each
// allocation.
#include "allocation_sweep.h"
#include "core/core_internal.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>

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
        made.fonts = folium_test::temp_folder("fonts");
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
Outcome write_document(bool binary)
{
    Outcome outcome;
    std::string path = folium_test::temp_path("whole.pdf");
    outcome.path = path;
    folium_test::clear_reports();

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
        PDF_set_font(pdf, "Helvetica", 12, PDF_WINANSI);
        PDF_show_xy(pdf, "Hello (there)", 10, 180);
        PDF_set_font(pdf, "FoliumTest", 10, PDF_BUILTIN);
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
        PDF_set_font(pdf, "Helvetica", 8, PDF_MACROMAN);
        PDF_show(pdf, "page two");
        PDF_close(pdf);
    }
    outcome.file = folium_test::read_file(path);
    return outcome;
}

// The document written with its n-th allocation failing (0: none fails).
Outcome write_document(long fail_at, bool binary)
{
    Outcome outcome;
    folium_test::AllocationRun run =
        folium_test::run_failing_allocation(fail_at, [&] { outcome = write_document(binary); });
    outcome.err = run.err;
    return outcome;
}

// What a reader finds wrong with the file; empty when nothing.
std::string structure_faults(const std::string &pdf)
{
    std::string faults;
    for (const std::string &problem : folium_test::pdf_problems(pdf))
        faults += problem + "\n";
    return faults;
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

        Outcome o;
        long n = folium_test::sweep_allocations(
            [&] { o = write_document(binary); },
            [&](const folium_test::AllocationRun &run) {
                if (!run.met) {
                    // Past the last allocation: the same document again.
                    EXPECT_EQ(folium_test::mask_creation_date(o.file),
                              folium_test::mask_creation_date(complete));
                    return;
                }
                if (!o.opened) {
                    EXPECT_EQ(o.file, "");
                    return;
                }
                bool finished =
                    o.file.size() >= 6 && o.file.compare(o.file.size() - 6, 6, "%%EOF\n") == 0;
                if (!finished) {
                    EXPECT_TRUE(has_error_report()) << run.err;
                    return;
                }
                EXPECT_EQ(structure_faults(o.file), "") << run.err;
                EXPECT_TRUE(has_error_report() || folium_test::mask_creation_date(o.file) ==
                                                      folium_test::mask_creation_date(complete))
                    << run.err;
            },
            399);
        EXPECT_LT(n, 400);
    }
}

// ---- A handler that returns from the error levels -------------------------

// A hand-filled image of grey samples from memory; the fields a test
// spoils are set afterwards.
struct MemoryImage {
    unsigned char samples[16] = {0,  40, 80, 120, 160, 200, 240, 255,
                                 10, 20, 30, 40,  50,  60,  70,  80};
    PDF_image image{};
    MemoryImage()
    {
        image.filename = "memory";
        image.width = 4;
        image.height = 4;
        image.bpc = 8;
        image.components = 1;
        image.colorspace = PDF_DEVICE_GRAY;
        image.filter = PDF_FILTER_NONE;
    }
    PDF_image *get()
    {
        PDF_data_source_from_buf(nullptr, &image.src, samples, sizeof samples);
        return &image;
    }
};

// A stream that writes nowhere and has no position.
enum class Output { file, full_device, none };

struct FatalCase {
    const char *what;
    Output output;
    bool binary;
    std::function<void(PDF *)> provoke;
    int level;
    std::string message;
    bool closes = false; // provoke ends with PDF_close (the report comes from it)
};

// Everything a document can be asked to do, done after the report: on a
// document that was given up it all returns at once; on any other it goes
// on writing inside the tables.
void carry_on(PDF *pdf)
{
    for (int page = 0; page < 2; ++page) {
        PDF_begin_page(pdf, 50, 50);
        PDF_add_outline(pdf, "after");
        PDF_set_font(pdf, "Helvetica", 10, PDF_WINANSI);
        PDF_show_xy(pdf, "text (after)", 5, 5);
        PDF_setpolydash(pdf, nullptr, 0);
        PDF_rotate(pdf, 30);
        MemoryImage image;
        PDF_place_image(pdf, image.get(), 0, 0, 2);
        PDF_place_inline_image(pdf, image.get(), 10, 10, 1);
        PDF_end_page(pdf);
    }
}

std::vector<FatalCase> fatal_cases()
{
    const std::string &fonts = fixtures().fonts;
    folium_test::write_file(fonts + "/Broken.afm", "StartFontMetrics 4.1\nBogus 1\n");
    folium_test::write_file(fonts + "/NoMetrics.afm", "StartFontMetrics 4.1\nEndFontMetrics\n");
    return {
        {"no memory for the object table", Output::file, true,
         [](PDF *pdf) {
             // The table grows by doubling from 64 entries: number 64 needs more.
             PDF_begin_page(pdf, 10, 10);
             while (pdf->last_id < 63)
                 pdf_alloc_id(pdf);
             pdf_malloc_fail_after(1);
             pdf_alloc_id(pdf);
             pdf_malloc_fail_after(0);
         },
         PDF_FATAL_ERROR, "Couldn't allocate the cross-reference table for object 64"},
        {"no memory for the page table", Output::file, true,
         [](PDF *pdf) {
             pdf_malloc_fail_after(1);
             PDF_begin_page(pdf, 10, 10);
             pdf_malloc_fail_after(0);
         },
         PDF_FATAL_ERROR, "Too many pages in document (1)!"},
        {"an offset past ten digits", Output::file, true,
         [](PDF *pdf) {
             PDF_begin_page(pdf, 10, 10);
             pdf->internal->sink.offset = 10000000000LL;
             PDF_end_page(pdf);
         },
         PDF_FATAL_ERROR, "PDF output file too large"},
        {"content table full", Output::file, true,
         [](PDF *pdf) {
             PDF_begin_page(pdf, 10, 10);
             for (int i = 0; i <= PDF_MAX_CONTENTS; ++i) {
                 pdf_end_contents_section(pdf);
                 PDF_save(pdf);
             }
         },
         PDF_FATAL_ERROR, "Too many content sections on page (512)!"},
        {"no stream at all", Output::none, true, [](PDF *) {}, PDF_FATAL_ERROR,
         "Problem with PDF output file!"},
        {"encoded data cannot be written", Output::full_device, false,
         [](PDF *pdf) {
             PDF_begin_page(pdf, 10, 10);
             // More than the sink holds, so the write fails on the way.
             std::vector<unsigned char> data(2000000, 7);
             PDF_image image{};
             image.width = 2000;
             image.height = 1000;
             image.bpc = 8;
             image.components = 1;
             image.colorspace = PDF_DEVICE_GRAY;
             PDF_data_source_from_buf(pdf, &image.src, data.data(), static_cast<long>(data.size()));
             PDF_place_image(pdf, &image, 0, 0, 1);
         },
         PDF_FATAL_ERROR, "Write error on PDF output file: No space left on device"},
        {"file cannot be written", Output::full_device, true,
         [](PDF *pdf) { EXPECT_EQ(PDF_close(pdf), -1); }, PDF_FATAL_ERROR,
         "Write error on PDF output file: No space left on device", true},
        {"metrics that do not parse", Output::file, true,
         [](PDF *pdf) {
             PDF_begin_page(pdf, 20, 20);
             PDF_set_font(pdf, "Broken", 10, PDF_BUILTIN);
         },
         PDF_FATAL_ERROR, "Error parsing AFM file " + fonts + "/Broken.afm"},
        {"metrics without characters", Output::file, true,
         [](PDF *pdf) {
             PDF_begin_page(pdf, 20, 20);
             PDF_set_font(pdf, "NoMetrics", 10, PDF_BUILTIN);
         },
         PDF_FATAL_ERROR, "Couldn't parse char metrics in AFM file " + fonts + "/NoMetrics.afm"},
        {"font without metrics at close", Output::file, true,
         [](PDF *pdf) {
             PDF_begin_page(pdf, 20, 20);
             PDF_set_font(pdf, "Missing", 10, PDF_BUILTIN);
             PDF_show(pdf, "x");
             EXPECT_EQ(PDF_close(pdf), -1);
         },
         PDF_FATAL_ERROR, "Couldn't read metrics for font Missing", true},
    };
}

// At each of the library's fatal and internal reports a handler that
// returns gets a document that is given up: everything asked of it
// afterwards does nothing (the address sanitizer and valgrind runs check
// every write), PDF_close returns -1 and the file stays unfinished.
TEST(ReturningHandler, EveryErrorReport)
{
    for (const FatalCase &c : fatal_cases()) {
        SCOPED_TRACE(c.what);
        folium_test::clear_reports();
        std::string path = folium_test::temp_path("fatal.pdf");
        FILE *fp = c.output == Output::file          ? std::fopen(path.c_str(), "wb")
                   : c.output == Output::full_device ? std::fopen("/dev/full", "wb")
                                                     : nullptr;
        ASSERT_TRUE(fp != nullptr || c.output == Output::none);
        PDF_info *info = PDF_get_info();
        info->binary_mode = c.binary ? 1 : 0;
        info->font_path = fixtures().fonts.c_str();
        folium_test::record_reports(info);
        PDF *pdf = PDF_open(fp, info);
        ASSERT_NE(pdf, nullptr);

        c.provoke(pdf);
        // The reports made while closing end the document themselves.
        if (!c.closes) {
            EXPECT_EQ(PDF_status(pdf), -1);
            carry_on(pdf);
            EXPECT_EQ(PDF_close(pdf), -1);
        }

        bool seen = false;
        for (const Report &r : reports())
            seen = seen || (r.level == c.level && r.message == c.message);
        EXPECT_TRUE(seen) << "first report: "
                          << (reports().empty() ? "none" : reports()[0].message);
        if (c.output == Output::file) {
            EXPECT_EQ(folium_test::read_file(path).find("%%EOF"), std::string::npos);
        }
    }
}

} // namespace
