// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// font_fuzz.cpp - fuzz target: metrics, font selection and font writer on a fuzzed AFM and font.
#include "fuzz_support.h"

#include "folium.h"

namespace {

// The input is one byte of options, then the AFM file, then (after this
// line) the font program; without the line there is no font program.
constexpr std::string_view font_file_mark = "\n%%FONTFILE\n";

// Options: bit 0 binary mode; bits 1-3 the encoding (5 to 7 are no
// encoding at all); bit 4 which font comes first. A second option byte
// below 24 makes that allocation from the first selection on fail.
struct Options {
    bool binary;
    int encoding;
    bool standard_first;
    long fail_at;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Options options{(data[0] & 1) != 0, (data[0] >> 1) & 7, (data[0] & 16) != 0,
                    data[1] < 24 ? static_cast<long>(data[1]) : 0};
    std::string_view rest(reinterpret_cast<const char *>(data + 2), size - 2);
    size_t mark = rest.find(font_file_mark);
    std::string_view afm = rest.substr(0, mark);

    // The folder holds the metrics of both fonts (the same file) and the
    // program of the one that is not standard. Names looked up in the
    // current folder first are unlikely to exist there.
    static const std::string dir = fuzz::scratch_dir();
    static const std::string own_name = "FuzzSans-" + std::to_string(getpid());
    const char *standard_name = "Courier";
    for (const std::string &name : {own_name, std::string(standard_name)})
        fuzz::write_file(dir + "/" + name + ".afm", reinterpret_cast<const uint8_t *>(afm.data()),
                         afm.size());
    std::string program_path = dir + "/" + own_name;
    if (mark != std::string_view::npos) {
        std::string_view program = rest.substr(mark + font_file_mark.size());
        fuzz::write_file(program_path, reinterpret_cast<const uint8_t *>(program.data()),
                         program.size());
    } else {
        unlink(program_path.c_str());
    }

    fuzz::MemDoc doc(options.binary, dir.c_str());
    const char *first = options.standard_first ? standard_name : own_name.c_str();
    const char *second = options.standard_first ? own_name.c_str() : standard_name;
    pdf_malloc_fail_after(options.fail_at);
    PDF_begin_page(doc.pdf(), 200, 100);
    PDF_set_font(doc.pdf(), first, 12.0, options.encoding);
    PDF_show(doc.pdf(), "Fuzz (text) \\ \t\x80\xFF");
    double width = PDF_stringwidth(doc.pdf(), "Fuzz \x80\xFF");
    FUZZ_CHECK(width == width);
    PDF_set_font(doc.pdf(), second, 7.5, options.encoding);
    PDF_show_xy(doc.pdf(), "second", 10, 20);
    PDF_end_page(doc.pdf());
    std::string_view pdf = doc.close();
    pdf_malloc_fail_after(0);
    fuzz::check_font_files(fuzz::check_closed(pdf), options.binary);
    return 0;
}
