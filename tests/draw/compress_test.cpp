// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// compress_test.cpp - the Flate stage and compressed documents: what inflates back, what readers
// see, and memory that runs out.
#include "allocation_sweep.h"
#include "core/core_internal.h"
#include "encoded_text.h"
#include "inflate.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <zlib.h>

namespace {

using namespace folium_test;

// A writer at the end of a chain that keeps what it is given.
struct Capture {
    pdf_writer writer;
    std::string *bytes;
};

void capture_write(pdf_writer *self, const unsigned char *data, std::size_t length)
{
    reinterpret_cast<Capture *>(self)->bytes->append(reinterpret_cast<const char *>(data), length);
}
void capture_finish(pdf_writer *) {}

// Bytes that compress badly: a simple generator's output.
std::string noise(std::size_t size)
{
    std::string s(size, '\0');
    unsigned int x = 12345;
    for (char &c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Each input in writes of each size, the stage then finished and used
// again for a second stream: every stream inflates back to its input.
TEST(FlateStage, InflatesBackWhateverTheWrites)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "0 0 1 rg\n10 " + std::to_string(i) + " 200 5 re\nf\n";
    const std::string inputs[] = {"", "q\n", text, noise(300000)};
    for (const std::string &input : inputs) {
        for (std::size_t chunk :
             {std::size_t{1}, std::size_t{7}, std::size_t{4096}, input.size()}) {
            SCOPED_TRACE(testing::Message() << input.size() << " bytes in writes of " << chunk);
            if (chunk == 0 || (chunk == 1 && input.size() > 100000))
                continue;
            std::string bytes;
            Capture sink{{capture_write, capture_finish, nullptr}, &bytes};
            pdf_flate_stage stage{};
            ASSERT_TRUE(pdf_flate_begin(&stage, &sink.writer, nullptr, nullptr));
            for (int round = 0; round < 2; ++round) {
                bytes.clear();
                for (std::size_t at = 0; at < input.size(); at += chunk)
                    pdf_write(&stage.writer, input.data() + at, std::min(chunk, input.size() - at));
                stage.writer.finish(&stage.writer);
                std::optional<std::string> back = folium_test::inflate_whole(bytes);
                ASSERT_TRUE(back.has_value()) << "round " << round;
                EXPECT_TRUE(*back == input) << "round " << round;
            }
            if (input == text) {
                EXPECT_LT(bytes.size(), input.size() / 10);
            }
            pdf_flate_release(&stage);
            pdf_flate_release(&stage); // twice does nothing
            EXPECT_EQ(stage.zlib, nullptr);
        }
    }
}

// The 7-bit form: deflated, then ASCII85, as [/ASCII85Decode /FlateDecode]
// reads it back.
TEST(FlateStage, ThroughAscii85)
{
    std::string text = noise(70000) + std::string(70000, 'x');
    std::string bytes;
    Capture sink{{capture_write, capture_finish, nullptr}, &bytes};
    pdf_chain chain{};
    pdf_chain_begin(&chain, CODING_FLATE_ASCII85, &sink.writer);
    pdf_write(chain.head, text);
    pdf_chain_finish(&chain);
    EXPECT_EQ(chain.flate.stage.zlib, nullptr); // finishing gave the memory back
    for (char c : bytes)
        ASSERT_TRUE(c == '\n' || (c >= '!' && c <= 'u') || c == 'z' || c == '~') << int(c);
    std::optional<std::string> digits = decode_ascii85(bytes);
    ASSERT_TRUE(digits.has_value());
    std::optional<std::string> back = folium_test::inflate_whole(*digits);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == text);
}

// zlib's memory comes from PDF_malloc: each of its allocations may fail,
// and each failure is told once and leaves nothing allocated.
TEST(FlateStage, MemoryRunsOut)
{
    int told = 0;
    auto on_error = [](void *context) { ++*static_cast<int *>(context); };
    long n = 1;
    for (; n < 20; ++n) {
        SCOPED_TRACE(n);
        told = 0;
        std::string bytes;
        Capture sink{{capture_write, capture_finish, nullptr}, &bytes};
        pdf_flate_stage stage{};
        testing::internal::CaptureStderr();
        pdf_malloc_fail_after(n);
        bool begun = pdf_flate_begin(&stage, &sink.writer, on_error, &told);
        pdf_malloc_fail_after(0);
        std::string err = testing::internal::GetCapturedStderr();
        if (begun) {
            EXPECT_EQ(told, 0);
            EXPECT_EQ(err, "");
            pdf_write(&stage.writer, std::string_view("data"));
            stage.writer.finish(&stage.writer);
            EXPECT_EQ(folium_test::inflate_whole(bytes), "data");
            pdf_flate_release(&stage);
            break;
        }
        EXPECT_EQ(told, 1);
        EXPECT_EQ(err, "FOLIUM: couldn't allocate memory in pdf_flate_begin!\n");
        EXPECT_EQ(stage.zlib, nullptr);
        // A stage that could not begin drops what it is given.
        pdf_write(&stage.writer, std::string_view("lost"));
        stage.writer.finish(&stage.writer);
        EXPECT_EQ(bytes, "");
        pdf_flate_release(&stage);
    }
    EXPECT_GT(n, 1);
    EXPECT_LT(n, 20);
}

} // namespace

