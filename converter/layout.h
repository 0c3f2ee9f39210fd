// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// layout.h - where an image goes on its page: page sizes, margins, resolution, orientation,
// caption.
#pragma once

#include <string_view>

namespace snapleaf {

// How an image is sized on a page of a given size (--fit).
enum class Fit {
    into,   // as large as fits, aspect kept, centred
    fill,   // covers the page, aspect kept, centred; the page's edge cuts the rest
    shrink, // like into, but never larger than the image's own size
};

// A page size of -p, in points.
struct PageSize {
    double width = 0;
    double height = 0;
    bool named = false; // a paper name: turned to landscape for an image wider than tall
};

// The margins of a page, in points.
struct Margins {
    Margins(double all = 0) : top(all), right(all), bottom(all), left(all) {}
    Margins(double top_, double right_, double bottom_, double left_)
        : top(top_), right(right_), bottom(bottom_), left(left_)
    {
    }
    double top;
    double right;
    double bottom;
    double left;
};

// The layout the command line asks for.
struct LayoutOptions {
    bool paged = false; // -p: every page has `page`'s size
    PageSize page;
    Fit fit = Fit::into;
    Margins margin;                // -m
    double dpi = 72;               // pixels per inch; 0: each file's own (72 when it says nothing)
    bool caption = false;          // the file name under each image
    bool keep_orientation = false; // --no-auto-rotate
    int quarter_turns = 0;         // --rotate: quarter turns clockwise, after the orientation
};

// What a reader found out about an image.
struct ImageFacts {
    unsigned width = 0;  // pixels, as stored
    unsigned height = 0; // pixels, as stored
    double dpi_x = 0;    // the file's resolution across, 0 when it gives none
    double dpi_y = 0;    // and down, 0 when it gives none
    int orientation = 1; // EXIF 1 to 8; anything else is taken as upright
};

// A rectangle on the page, in points from its lower-left corner.
struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// One page, in points (the drawing divides by user_unit).
struct PageLayout {
    double width = 0;
    double height = 0;
    double user_unit = 1;    // above 1: the /UserUnit that keeps a large page's numbers in range
    Box image;               // the upright image; with --fit=fill it may reach beyond the page
    Box clip;                // with --fit=fill and a margin or caption: what shows of the image
    int orientation = 1;     // the EXIF orientation the drawing applies (1: as stored)
    double scale_x = 1;      // points per stored pixel, along the stored rows
    double scale_y = 1;      // and along the stored columns
    double caption_size = 0; // the caption's font size; 0 without a caption
    double caption_x = 0;    // the caption's baseline: its left end
    double caption_y = 0;
};

// Pages larger than this on a side are drawn wrongly or not at all by some
// readers: such a page gets a /UserUnit.
constexpr double largest_page_side = 14400;

// The caption: its font, nominal size, and the band under the image it
// takes, with the baseline above the band's foot.
constexpr const char *caption_font = "Helvetica";
constexpr double caption_font_size = 10;
constexpr double caption_band = 16;
constexpr double caption_baseline = 4;

// The largest length and the resolutions that the options take; a file's
// own resolution outside that range counts as none.
constexpr double largest_length = 1000000;
constexpr double least_dpi = 1;
constexpr double largest_dpi = 1000000;

// The values of the options, parsed strictly: the whole text or nothing.
// A page size is a paper name (a0 to a6, b5, letter, legal, ledger,
// 11x17, in any case) or WIDTHxHEIGHT with an optional unit (pt, mm, cm,
// in) after the height; a length is a number of 0 or more with an optional
// unit; numbers are plain decimals ("8.5", not "1e3", "-1" or "inf").
bool parse_page_size(std::string_view text, PageSize &size);
bool parse_length(std::string_view text, double &points);
// One to four lengths, separated by commas, as CSS gives margins: all
// sides; top and bottom, then left and right; top, left and right,
// bottom; top, right, bottom, left.
bool parse_margins(std::string_view text, Margins &margins);
// --rotate: 0, 90, 180 or 270 (degrees clockwise), as quarter turns.
bool parse_rotation(std::string_view text, int &quarter_turns);

// The EXIF orientation (1 to 8) of a picture stored in `orientation` and
// then turned clockwise by `quarter_turns` quarters.
int turned(int orientation, int quarter_turns);
bool parse_dpi(std::string_view text, double &dpi); // "auto" gives 0
bool parse_fit(std::string_view text, Fit &fit);

// Whether a page of `size` leaves room for an image inside the margins and
// under it the caption's band, in either orientation that it may take.
bool leaves_room(const LayoutOptions &options);

// The page of one image. `caption_width` is the width of the caption's
// text at caption_font_size, 0 when it is not known yet: a wider caption
// widens a page without -p, but never past largest_page_side, so the
// user unit does not depend on it.
PageLayout lay_out(const LayoutOptions &options, const ImageFacts &image, double caption_width);

} // namespace snapleaf
