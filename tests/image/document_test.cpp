// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// document_test.cpp - whole documents of JPEG pages: object by object, and through real PDF
// readers.
#include "image/image_internal.h"
#include "image_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace image_test;
using folium_test::reports;
using folium_test::run;
using folium_test::TempDoc;

// What the converter does for each file, through the library.
void add_jpeg_page(PDF *pdf, const std::string &path)
{
    PDF_image *image = PDF_open_JPEG(pdf, path.c_str());
    ASSERT_NE(image, nullptr) << path;
    PDF_begin_page(pdf, image->width * 1.0, image->height * 1.0);
    PDF_add_outline(pdf, image->filename);
    PDF_place_image(pdf, image, 0.0, 0.0, 1.0);
    PDF_close_image(pdf, image);
    PDF_end_page(pdf);
}

// The converter's document for one JPEG, object by object. The file has
// 128 bytes of other data before its start of image, which stay out of
// the stream.
TEST(JpegDocument, OneImageObjectByObject)
{
    std::string jpeg_path = make_jpeg(Sample::colour);
    ASSERT_NE(jpeg_path, "");
    std::string jpeg = folium_test::read_file(jpeg_path);
    std::string path = temp_file("prefixed.jpg", std::string(128, '\0') + jpeg);

    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        TempDoc doc(binary);
        add_jpeg_page(doc.pdf(), path);
        std::string pdf = doc.close();
        EXPECT_TRUE(reports().empty());

        const std::vector<long> order = {1, 5, 6, 9, 10, 11, 12, 4, 13, 14, 2, 3, 7, 8};
        EXPECT_EQ(file_order(pdf), order);
        std::vector<long> offsets = xref_offsets(pdf);
        ASSERT_EQ(offsets.size(), 15u);
        for (long id = 1; id <= 14; ++id) {
            std::string header = std::to_string(id) + " 0 obj\n";
            EXPECT_EQ(pdf.compare(static_cast<std::size_t>(offsets[static_cast<std::size_t>(id)]),
                                  header.size(), header),
                      0)
                << "object " << id;
        }
        EXPECT_NE(pdf.find("trailer\n<</Size 15\n/Info 1 0 R\n/Root 3 0 R\n>>\n"),
                  std::string::npos);

        std::string xobject = object_text(pdf, 9);
        std::string filter =
            binary ? "/Filter [/DCTDecode]\n" : "/Filter [/ASCII85Decode /DCTDecode]\n";
        EXPECT_EQ(xobject.substr(0, xobject.find("stream\n") + 7),
                  "9 0 obj\n<</Type /XObject\n/Subtype /Image\n/Name /I0\n/Width 96\n"
                  "/Height 64\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n" +
                      filter + "/Length 10 0 R\n>>\nstream\n");
        std::size_t start = xobject.find("stream\n") + 7;
        std::size_t end = xobject.rfind("endstream\n");
        long length = number_after(object_text(pdf, 10), "10 0 obj\n");
        EXPECT_EQ(length, static_cast<long>(end - start));
        if (binary) {
            EXPECT_EQ(length, static_cast<long>(jpeg.size())); // file size - 128
            EXPECT_EQ(xobject.substr(start, end - start), jpeg);
        }
        EXPECT_EQ(object_text(pdf, 11),
                  "11 0 obj\n<</Length 12 0 R\n>>\nstream\nq\n96 0 0 64 0 0 cm\n/I0 Do\nQ\n"
                  "endstream\nendobj\n");
        EXPECT_EQ(object_text(pdf, 6), "6 0 obj\n0\nendobj\n");
        EXPECT_NE(object_text(pdf, 4).find("/Contents [5 0 R 11 0 R ]\n"), std::string::npos);
        EXPECT_NE(object_text(pdf, 13).find("/XObject <</I0 9 0 R\n>>\n"), std::string::npos);
        EXPECT_NE(object_text(pdf, 13).find("/ProcSet [/PDF /ImageC]\n"), std::string::npos);
        EXPECT_EQ(object_text(pdf, 14), "14 0 obj\n[ 4 0 R /Fit ]\nendobj\n");
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");
    }
}

// Grey, colour and Adobe CMYK files made by ImageMagick, in both modes:
// clean for qpdf, the right page sizes and images, and pages that look
// like ImageMagick's own decode of the files in poppler and in mupdf.
TEST(JpegDocument, RealReadersInBothModes)
{
    const Sample kinds[] = {Sample::grey, Sample::colour, Sample::cmyk};
    std::vector<std::string> paths;
    for (Sample kind : kinds) {
        paths.push_back(make_jpeg(kind));
        ASSERT_NE(paths.back(), "");
    }
    {
        TempDoc probe;
        PDF_image *cmyk = PDF_open_JPEG(probe.pdf(), paths[2].c_str());
        ASSERT_NE(cmyk, nullptr);
        EXPECT_EQ(cmyk->components, 4u);
        EXPECT_EQ(cmyk->adobe, 1);
        PDF_close_image(probe.pdf(), cmyk);
    }

    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        TempDoc doc(binary);
        for (const std::string &path : paths)
            add_jpeg_page(doc.pdf(), path);
        doc.close();
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(folium_test::qpdf_problems(doc.path()), "");

        folium_test::CommandResult info = run({"pdfinfo", "-f", "1", "-l", "3", doc.path()});
        EXPECT_NE(info.out.find("Page    1 size:  64 x 48 pts"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Page    2 size:  96 x 64 pts"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Page    3 size:  96 x 64 pts"), std::string::npos) << info.out;

        folium_test::CommandResult list = run({"pdfimages", "-list", doc.path()});
        EXPECT_EQ(list.status, 0);
        const char *rows[] = {"1     0 image      64    48  gray    1   8  jpeg",
                              "2     1 image      96    64  rgb     3   8  jpeg",
                              "3     2 image      96    64  cmyk    4   8  jpeg"};
        for (const char *row : rows)
            EXPECT_NE(list.out.find(row), std::string::npos) << list.out;

        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            expect_matches(doc.path(), static_cast<int>(i) + 1, decode_reference(paths[i]),
                           kinds[i]);
        }
    }
}