namespace {

// The object numbers of the streams that each page's /Contents names, in
// page order.
std::vector<long> content_streams(const PdfFile &file)
{
    std::vector<long> ids;
    for (const PdfPage &page : file.pages()) {
        const PdfValue *dictionary = file.object(page.number);
        const PdfValue *contents = dictionary != nullptr ? dictionary->get("Contents") : nullptr;
        if (contents != nullptr && contents->is(PdfValue::array)) {
            for (const PdfValue &item : contents->items)
                ids.push_back(static_cast<long>(item.number));
        }
    }
    return ids;
}

// The number of the first stream whose dictionary holds `key`; 0 if none.
long stream_with(const PdfFile &file, std::string_view key)
{
    for (const PdfObject &o : file.objects()) {
        if (o.value.is(PdfValue::stream) && o.value.get(key) != nullptr)
            return o.number;
    }
    return 0;
}

// The names of a stream's /Filter, outermost first.
std::vector<std::string> filters(const PdfFile &file, long id)
{
    std::vector<std::string> names;
    const PdfValue *filter = file.get(*file.object(id), "Filter");
    if (filter != nullptr && filter->is(PdfValue::name))
        names.push_back(filter->text);
    else if (filter != nullptr && filter->is(PdfValue::array))
        for (const PdfValue &f : filter->items)
            names.push_back(f.text);
    return names;
}

// A real Type 1 font in the ASCII form the library reads, with its
// metrics, in a folder of its own: Debian's URW sans serif.
const std::string &font_folder()
{
    static const std::string folder = [] {
        std::string dir = temp_folder("urw");
        const std::string urw = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular";
        // Upper-case digits, which the library takes without a warning.
        CommandResult r =
            run({"sh", "-c",
                 "t1disasm '" + urw + ".t1' | t1asm -a | sed '/^[0-9a-f]*$/y/abcdef/ABCDEF/' > '" +
                     dir + "/NimbusSans-Regular' && cp '" + urw + ".afm' '" + dir + "/'"});
        EXPECT_EQ(r.status, 0) << r.err;
        return dir;
    }();
    return folder;
}

// A font of the project's own, small enough that memory can be made to run
// out at each of its allocations in turn: a few metrics, a short program.
const std::string &small_font_folder()
{
    static const std::string folder = [] {
        std::string dir = temp_folder("small-font");
        write_file(dir + "/NimbusSans-Regular.afm",
                   "StartFontMetrics 4.1\nFontName NimbusSans-Regular\n"
                   "EncodingScheme AdobeStandardEncoding\nStartCharMetrics 3\n"
                   "C 32 ; WX 278 ; N space ;\nC 69 ; WX 667 ; N E ;\nC 100 ; WX 556 ; N d ;\n"
                   "EndCharMetrics\nEndFontMetrics\n");
        std::string program = "%!PS-AdobeFont-1.0: NimbusSans-Regular\ncurrentfile eexec\n" +
                              std::string(64, 'A') + "\n";
        for (int i = 0; i < 8; ++i)
            program += std::string(64, '0') + "\n";
        write_file(dir + "/NimbusSans-Regular", program + "cleartomark\n");
        return dir;
    }();
    return folder;
}

struct Written {
    std::string path;
    std::string file;
    std::vector<Report> reports;
};

// Two pages: paths, colour and text in a standard and in an embedded
// font, an image object that splits the first page's content in two.
Written write_document(bool binary, bool compress, int minor_version = 0,
                       bool compress_after_open = false, bool small_font = false)
{
    static int count = 0;
    Written w;
    w.path = temp_path("compressed-" + std::to_string(++count) + ".pdf");
    PDF_info *info = PDF_get_info();
    if (info == nullptr)
        return w;
    info->binary_mode = binary ? 1 : 0;
    info->compress = compress && !compress_after_open ? 1 : 0;
    info->minor_version = minor_version;
    info->font_path = small_font ? small_font_folder().c_str() : font_folder().c_str();
    info->creation_time = 1767225600;
    record_reports(info);
    clear_reports();
    FILE *fp = std::fopen(w.path.c_str(), "wb");
    PDF *pdf = PDF_open(fp, info);
    if (pdf == nullptr) {
        // Nothing was handed over.
        std::fclose(fp);
        PDF_free(info);
        w.file = read_file(w.path);
        return w;
    }
    if (compress_after_open)
        info->compress = 1;

    PDF_begin_page(pdf, 300, 200);
    PDF_setrgbcolor(pdf, 0.2, 0.4, 0.6);
    PDF_rect(pdf, 10, 10, 280, 20);
    PDF_fill_stroke(pdf);
    PDF_set_font(pdf, "Helvetica", 14, PDF_WINANSI);
    PDF_show_xy(pdf, "Standard font", 20, 160);
    PDF_set_font(pdf, "NimbusSans-Regular", 14, PDF_WINANSI);
    PDF_show_xy(pdf, "Embedded font", 20, 130);
    unsigned char samples[16] = {0, 30, 60, 90, 120, 150, 180, 210, 240, 255, 0, 0, 255, 255, 9, 9};
    PDF_image image{};
    image.filename = "memory";
    image.width = 4;
    image.height = 4;
    image.bpc = 8;
    image.components = 1;
    image.colorspace = PDF_DEVICE_GRAY;
    image.filter = PDF_FILTER_NONE;
    PDF_data_source_from_buf(pdf, &image.src, samples, sizeof samples);
    PDF_place_image(pdf, &image, 200, 100, 10);
    PDF_moveto(pdf, 10, 50);
    PDF_lineto(pdf, 290, 50);
    PDF_stroke(pdf);
    PDF_begin_page(pdf, 100, 100);
    PDF_set_font(pdf, "Helvetica", 10, PDF_WINANSI);
    PDF_show_xy(pdf, "Page two", 10, 50);
    PDF_close(pdf);
    w.reports = reports();
    w.file = read_file(w.path);
    keep_document(w.file);
    return w;
}

// With compression every content stream and the font program hold zlib
// data that decode to exactly the bytes of the same document written
// without it, the program's part lengths unchanged; the image's own data
// are left alone. In ASCII mode the deflated data are ASCII85 on top, and
// the file stays 7-bit.
TEST(CompressedDocument, DecodesToThePlainDocument)
{
    Written plain_written = write_document(true, false);
    ASSERT_TRUE(plain_written.reports.empty());
    PdfFile plain(plain_written.file);
    ASSERT_EQ(plain.problems(), std::vector<std::string>{});
    std::vector<long> ids = content_streams(plain);
    ASSERT_EQ(ids.size(), 3u);
    long font_file = stream_with(plain, "Length1");
    long image = stream_with(plain, "Subtype");
    ASSERT_GT(font_file, 0);
    ASSERT_GT(image, 0);

    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        Written written = write_document(binary, true);
        EXPECT_TRUE(written.reports.empty());
        PdfFile packed(written.file);
        EXPECT_EQ(packed.problems(), std::vector<std::string>{});
        EXPECT_EQ(packed.version(), "1.2");
        EXPECT_EQ(content_streams(packed), ids);
        EXPECT_EQ(stream_with(packed, "Length1"), font_file);
        std::vector<std::string> expected_filters = {"FlateDecode"};
        if (!binary)
            expected_filters.insert(expected_filters.begin(), "ASCII85Decode");
        std::vector<long> deflated = ids;
        deflated.push_back(font_file);
        for (long id : deflated) {
            SCOPED_TRACE(id);
            EXPECT_EQ(filters(packed, id), expected_filters);
            const PdfObject *o = packed.find(id);
            ASSERT_TRUE(o != nullptr && o->decoded.has_value());
            EXPECT_TRUE(*o->decoded == *plain.find(id)->decoded);
        }
        for (const char *key : {"Length1", "Length2", "Length3"}) {
            EXPECT_EQ(packed.number(packed.get(*packed.object(font_file), key)),
                      plain.number(plain.get(*plain.object(font_file), key)))
                << key;
        }
        EXPECT_EQ(filters(packed, image),
                  binary ? std::vector<std::string>{} : std::vector<std::string>{"ASCII85Decode"});
        ASSERT_EQ(packed.pages().size(), 2u);
        for (std::size_t page = 0; page < 2; ++page)
            EXPECT_EQ(packed.pages()[page].contents, plain.pages()[page].contents);
        if (!binary) {
            std::size_t body = written.file.find("1 0 obj\n");
            for (std::size_t i = body; i < written.file.size(); ++i)
                ASSERT_LT(static_cast<unsigned char>(written.file[i]), 128u) << "at " << i;
        }

        EXPECT_EQ(qpdf_problems(written.path), "");
        CommandResult fonts = run({"pdffonts", written.path});
        EXPECT_NE(fonts.out.find("NimbusSans-Regular"), std::string::npos) << fonts.out;
        EXPECT_NE(fonts.out.find("Type 1            WinAnsi          yes"), std::string::npos)
            << fonts.out;
        std::string text = run({"pdftotext", written.path, "-"}).out;
        EXPECT_NE(text.find("Standard font"), std::string::npos) << text;
        EXPECT_NE(text.find("Embedded font"), std::string::npos) << text;
        EXPECT_NE(text.find("Page two"), std::string::npos) << text;
        CommandResult mu =
            run({"mutool", "draw", "-q", "-r", "36", "-o", temp_path("c%d.png"), written.path});
        EXPECT_EQ(mu.status, 0) << mu.err;
        EXPECT_EQ(mu.err.find("error"), std::string::npos) << mu.err;
    }
}

