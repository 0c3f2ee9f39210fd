// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// conversion_test.cpp - snapleaf on real JPEG files: pages, bookmarks, embedded data, readers.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using snapleaf_test::sh;

// One sample JPEG of the suite's image folder.
struct Sample {
    std::string name; // as typed on the command line, relative to the folder
    std::string size; // page size as pdfinfo prints it
    // Largest mean difference per channel value of a rendered page from
    // ImageMagick's decode. Poppler turns CMYK into RGB with a press-like
    // table (pure cyan comes out as 0,173,239, not 0,255,255), so CMYK gets
    // more room; a colour negative is still about 170 away.
    double tolerance;
};

// Colour (with a space and parentheses in a subfolder's name), grey, and
// CMYK with the Adobe segment ImageMagick writes for it.
const std::vector<Sample> samples = {
    {"a.jpg", "40 x 30", 8},
    {"./sub/b (1).jpg", "25 x 60", 8},
    {"sub/c.jpg", "30 x 20", 48},
};

class Conversion : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        dir_ = new std::string(snapleaf_test::make_workspace());
        const std::string &d = *dir_;
        sh("mkdir -p '" + d + "/sub'");
        sh("cd '" + d + "' && convert -size 40x30 gradient:red-blue -strip a.jpg");
        sh("cd '" + d +
           "' && convert -size 25x60 gradient:white-black -type Grayscale -strip "
           "'sub/b (1).jpg'");
        sh("cd '" + d +
           "' && convert -size 10x20 xc:cyan -size 10x20 xc:magenta -size 10x20 "
           "xc:yellow +append -colorspace CMYK -strip sub/c.jpg");
        sh("cd '" + d +
           "' && convert -seed 1 -size 500x500 xc:gray +noise Random -quality 95 "
           "big.jpg");
        // A GIF cut off in its header: no reader takes it.
        folium_test::write_file(d + "/pic.gif", "GIF89a\x08");
        sh("cd '" + d + "' && echo text > notes.txt");
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    static folium_test::CommandResult convert(const std::vector<std::string> &args)
    {
        return snapleaf_test::snapleaf(args, *dir_);
    }
    static std::string path(const std::string &name) { return *dir_ + "/" + name; }

    static std::string *dir_;
};

std::string *Conversion::dir_ = nullptr;

TEST_F(Conversion, OnePagePerImageInBothModes)
{
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII mode" : "binary mode");
        std::string out = ascii ? "ascii.pdf" : "binary.pdf";
        std::vector<std::string> args{"-o", out};
        if (ascii)
            args.insert(args.begin(), "-a");
        std::string err;
        for (const Sample &s : samples) {
            args.push_back(s.name);
            err += "Processing image file " + s.name + "...\n";
        }

        folium_test::CommandResult r = convert(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.out, "");

        std::string pdf = path(out);
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
        std::vector<std::string> sizes;
        std::vector<std::pair<int, std::string>> bookmarks;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            sizes.push_back(samples[i].size);
            bookmarks.emplace_back(static_cast<int>(i) + 1, samples[i].name);
        }
        EXPECT_EQ(snapleaf_test::page_sizes(pdf), sizes);
        EXPECT_EQ(snapleaf_test::outline(pdf), bookmarks);

        // ASCII mode keeps every byte after the header's binary comment line
        // 7-bit; binary mode carries the JPEG bytes as they are.
        std::string bytes = folium_test::read_file(pdf);
        std::size_t body = bytes.find('\n', bytes.find('\n') + 1) + 1;
        bool seven_bit = true;
        for (std::size_t i = body; i < bytes.size(); ++i)
            seven_bit = seven_bit && static_cast<unsigned char>(bytes[i]) < 0x80;
        EXPECT_EQ(seven_bit, ascii);

        // Each image's data, decoded by poppler from the file, is the JPEG
        // file unchanged.
        std::string prefix = path(out + "-image");
        sh("pdfimages -j '" + pdf + "' '" + prefix + "'");
        for (std::size_t i = 0; i < samples.size(); ++i) {
            SCOPED_TRACE(samples[i].name);
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "-%03zu.jpg", i);
            EXPECT_EQ(folium_test::read_file(prefix + suffix),
                      folium_test::read_file(path(samples[i].name)));
        }
    }
}

