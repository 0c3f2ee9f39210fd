// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// opentype_fuzz.cpp - fuzz target: a font file loaded, a text shaped in it, shown and set in a box.
#include "fuzz_support.h"

#include "folium.h"

namespace {

// The input: one byte of options, one of the text's length, the text,
// then the font file. Options: bit 0 binary mode; bits 1-2 the encoding
// (UTF-8, WinAnsi, built-in, MacRoman); bit 3 the text in a justified box
// as well; bit 4 the file's second face.
constexpr int encodings[4] = {PDF_UTF8, PDF_WINANSI, PDF_BUILTIN, PDF_MACROMAN};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    bool binary = (data[0] & 1) != 0;
    int encoding = encodings[(data[0] >> 1) & 3];
    bool box = (data[0] & 8) != 0;
    bool second_face = (data[0] & 16) != 0;
    size_t text_length = data[1];
    if (2 + text_length > size)
        return 0;
    std::string text(reinterpret_cast<const char *>(data + 2), text_length);
    // The library takes C strings: the text ends at its first NUL.
    text = text.c_str();

    static const std::string path = fuzz::scratch_dir() + "/font.ttf";
    fuzz::write_file(path, data + 2 + text_length, size - 2 - text_length);
    std::string name = path + (second_face ? "#1" : "");

    fuzz::MemDoc doc(binary);
    int loaded = PDF_load_font(doc.pdf(), "F", name.c_str());
    FUZZ_CHECK(loaded == 0 || loaded == -1);
    FUZZ_CHECK(loaded == 0 || fuzz::reports.warnings + fuzz::reports.errors > 0);
    PDF_begin_page(doc.pdf(), 300, 200);
    PDF_set_font(doc.pdf(), loaded == 0 ? "F" : "Helvetica", 12, encoding);
    PDF_show_xy(doc.pdf(), text.c_str(), 10, 180);
    double width = PDF_stringwidth(doc.pdf(), text.c_str());
    FUZZ_CHECK(width == width);
    if (box) {
        int placed = PDF_text_box(doc.pdf(), text.c_str(), 10, 10, 120, 150, PDF_ALIGN_JUSTIFY);
        FUZZ_CHECK(placed >= -1 && placed <= static_cast<int>(text.size()));
    }
    PDF_end_page(doc.pdf());
    std::string_view pdf = doc.close();
    fuzz::check_closed(pdf);
    return 0;
}
