// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_real_test.cpp - JPEG files made by cjpeg, ImageMagick and exiftool: progressive ones,
// restart intervals, thumbnails, trailing video and Adobe segments where encoders put them.
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace jpeg_test;
using folium_test::Pixmap;
using folium_test::reports;
using folium_test::TempDoc;

// A picture with detail in every block: a gradient over coloured bars.
std::string source_picture(const std::string &name)
{
    std::string path = folium_test::temp_path(name);
    folium_test::CommandResult r = folium_test::run(
        {"convert", "-size", "32x40", "xc:red", "xc:lime", "xc:blue", "+append", "(", "-size",
         "96x24", "gradient:yellow-navy", ")", "-append", "-type", "TrueColor", "ppm:" + path});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

// cjpeg's file of the picture with the options given.
std::string cjpeg(const std::vector<std::string> &options, const std::string &name)
{
    std::string out = folium_test::temp_path(name);
    std::vector<std::string> args = {"cjpeg"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-outfile", out, source_picture("source.ppm")});
    must_run(args);
    return out;
}

// djpeg's decode, as RGB.
Pixmap djpeg(const std::string &jpeg)
{
    std::string out = folium_test::temp_path("djpeg.pnm");
    folium_test::run({"djpeg", "-pnm", "-outfile", out, jpeg});
    Pixmap p = folium_test::read_pnm(out);
    if (p.channels == 1) {
        Pixmap rgb{p.width, p.height, 3, {}};
        for (unsigned char v : p.data)
            rgb.data.insert(rgb.data.end(), 3, v);
        return rgb;
    }
    return p;
}

// Both readers draw the document's page as djpeg decodes the file. Poppler
// decodes with its own upsampling of the colour planes, some 5 levels off
// djpeg's at the sharp edges of these pictures, the same for baseline and
// progressive files; a page it could not draw is white, over 100 off.
void expect_drawn_like_djpeg(const std::string &pdf, const std::string &jpeg)
{
    std::string path = temp_file("drawn.pdf", pdf);
    EXPECT_EQ(folium_test::qpdf_problems(path), "");
    Pixmap reference = djpeg(jpeg);
    EXPECT_LT(folium_test::mean_difference(render_mupdf(path, 1), reference), 2.0) << "mupdf";
    EXPECT_LT(folium_test::mean_difference(render_poppler(path, 1), reference), 6.0) << "poppler";
}

// Markers of entropy-coded data: restart markers after the first scan.
int restart_markers(const std::string &jpeg)
{
    std::vector<Part> parts = segments_of(jpeg);
    if (parts.empty() || parts.back().marker != 0xDA)
        return 0;
    int count = 0;
    for (std::size_t at = parts.back().offset + parts.back().size; at + 1 < jpeg.size(); ++at) {
        int c = static_cast<unsigned char>(jpeg[at + 1]);
        if (static_cast<unsigned char>(jpeg[at]) == 0xFF && c >= 0xD0 && c <= 0xD7)
            ++count;
    }
    return count;
}

// Progressive files, the form of most web images: taken, their documents
// say PDF 1.3, and both readers draw them as djpeg decodes them.
TEST(JpegReal, ProgressiveFiles)
{
    struct Case {
        const char *what;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"colour", {"-progressive", "-quality", "90"}},
        {"grey", {"-progressive", "-grayscale", "-quality", "90"}},
        {"colour, restart every row", {"-progressive", "-restart", "1", "-quality", "75"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string jpeg = cjpeg(c.options, "progressive.jpg");
        PDF_image *image = PDF_open_JPEG(nullptr, jpeg.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->data_minor_version, 3);
        EXPECT_EQ(PDF_image_minor_version(image), 3);
        PDF_close_image(nullptr, image);

        std::string pdf = document_of(jpeg, true);
        EXPECT_TRUE(reports().empty());
        EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.3\n");
        EXPECT_EQ(written_image(pdf).data, folium_test::read_file(jpeg));
        expect_drawn_like_djpeg(pdf, jpeg);
    }

    // ImageMagick's progressive CMYK file, Adobe's segment and all.
    std::string plain = make_jpeg(Sample::cmyk);
    std::string cmyk = folium_test::temp_path("progressive-cmyk.jpg");
    must_run({"convert", plain, "-interlace", "JPEG", cmyk});
    std::string pdf_path = temp_file("cmyk.pdf", document_of(cmyk, true));
    expect_matches(pdf_path, 1, decode_reference(cmyk), Sample::cmyk);

    // A document that was opened for PDF 1.1 is told what it lacks.
    TempDoc doc;
    std::string jpeg = cjpeg({"-progressive"}, "late.jpg");
    PDF_image *image = PDF_open_JPEG(doc.pdf(), jpeg.c_str());
    ASSERT_NE(image, nullptr);
    PDF_begin_page(doc.pdf(), image->width, image->height);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_close_image(doc.pdf(), image);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].level, PDF_WARNING);
    EXPECT_EQ(reports()[0].message, "The document holds an image, which needs PDF 1.3, but its "
                                    "header says PDF 1.1 (raise minor_version before PDF_open)");
}

// A file with restart markers and stuffed bytes in its data, then a phone's
// motion video (with a JPEG of its own in it): the stream is the image to
// its end of image and no further, in both modes, and draws as it should.
TEST(JpegReal, RestartIntervalsThenVideo)
{
    std::string jpeg_path = cjpeg({"-restart", "1", "-quality", "95"}, "restarts.jpg");
    std::string jpeg = folium_test::read_file(jpeg_path);
    ASSERT_GT(restart_markers(jpeg), 2);
    ASSERT_NE(jpeg.find(std::string("\xFF\x00", 2)), std::string::npos);
    std::string video = std::string("\0\0\0\x1C", 4) + "ftypisom" + std::string(300, '\x00') +
                        folium_test::read_file(make_jpeg(Sample::grey)) + std::string(2000, '\x42');
    std::string path = temp_file("motion.jpg", jpeg + video);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        std::string pdf = document_of(path, binary);
        EXPECT_TRUE(reports().empty());
        WrittenImage w = written_image(pdf);
        EXPECT_TRUE(w.data == jpeg) << w.data.size() << " bytes of " << jpeg.size();
        if (binary) {
            EXPECT_EQ(w.length, static_cast<long>(jpeg.size()));
        }
        expect_drawn_like_djpeg(pdf, jpeg_path);
    }
}

