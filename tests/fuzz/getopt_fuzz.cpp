// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// getopt_fuzz.cpp - fuzz target: snapleaf's option parser, option values and page layout on any
// words.
#include "fuzz_support.h"

#include "convert.h"
#include "getopt.h"
#include "layout.h"

#include <cmath>
#include <cstring>

namespace {

// True when p points into (or just past the end of) one of the words.
bool inside_a_word(const char *p, const std::vector<char *> &argv)
{
    for (char *word : argv) {
        if (word != nullptr && p >= word && p <= word + std::strlen(word))
            return true;
    }
    return false;
}

// A table written as rows separated by ',': a letter ('.' for none), ':'
// when the row takes an argument, then the long name (none when empty).
// "a,o:output,.no-x" has -a, -o/--output with an argument, and --no-x.
std::vector<snapleaf::Option> table_from(const std::string &text, std::vector<std::string> &names)
{
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(',', start);
        rows.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    names.reserve(rows.size());
    std::vector<snapleaf::Option> table;
    for (const std::string &row : rows) {
        if (row.empty())
            continue;
        std::size_t at = 1;
        bool argument = at < row.size() && row[at] == ':';
        if (argument)
            ++at;
        names.push_back(row.substr(at));
        table.push_back({row[0] == '.' ? '\0' : row[0],
                         names.back().empty() ? nullptr : names.back().c_str(),
                         argument ? "arg" : nullptr, "help"});
    }
    return table;
}

// What the value parsers give for any text: nothing, or a value in range.
void check_values(const std::string &word)
{
    snapleaf::PageSize size;
    if (snapleaf::parse_page_size(word, size)) {
        FUZZ_CHECK(size.width > 0 && size.width <= snapleaf::largest_length);
        FUZZ_CHECK(size.height > 0 && size.height <= snapleaf::largest_length);
    }
    double length = -1;
    if (snapleaf::parse_length(word, length))
        FUZZ_CHECK(length >= 0 && length <= snapleaf::largest_length);
    double dpi = -1;
    if (snapleaf::parse_dpi(word, dpi))
        FUZZ_CHECK(dpi == 0 || (dpi >= snapleaf::least_dpi && dpi <= snapleaf::largest_dpi));
    snapleaf::Fit fit = snapleaf::Fit::into;
    snapleaf::parse_fit(word, fit);

    // A caption is no longer than the name, and printable WinAnsi only.
    std::vector<char> caption(word.size() + 1, 'x');
    snapleaf::caption_text(word.c_str(), caption.data(), caption.size());
    std::size_t n = std::strlen(caption.data());
    FUZZ_CHECK(n <= std::strlen(word.c_str()));
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(caption[i]);
        FUZZ_CHECK(c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 &&
                   c != 0x9D);
    }
}

bool finite(double x) { return std::isfinite(x); }

// A page laid out from options the command line took: a size readers
// draw in its unit, the image where the options say, numbers only.
void check_layout(const snapleaf::LayoutOptions &options, const snapleaf::ImageFacts &image,
                  double caption_width)
{
    snapleaf::PageLayout page = snapleaf::lay_out(options, image, caption_width);
    FUZZ_CHECK(finite(page.width) && page.width > 0 && finite(page.height) && page.height > 0);
    FUZZ_CHECK(finite(page.user_unit) && page.user_unit >= 1);
    FUZZ_CHECK(page.width / page.user_unit <= snapleaf::largest_page_side * (1 + 1e-9));
    FUZZ_CHECK(page.height / page.user_unit <= snapleaf::largest_page_side * (1 + 1e-9));
    FUZZ_CHECK(page.orientation >= 1 && page.orientation <= 8);
    FUZZ_CHECK(finite(page.scale_x) && page.scale_x > 0 && finite(page.scale_y) &&
               page.scale_y > 0);
    const snapleaf::Box &box = page.image;
    FUZZ_CHECK(finite(box.x) && finite(box.y) && box.width > 0 && box.height > 0);
    if (options.fit != snapleaf::Fit::fill || !options.paged) {
        double slack = 1e-6 * std::max(page.width, page.height);
        FUZZ_CHECK(box.x >= -slack && box.x + box.width <= page.width + slack);
        FUZZ_CHECK(box.y >= -slack && box.y + box.height <= page.height + slack);
    }
    if (options.caption) {
        FUZZ_CHECK(page.caption_size > 0 && page.caption_size <= snapleaf::caption_font_size);
        FUZZ_CHECK(finite(page.caption_x) && page.caption_y >= 0);
    } else {
        FUZZ_CHECK(page.caption_size == 0);
    }
}