// Compression needs PDF 1.2: asked for before PDF_open, the header says
// so (or more, when asked); asked for later, the header is already out,
// and the document says once that it holds what its header does not allow.
TEST(CompressedDocument, HeaderVersion)
{
    EXPECT_EQ(write_document(true, true).file.substr(0, 9), "%PDF-1.2\n");
    EXPECT_EQ(write_document(true, true, 4).file.substr(0, 9), "%PDF-1.4\n");
    Written late = write_document(true, true, 0, true);
    EXPECT_EQ(late.file.substr(0, 9), "%PDF-1.1\n");
    ASSERT_EQ(late.reports.size(), 1u);
    EXPECT_EQ(late.reports[0].level, PDF_WARNING);
    EXPECT_EQ(late.reports[0].message,
              "The document holds Flate-compressed streams, which needs PDF 1.2, but its header "
              "says PDF 1.1 (raise minor_version before PDF_open)");
    EXPECT_NE(late.file.find("/Filter /FlateDecode\n"), std::string::npos);
}

// A page of running text (the first 70 lines of the licence) shrinks to a
// fraction of its size.
TEST(CompressedDocument, TextHeavyPage)
{
    std::string licence = read_file(std::string(FOLIUM_SOURCE_DIR) + "/LICENSE");
    std::vector<std::string> lines;
    for (std::size_t at = 0; lines.size() < 70 && at < licence.size();) {
        std::size_t end = licence.find('\n', at);
        lines.push_back(licence.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 70u);
    std::size_t sizes[2] = {};
    for (int compress = 0; compress < 2; ++compress) {
        TempDoc doc(true, true, "text-heavy.pdf", compress != 0 ? 2 : 0);
        doc.info()->compress = compress;
        PDF_begin_page(doc.pdf(), PDF_A4[0], PDF_A4[1]);
        PDF_set_font(doc.pdf(), "Times-Roman", 10, PDF_WINANSI);
        PDF_set_text_pos(doc.pdf(), 50, 800);
        for (const std::string &line : lines)
            PDF_continue_text(doc.pdf(), line.c_str());
        PdfFile file(doc.close());
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(qpdf_problems(doc.path()), "");
        std::vector<long> ids = content_streams(file);
        ASSERT_EQ(ids.size(), 1u);
        sizes[compress] = file.find(ids[0])->value.data.size();
    }
    RecordProperty("plain_bytes", static_cast<int>(sizes[0]));
    RecordProperty("compressed_bytes", static_cast<int>(sizes[1]));
    EXPECT_GT(sizes[0], 3000u);
    EXPECT_LT(sizes[1] * 2, sizes[0]);
}

// A document sets zlib up once, however many streams it compresses: each
// page's content stream is what a zlib stream of its own makes of the
// plain page's (zlib's default level), and twenty pages take no more
// allocations for compression than five.
TEST(CompressedDocument, OneZlibStreamForEveryStream)
{
    auto write_pages = [](int pages, bool compress, long long *allocations) {
        TempDoc doc(true, true, "pages.pdf", compress ? 2 : 0);
        doc.info()->compress = compress ? 1 : 0;
        long long before = pdf_work_done().allocations;
        for (int p = 0; p < pages; ++p) {
            PDF_begin_page(doc.pdf(), 200, 200);
            PDF_set_font(doc.pdf(), "Courier", 12, PDF_WINANSI);
            std::string text =
                "page " + std::to_string(p) + std::string(static_cast<std::size_t>(p) * 7, 'x');
            PDF_show_xy(doc.pdf(), text.c_str(), 10, 100);
            PDF_rect(doc.pdf(), 5, 5, p + 1, 10);
            PDF_fill(doc.pdf());
            PDF_end_page(doc.pdf());
        }
        *allocations = pdf_work_done().allocations - before;
        return doc.close();
    };
    long long plain5 = 0, packed5 = 0, plain20 = 0, packed20 = 0;
    write_pages(5, false, &plain5);
    write_pages(5, true, &packed5);
    PdfFile plain(write_pages(20, false, &plain20));
    PdfFile packed(write_pages(20, true, &packed20));
    EXPECT_EQ(packed20 - plain20, packed5 - plain5);
    std::vector<long> ids = content_streams(plain);
    ASSERT_EQ(ids.size(), 20u);
    ASSERT_EQ(content_streams(packed), ids);
    for (long id : ids) {
        SCOPED_TRACE(id);
        const std::string &page = *plain.find(id)->decoded;
        uLongf size = compressBound(static_cast<uLong>(page.size()));
        std::string alone(size, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(alone.data()), &size,
                            reinterpret_cast<const Bytef *>(page.data()),
                            static_cast<uLong>(page.size()), Z_DEFAULT_COMPRESSION),
                  Z_OK);
        alone.resize(size);
        EXPECT_TRUE(packed.find(id)->value.data == alone);
    }
}

