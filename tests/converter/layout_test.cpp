// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// layout_test.cpp - snapleaf's layout in-process: option values, page geometry, caption text.
#include "convert.h"
#include "layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using snapleaf::Fit;
using snapleaf::LayoutOptions;
using snapleaf::PageLayout;
using snapleaf::PageSize;

// Points in a millimetre: 72 points and 25.4 mm to the inch. 210 * mm is about 595.28, so a size
// given as 210x297mm differs from the whole-point 595 by 842 that the name a4 gives.
constexpr double mm = 72 / 25.4;

// ---- option values --------------------------------------------------------

struct SizeCase {
    const char *text;
    double width; // 0: refused
    double height;
    // Whether the value was read as a paper name. It matters beyond the parser: lay_out may turn a
    // named page to suit the picture, while a plain width and height stay as given.
    bool named;
};

TEST(LayoutValues, PageSizes)
{
    // The accepted rows pin down that case is ignored, that one unit at the end serves both
    // numbers, and that digits may be missing on one side of the point: .5x1.in is 36 by 72. A
    // side may reach 1000000 points but not pass it. Many refused rows are forms a general number
    // parser such as strtod would take: signs, exponents, inf, nan and the hexadecimal 0x1p3.
    const SizeCase cases[] = {
        {"a4", 595, 842, true},
        {"A4", 595, 842, true},
        {"a0", 2380, 3368, true},
        {"a6", 297, 421, true},
        {"B5", 501, 709, true},
        {"Letter", 612, 792, true},
        {"legal", 612, 1008, true},
        {"ledger", 1224, 792, true},
        // A paper name before a size in points.
        {"11x17", 792, 1224, true},
        {"11X17", 792, 1224, true},
        {"100x200", 100, 200, false},
        {"100X200PT", 100, 200, false},
        {"210x297mm", 210 * mm, 297 * mm, false},
        {"21x29.7cm", 210 * mm, 297 * mm, false},
        {"8.5x11in", 612, 792, false},
        {".5x1.in", 36, 72, false},
        {"1000000x1", 1000000, 1, false},
        // Refused.
        {"", 0, 0, false},
        {"a44", 0, 0, false},
        {"a7", 0, 0, false},
        {"a4 ", 0, 0, false},
        {"x", 0, 0, false},
        {"100x", 0, 0, false},
        {"x100", 0, 0, false},
        {"100", 0, 0, false},
        {"0x100", 0, 0, false},
        {"100x0", 0, 0, false},
        {"0.0001x0mm", 0, 0, false},
        {"-1x100", 0, 0, false},
        {"+1x100", 0, 0, false},
        {"1e2x100", 0, 0, false},
        {"100x100x100", 0, 0, false},
        {"100 x 100", 0, 0, false},
        {"infxinf", 0, 0, false},
        {"nanx1", 0, 0, false},
        {"0x1p3x4", 0, 0, false},
        {"100x100ft", 0, 0, false},
        {"100mmx200", 0, 0, false},
        {"mm", 0, 0, false},
        {"1000001x1", 0, 0, false},
        {"1..5x2", 0, 0, false},
        {".x1", 0, 0, false},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.text);
        // 7 by 7 is the expected result of no row, so a parser that wrote to the size before
        // refusing the value would show.
        PageSize size{7, 7, false};
        bool taken = snapleaf::parse_page_size(c.text, size);
        EXPECT_EQ(taken, c.width != 0);
        if (!taken) {
            // A refused value leaves what was there.
            EXPECT_EQ(size.width, 7);
            continue;
        }
        // Unit conversions are rounded in binary, and 29.7 cm and 297 mm may differ in the last
        // bits, so sizes are compared with a small tolerance.
        EXPECT_NEAR(size.width, c.width, 1e-9);
        EXPECT_NEAR(size.height, c.height, 1e-9);
        EXPECT_EQ(size.named, c.named);
    }
}

// Shared by the tests of lengths and of resolutions. The value counts only where taken is true;
// the 0 in a refused row is a filler.
struct NumberCase {
    const char *text;
    bool taken;
    double value;
};

