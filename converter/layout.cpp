// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// layout.cpp - where an image goes on its page: page sizes, margins, resolution, orientation,
// caption.
#include "layout.h"

#include "folium.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace snapleaf {

namespace {

struct NamedSize {
    std::string_view name;
    const double *size; // the library's constant: width, then height
};

// The library's paper sizes. Ledger is the landscape form of 11x17.
const std::array<NamedSize, 12> named_sizes = {{
    {"a0", PDF_A0},
    {"a1", PDF_A1},
    {"a2", PDF_A2},
    {"a3", PDF_A3},
    {"a4", PDF_A4},
    {"a5", PDF_A5},
    {"a6", PDF_A6},
    {"b5", PDF_B5},
    {"letter", PDF_LETTER},
    {"legal", PDF_LEGAL},
    {"ledger", PDF_LEDGER},
    {"11x17", PDF_11X17},
}};

struct Unit {
    std::string_view name;
    double points; // points per unit
};

const std::array<Unit, 4> units = {{
    {"pt", 1.0},
    {"mm", 72.0 / 25.4},
    {"cm", 72.0 / 2.54},
    {"in", 72.0},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A plain decimal: digits with at most one point among or after them
// ("8.5", "8.", ".5"). from_chars would also take a sign, an exponent,
// "inf" and "nan", none of which is a length.
bool parse_number(std::string_view text, double &value)
{
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit)
        return false;
    const char *end = text.data() + text.size();
    std::from_chars_result r = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// The unit at the end of `text`, taken off it: points per unit, or 1 when
// there is none.
double take_unit(std::string_view &text)
{
    for (const Unit &unit : units) {
        if (text.size() > unit.name.size() &&
            same_letters(text.substr(text.size() - unit.name.size()), unit.name)) {
            text.remove_suffix(unit.name.size());
            return unit.points;
        }
    }
    return 1.0;
}

bool page_length(std::string_view text, double per_unit, double &points)
{
    double value = 0;
    if (!parse_number(text, value))
        return false;
    points = value * per_unit;
    return points > 0 && points <= largest_length;
}

bool usable_dpi(double dpi) { return dpi >= least_dpi && dpi <= largest_dpi; }

// The least value of three significant digits that is not below `x`
// (above 1): a user unit the library writes exactly, so a page measured in
// it stays within largest_page_side.
double round_up(double x)
{
    double step = std::pow(10.0, std::floor(std::log10(x)) - 2);
    return std::ceil(x / step) * step;
}

} // namespace

bool parse_page_size(std::string_view text, PageSize &size)
{
    for (const NamedSize &named : named_sizes) {
        if (same_letters(text, named.name)) {
            size = PageSize{named.size[0], named.size[1], true};
            return true;
        }
    }
    double per_unit = take_unit(text);
    std::size_t by = text.find_first_of("xX");
    if (by == std::string_view::npos)
        return false;
    PageSize given;
    if (!page_length(text.substr(0, by), per_unit, given.width) ||
        !page_length(text.substr(by + 1), per_unit, given.height))
        return false;
    size = given;
    return true;
}

bool parse_length(std::string_view text, double &points)
{
    double per_unit = take_unit(text);
    double value = 0;
    if (!parse_number(text, value) || value * per_unit > largest_length)
        return false;
    points = value * per_unit;
    return true;
}

bool parse_margins(std::string_view text, Margins &margins)
{
    double sides[4] = {};
    std::size_t count = 0;
    for (;;) {
        std::size_t comma = text.find(',');
        if (count == 4 || !parse_length(text.substr(0, comma), sides[count]))
            return false;
        ++count;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    switch (count) {
    case 1:
        margins = Margins(sides[0]);
        break;
    case 2:
        margins = Margins(sides[0], sides[1], sides[0], sides[1]);
        break;
    case 3:
        margins = Margins(sides[0], sides[1], sides[2], sides[1]);
        break;
    default:
        margins = Margins(sides[0], sides[1], sides[2], sides[3]);
        break;
    }
    return true;
}

bool parse_rotation(std::string_view text, int &quarter_turns)
{
    constexpr std::array<std::string_view, 4> degrees = {"0", "90", "180", "270"};
    for (std::size_t i = 0; i < degrees.size(); ++i) {
        if (text == degrees[i]) {
            quarter_turns = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// A quarter turn clockwise after each orientation: as stored becomes
// turned clockwise (1 to 6), a mirror left to right one along the other
// diagonal (2 to 7), and so on round the group of the square's eight
// symmetries.
int turned(int orientation, int quarter_turns)
{
    constexpr std::array<int, 9> quarter = {0, 6, 7, 8, 5, 2, 3, 4, 1};
    int o = orientation >= 1 && orientation <= 8 ? orientation : 1;
    for (int i = 0; i < (quarter_turns % 4 + 4) % 4; ++i)
        o = quarter[static_cast<std::size_t>(o)];
    return o;
}

bool parse_dpi(std::string_view text, double &dpi)
{
    if (same_letters(text, "auto")) {
        dpi = 0;
        return true;
    }
    double value = 0;
    if (!parse_number(text, value) || !usable_dpi(value))
        return false;
    dpi = value;
    return true;
}

bool parse_fit(std::string_view text, Fit &fit)
{
    constexpr std::array<std::pair<std::string_view, Fit>, 3> modes = {{
        {"into", Fit::into},
        {"fill", Fit::fill},
        {"shrink", Fit::shrink},
    }};
    for (const auto &[name, mode] : modes) {
        if (same_letters(text, name)) {
            fit = mode;
            return true;
        }
    }
    return false;
}

bool leaves_room(const LayoutOptions &options)
{
    if (!options.paged)
        return true;
    double band = options.caption ? caption_band : 0;
    double width = options.page.width;
    double height = options.page.height;
    const Margins &m = options.margin;
    // A paper name may be turned either way.
    if (options.page.named)
        width = height = std::min(width, height);
    return width - m.left - m.right > 0 && height - m.top - m.bottom - band > 0;
}

PageLayout lay_out(const LayoutOptions &options, const ImageFacts &image, double caption_width)
{
    PageLayout page;
    int stored = options.keep_orientation || image.orientation < 1 || image.orientation > 8
                     ? 1
                     : image.orientation;
    page.orientation = turned(stored, options.quarter_turns);
    bool turned = page.orientation >= 5; // the stored rows stand upright on the page

    // Points per pixel at the image's own size: the option's resolution,
    // or the file's (one direction standing in for the other), or 72.
    double dpi_x = options.dpi;
    double dpi_y = options.dpi;
    if (options.dpi == 0) {
        dpi_x = usable_dpi(image.dpi_x) ? image.dpi_x : 0;
        dpi_y = usable_dpi(image.dpi_y) ? image.dpi_y : 0;
        if (dpi_x == 0)
            dpi_x = dpi_y != 0 ? dpi_y : 72;
        if (dpi_y == 0)
            dpi_y = dpi_x;
    }
    double own_x = 72 / dpi_x;
    double own_y = 72 / dpi_y;
    double stored_width = image.width * own_x;
    double stored_height = image.height * own_y;
    double width = turned ? stored_height : stored_width;
    double height = turned ? stored_width : stored_height;

    const Margins &margin = options.margin;
    double band = options.caption ? caption_band : 0;
    double scale = 1;      // the image's size on the page over its own size
    double room_width = 0; // the width the caption may take
    double block_foot = 0; // the foot of the caption's band, or of the image without one
    if (!options.paged) {
        // The page grows around the image by the margins and the band, and
        // widens for a caption wider than the image, as far as pages go.
        room_width = width;
        if (options.caption && caption_width > width)
            room_width = std::min(caption_width,
                                  std::max(width, largest_page_side - margin.left - margin.right));
        page.width = room_width + margin.left + margin.right;
        page.height = height + band + margin.top + margin.bottom;
        page.image =
            Box{margin.left + (room_width - width) / 2, margin.bottom + band, width, height};
        block_foot = margin.bottom;
    } else {
        double page_width = options.page.width;
        double page_height = options.page.height;
        if (options.page.named) {
            page_width = std::min(options.page.width, options.page.height);
            page_height = std::max(options.page.width, options.page.height);
            if (width > height)
                std::swap(page_width, page_height);
        }
        room_width = page_width - margin.left - margin.right;
        double room_height = page_height - margin.top - margin.bottom - band;
        double across = room_width / width;
        double down = room_height / height;
        switch (options.fit) {
        case Fit::into:
            scale = std::min(across, down);
            break;
        case Fit::shrink:
            scale = std::min({across, down, 1.0});
            break;
        case Fit::fill:
            scale = std::max(across, down);
            break;
        }
        // The image and its band, as one block, stand in the middle of
        // what the margins leave. A filling image reaches beyond its room:
        // the band then stays at the room's foot, and what reaches beyond
        // is clipped, unless only the page's edges cut it off.
        double image_width = width * scale;
        double image_height = height * scale;
        block_foot = margin.bottom + (room_height - image_height) / 2;
        page.width = page_width;
        page.height = page_height;
        page.image = Box{margin.left + (room_width - image_width) / 2, block_foot + band,
                         image_width, image_height};
        if (options.fit == Fit::fill) {
            block_foot = margin.bottom;
            bool margins =
                margin.top > 0 || margin.right > 0 || margin.bottom > 0 || margin.left > 0;
            if (margins || band > 0)
                page.clip = Box{margin.left, margin.bottom + band, room_width, room_height};
        }
    }
    page.scale_x = own_x * scale;
    page.scale_y = own_y * scale;

    // A caption wider than the room it may take is set smaller.
    if (options.caption) {
        page.caption_size = caption_font_size;
        if (caption_width > room_width)
            page.caption_size *= room_width / caption_width;
        double text_width = caption_width * page.caption_size / caption_font_size;
        page.caption_x = page.image.x + page.image.width / 2 - text_width / 2;
        page.caption_y = block_foot + caption_baseline;
    }

    double side = std::max(page.width, page.height);
    if (side > largest_page_side)
        page.user_unit = round_up(side / largest_page_side);
    return page;
}

} // namespace snapleaf
