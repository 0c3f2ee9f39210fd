// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// prepare_test.cpp - images decoded and compressed ahead, in other threads, then put: the same
// document, the same reports.
#include "image/image_internal.h"
#include "reader_test_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace image_test;
using namespace reader_test;
using folium_test::reports;
using folium_test::TempDoc;

// The opener of a file by its first bytes, as a converter picks one; a
// name that ends in "#k" opens frame k of an animation.
PDF_image *open_any(PDF *pdf, const std::string &name)
{
    std::size_t hash = name.rfind('#');
    // The readers keep the name they are given: it must outlive the record.
    static std::set<std::string> names;
    const std::string &path = *names.insert(name.substr(0, hash)).first;
    int frame = hash == std::string::npos ? -1 : std::stoi(name.substr(hash + 1));
    std::string head = folium_test::read_file(path).substr(0, 4);
    if (head == "\x89PNG")
        return PDF_open_PNG(pdf, path.c_str());
    if (head.rfind("GIF", 0) == 0)
        return frame >= 0 ? PDF_open_GIF_frame(pdf, path.c_str(), frame)
                          : PDF_open_GIF(pdf, path.c_str());
    if (head == "RIFF")
        return frame >= 0 ? PDF_open_WebP_frame(pdf, path.c_str(), frame)
                          : PDF_open_WebP(pdf, path.c_str());
    if (head == "II*" + std::string(1, '\0') || head == "MM" + std::string(1, '\0') + "*")
        return PDF_open_TIFF(pdf, path.c_str());
    return PDF_open_JPEG(pdf, path.c_str());
}

// How the images reach the document.
struct Way {
    const char *what;
    bool prepared;
    std::size_t memory_limit; // with a spill file when not 0
};

struct Written {
    std::string path;
    std::string pdf;
    int status;
    std::vector<folium_test::Report> reports;
};

// One page per file: opened with the document and decoded while it is
// written, or opened without one, prepared in a thread of its own per
// file (each with a spill file of its own), and put in order afterwards.
Written write_pages(const std::vector<std::string> &files, bool binary, const Way &way)
{
    TempDoc doc(binary, true, "doc.pdf", 5);
    std::vector<PDF_image *> images(files.size(), nullptr);
    std::vector<int> spills(files.size(), -1);
    if (way.prepared) {
        std::vector<std::thread> workers;
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string spill_path = folium_test::temp_path("spill");
            spills[i] = open(spill_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
            EXPECT_GE(spills[i], 0);
            unlink(spill_path.c_str());
            workers.emplace_back([&, i] {
                images[i] = open_any(nullptr, files[i]);
                if (images[i] != nullptr) {
                    EXPECT_EQ(PDF_prepare_image(images[i], way.memory_limit,
                                                way.memory_limit != 0 ? spills[i] : -1),
                              0);
                }
            });
        }
        for (std::thread &t : workers)
            t.join();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        PDF_image *image = way.prepared ? images[i] : open_any(doc.pdf(), files[i]);
        if (image == nullptr)
            continue;
        PDF_begin_page(doc.pdf(), image->width, image->height);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        PDF_end_page(doc.pdf());
    }
    Written w;
    w.path = doc.path();
    w.pdf = folium_test::mask_creation_date(doc.close());
    w.status = doc.status();
    w.reports = reports();
    for (int spill : spills)
        if (spill >= 0)
            close(spill);
    return w;
}

