// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// misuse_test.cpp - calls a caller gets wrong: each refused with a warning, nothing written that a
// reader refuses, never a crash.
#include "draw_support.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace draw_test;

// Sixty-four bytes, of which only the first eight are given values; the rest are zero. HandImage
// reads the first 16, so its upper two rows carry the grey steps and its lower two are zeros.
unsigned char samples[64] = {0, 40, 80, 120, 160, 200, 240, 255};

// A grey image of 4 by 4 pixels, 8 bits, over `samples`, as a caller fills
// one by hand; `change` spoils it.
struct HandImage {
    // Value-initialised, so what the constructor leaves alone is zero or null: no palette, no
    // colour-key mask, no soft mask. A case then has exactly the faults its `change` puts in.
    PDF_image image{};
    // Kept beside `image` so that a case can point `image.soft_mask` at it and the pointer holds
    // as long as the HandImage does. A copied HandImage would still point at the mask of the first
    // one.
    PDF_image mask{};
    explicit HandImage(const std::function<void(HandImage &)> &change = {})
    {
        image.filename = "hand";
        image.width = 4;
        image.height = 4;
        image.bpc = 8;
        image.components = 1;
        image.colorspace = PDF_DEVICE_GRAY;
        // 16 bytes is 4 x 4 pixels x 1 component at 8 bits. A `change` that alters the size or
        // depth leaves this source as it is.
        PDF_data_source_from_buf(nullptr, &image.src, samples, 16);
        // Copied before `change` runs, so the mask starts as a valid grey image, and spoiling one
        // of the two leaves the other intact.
        mask = image;
        if (change)
            change(*this);
    }
};

// One row of the table. Either function may be empty, so the test checks each before calling it:
// an empty `before` means no preparation, an empty `call` selects the scale 0 branch.
struct Misuse {
    const char *name;
    std::function<void(PDF *)> before; // on the open page, first
    std::function<void(PDF *)> call;   // the mistake: writes nothing (none: drawing at scale 0)
    // Compared whole, so rewording a warning in the library means changing its row here.
    std::string message;               // its one warning
};

const std::string not_written = "Image hand not written: ";

// The lambda captures `change` by value: the argument is a temporary that dies once the table is
// built, while the returned function is called much later.
std::function<void(PDF *)> put(const std::function<void(HandImage &)> &change)
{
    return [change](PDF *pdf) {
        // Built afresh at each call, since a row runs once in binary and once in ASCII mode and
        // neither run may see what the other changed.
        HandImage hand(change);
        PDF_place_image(pdf, &hand.image, 10, 10, 1);
    };
}

// Same scheme as `put`, through the inline call. Its warnings open with "Inline image hand", so
// those rows spell out the message instead of using `not_written`.
std::function<void(PDF *)> put_inline(const std::function<void(HandImage &)> &change)
{
    return [change](PDF *pdf) {
        HandImage hand(change);
        PDF_place_inline_image(pdf, &hand.image, 10, 10, 1);
    };
}

void select_font(PDF *pdf) { PDF_set_font(pdf, "Helvetica", 12, PDF_WINANSI); }

