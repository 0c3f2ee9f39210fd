// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// pages_test.cpp - snapleaf's pages as readers see them: sizes, placement, captions, large pages.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

using snapleaf_test::sh;

// A rectangle of a page in points, from its top-left corner as renderers
// draw it.
struct Rect {
    double left, top, right, bottom;
};

std::ostream &operator<<(std::ostream &os, const Rect &r)
{
    return os << "[" << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom << "]";
}

// The photographs are blue; captions are black; the page is white.
bool blue(const unsigned char *p) { return p[2] > 150 && p[0] < 100 && p[1] < 100; }
bool dark(const unsigned char *p) { return p[0] < 128 && p[1] < 128 && p[2] < 128; }
bool white(const unsigned char *p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
using Pixel = bool (*)(const unsigned char *rgb);

// The bounding box of the pixels that `kind` takes, in pixels of a 72-dpi
// render, which are points; none when there are none.
std::optional<Rect> bounding_box(const folium_test::Pixmap &p, Pixel kind)
{
    int left = p.width, top = p.height, right = -1, bottom = -1;
    const unsigned char *at = p.data.data();
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x, at += 3) {
            if (!kind(at))
                continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (right < 0)
        return std::nullopt;
    return Rect{double(left), double(top), double(right), double(bottom)};
}

double share_of(const folium_test::Pixmap &p, Pixel kind)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i + 2 < p.data.size(); i += 3)
        n += kind(&p.data[i]) ? 1u : 0u;
    return p.data.empty() ? 0 : double(n) / double(p.data.size() / 3);
}

// Page `page` of the document rendered at 72 dpi by poppler and by mupdf.
std::vector<std::pair<std::string, folium_test::Pixmap>> renders(const std::string &pdf, int page)
{
    std::string n = std::to_string(page);
    std::string base = pdf + "-" + n;
    sh("pdftoppm -r 72 -f " + n + " -l " + n + " -singlefile '" + pdf + "' '" + base + "-poppler'");
    sh("mutool draw -q -r 72 -o '" + base + "-mupdf.ppm' '" + pdf + "' " + n);
    return {{"poppler", folium_test::read_pnm(base + "-poppler.ppm")},
            {"mupdf", folium_test::read_pnm(base + "-mupdf.ppm")}};
}

// The first page's size as pdfinfo prints it, in points.
std::pair<double, double> page_size(const std::string &pdf)
{
    std::vector<std::string> sizes = snapleaf_test::page_sizes(pdf);
    double w = 0, h = 0;
    if (sizes.empty() || std::sscanf(sizes[0].c_str(), "%lf x %lf", &w, &h) != 2)
        ADD_FAILURE() << "no page size from pdfinfo";
    return {w, h};
}

void expect_near(const Rect &got, const Rect &want, double within)
{
    EXPECT_NEAR(got.left, want.left, within) << got << " for " << want;
    EXPECT_NEAR(got.top, want.top, within) << got << " for " << want;
    EXPECT_NEAR(got.right, want.right, within) << got << " for " << want;
    EXPECT_NEAR(got.bottom, want.bottom, within) << got << " for " << want;
}

// The fixtures: blue pictures of several shapes, one with a resolution of
// its own and one with red bands at its top and bottom. Each test runs in
// a process of its own, so each picture is made when a test first asks
// for it.
struct Fixture {
    const char *name;
    const char *make; // ImageMagick's arguments before the file name
};
const Fixture fixtures[] = {
    {"portrait.jpg", "-size 300x400 xc:blue"},
    {"landscape.jpg", "-size 400x300 xc:blue"},
    {"tall.jpg", "-size 200x400 xc:blue"},
    {"small.jpg", "-size 100x50 xc:blue"},
    {"wide.jpg", "-size 600x300 xc:blue"},
    {"dense.jpg", "-size 600x300 xc:blue -density 300 -units PixelsPerInch"},
    {"photo.jpg", "-size 300x200 xc:blue"},
    {"blue (1).jpg", "-size 300x200 xc:blue"},
    {"\xC3\xA9t\xC3\xA9 \xE2\x98\x83.jpg", "-size 300x200 xc:blue"},
    {"panorama.jpg", "-size 15000x40 xc:blue"},
    // 32-row bands keep the colours apart in the JPEG's 16-row blocks.
    {"banded.jpg", "-size 400x32 xc:red -size 400x240 xc:blue -size 400x32 xc:red -append "
                   "-sampling-factor 1x1"},
};