// Memory that runs out anywhere in a compressed document: no crash, and
// no document passes for good that is not: either it is complete and the
// same as with enough memory, or a fatal report said it is not.
TEST(CompressedDocument, MemoryRunsOutAnywhere)
{
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        Written full = write_document(binary, true, 0, false, true);
        EXPECT_TRUE(full.reports.empty());
        ASSERT_NE(full.file.find("%%EOF"), std::string::npos);
        EXPECT_EQ(qpdf_problems(full.path), "");
        Written w;
        long end = sweep_allocations([&] { w = write_document(binary, true, 0, false, true); },
                                     [&](const AllocationRun &run) {
                                         SCOPED_TRACE(run.n);
                                         if (!run.met) {
                                             EXPECT_EQ(w.file, full.file);
                                             return;
                                         }
                                         bool fatal = false;
                                         for (const Report &r : w.reports)
                                             fatal = fatal || r.level == PDF_FATAL_ERROR;
                                         // Without the records (PDF_get_info, PDF_open) nothing is
                                         // written, and nothing can be reported.
                                         if (w.reports.empty() && w.file.empty())
                                             return;
                                         if (w.file != full.file) {
                                             EXPECT_TRUE(fatal) << run.err;
                                         }
                                     },
                                     600);
        EXPECT_GT(end, 20); // the zlib allocations of four streams among them
        EXPECT_LE(end, 600);
    }
}

} // namespace