// Files the reader must refuse, fed to the converter with a good one: each
// is skipped with its reason and the message, nothing crashes or hangs, the
// document is complete and the status is 0. (Noise matches no format: the
// reason then lists those snapleaf reads, which other tests hold exactly.)
TEST(JpegDocument, BadInputIsSkippedByTheConverter)
{
    std::string good = make_jpeg(Sample::grey);
    std::string jpeg = folium_test::read_file(good);
    std::string file = temp_file("plain", "x");
    std::string dir = folium_test::temp_folder("folder.jpg");
    unsigned seed = 9;
    std::string noise(5000, '\0');
    for (char &c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    struct Bad {
        std::string path;
        std::string reason;
    };
    const std::string short_segment =
        "a damaged JPEG file: a segment shorter than its own length field";
    const Bad bad[] = {
        {temp_file("noise.jpg", noise), "not an image format snapleaf reads ("},
        // Cut before its frame header; a file cut later is accepted and written.
        {temp_file("truncated.jpg", jpeg.substr(0, 40)),
         "a JPEG file cut short before its picture data"},
        {temp_file("length0.jpg", soi() + lit("\xFF\xFE\x00\x00") + sof(0xC0, 8, 2, 3, 3)),
         short_segment},
        {temp_file("length1.jpg", soi() + lit("\xFF\xFE\x00\x01") + sof(0xC0, 8, 2, 3, 3)),
         short_segment},
        {temp_file("progressive.jpg", soi() + sof(0xC2, 8, 2, 3, 3) + eoi()),
         "a JPEG file that ends before its picture data"},
        {temp_file("empty.jpg", ""), "an empty file"},
        {dir, "Is a directory"},
        {file + "/inside.jpg", "Not a directory"},
        {folium_test::temp_path("missing.jpg"), "No such file or directory"},
    };

    for (const char *mode : {"", "-a"}) {
        SCOPED_TRACE(mode);
        std::string out = folium_test::temp_path("bad.pdf");
        std::vector<std::string> args = {folium_test::snapleaf_path()};
        if (*mode != '\0')
            args.push_back(mode);
        args.insert(args.end(), {"-o", out});
        std::string expected_err;
        for (const Bad &b : bad) {
            args.push_back(b.path);
            expected_err +=
                "Processing image file " + b.path + "...\nsnapleaf: " + b.path + ": " + b.reason;
            if (b.reason.back() == '(')
                expected_err += "@formats)";
            expected_err += "\nError: Couldn't analyze image " + b.path + " - skipped.\n";
        }
        args.push_back(good);
        expected_err += "Processing image file " + good + "...\n";

        folium_test::CommandResult r = run(args);
        EXPECT_EQ(r.status, 0);
        // The list of formats, whatever it holds, stands where @formats does.
        std::string err = r.err;
        std::size_t at = err.find("snapleaf reads (");
        if (at != std::string::npos) {
            at += 16;
            err.replace(at, err.find(')', at) - at, "@formats");
        }
        EXPECT_EQ(err, expected_err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folium_test::qpdf_problems(out), "");
        folium_test::CommandResult info = run({"pdfinfo", out});
        EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
    }
}

// A JPEG of the largest size taken (2^31 pixels, the most readers draw),
// its scan two bytes long: accepted and written; its page is as large as
// the image.
TEST(JpegDocument, LargestHeaderOnlyImage)
{
    std::string path =
        temp_file("huge.jpg", soi() + sof(0xC0, 8, 32768, 65535, 3) + sos("\x12\x34") + eoi());
    for (bool binary : {true, false}) {
        TempDoc doc(binary);
        add_jpeg_page(doc.pdf(), path);
        std::string pdf = doc.close();
        EXPECT_TRUE(reports().empty());
        EXPECT_NE(pdf.find("/MediaBox [0 0 65535 32768]\n"), std::string::npos);
        EXPECT_NE(pdf.find("q\n65535 0 0 32768 0 0 cm\n/I0 Do\nQ\n"), std::string::npos);
        // 104 bytes (69 of them the quantization table); in ASCII mode 26
        // groups, 130 digits on two lines, and "~>\n".
        EXPECT_EQ(number_after(object_text(pdf, 10), "10 0 obj\n"), binary ? 104 : 135);
    }
}

} // namespace