class Pages : public testing::Test {
  protected:
    static void SetUpTestSuite() { dir_ = new std::string(snapleaf_test::make_workspace()); }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    // Makes the pictures named, where they are not there yet.
    static void need(const std::vector<std::string> &names)
    {
        for (const std::string &name : names) {
            if (snapleaf_test::exists(path(name)))
                continue;
            const Fixture *fixture = nullptr;
            for (const Fixture &f : fixtures)
                fixture = name == f.name ? &f : fixture;
            ASSERT_NE(fixture, nullptr) << name;
            sh("cd '" + *dir_ + "' && convert " + fixture->make + " -quality 95 '" + name + "'");
        }
    }
    static folium_test::CommandResult convert(const std::vector<std::string> &args)
    {
        return snapleaf_test::snapleaf(args, *dir_);
    }
    static std::string path(const std::string &name) { return *dir_ + "/" + name; }

    static std::string *dir_;
};

std::string *Pages::dir_ = nullptr;

// One run: the options, the picture, the page's size, and where the blue
// of the picture lies on the page (in PDF's coordinates, from the lower
// left, as far as the page shows it).
struct Placement {
    const char *name;
    std::vector<std::string> options;
    const char *image;
    double width, height;
    double x0, y0, x1, y1;
};

constexpr double a4_into = 595.0 / 300;           // 300 by 400 into A4
constexpr double mm_into = 210 / 25.4 * 72 / 300; // 300 by 400 into 210 by 297 mm
constexpr double fill = 842.0 / 400;              // 400 by 304 filling landscape A4

const Placement placements[] = {
    {"default", {}, "photo.jpg", 300, 200, 0, 0, 300, 200},
    {"a4_portrait_image",
     {"-p", "a4"},
     "portrait.jpg",
     595,
     842,
     0,
     (842 - 400 * a4_into) / 2,
     595,
     (842 + 400 * a4_into) / 2},
    {"a4_landscape_image",
     {"--pagesize=a4"},
     "landscape.jpg",
     842,
     595,
     (842 - 400 * a4_into) / 2,
     0,
     (842 + 400 * a4_into) / 2,
     595},
    {"letter_with_a_36_point_margin",
     {"-p", "letter", "-m", "36"},
     "tall.jpg",
     612,
     792,
     126,
     36,
     486,
     756},
    {"millimetres",
     {"-p", "210x297mm"},
     "portrait.jpg",
     210 / 25.4 * 72,
     297 / 25.4 * 72,
     0,
     (297 / 25.4 * 72 - 400 * mm_into) / 2,
     210 / 25.4 * 72,
     (297 / 25.4 * 72 + 400 * mm_into) / 2},
    {"inches_taken_as_given", {"-p", "8.5x11in"}, "landscape.jpg", 612, 792, 0, 166.5, 612, 625.5},
    // The red bands reach past the page's top and bottom edges, by as much
    // at each: what shows of them is equal.
    {"fill",
     {"-p", "a4", "--fit=fill"},
     "banded.jpg",
     842,
     595,
     0,
     (595 - 240 * fill) / 2,
     842,
     (595 + 240 * fill) / 2},
    // Within margins the overflow is clipped at the margins: the blue band
    // fits, and what shows of the red ones stops at the margins' edges.
    {"fill_with_a_margin",
     {"-p", "a4", "--fit=fill", "-m", "36"},
     "banded.jpg",
     842,
     595,
     36,
     36 + (523 - 304 * 770.0 / 400) / 2 + 32 * 770.0 / 400,
     806,
     36 + (523 - 304 * 770.0 / 400) / 2 + 272 * 770.0 / 400},
    {"shrink_keeps_a_small_image",
     {"-p", "a4", "--fit", "shrink"},
     "small.jpg",
     842,
     595,
     371,
     272.5,
     471,
     322.5},
    {"resolution_300", {"-r", "300"}, "wide.jpg", 144, 72, 0, 0, 144, 72},
    {"resolution_of_the_file", {"--dpi=auto"}, "dense.jpg", 144, 72, 0, 0, 144, 72},
    {"file_without_a_resolution", {"--dpi=auto"}, "wide.jpg", 600, 300, 0, 0, 600, 300},
    {"margin_without_a_page_size", {"-m", "0.5in"}, "photo.jpg", 372, 272, 36, 36, 336, 236},
};