TEST(LayoutValues, Lengths)
{
    // The limit of 1000000 holds for the result in points, not for the number as written: 14000in
    // has a small number but comes to 1008000 points and is refused.
    const NumberCase cases[] = {
        {"0", true, 0},          {"36", true, 36},    {"36pt", true, 36},
        {"0.5in", true, 36},     {"0.5IN", true, 36}, {"1cm", true, 10 * mm},
        {"10mm", true, 10 * mm}, {"7.", true, 7},     {"1000000", true, 1000000},
        {"", false, 0},          {"-3", false, 0},    {"+3", false, 0},
        {"1e2", false, 0},       {"in", false, 0},    {"3 in", false, 0},
        {" 3", false, 0},        {"inf", false, 0},   {"nan", false, 0},
        {".", false, 0},         {"1.2.3", false, 0}, {"1000001", false, 0},
        {"14000in", false, 0},   {"3ft", false, 0},   {"0x10", false, 0},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted length is negative, so -1 can only be the value set here. It must still be
        // there after a refusal.
        double points = -1;
        EXPECT_EQ(snapleaf::parse_length(c.text, points), c.taken);
        if (c.taken)
            EXPECT_NEAR(points, c.value, 1e-9);
        else
            EXPECT_EQ(points, -1);
    }
}

// One to four lengths in CSS order: top, right, bottom, left.
TEST(LayoutValues, Margins)
{
    // The margins of a refused row are left empty and not looked at; the test compares with the
    // starting value instead.
    struct Case {
        const char *text;
        bool taken;
        snapleaf::Margins margins;
    };
    // Missing sides are filled in from those given. One length serves all four sides; with two,
    // the second is right and left, so 1in,0 gives 72 at top and bottom and 0 at the sides; with
    // three, left repeats right, so 1,2,3 ends in 2. An empty piece, a space or a fifth length
    // refuses the whole value.
    const Case cases[] = {
        {"36", true, {36, 36, 36, 36}},
        {"1in,0", true, {72, 0, 72, 0}},
        {"1,2,3", true, {1, 2, 3, 2}},
        {"1,2,3,4", true, {1, 2, 3, 4}},
        {"1cm,10mm,0.5in,2pt", true, {10 * mm, 10 * mm, 36, 2}},
        {"0,0,0,1000000", true, {0, 0, 0, 1000000}},
        {"1,2,3,4,5", false, {}},
        {"", false, {}},
        {",", false, {}},
        {"1,", false, {}},
        {",1", false, {}},
        {"1,,2", false, {}},
        {"1 ,2", false, {}},
        {"1;2", false, {}},
        {"1,-2", false, {}},
        {"1,1000001", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // All four sides start at -1, which no accepted margin can be. In a row such as 1,-2 the
        // first length is good and the second is not, so this also catches a parser that stores
        // the top before it has checked the rest.
        snapleaf::Margins m(-1);
        EXPECT_EQ(snapleaf::parse_margins(c.text, m), c.taken);
        // One arm of the choice is a temporary, so the result is a temporary too. Binding it to a
        // const reference keeps it alive to the end of the loop body.
        const snapleaf::Margins &want = c.taken ? c.margins : snapleaf::Margins(-1);
        EXPECT_NEAR(m.top, want.top, 1e-9);
        EXPECT_NEAR(m.right, want.right, 1e-9);
        EXPECT_NEAR(m.bottom, want.bottom, 1e-9);
        EXPECT_NEAR(m.left, want.left, 1e-9);
    }
}

// --rotate takes the four quarter turns in degrees, nothing else.
TEST(LayoutValues, Rotations)
{
    // Degrees on the left, clockwise quarter turns on the right, the unit that turned() and
    // LayoutOptions::quarter_turns count in.
    const std::pair<const char *, int> taken[] = {{"0", 0}, {"90", 1}, {"180", 2}, {"270", 3}};
    for (const auto &[text, turns] : taken) {
        int quarter_turns = -1;
        EXPECT_TRUE(snapleaf::parse_rotation(text, quarter_turns)) << text;
        EXPECT_EQ(quarter_turns, turns);
    }
    // The text has to match exactly and is not worked out as a number: 090 is not taken for 90,
    // 360 is not brought back to 0, and 1 is not read as a count of turns.
    for (const char *text : {"", "45", "-90", "360", "90deg", "090", " 90", "1"}) {
        int quarter_turns = -1;
        EXPECT_FALSE(snapleaf::parse_rotation(text, quarter_turns)) << text;
        EXPECT_EQ(quarter_turns, -1);
    }
}

// A quarter turn clockwise after each of the eight orientations, checked
// on the corners of a 2 by 1 picture: where the stored picture's pixels
// land once displayed (x to the right, y down, from the top left).
TEST(LayoutValues, TurnsComposeWithTheOrientation)
{
    // The displayed place of stored pixel (x, y) of a w by h picture.
    auto shown = [](int orientation, int x, int y, int w, int h) {
        // Orientations 5 to 8 swap the axes, so a w by h picture is displayed h by w. With 6, the
        // stored top left pixel (0, 0) of a 3 by 2 picture goes to (1, 0), the top right of the
        // displayed 2 by 3.
        switch (orientation) {
        case 2:
            return std::pair{w - 1 - x, y};
        case 3:
            return std::pair{w - 1 - x, h - 1 - y};
        case 4:
            return std::pair{x, h - 1 - y};
        case 5:
            return std::pair{y, x};
        case 6:
            return std::pair{h - 1 - y, x};
        case 7:
            return std::pair{h - 1 - y, w - 1 - x};
        case 8:
            return std::pair{y, w - 1 - x};
        default:
            return std::pair{x, y};
        }
    };
    // The sides differ so that a formula with w and h mixed up gives wrong places; on a square
    // picture it would pass.
    const int w = 3, h = 2;
    for (int o = 1; o <= 8; ++o) {
        for (int turns = 0; turns < 4; ++turns) {
            SCOPED_TRACE(std::to_string(o) + " turned " + std::to_string(turns));
            int composed = snapleaf::turned(o, turns);
            // These stop the test instead of letting it go on: shown() treats a number outside 1
            // to 8 as upright, so a bad result could match by chance.
            ASSERT_GE(composed, 1);
            ASSERT_LE(composed, 8);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Display by the orientation, then turn clockwise
                    // `turns` times: (x, y) of a W by H picture goes to
                    // (H - 1 - y, x).
                    auto [px, py] = shown(o, x, y, w, h);
                    // The size as displayed, before any turn. The turns below work on displayed
                    // places, so they need the displayed height, not the stored one.
                    int width = o >= 5 ? h : w, height = o >= 5 ? w : h;
                    for (int t = 0; t < turns; ++t) {
                        // The pair on the right is complete before either variable is assigned, so
                        // the old px is still used for the new py. The sides are swapped only
                        // afterwards, since the formula needs the height before the turn. From (0,
                        // 0) of an upright 3 by 2 picture, one turn gives (1, 0) in 2 by 3 and a
                        // second (2, 1) in 3 by 2, the opposite corner.
                        std::tie(px, py) = std::pair{height - 1 - py, px};
                        std::swap(width, height);
                    }
                    // Every pixel has to agree, which tells a mirrored orientation from a plain
                    // turn; a single pixel could land in the same place under both.
                    EXPECT_EQ(shown(composed, x, y, w, h), std::pair(px, py));
                }
            }
        }
    }
    EXPECT_EQ(snapleaf::turned(0, 1), 6) << "no orientation counts as upright";
    // A number past 8 counts as upright as well. Three clockwise turns equal one anticlockwise,
    // which is orientation 8.
    EXPECT_EQ(snapleaf::turned(9, 3), 8);
}