TEST_F(Conversion, QuietAndOrientationOptionsKeepTheDocument)
{
    // -q drops the progress lines only; --no-auto-rotate keeps the stored
    // orientation, which these images, stating none, keep anyway. Either
    // way the document is the one a plain run writes.
    std::vector<std::string> images{samples[0].name, samples[1].name, samples[2].name};
    auto run = [&](std::vector<std::string> options, const std::string &out) {
        options.insert(options.end(), {"-o", out});
        options.insert(options.end(), images.begin(), images.end());
        folium_test::CommandResult r = convert(options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        return std::make_pair(r.err,
                              folium_test::mask_creation_date(folium_test::read_file(path(out))));
    };
    auto [plain_err, plain] = run({}, "plain.pdf");
    auto [quiet_err, quiet] = run({"-q"}, "quiet.pdf");
    auto [kept_err, kept] = run({"--no-auto-rotate", "--quiet"}, "kept.pdf");
    EXPECT_NE(plain_err, "");
    EXPECT_EQ(quiet_err, "");
    EXPECT_EQ(kept_err, "");
    EXPECT_EQ(folium_test::qpdf_problems(path("plain.pdf")), "");
    EXPECT_EQ(quiet, plain);
    EXPECT_EQ(kept, plain);
}

TEST_F(Conversion, PagesRenderAsTheImagesInPopplerAndMupdf)
{
    ASSERT_EQ(
        convert({"-o", "render.pdf", samples[0].name, samples[1].name, samples[2].name}).status, 0);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        std::string page = std::to_string(i + 1);
        std::string base = path("render-" + page);
        sh("convert '" + path(samples[i].name) + "' -colorspace sRGB -type TrueColor 'ppm:" + base +
           "-expected.ppm'");
        sh("pdftoppm -r 72 -f " + page + " -l " + page + " -singlefile '" + path("render.pdf") +
           "' '" + base + "-poppler'");
        sh("mutool draw -q -r 72 -o '" + base + "-mupdf.ppm' '" + path("render.pdf") + "' " + page);

        folium_test::Pixmap expected = folium_test::read_pnm(base + "-expected.ppm");
        ASSERT_GT(expected.width, 0);
        for (const char *reader : {"poppler", "mupdf"}) {
            SCOPED_TRACE(reader);
            folium_test::Pixmap got = folium_test::read_pnm(base + "-" + reader + ".ppm");
            ASSERT_EQ(got.width, expected.width);
            ASSERT_EQ(got.height, expected.height);
            EXPECT_LT(folium_test::mean_difference(got, expected), samples[i].tolerance);
        }
    }
}