void PrintTo(const Placement &p, std::ostream *os) { *os << p.name; }

class Placed : public Pages, public testing::WithParamInterface<Placement> {};

TEST_P(Placed, PageSizeAndImageBox)
{
    const Placement &row = GetParam();
    need({row.image});
    std::string out = std::string(row.name) + ".pdf";
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"-q", "-o", out, row.image});
    folium_test::CommandResult r = convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string pdf = path(out);
    EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
    // Nothing here needs more than what the library always wrote.
    EXPECT_EQ(folium_test::read_file(pdf).substr(0, 9), "%PDF-1.1\n");

    auto [width, height] = page_size(pdf);
    EXPECT_NEAR(width, row.width, 0.5);
    EXPECT_NEAR(height, row.height, 0.5);
    Rect want{std::max(row.x0, 0.0), std::max(row.height - row.y1, 0.0),
              std::min(row.x1, row.width), std::min(row.height - row.y0, row.height)};
    for (const auto &[reader, pixmap] : renders(pdf, 1)) {
        SCOPED_TRACE(reader);
        ASSERT_EQ(pixmap.channels, 3);
        std::optional<Rect> got = bounding_box(pixmap, blue);
        ASSERT_TRUE(got.has_value());
        expect_near(*got, want, 2);
        // Filled, the page shows no white at all; within margins, the
        // margins are all white.
        if (std::string(row.name) == "fill") {
            EXPECT_LT(share_of(pixmap, white), 0.001);
        }
        if (std::string(row.name) == "fill_with_a_margin") {
            EXPECT_NEAR(share_of(pixmap, white), 1 - 770.0 * 523 / (842 * 595), 0.01);
        }
    }
    // The bookmark still names the file and lands on the page's top.
    EXPECT_EQ(snapleaf_test::outline(pdf),
              (std::vector<std::pair<int, std::string>>{{1, row.image}}));
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, Placed, testing::ValuesIn(placements),
                         [](const testing::TestParamInfo<Placement> &param) {
                             return param.param.name;
                         });

// A page larger than 14400 points on a side is written in a user unit: its
// numbers stay within what readers draw, and its size, the media box times
// the unit, is the image's. mupdf draws it at that size; poppler, which
// takes no user unit, draws the whole page smaller. The header says 1.6,
// also when the document goes to a pipe.
TEST_F(Pages, LargePageKeepsItsSize)
{
    need({"panorama.jpg", "photo.jpg"});
    folium_test::CommandResult r = convert({"-q", "-o", "large.pdf", "panorama.jpg", "photo.jpg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string pdf = path("large.pdf");
    EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
    std::string bytes = folium_test::read_file(pdf);
    EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.6\n");

    folium_test::CommandResult sizes =
        folium_test::run({"/usr/bin/python3", "-c",
                          "import pikepdf, sys\n"
                          "pdf = pikepdf.open(sys.argv[1])\n"
                          "for page in pdf.pages:\n"
                          "    unit = float(page.obj.get('/UserUnit', 1))\n"
                          "    box = [float(x) * unit for x in page.MediaBox]\n"
                          "    print('%.1f %.1f %g' % (box[2] - box[0], box[3] - box[1], unit))\n",
                          pdf});
    EXPECT_EQ(sizes.status, 0) << sizes.err;
    EXPECT_EQ(sizes.out, "15000.0 40.0 1.05\n300.0 200.0 1\n");

    for (const auto &[reader, pixmap] : renders(pdf, 1)) {
        SCOPED_TRACE(reader);
        double scale = reader == "mupdf" ? 1 : 1 / 1.05;
        EXPECT_NEAR(pixmap.width, 15000 * scale, 1);
        EXPECT_NEAR(pixmap.height, 40 * scale, 1);
        EXPECT_LT(share_of(pixmap, white), 0.01);
    }
    EXPECT_EQ(snapleaf_test::outline(pdf),
              (std::vector<std::pair<int, std::string>>{{1, "panorama.jpg"}, {2, "photo.jpg"}}));

    snapleaf_test::Launch piped;
    piped.args = {"-q", "-o", "-", "panorama.jpg"};
    piped.cwd = *dir_;
    piped.stdout_pipe = true;
    r = snapleaf_test::run(piped);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 9), "%PDF-1.6\n");
    EXPECT_EQ(folium_test::pdf_problems(r.out), std::vector<std::string>{});
}