// Image facts from up to nine bytes: width, height, orientation and the
// two resolutions; a reader gives no image of no pixels.
snapleaf::ImageFacts facts_from(const std::string &bytes)
{
    auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    snapleaf::ImageFacts facts;
    facts.width = std::max(1u, byte(0) << 8 | byte(1));
    facts.height = std::max(1u, byte(2) << 8 | byte(3));
    facts.orientation = static_cast<int>(byte(4));
    facts.dpi_x = static_cast<double>(byte(5) << 8 | byte(6)) * 2.54;
    facts.dpi_y = static_cast<double>(byte(7) << 8 | byte(8));
    return facts;
}

} // namespace

// The first byte chooses: bit 0 lets the parser print its messages, bit 1
// takes the table from the first word instead of snapleaf's own, bit 2 runs
// snapleaf's whole command-line reading on the words as well (and lays out
// pages with what it took), bit 3 runs the value parsers and the caption on
// every word. The rest are the words of the vector, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\0', start);
        words.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::vector<std::string> names;
    std::vector<snapleaf::Option> own;
    const snapleaf::Option *table = snapleaf::options_table;
    std::size_t table_size = snapleaf::options_count;
    if ((data[0] & 2) != 0) {
        own = table_from(words.front(), names);
        table = own.data();
        table_size = own.size();
        words.erase(words.begin());
        if (words.empty())
            words.push_back("snapleaf");
    }

    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    snapleaf::OptionScan scan{argc, argv.data(), table, table_size};
    scan.quiet = (data[0] & 1) == 0;

    // Every call ends the options or moves on by at least one character or
    // one word, so the scan ends within this many calls.
    size_t limit = text.size() + words.size() + 2;
    size_t calls = 0;
    for (;;) {
        FUZZ_CHECK(++calls <= limit);
        int r = snapleaf::next_option(scan);
        FUZZ_CHECK(scan.index >= 1 && (scan.index <= argc || (argc == 0 && scan.index == 1)));
        if (r == snapleaf::OPTIONS_END)
            break;
        if (r == snapleaf::OPTION_ERROR) {
            FUZZ_CHECK(scan.argument == nullptr);
            continue;
        }
        FUZZ_CHECK(r >= 0 && static_cast<std::size_t>(r) < table_size);
        if (table[r].argument != nullptr) {
            FUZZ_CHECK(scan.argument != nullptr && inside_a_word(scan.argument, argv));
        } else {
            FUZZ_CHECK(scan.argument == nullptr);
        }
    }
    // The operands are whole words: the scan never stops inside one.
    FUZZ_CHECK(*scan.place == '\0');

    if ((data[0] & 4) != 0) {
        snapleaf::Options options = snapleaf::parse_command_line(argc, argv.data());
        FUZZ_CHECK(options.input_count >= 0 && options.input_count < argc + 1);
        FUZZ_CHECK(options.output == nullptr || inside_a_word(options.output, argv));
        for (int i = 0; i < options.input_count; ++i)
            FUZZ_CHECK(inside_a_word(options.inputs[i], argv));
        if (!options.bad) {
            const snapleaf::ImageFacts fixed[] = {{1, 1, 0, 0, 1},
                                                  {65535, 65535, 0, 0, 6},
                                                  {65535, 1, 1, 1e6, 5},
                                                  {300, 200, 0, 0, 9}};
            for (const snapleaf::ImageFacts &facts : fixed) {
                check_layout(options.layout, facts, 0);
                check_layout(options.layout, facts, 1e6);
            }
            check_layout(options.layout, facts_from(words.back()),
                         static_cast<double>(words.back().size()) * 5.5);
        }
    }
    if ((data[0] & 8) != 0) {
        for (const std::string &w : words)
            check_values(w);
    }
    return 0;
}