TEST(LayoutValues, Resolutions)
{
    // auto comes out as 0, which lay_out takes to mean the resolution in the file. A written 0 is
    // refused all the same: numbers run from 1 to 1000000, both included.
    const NumberCase cases[] = {
        {"auto", true, 0},    {"AUTO", true, 0},          {"300", true, 300}, {"72.5", true, 72.5},
        {"1", true, 1},       {"1000000", true, 1000000}, {"0", false, 0},    {"0.5", false, 0},
        {"-72", false, 0},    {"1000001", false, 0},      {"nan", false, 0},  {"", false, 0},
        {"300dpi", false, 0}, {"auto ", false, 0},        {"3e2", false, 0},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.text);
        double dpi = -1;
        EXPECT_EQ(snapleaf::parse_dpi(c.text, dpi), c.taken);
        // Nothing is converted here and 72.5 has an exact binary form, so an exact comparison is
        // enough.
        EXPECT_EQ(dpi, c.taken ? c.value : -1);
    }
}

TEST(LayoutValues, FitModes)
{
    const std::pair<const char *, Fit> taken[] = {
        {"into", Fit::into}, {"fill", Fit::fill}, {"shrink", Fit::shrink}, {"FILL", Fit::fill}};
    for (const auto &[text, mode] : taken) {
        SCOPED_TRACE(text);
        Fit fit = Fit::into;
        EXPECT_TRUE(snapleaf::parse_fit(text, fit));
        EXPECT_EQ(fit, mode);
    }
    // A mode must be spelled out in full: neither the beginning of a name, a longer word nor a
    // trailing space will do.
    for (const char *text : {"zoom", "", "in", "fills", "into "}) {
        SCOPED_TRACE(text);
        Fit fit = Fit::shrink;
        EXPECT_FALSE(snapleaf::parse_fit(text, fit));
        EXPECT_EQ(fit, Fit::shrink);
    }
}