// Captions: the name as typed, in Helvetica from the library's own
// metrics (the folder holds no metrics file, and nothing is said of one),
// in a band under the image that the image does not reach into.
TEST_F(Pages, CaptionsUnderTheImages)
{
    for (const std::string &name : snapleaf_test::listing(*dir_))
        ASSERT_EQ(name.find(".afm"), std::string::npos) << name;
    ASSERT_FALSE(snapleaf_test::exists(path("fonts")));

    const std::string snowman = "\xC3\xA9t\xC3\xA9 \xE2\x98\x83.jpg";
    need({"blue (1).jpg", "portrait.jpg", snowman});
    struct Caption {
        std::vector<std::string> options;
        std::string image;
        std::string text; // what pdftotext reads
        Rect image_box;   // from the page's top-left
    };
    const double a4_image = 400 * a4_into;
    const double a4_foot = (842 - a4_image - 16) / 2; // the block of image and band is centred
    const Caption captions[] = {
        {{}, "blue (1).jpg", "blue (1).jpg", {0, 0, 300, 200}},
        {{"-p", "a4"},
         "portrait.jpg",
         "portrait.jpg",
         {0, 842 - a4_foot - 16 - a4_image, 595, 842 - a4_foot - 16}},
        // What WinAnsi lacks comes out as '?'.
        {{"-m", "10"}, snowman, "\xC3\xA9t\xC3\xA9 ?.jpg", {10, 10, 310, 210}},
    };
    int page = 0;
    for (const Caption &c : captions) {
        std::vector<std::string> run = c.options;
        std::string out = "caption-" + std::to_string(++page) + ".pdf";
        run.insert(run.begin(), "-c");
        run.insert(run.end(), {"-o", out, c.image});
        SCOPED_TRACE(c.image);
        folium_test::CommandResult r = convert(run);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Processing image file " + c.image + "...\n");
        std::string pdf = path(out);
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");

        // pdftotext ends the page's text with empty lines and a form feed.
        folium_test::CommandResult text = folium_test::run({"pdftotext", pdf, "-"});
        EXPECT_EQ(text.out.substr(0, text.out.find_last_not_of("\n\f") + 1), c.text);
        EXPECT_EQ(snapleaf_test::outline(pdf),
                  (std::vector<std::pair<int, std::string>>{{1, c.image}}));

        for (const auto &[reader, pixmap] : renders(pdf, 1)) {
            SCOPED_TRACE(reader);
            std::optional<Rect> image = bounding_box(pixmap, blue);
            std::optional<Rect> caption = bounding_box(pixmap, dark);
            ASSERT_TRUE(image.has_value());
            ASSERT_TRUE(caption.has_value());
            expect_near(*image, c.image_box, 2);
            // Under the image, a small gap apart, centred on it, inside the page.
            EXPECT_GE(caption->top, image->bottom + 2) << *caption;
            EXPECT_LE(caption->top, image->bottom + 8) << *caption;
            EXPECT_LE(caption->bottom, pixmap.height) << *caption;
            EXPECT_NEAR((caption->left + caption->right) / 2, (image->left + image->right) / 2, 3);
            EXPECT_NEAR(caption->bottom - caption->top, 9, 2.5);
        }
    }
}

} // namespace