// exiftool puts a thumbnail, a JPEG file with its own start and end of
// image, into the EXIF segment: the image's end is still found at the end.
TEST(JpegReal, ThumbnailInsideExif)
{
    std::string photo = cjpeg({"-quality", "90"}, "photo.jpg");
    std::string thumbnail = folium_test::temp_path("thumbnail.jpg");
    must_run({"convert", photo, "-resize", "16x16", thumbnail});
    must_run({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + thumbnail, photo});
    std::string jpeg = folium_test::read_file(photo);
    std::vector<Part> parts = segments_of(jpeg);
    ASSERT_FALSE(parts.empty());
    ASSERT_EQ(parts[0].marker == 0xE1 || parts[1].marker == 0xE1, true);

    std::string path = temp_file("with-thumbnail.jpg", jpeg + "after the image");
    std::string pdf = document_of(path, true);
    EXPECT_TRUE(written_image(pdf).data == jpeg);
    expect_drawn_like_djpeg(pdf, photo);
}

// An Adobe segment after the frame header still marks the CMYK samples as
// inverted: the page is drawn as the same file with the segment in its
// usual place, and not as a colour negative.
TEST(JpegReal, AdobeSegmentAfterTheFrameHeader)
{
    std::string usual_path = make_jpeg(Sample::cmyk);
    ASSERT_NE(usual_path, "");
    std::string usual = folium_test::read_file(usual_path);
    std::string moved = move_segment(usual, 0xEE, 0xDA);
    ASSERT_NE(moved, "");
    std::vector<Part> parts = segments_of(moved);
    ASSERT_GE(parts.size(), 2u);
    ASSERT_EQ(parts[parts.size() - 2].marker, 0xEE);
    std::string moved_path = temp_file("adobe-late.jpg", moved);

    PDF_image *image = PDF_open_JPEG(nullptr, moved_path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->adobe, 1);
    PDF_close_image(nullptr, image);

    std::string late = temp_file("late.pdf", document_of(moved_path, true));
    std::string early = temp_file("early.pdf", document_of(usual_path, true));
    EXPECT_TRUE(written_image(folium_test::read_file(late)).decode);
    EXPECT_EQ(folium_test::mean_difference(render_mupdf(late, 1), render_mupdf(early, 1)), 0.0);
    expect_matches(late, 1, decode_reference(usual_path), Sample::cmyk);
}

} // namespace