TEST(LayoutValues, MarginsMustLeaveRoom)
{
    // One page with its margins, and whether leaves_room finds space for a picture. A single
    // number in the margin column sets all four sides.
    struct Room {
        const char *name;
        PageSize page;
        snapleaf::Margins margin;
        bool caption;
        bool room;
    };
    // Any room above zero is enough, and none is not. On A4, margins of 297 leave 595 - 594 = 1
    // point, while 297.5 leaves 0. A caption takes a further 16 points of the height: 289 leaves
    // 595 - 578 - 16 = 1, and 290 falls short by 1. Without a page size even huge margins pass,
    // because the page grows around the picture.
    const Room cases[] = {
        {"no page size", {}, 1e6, true, true},
        {"a4, 297 points", {595, 842, true}, 297, false, true},
        // A paper name may be turned, so its shorter side counts both ways.
        {"a4, 297.5 points", {595, 842, true}, 297.5, false, false},
        {"a4 with a caption", {595, 842, true}, 289, true, true},
        {"a4 with a caption, 290", {595, 842, true}, 290, true, false},
        {"a width and a height, as given", {100, 1000, false}, 49, false, true},
        {"a width and a height, too little across", {100, 1000, false}, 50, false, false},
        {"the caption's band counts down only", {1000, 100, false}, 41.9, true, true},
        {"the caption's band counts down, 42", {1000, 100, false}, 42, true, false},
        // Four margins: the sides across, the top and bottom down.
        {"left and right leave 1 point", {100, 1000, false}, {0, 60, 0, 39}, false, true},
        {"left and right leave nothing", {100, 1000, false}, {0, 60, 0, 40}, false, false},
        {"top, bottom and the band", {1000, 100, false}, {40, 0, 43.9, 0}, true, true},
        {"top, bottom and the band leave nothing", {1000, 100, false}, {40, 0, 44, 0}, true, false},
        {"a paper name turns: its shorter side counts for the top and bottom too",
         {595, 842, true},
         {300, 0, 295, 0},
         false,
         false},
    };
    for (const Room &c : cases) {
        SCOPED_TRACE(c.name);
        LayoutOptions options;
        // A width of 0 stands for a row without a page size, so paged has to follow from it.
        options.paged = c.page.width != 0;
        options.page = c.page;
        options.margin = c.margin;
        options.caption = c.caption;
        EXPECT_EQ(snapleaf::leaves_room(options), c.room);
    }
}

// ---- page geometry ----------------------------------------------------------

struct Geometry {
    const char *name;
    LayoutOptions options;
    // Width and height in pixels, then the file's horizontal and vertical resolution and its
    // orientation. Rows that stop early leave the rest at the defaults.
    snapleaf::ImageFacts image;
    // The caption's width in points at its normal size of 10. A wider one is scaled to the page:
    // 1684 on a page 842 wide is set at 5, and 20000 on the widest page, 14400, at 7.2.
    double caption_width;
    PageLayout expected;
};

LayoutOptions paged(PageSize page, Fit fit = Fit::into, double margin = 0, bool caption = false)
{
    LayoutOptions o;
    o.paged = true;
    o.page = page;
    // With into, the smaller of the two ratios of room to picture sets the scale; with fill, the
    // larger. For 400 by 304 on A4 turned to 842 by 595, the fill row takes 842 / 400 = 2.105 over
    // 595 / 304, about 1.957. The picture is then 639.92 high and starts about 22.46 below the
    // page's foot. With shrink, a picture that already fits keeps its own size.
    o.fit = fit;
    o.margin = margin;
    o.caption = caption;
    return o;
}

LayoutOptions unpaged(double dpi = 72, double margin = 0, bool caption = false, bool keep = false)
{
    LayoutOptions o;
    // The default of 72 dpi makes a pixel one point, so the expected boxes can be read straight
    // off the pixel counts. 0 asks for the file's resolution.
    o.dpi = dpi;
    o.margin = margin;
    o.caption = caption;
    o.keep_orientation = keep;
    return o;
}

// The expected page: size, user unit, image box, orientation, scales and
// the caption (size, left end and baseline; size 0 for none).
PageLayout page(double w, double h, double unit, snapleaf::Box box, int orientation, double scale_x,
                double scale_y, double caption_size = 0, double caption_x = 0, double caption_y = 0)
{
    PageLayout p;
    p.width = w;
    p.height = h;
    // The unit is the longer side over 14400, rounded up to three digits: 20000 / 14400 is
    // 1.388..., so 1.39. Rounded down to 1.38 it would leave the side at about 14493 units, still
    // too long. The other measures stay in points and are not divided by it.
    p.user_unit = unit;
    // The box starts at its lower left corner and y runs upwards from the page's foot, so the
    // bottom margin and the caption's band show up in y.
    p.image = box;
    p.orientation = orientation;
    // Points per pixel along the stored picture's own axes, also when it is displayed turned. At
    // 300 by 150 dpi they are 72 / 300 = 0.24 and 72 / 150 = 0.48, and orientation 8 leaves them
    // in that order.
    p.scale_x = scale_x;
    p.scale_y = scale_y;
    p.caption_size = caption_size;
    // The text is centred under the image: 50 wide under an image of 300 starts at 125. Where it
    // is wider than the image, a page without a set size grows instead: 100 over an image of 40
    // with margins of 10 gives a page of 120, the text at 10 and the image at 10 + 30 = 40.
    p.caption_x = caption_x;
    p.caption_y = caption_y;
    return p;
}