std::string made_by_convert(const std::string &name, const std::vector<std::string> &args)
{
    std::string path = folium_test::temp_path(name);
    std::vector<std::string> argv{"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(path);
    folium_test::CommandResult r = folium_test::run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
}

// Pictures of every kind a reader decodes, and of the kinds it carries.
std::vector<std::string> pictures()
{
    // The seed comes first: it sets the plasma's noise, which is the same
    // on every run.
    const std::vector<std::string> soft = {"-seed",
                                           "5",
                                           "-size",
                                           "60x40",
                                           "plasma:fractal",
                                           "(",
                                           "-size",
                                           "60x40",
                                           "radial-gradient:white-black",
                                           ")",
                                           "-alpha",
                                           "off",
                                           "-compose",
                                           "copy_opacity",
                                           "-composite"};
    auto with = [&soft](std::vector<std::string> more) {
        std::vector<std::string> args = soft;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    return {
        made_by_convert("rgba.png", with({"-depth", "8", "-define", "png:color-type=6"})),
        made_by_convert("grey-alpha16.png", with({"-colorspace", "Gray", "-depth", "16", "-define",
                                                  "png:color-type=4"})),
        made_by_convert("adam7.png", with({"-depth", "8", "-interlace", "PNG"})),
        made_by_convert("carried.png", {"-size", "50x30", "gradient:red-blue", "-depth", "8",
                                        "-define", "png:color-type=2"}),
        made_by_convert("palette.gif", {"-size", "50x30", "gradient:red-blue", "-colors", "32",
                                        "-interlace", "GIF"}),
        made_by_convert("photo.jpg", {"-size", "50x30", "gradient:orange-teal"}),
        made_by_convert("decoded.tif", with({"-depth", "8", "-compress", "RLE"})),
        made_by_convert("fax.tif", {"-size", "64x40", "gradient:white-black", "-threshold", "50%",
                                    "-compress", "Group4"}),
        made_by_convert("alpha.webp", with({"-define", "webp:lossless=true"})),
        made_by_convert("anim.gif",
                        {"-delay", "10", "-size", "50x30", "gradient:red-blue", "-colors", "16",
                         "(", "+clone", "-flop", ")", "-dispose", "Background"}) +
            "#1",
    };
}

// Whether a record has streams to prepare: those the library decodes, not
// those carried from the file; none once prepared.
TEST(PreparedImages, WhichRecordsDecode)
{
    std::vector<std::string> files = pictures();
    const int decodes[] = {1, 1, 1, 0, 1, 0, 1, 0, 1, 1};
    ASSERT_EQ(files.size(), std::size(decodes));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        PDF_image *image = open_any(nullptr, files[i]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(PDF_image_decodes(image), decodes[i]);
        EXPECT_EQ(PDF_prepare_image(image, 0, -1), 0);
        EXPECT_EQ(PDF_image_decodes(image), 0);
        PDF_close_image(nullptr, image);
    }
    EXPECT_EQ(PDF_image_decodes(nullptr), 0);
}

// Prepared in threads, held in memory or spilled to a file almost whole,
// the images make the very document that decoding them while it is
// written makes.
TEST(PreparedImages, TheSameDocument)
{
    std::vector<std::string> files = pictures();
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        Written direct = write_pages(files, binary, {"decoded while written", false, 0});
        ASSERT_EQ(direct.status, 0);
        ASSERT_TRUE(direct.reports.empty());
        EXPECT_EQ(folium_test::qpdf_problems(direct.path), "");
        for (const Way &way : {Way{"prepared in memory", true, 0}, Way{"spilled", true, 7}}) {
            SCOPED_TRACE(way.what);
            Written w = write_pages(files, binary, way);
            EXPECT_EQ(w.status, 0);
            EXPECT_TRUE(w.reports.empty());
            EXPECT_TRUE(w.pdf == direct.pdf);
        }
    }
}

// What decoding reports comes when the image is put, as it comes when the
// image is decoded then: damage of a GIF as a warning in a complete
// document; a PNG whose data end early is refused when it is opened, in
// either way, and the pictures beside it are unharmed.
TEST(PreparedImages, TheSameReports)
{
    std::vector<std::string> files = pictures();
    std::string gif = folium_test::read_file(files[4]);
    std::string damaged_gif =
        temp_file("damaged.gif", gif.substr(0, gif.size() - gif.size() / 3) + ";");
    PngFile short_png;
    short_png.width = 40;
    short_png.height = 30;
    short_png.colour = 6;
    short_png.image_data = deflated(png_rows(10, 160, [](std::uint32_t y, std::size_t i) {
        return static_cast<unsigned char>(y * 7 + i);
    }));
    std::string cut_png = temp_file("cut.png", short_png.bytes());
    for (const std::vector<std::string> &set :
         {std::vector<std::string>{files[0], damaged_gif, files[5]},
          std::vector<std::string>{files[5], cut_png, files[0]}}) {
        Written direct = write_pages(set, true, {"decoded while written", false, 0});
        ASSERT_EQ(direct.reports.empty(), set[1] == cut_png);
        if (set[1] == cut_png) {
            EXPECT_EQ(direct.status, 0);
            EXPECT_EQ(folium_test::qpdf_problems(direct.path), "");
        }
        for (const Way &way : {Way{"prepared in memory", true, 0}, Way{"spilled", true, 7}}) {
            SCOPED_TRACE(way.what);
            Written w = write_pages(set, true, way);
            EXPECT_EQ(w.status, direct.status);
            ASSERT_EQ(w.reports.size(), direct.reports.size());
            for (std::size_t i = 0; i < w.reports.size(); ++i) {
                EXPECT_EQ(w.reports[i].level, direct.reports[i].level);
                EXPECT_EQ(w.reports[i].message, direct.reports[i].message);
            }
            if (direct.status == 0) {
                EXPECT_TRUE(w.pdf == direct.pdf);
            }
        }
    }
}

// Memory that runs out at any allocation of a preparation: the record is
// left as it was (-1, and the document decodes it itself), or the failure
// is reported to the document when the image is put. Nothing passes for a
// complete document that is not; nothing leaks.
TEST(PreparedImages, MemoryRunsOutAtEachAllocation)
{
    std::string path = pictures()[0];
    bool completed = false;
    for (long n = 1; n < 300 && !completed; ++n) {
        SCOPED_TRACE(n);
        TempDoc doc(true, true, "doc.pdf", 5);
        PDF_image *image = PDF_open_PNG(nullptr, path.c_str());
        ASSERT_NE(image, nullptr);
        testing::internal::CaptureStderr();
        pdf_malloc_fail_after(n);
        int prepared = PDF_prepare_image(image, 0, -1);
        pdf_malloc_fail_after(0);
        std::string err = testing::internal::GetCapturedStderr();
        PDF_begin_page(doc.pdf(), image->width, image->height);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        PDF_end_page(doc.pdf());
        doc.close();
        if (err.empty()) {
            completed = true;
            EXPECT_EQ(prepared, 0);
            EXPECT_EQ(doc.status(), 0);
            continue;
        }
        EXPECT_NE(err.find("FOLIUM: couldn't allocate memory in "), std::string::npos) << err;
        if (prepared == -1) {
            EXPECT_EQ(doc.status(), 0);
            EXPECT_TRUE(reports().empty());
        } else {
            EXPECT_EQ(doc.status(), -1);
            ASSERT_FALSE(reports().empty());
            EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
        }
    }
    EXPECT_TRUE(completed);
}

// A spill file that cannot take the data fails the document when the
// image is put, saying why.
TEST(PreparedImages, ASpillFileThatFails)
{
    std::string path = pictures()[0];
    std::string spill_path = folium_test::temp_path("read-only-spill");
    folium_test::write_file(spill_path, "");
    int spill = open(spill_path.c_str(), O_RDONLY);
    ASSERT_GE(spill, 0);
    TempDoc doc(true, true, "doc.pdf", 5);
    PDF_image *image = PDF_open_PNG(nullptr, path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PDF_prepare_image(image, 1, spill), 0);
    PDF_begin_page(doc.pdf(), image->width, image->height);
    PDF_place_image(doc.pdf(), image, 0, 0, 1);
    PDF_close_image(doc.pdf(), image);
    doc.close();
    close(spill);
    EXPECT_EQ(doc.status(), -1);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message.rfind("Couldn't write the prepared data of an image to its "
                                         "spill file (",
                                         0),
              0u)
        << reports()[0].message;
}

} // namespace