TEST_F(Conversion, UnreadableImagesAreSkippedAndTheRunGoesOn)
{
    // A missing file and one under a regular file cannot be opened, a
    // folder cannot be read, a broken GIF and a text file are refused: each
    // with its reason, and none is given to a reader that would name the
    // wrong format.
    folium_test::CommandResult r = convert({"-o", "skips.pdf", "missing.jpg", "notes.txt/a.jpg",
                                            "sub", "pic.gif", "a.jpg", "notes.txt"});
    EXPECT_EQ(r.status, 0);
    auto skipped = [](const std::string &name, const std::string &reason) {
        return "Processing image file " + name + "...\nsnapleaf: " + name + ": " + reason +
               "\nError: Couldn't analyze image " + name + " - skipped.\n";
    };
    EXPECT_EQ(r.err, skipped("missing.jpg", "No such file or directory") +
                         skipped("notes.txt/a.jpg", "Not a directory") +
                         skipped("sub", "Is a directory") +
                         skipped("pic.gif", "a GIF file cut short before its first image") +
                         "Processing image file a.jpg...\n" +
                         skipped("notes.txt", "a text file, not an image format snapleaf reads (" +
                                                  snapleaf_test::format_names() + ")"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folium_test::qpdf_problems(path("skips.pdf")), "");
    EXPECT_EQ(snapleaf_test::page_sizes(path("skips.pdf")), std::vector<std::string>{"40 x 30"});
    EXPECT_EQ(snapleaf_test::outline(path("skips.pdf")),
              (std::vector<std::pair<int, std::string>>{{1, "a.jpg"}}));
}

// The reader is chosen by what a file holds, not by its name. A JPEG file
// with other bytes before its start of image (a MacBinary header) matches
// no signature and still goes to the JPEG reader, which takes it.
TEST_F(Conversion, ReaderChosenByTheFilesContent)
{
    std::string jpeg = folium_test::read_file(path("a.jpg"));
    folium_test::write_file(path("photo.gif"), jpeg);
    folium_test::write_file(path("no-extension"), jpeg);
    folium_test::write_file(path("mac.jpg"), std::string(128, '\x01') + jpeg);
    folium_test::CommandResult r =
        convert({"-q", "-o", "content.pdf", "photo.gif", "no-extension", "mac.jpg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(folium_test::qpdf_problems(path("content.pdf")), "");
    EXPECT_EQ(snapleaf_test::page_sizes(path("content.pdf")),
              (std::vector<std::string>{"40 x 30", "40 x 30", "40 x 30"}));
    EXPECT_EQ(snapleaf_test::outline(path("content.pdf")),
              (std::vector<std::pair<int, std::string>>{
                  {1, "photo.gif"}, {2, "no-extension"}, {3, "mac.jpg"}}));
}

// Screenshots, scans, graphics and photos in one run: one page per file,
// each as large as its picture, in the order given, in both modes. A PNG
// named like a JPEG goes to the PNG reader. The header names the version
// the soft mask of the screenshot's alpha channel needs, so no reader is
// told less than the document holds, and nothing is reported.
TEST_F(Conversion, PngGifAndJpegInOneDocument)
{
    sh("cd '" + path("") +
       "' && convert -size 30x20 gradient:red-blue -alpha set -channel A "
       "-evaluate set 50% +channel -depth 8 shot.png && convert -size 24x16 "
       "gradient:white-black -colorspace Gray -depth 8 scan.png && convert -size 12x10 "
       "xc:green logo.gif && convert -size 14x12 xc:orange PNG:not-a-jpeg.jpg");
    for (const char *mode : {"", "-a"}) {
        SCOPED_TRACE(*mode != '\0' ? "ASCII mode" : "binary mode");
        std::vector<std::string> args{"-q",       "-o",       "mixed.pdf", "shot.png",
                                      "scan.png", "logo.gif", "a.jpg",     "not-a-jpeg.jpg"};
        if (*mode != '\0')
            args.insert(args.begin(), mode);
        folium_test::CommandResult r = convert(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(folium_test::read_file(path("mixed.pdf")).substr(0, 9), "%PDF-1.4\n");
        EXPECT_EQ(folium_test::qpdf_problems(path("mixed.pdf")), "");
        EXPECT_EQ(
            snapleaf_test::page_sizes(path("mixed.pdf")),
            (std::vector<std::string>{"30 x 20", "24 x 16", "12 x 10", "40 x 30", "14 x 12"}));
        EXPECT_EQ(snapleaf_test::outline(path("mixed.pdf")).size(), 5u);
    }
}

TEST_F(Conversion, AFailedWriteIsNeverASuccess)
{
    // A small document fails when the stream is closed; a large image fails
    // while its data is copied. Either way the run ends with a fatal report.
    for (const char *image : {"a.jpg", "big.jpg"}) {
        for (const char *mode : {"", "-a"}) {
            SCOPED_TRACE(std::string(image) + " " + mode);
            std::vector<std::string> args{"-o", "/dev/full", image};
            if (*mode != '\0')
                args.insert(args.begin(), mode);
            folium_test::CommandResult r = convert(args);
            EXPECT_EQ(r.status, 99);
            EXPECT_EQ(r.err.rfind("Processing image file " + std::string(image) + "...\n", 0), 0u)
                << r.err;
            EXPECT_NE(r.err.find("Folium fatal error: "), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

} // namespace