const PageSize a4{595, 842, true};
// The width is what limits the size: 400 * 595 / 300 is about 793.33, less than 842. The same
// scale serves the 400 by 300 rows, since A4 is then turned with the picture.
const double a4_into = 595.0 / 300; // a 300 by 400 picture into A4

const Geometry geometries[] = {
    // Without -p the page is the image's own size at its resolution.
    {"one unit per pixel", unpaged(), {300, 200}, 0, page(300, 200, 1, {0, 0, 300, 200}, 1, 1, 1)},
    {"300 dpi", unpaged(300), {600, 300}, 0, page(144, 72, 1, {0, 0, 144, 72}, 1, 0.24, 0.24)},
    {"the file's own resolution",
     unpaged(0),
     {600, 300, 300, 0},
     0,
     page(144, 72, 1, {0, 0, 144, 72}, 1, 0.24, 0.24)},
    {"the file's resolution down for both",
     unpaged(0),
     {600, 300, 0, 150},
     0,
     page(288, 144, 1, {0, 0, 288, 144}, 1, 0.48, 0.48)},
    {"a file's two resolutions",
     unpaged(0),
     {600, 300, 300, 150},
     0,
     page(144, 144, 1, {0, 0, 144, 144}, 1, 0.24, 0.48)},
    {"a file without a resolution",
     unpaged(0),
     {600, 300},
     0,
     page(600, 300, 1, {0, 0, 600, 300}, 1, 1, 1)},
    {"a file's resolution out of range",
     unpaged(0),
     {600, 300, 0.5, 2e6},
     0,
     page(600, 300, 1, {0, 0, 600, 300}, 1, 1, 1)},
    {"the option's resolution over the file's",
     unpaged(144),
     {600, 300, 300, 300},
     0,
     page(300, 150, 1, {0, 0, 300, 150}, 1, 0.5, 0.5)},
    {"margins grow the page", unpaged(72, 10), {300, 200}, 0, page(320, 220, 1, {10, 10, 300, 200}, 1, 1, 1)},
    {"four margins grow the page by each side's",
     [] {
         LayoutOptions o = unpaged();
         // Top 1, right 2, bottom 3, left 4: the page is 300 + 2 + 4 by 200 + 1 + 3, and the
         // image's corner is at the left and bottom margins, (4, 3).
         o.margin = snapleaf::Margins(1, 2, 3, 4);
         return o;
     }(),
     {300, 200},
     0,
     page(306, 204, 1, {4, 3, 300, 200}, 1, 1, 1)},
    {"four margins on paper: the room between them",
     [] {
         LayoutOptions o = paged({612, 792, false});
         // Top 100 and right 12 leave a room of 600 by 692. The picture fills its width at scale
         // 1, and half of the 346 points left over puts it at y = 173.
         o.margin = snapleaf::Margins(100, 12, 0, 0);
         return o;
     }(),
     {600, 346},
     0,
     page(612, 792, 1, {0, 173, 600, 346}, 1, 1, 1)},
    {"four margins clip a filling picture",
     [] {
         LayoutOptions o = paged({612, 792, false}, Fit::fill);
         // The left margin leaves a room of 600 by 792, just the picture's pixels, so the scale is
         // 1 and the box starts at x = 12.
         o.margin = snapleaf::Margins(0, 0, 0, 12);
         return o;
     }(),
     {600, 792},
     0,
     [] {
         PageLayout p = page(612, 792, 1, {12, 0, 600, 792}, 1, 1, 1);
         p.clip = snapleaf::Box{12, 0, 600, 792};
         return p;
     }()},

    // The orientation turns the page with the picture.
    {"turned clockwise",
     unpaged(),
     {300, 200, 0, 0, 6},
     0,
     page(200, 300, 1, {0, 0, 200, 300}, 6, 1, 1)},
    {"turned, two resolutions",
     unpaged(0),
     {600, 300, 300, 150, 8},
     0,
     page(144, 144, 1, {0, 0, 144, 144}, 8, 0.24, 0.48)},
    {"mirrored",
     unpaged(),
     {300, 200, 0, 0, 2},
     0,
     page(300, 200, 1, {0, 0, 300, 200}, 2, 1, 1)},
    {"turned by --rotate after the orientation",
     [] {
         LayoutOptions o = unpaged();
         // Orientation 6 is already one clockwise turn; a second makes 180 degrees, orientation 3,
         // and the page is as wide as the stored picture again.
         o.quarter_turns = 1;
         return o;
     }(),
     {300, 200, 0, 0, 6},
     0,
     page(300, 200, 1, {0, 0, 300, 200}, 3, 1, 1)},
    {"turned by --rotate, the stored picture kept",
     [] {
         LayoutOptions o = unpaged(72, 0, false, true);
         // Keeping the stored picture drops only the file's orientation 6. The three turns asked
         // for still count, from upright, and give 8.
         o.quarter_turns = 3;
         return o;
     }(),
     {300, 200, 0, 0, 6},
     0,
     page(200, 300, 1, {0, 0, 200, 300}, 8, 1, 1)},
    {"a paper name stands upright for a turned picture",
     [] {
         LayoutOptions o = paged(a4);
         // One turn displays the 400 by 300 picture as 300 by 400, so the paper's direction has to
         // be chosen after the turn, not from the stored sides.
         o.quarter_turns = 1;
         return o;
     }(),
     {400, 300},
     0,
     page(595, 842, 1, {0, (842 - 400 * a4_into) / 2, 595, 400 * a4_into}, 6, a4_into, a4_into)},
    {"stored orientation kept",
     unpaged(72, 0, false, true),
     {300, 200, 0, 0, 6},
     0,
     page(300, 200, 1, {0, 0, 300, 200}, 1, 1, 1)},
    {"no orientation", unpaged(), {300, 200, 0, 0, 0}, 0, page(300, 200, 1, {0, 0, 300, 200}, 1, 1, 1)},
    {"unknown orientation",
     unpaged(),
     {300, 200, 0, 0, 9},
     0,
     page(300, 200, 1, {0, 0, 300, 200}, 1, 1, 1)},

    // With -p.
    {"a4, portrait picture",
     paged(a4),
     {300, 400},
     0,
     page(595, 842, 1, {0, (842 - 400 * a4_into) / 2, 595, 400 * a4_into}, 1, a4_into, a4_into)},
    {"a4 turned for a landscape picture",
     paged(a4),
     {400, 300},
     0,
     page(842, 595, 1, {(842 - 400 * a4_into) / 2, 0, 400 * a4_into, 595}, 1, a4_into, a4_into)},
    {"a4 turned for a picture upright in landscape",
     paged(a4),
     {300, 400, 0, 0, 6},
     0,
     page(842, 595, 1, {(842 - 400 * a4_into) / 2, 0, 400 * a4_into, 595}, 6, a4_into, a4_into)},
    {"a square picture on portrait a4",
     paged(a4),
     {100, 100},
     0,
     page(595, 842, 1, {0, 123.5, 595, 595}, 1, 5.95, 5.95)},
    {"ledger turned upright for a portrait picture",
     paged({1224, 792, true}),
     {100, 200},
     0,
     page(792, 1224, 1, {90, 0, 612, 1224}, 1, 6.12, 6.12)},
    {"a width and a height, as given",
     paged({612, 792, false}),
     {400, 300},
     0,
     page(612, 792, 1, {0, 166.5, 612, 459}, 1, 1.53, 1.53)},
    {"letter with a margin",
     paged({612, 792, true}, Fit::into, 36),
     {200, 400},
     0,
     page(612, 792, 1, {126, 36, 360, 720}, 1, 1.8, 1.8)},
    {"fill",
     paged(a4, Fit::fill),
     {400, 304},
     0,
     page(842, 595, 1, {0, (595 - 304 * 2.105) / 2, 842, 304 * 2.105}, 1, 2.105, 2.105)},
    {"shrink keeps a small picture's size",
     paged(a4, Fit::shrink),
     {100, 50},
     0,
     page(842, 595, 1, {371, 272.5, 100, 50}, 1, 1, 1)},
    {"shrink makes a large one smaller",
     paged(a4, Fit::shrink),
     {3000, 4000},
     0,
     page(595, 842, 1, {0, (842 - 4000 * 0.19833333) / 2, 595, 4000 * 0.19833333}, 1,
          0.19833333, 0.19833333)},
    {"shrink at the picture's resolution",
     [] {
         LayoutOptions o = paged(a4, Fit::shrink);
         // At 144 dpi the picture is 50 by 25 points, well inside the page, so shrink keeps that
         // size and centres it: (842 - 50) / 2 = 396 and (595 - 25) / 2 = 285.
         o.dpi = 144;
         return o;
     }(),
     {100, 50},
     0,
     page(842, 595, 1, {396, 285, 50, 25}, 1, 0.5, 0.5)},
    {"into ignores the resolution",
     [] {
         LayoutOptions o = paged(a4);
         // The page alone sets the scale with into, so the expected box is the same as in the row
         // without a resolution.
         o.dpi = 300;
         return o;
     }(),
     {400, 300},
     0,
     page(842, 595, 1, {(842 - 400 * a4_into) / 2, 0, 400 * a4_into, 595}, 1, a4_into, a4_into)},

    // Captions: a band of 16 points under the image, the baseline 4 above
    // its foot, the text centred under the image.
    {"caption",
     unpaged(72, 0, true),
     {300, 200},
     50,
     page(300, 216, 1, {0, 16, 300, 200}, 1, 1, 1, 10, 125, 4)},
    {"caption with a margin",
     unpaged(72, 10, true),
     {300, 200},
     50,
     page(320, 236, 1, {10, 26, 300, 200}, 1, 1, 1, 10, 135, 14)},
    {"caption wider than the image widens the page",
     unpaged(72, 10, true),
     {40, 30},
     100,
     page(120, 66, 1, {40, 26, 40, 30}, 1, 1, 1, 10, 10, 14)},
    {"caption wider than the widest page is set smaller",
     unpaged(72, 0, true),
     {14000, 100},
     20000,
     page(14400, 116, 1, {200, 16, 14000, 100}, 1, 1, 1, 7.2, 0, 4)},
    {"caption on a page: image and band centred as one",
     paged(a4, Fit::into, 0, true),
     {300, 400},
     50,
     page(595, 842, 1, {0, (842 - 400 * a4_into - 16) / 2 + 16, 595, 400 * a4_into}, 1, a4_into,
          a4_into, 10, 272.5, (842 - 400 * a4_into - 16) / 2 + 4)},
    {"caption on a page, too wide for it",
     paged(a4, Fit::into, 0, true),
     {400, 300},
     1684,
     page(842, 595, 1, {35, 16, 772, 579}, 1, 1.93, 1.93, 5, 0, 4)},

    // Pages beyond 14400 points on a side get a user unit of three digits.
    {"the largest page without a user unit",
     unpaged(),
     {14400, 100},
     0,
     page(14400, 100, 1, {0, 0, 14400, 100}, 1, 1, 1)},
    {"a panorama",
     unpaged(),
     {20000, 100},
     0,
     page(20000, 100, 1.39, {0, 0, 20000, 100}, 1, 1, 1)},
    {"a margin makes the page too large",
     unpaged(72, 300),
     {14000, 100},
     0,
     page(14600, 700, 1.02, {300, 300, 14000, 100}, 1, 1, 1)},
    {"the largest picture at 1 dpi",
     unpaged(1),
     {65535, 65535},
     0,
     page(65535 * 72, 65535 * 72, 328, {0, 0, 65535 * 72, 65535 * 72}, 1, 72, 72)},
    {"a large page size",
     paged({20000, 20000, false}),
     {100, 100},
     0,
     page(20000, 20000, 1.39, {0, 0, 20000, 20000}, 1, 200, 200)},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// Geometry. Without it a failure would print the struct as raw bytes.
void PrintTo(const Geometry &g, std::ostream *os) { *os << g.name; }

class Layout : public testing::TestWithParam<Geometry> {};

TEST_P(Layout, PageImageAndCaption)
{
    const Geometry &g = GetParam();
    PageLayout got = snapleaf::lay_out(g.options, g.image, g.caption_width);
    const PageLayout &want = g.expected;
    // Wide enough for the expected values that are themselves worked out from a shortened scale
    // such as 0.19833333.
    constexpr double near = 0.01;
    EXPECT_NEAR(got.width, want.width, near);
    EXPECT_NEAR(got.height, want.height, near);
    // Much tighter than the lengths: an unrounded 1.3889 lies within 0.01 of 1.39 and would pass
    // for it.
    EXPECT_NEAR(got.user_unit, want.user_unit, 1e-9);
    EXPECT_NEAR(got.image.x, want.image.x, near);
    EXPECT_NEAR(got.image.y, want.image.y, near);
    EXPECT_NEAR(got.image.width, want.image.width, near);
    EXPECT_NEAR(got.image.height, want.image.height, near);
    EXPECT_EQ(got.orientation, want.orientation);
    EXPECT_NEAR(got.scale_x, want.scale_x, 1e-4);
    EXPECT_NEAR(got.scale_y, want.scale_y, 1e-4);
    EXPECT_NEAR(got.caption_size, want.caption_size, 1e-9);
    // Without a caption its position has no meaning, so lay_out may leave anything there.
    if (want.caption_size != 0) {
        EXPECT_NEAR(got.caption_x, want.caption_x, near);
        EXPECT_NEAR(got.caption_y, want.caption_y, near);
    }
    // Whatever the layout, a page measured in its unit is one readers draw.
    EXPECT_LE(got.width / got.user_unit, snapleaf::largest_page_side);
    EXPECT_LE(got.height / got.user_unit, snapleaf::largest_page_side);
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, Layout, testing::ValuesIn(geometries),
                         [](const testing::TestParamInfo<Geometry> &param) {
                             std::string name = param.param.name;
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique within the suite. Two rows whose names differ in
                             // punctuation alone would clash once it is replaced.
                             for (char &c : name) {
                                 // The cast is needed because std::isalnum is undefined for a
                                 // negative value, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

// A caption never takes a page to a user unit, so the look at the inputs
// before the document, which has no font to measure with, knows the unit.
TEST(LayoutUnit, DoesNotDependOnTheCaption)
{
    // 14399 and 14401 lie on either side of the 14400 limit, and margins of 100 move 14399 past it
    // as well, to 14599.
    for (double image_width : {100.0, 14000.0, 14399.0, 14401.0, 30000.0}) {
        for (double margin : {0.0, 100.0}) {
            SCOPED_TRACE(std::to_string(image_width) + " " + std::to_string(margin));
            LayoutOptions options = unpaged(72, margin, true);
            snapleaf::ImageFacts image{static_cast<unsigned>(image_width), 50};
            // A width of 0 stands for a caption not yet measured. The band under the image is
            // there in either case, as options.caption is set.
            double unknown = snapleaf::lay_out(options, image, 0).user_unit;
            // With margins of 100, a caption of 14300 would need a page of 14500. It has to be set
            // smaller instead of pushing the page past the limit.
            for (double caption : {10.0, 14300.0, 1e6})
                EXPECT_EQ(snapleaf::lay_out(options, image, caption).user_unit, unknown);
        }
    }
}

// ---- caption text ----------------------------------------------------------

struct CaptionCase {
    const char *name;
    std::string in;
    std::string out;
};

TEST(CaptionText, WinAnsiOfTheName)
{
    // A name that is valid UTF-8 is converted by character, with one ? for each that has no code,
    // however many bytes it took. One bad sequence makes the whole name count as single bytes, and
    // then only bytes without a WinAnsi code, such as 81, 8D and 90, become ?. The literals are
    // split before the 5 because a hexadecimal escape takes in every hex digit that follows.
    const CaptionCase cases[] = {
        {"ASCII", "photo (1).jpg", "photo (1).jpg"},
        {"backslash", "a\\b.jpg", "a\\b.jpg"},
        {"Latin letters", "\xC3\xA9t\xC3\xA9.jpg", "\xE9t\xE9.jpg"},
        {"WinAnsi's own codes",
         "\xE2\x82\xAC"
         "5 \xE2\x80\x9Cq\xE2\x80\x9D \xC5\x93",
         "\x80"
         "5 \x93q\x94 \x9C"},
        {"no WinAnsi code", "\xE6\x97\xA5\xE6\x9C\xAC.jpg", "??.jpg"},
        {"four bytes, one character", "\xF0\x9F\x98\x80", "?"},
        {"control characters", "a\nb\tc\x7F", "a?b?c?"},
        {"C1 controls", "\xC2\x85", "?"},
        // Not UTF-8: byte for byte, where WinAnsi has the code.
        {"Latin-1 name", "\xE9t\xE9.jpg", "\xE9t\xE9.jpg"},
        {"Latin-1 with WinAnsi's codes", "\x80\x81\x8D\x9F\xE9", "\x80??\x9F\xE9"},
        {"overlong form", "\xC0\xAF", "\xC0\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4?\x80\x80"},
        {"cut off", "ab\xC3", "ab\xC3"},
        {"empty", "", ""},
    };
    for (const CaptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than the longest row needs, so nothing is cut here; the end of the buffer has its
        // own test.
        char out[64];
        snapleaf::caption_text(c.in.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.out);
    }
}

TEST(CaptionText, StopsAtTheBuffersEnd)
{
    // Room for three characters and the terminator. The limit counts bytes written, not bytes
    // read: the three characters that fit come from five bytes of input.
    char out[4] = "xxx";
    snapleaf::caption_text("\xC3\xA9t\xC3\xA9.jpg", out, sizeof out);
    EXPECT_EQ(std::string(out), "\xE9t\xE9");
    // A single byte holds just the terminator. The x put there first shows that it really is
    // written.
    char one[1] = {'x'};
    snapleaf::caption_text("abc", one, sizeof one);
    EXPECT_EQ(one[0], '\0');
}

} // namespace
