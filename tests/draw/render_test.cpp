// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// render_test.cpp - pages drawn with paths and colours, rendered by mupdf and poppler, checked
// pixel by pixel, in every stream mode, compressed or not.
#include "draw_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace draw_test;

// A circle of radius r about (cx, cy) from four Bezier quarters, each with
// its control points at the usual 0.5523 of the radius from the ends.
void circle(PDF *pdf, double cx, double cy, double r)
{
    const double k = 0.5523 * r;
    PDF_moveto(pdf, cx + r, cy);
    PDF_curveto(pdf, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    PDF_curveto(pdf, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    PDF_curveto(pdf, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    PDF_curveto(pdf, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    PDF_closepath(pdf);
}

// One page of 200 by 200 units:
// - a red square, filled: x 10..50, y 10..50;
// - a green disc in CMYK (1 0 1 0) from four Beziers, about (150, 50),
//   radius 30;
// - clipping: a black square x 0..100, y 90..150 filled through a clip of
//   x 10..50, y 100..140, so only the clip's area is black;
// - a grey ring filled by the even-odd rule: the rectangle x 110..190,
//   y 95..155 around the hole x 130..170, y 110..140; both rectangles run
//   the same way, so the nonzero rule would fill the hole;
// - a blue line 6 units wide along y 180, from x 10 to 190;
// - and a line of text, so the compressed stream holds text as well.
void draw_scene(PDF *pdf)
{
    PDF_begin_page(pdf, 200, 200);
    PDF_setrgbcolor_fill(pdf, 1, 0, 0);
    PDF_rect(pdf, 10, 10, 40, 40);
    PDF_fill(pdf);

    PDF_setcmykcolor_fill(pdf, 1, 0, 1, 0);
    circle(pdf, 150, 50, 30);
    PDF_fill(pdf);

    PDF_save(pdf);
    PDF_rect(pdf, 10, 100, 40, 40);
    PDF_clip(pdf);
    PDF_endpath(pdf);
    PDF_setgray_fill(pdf, 0);
    PDF_rect(pdf, 0, 90, 100, 60);
    PDF_fill(pdf);
    PDF_restore(pdf);

    PDF_setgray_fill(pdf, 0.5);
    PDF_rect(pdf, 110, 95, 80, 60);
    PDF_rect(pdf, 130, 110, 40, 30);
    PDF_eofill(pdf);

    PDF_setrgbcolor_stroke(pdf, 0, 0, 1);
    PDF_setlinewidth(pdf, 6);
    PDF_moveto(pdf, 10, 180);
    PDF_lineto(pdf, 190, 180);
    PDF_stroke(pdf);

    PDF_setgray_fill(pdf, 0);
    PDF_set_font(pdf, "Helvetica", 8, PDF_WINANSI);
    PDF_show_xy(pdf, "Paths and colour", 60, 188);
    PDF_end_page(pdf);
}

struct Probe {
    const char *what;
    double x, y;
    Rgb colour;
    int tolerance = 40;
};

// CMYK 1 0 1 0 as the renderers show it: mupdf converts it plainly to pure
// green, poppler through its own model to a darker green.
constexpr Rgb cmyk_green = {0, 210, 40};

const Probe probes[] = {
    {"square", 30, 30, red},
    {"beside the square", 60, 30, white},
    {"disc centre", 150, 50, cmyk_green, 60},
    {"disc, near its edge at 45 degrees", 150 + 19, 50 + 19, cmyk_green, 60},
    {"outside the disc, inside its box", 150 + 24, 50 + 24, white},
    {"clipped square", 30, 120, black},
    {"fill outside the clip, right", 75, 120, white},
    {"fill outside the clip, below", 30, 95, white},
    {"ring", 120, 125, {128, 128, 128}},
    {"ring, top", 150, 150, {128, 128, 128}},
    {"hole of the ring", 150, 125, white},
    {"line", 100, 180, blue},
    {"line, one side", 100, 186, white},
    {"line, other side", 100, 174, white},
    {"line end", 8, 180, white},
};

void check_probes(const Raster &r, const char *renderer)
{
    SCOPED_TRACE(renderer);
    ASSERT_EQ(r.problems, "");
    ASSERT_EQ(r.width(), 200);
    ASSERT_EQ(r.height(), 200);
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(near(r.at(p.x, p.y), p.colour, p.tolerance));
    }
}

struct Mode {
    bool binary;
    bool compress;
    const char *name;
};

// The /Filter of each stream that a page's /Contents names, as written:
// nothing, one name, or an array.
std::vector<std::string> content_filters(const PdfFile &file)
{
    std::vector<std::string> out;
    for (const PdfPage &page : file.pages()) {
        const PdfValue *contents = file.object(page.number)->get("Contents");
        for (const PdfValue &item : contents->items) {
            const PdfValue *filter = file.resolve(item).get("Filter");
            std::string names;
            if (filter != nullptr && filter->is(PdfValue::name))
                names = "/" + filter->text;
            else if (filter != nullptr)
                for (const PdfValue &f : filter->items)
                    names += (names.empty() ? "[/" : " /") + f.text;
            out.push_back(filter != nullptr && filter->is(PdfValue::array) ? names + "]" : names);
        }
    }
    return out;
}

TEST(RenderedDrawing, EveryModeShowsTheSamePixels)
{
    const Mode modes[] = {
        {true, false, "binary"},
        {false, false, "ASCII"},
        {true, true, "binary, compressed"},
        {false, true, "ASCII, compressed"},
    };
    std::vector<unsigned char> first_mupdf, first_poppler;
    std::string first_contents;
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.name);
        std::string path = temp_path("scene.pdf");
        PDF_info *info = PDF_get_info();
        info->binary_mode = m.binary ? 1 : 0;
        info->compress = m.compress ? 1 : 0;
        record_reports(info);
        clear_reports();
        PDF *pdf = PDF_open(std::fopen(path.c_str(), "wb"), info);
        draw_scene(pdf);
        PDF_close(pdf);
        EXPECT_TRUE(reports().empty());
        std::string file = read_file(path);
        keep_document(file);
        EXPECT_EQ(qpdf_problems(path), "");

        // Compressed: the header names PDF 1.2 and every content stream is
        // deflated; otherwise PDF 1.1 and none is.
        PdfFile reader(file);
        EXPECT_EQ(reader.problems(), std::vector<std::string>{});
        EXPECT_EQ(reader.version(), m.compress ? "1.2" : "1.1");
        std::vector<std::string> seen = content_filters(reader);
        ASSERT_FALSE(seen.empty());
        const char *expected = !m.compress ? ""
                               : m.binary  ? "/FlateDecode"
                                           : "[/ASCII85Decode /FlateDecode]";
        EXPECT_EQ(seen, std::vector<std::string>(seen.size(), expected));
        if (m.compress) {
            EXPECT_EQ(file.find("re\nf\n"), std::string::npos); // no operator in the clear
        }
        ASSERT_EQ(reader.pages().size(), 1u);
        if (first_contents.empty())
            first_contents = reader.pages()[0].contents;
        EXPECT_EQ(reader.pages()[0].contents, first_contents);

        Raster mupdf = render_mupdf(path);
        Raster poppler = render_poppler(path);
        check_probes(mupdf, "mupdf");
        check_probes(poppler, "poppler");
        if (first_mupdf.empty()) {
            first_mupdf = mupdf.pixmap.data;
            first_poppler = poppler.pixmap.data;
        } else {
            EXPECT_TRUE(mupdf.pixmap.data == first_mupdf) << "mupdf draws this mode differently";
            EXPECT_TRUE(poppler.pixmap.data == first_poppler)
                << "poppler draws this mode differently";
        }
        EXPECT_EQ(run({"pdftotext", path, "-"}).out.substr(0, 16), "Paths and colour");
    }
}

// The nonzero rule fills the hole that the even-odd rule leaves: the ring
// test above would pass for a renderer that ignored the rule otherwise.
TEST(RenderedDrawing, NonzeroFillsTheHole)
{
    TempDoc doc;
    PDF_begin_page(doc.pdf(), 200, 200);
    PDF_rect(doc.pdf(), 110, 95, 80, 60);
    PDF_rect(doc.pdf(), 130, 110, 40, 30);
    PDF_fill(doc.pdf());
    doc.close();
    for (const Raster &r : {render_mupdf(doc.path()), render_poppler(doc.path())}) {
        ASSERT_EQ(r.problems, "");
        EXPECT_TRUE(near(r.at(150, 125), black));
        EXPECT_TRUE(near(r.at(120, 125), black));
        EXPECT_TRUE(near(r.at(100, 125), white));
    }
}

} // namespace