const std::vector<Misuse> &misuses()
{
    // Built at the first call, from inside the test, when `not_written` has already been
    // initialised; later calls return the same table.
    static const std::vector<Misuse> table = {
        {"dash array of five values given as null",
         {},
         [](PDF *p) { PDF_setpolydash(p, nullptr, 5); },
         "Dash array of 5 values given as a null pointer"},
        {"text before any font",
         {},
         [](PDF *p) { PDF_show(p, "no font"); },
         "Text shown with no font selected on the page (PDF_set_font): nothing written"},
        {"text at a place before any font",
         {},
         [](PDF *p) { PDF_show_xy(p, "no font", 5, 5); },
         "Text shown with no font selected on the page (PDF_set_font): nothing written"},
        {"next line before any font",
         {},
         [](PDF *p) { PDF_continue_text(p, "no font"); },
         "Text shown with no font selected on the page (PDF_set_font): nothing written"},
        // The font belongs to the graphics state: restored away with it,
        // and gone on a new page.
        {"text after the font was restored away",
         [](PDF *p) {
             PDF_save(p);
             select_font(p);
             PDF_show(p, "shown");
             PDF_restore(p);
         },
         [](PDF *p) { PDF_show(p, "gone"); },
         "Text shown with no font selected on the page (PDF_set_font): nothing written"},
        {"text on a page after the font's page",
         [](PDF *p) {
             select_font(p);
             PDF_show(p, "shown");
             // Ends the page the test opened and leaves a new one open in its place, because the
             // test ends a page itself after the call.
             PDF_end_page(p);
             PDF_begin_page(p, 100, 100);
         },
         [](PDF *p) { PDF_show(p, "new page"); },
         "Text shown with no font selected on the page (PDF_set_font): nothing written"},
        {"font selected before the page",
         [](PDF *p) {
             // The test has already begun a page, so it is ended first; the font is then selected
             // between two pages.
             PDF_end_page(p);
             select_font(p);
             PDF_begin_page(p, 100, 100);
         },
         [](PDF *p) { PDF_show(p, "x"); },
         "Text shown with no font selected on the page (PDF_set_font): nothing written"},
        {"3 bits per component",
         {},
         put([](HandImage &h) { h.image.bpc = 3; }),
         not_written + "it has 3 bits per component, which PDF does not know (1, 2, 4, 8 or 16)"},
        {"7 components",
         {},
         put([](HandImage &h) {
             h.image.components = 7;
             // Fixes the count the message compares with: 7 components against the 3 of
             // /DeviceRGB.
             h.image.colorspace = PDF_DEVICE_RGB;
         }),
         not_written + "it has 7 colour components, but /DeviceRGB has 3"},
        {"0 by 0 pixels",
         {},
         put([](HandImage &h) { h.image.width = h.image.height = 0; }),
         not_written + "it has no pixels (0 by 0)"},
        {"no rows",
         {},
         put([](HandImage &h) { h.image.height = 0; }),
         not_written + "it has no pixels (4 by 0)"},
        {"no data source",
         {},
         put([](HandImage &h) { h.image.src = PDF_data_source{}; }),
         not_written + "it has no data source"},
        {"more pixels than readers draw",
         {},
         put([](HandImage &h) { h.image.width = 70000; }),
         not_written + "it is 70000 by 4 pixels, more than PDF readers draw (at most 65536 on a "
                       "side and 2147483648 in all)"},
        {"a colour space of numbers beyond the table",
         {},
         put([](HandImage &h) {
             // A number no enumerator has (within the type's range).
             h.image.colorspace = static_cast<PDF_colorspace>(12);
         }),
         not_written + "its colour space number 12 is none that the library writes for an image "
                       "(a device space, its palette marked by `indexed`)"},
        {"an empty palette",
         {},
         put([](HandImage &h) {
             // `palette_size` is still 0 from the initialiser, and that is the fault here.
             h.image.indexed = 1;
             h.image.colorspace = PDF_DEVICE_RGB;
         }),
         not_written + "its palette is empty"},
        {"16-bit palette indices",
         {},
         put([](HandImage &h) {
             h.image.indexed = 1;
             h.image.colorspace = PDF_DEVICE_RGB;
             // Two entries, so the palette is not empty and the index depth is the fault reported.
             // 16 bits is a depth the library accepts elsewhere, as the message of the 3-bit row
             // shows.
             h.image.palette_size = 2;
             h.image.bpc = 16;
         }),
         not_written + "its palette indices have 16 bits (8 at most)"},
        {"a colour-key mask of three values",
         {},
         put([](HandImage &h) { h.image.mask_count = 3; }),
         not_written + "its colour-key mask has 3 values (2 expected)"},
        {"a soft mask in colour",
         {},
         put([](HandImage &h) {
             h.mask.colorspace = PDF_DEVICE_RGB;
             // Three components agree with DeviceRGB, so the mask is consistent in itself and
             // fails only for not being grey.
             h.mask.components = 3;
             h.image.soft_mask = &h.mask;
         }),
         not_written + "its soft mask cannot be written: it is not one DeviceGray component"},
        {"a soft mask of 5 bits",
         {},
         put([](HandImage &h) {
             // The mask stays one DeviceGray component, so its depth is the only thing wrong with
             // it.
             h.mask.bpc = 5;
             h.image.soft_mask = &h.mask;
         }),
         not_written + "its soft mask cannot be written: it has 5 bits per component, which PDF "
                       "does not know (1, 2, 4, 8 or 16)"},
        {"inline, 3 bits per component",
         {},
         put_inline([](HandImage &h) { h.image.bpc = 3; }),
         "Inline image hand not written: it has 3 bits per component, which PDF does not know (1, "
         "2, 4, 8 or 16)"},
        {"inline, 0 by 0 pixels",
         {},
         put_inline([](HandImage &h) { h.image.width = h.image.height = 0; }),
         "Inline image hand not written: it has no pixels (0 by 0)"},
        // No call here: the image is put first, then drawn at scale 0.
        {"drawn at scale 0", {}, {}, "Scale factor 0 for image hand: nothing drawn"},
    };
    return table;
}

// Each mistake on an open page: one warning, no byte of the mistaken call
// in the document (the image of a drawing mistake is put before it), and
// the document completes, sound for qpdf, poppler and mupdf. The address
// sanitizer and valgrind runs of the suite see every call.
TEST(Misuse, RefusedWithAWarningAndNothingWritten)
{
    for (const Misuse &m : misuses()) {
        for (bool binary : {true, false}) {
            SCOPED_TRACE(std::string(m.name) + (binary ? ", binary" : ", ASCII"));
            TempDoc doc(binary, true, "misuse.pdf", 5);
            PDF_begin_page(doc.pdf(), 100, 100);
            if (m.before)
                m.before(doc.pdf());
            // Drops whatever `before` reported, so the count of one below covers the mistaken call
            // alone.
            clear_reports();
            std::string before;
            std::string wrote;
            if (!m.call) {
                // The image object itself is written; the drawing is not.
                HandImage hand;
                // Done outside `written_by`, so the bytes of the image object don't count as
                // output of the drawing call.
                PDF_put_image(doc.pdf(), &hand.image);
                clear_reports();
                wrote =
                    written_by(doc, [&] { PDF_execute_image(doc.pdf(), &hand.image, 0, 0, 0); });
            } else {
                wrote = written_by(doc, [&] { m.call(doc.pdf()); });
            }
            EXPECT_EQ(wrote, "");
            // An ASSERT, because the next lines index the first report; a failure here leaves the
            // test, and the rows after it don't run.
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].level, PDF_WARNING);
            EXPECT_EQ(reports()[0].message, m.message);
            PDF_end_page(doc.pdf());
            // The file must be complete before the external readers open it by its path.
            doc.close();
            // A refused call is a warning only: the document still ends with status 0.
            EXPECT_EQ(doc.status(), 0);
            EXPECT_EQ(qpdf_problems(doc.path()), "");
            EXPECT_EQ(render_poppler(doc.path()).problems, "");
            EXPECT_EQ(render_mupdf(doc.path()).problems, "");
        }
    }
}

} // namespace
