// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// type1_fuzz.cpp - fuzz target: the Type 1 font source on any file, alone and as a font stream.
#include "fuzz_support.h"

#include "font/font_internal.h"

namespace {

// The source on its own: every chunk lies in its 256-byte line buffer,
// holds at most one line, and the three part lengths add up to what was
// delivered.
void run_source(PDF *pdf, FILE *fontfile)
{
    pdf_t1data t1{};
    t1.fontfile = fontfile;
    PDF_data_source src{};
    src.init = pdf_t1data_init;
    src.fill = pdf_t1data_fill;
    src.terminate = pdf_t1data_terminate;
    src.private_data = &t1;

    src.init(pdf, &src);
    FUZZ_CHECK(src.buffer_start != nullptr && src.buffer_length == 256);
    long delivered = 0;
    while (src.fill(pdf, &src) != 0) {
        FUZZ_CHECK(src.next_byte == src.buffer_start);
        FUZZ_CHECK(src.bytes_available >= 0 && src.bytes_available < src.buffer_length);
        delivered += src.bytes_available;
        FUZZ_CHECK(t1.portion == T1_CLEARTEXT || t1.portion == T1_ENCRYPTED ||
                   t1.portion == T1_TRAILER);
    }
    src.terminate(pdf, &src);
    FUZZ_CHECK(src.buffer_start == nullptr);
    FUZZ_CHECK(t1.length1 >= 0 && t1.length2 >= 0 && t1.length3 >= 0);
    FUZZ_CHECK(delivered == t1.length1 + t1.length2 + t1.length3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::scratch_dir() + "/font.pfa";
    fuzz::write_file(path, data, size);

    {
        fuzz::MemDoc doc(true);
        FILE *fontfile = std::fopen(path.c_str(), "r");
        FUZZ_CHECK(fontfile != nullptr);
        run_source(doc.pdf(), fontfile);
        std::fclose(fontfile);
    }

    // The stream needs a page-less document only: it is an object of its
    // own, written where the font writer would write it.
    for (bool binary : {true, false}) {
        fuzz::MemDoc doc(binary);
        FILE *fontfile = std::fopen(path.c_str(), "r");
        FUZZ_CHECK(fontfile != nullptr);
        pdf_t1data t1{};
        t1.fontfile = fontfile;
        pdf_put_font_file(doc.pdf(), pdf_alloc_id(doc.pdf()), &t1);
        std::fclose(fontfile);
        std::string_view pdf = doc.close();
        FUZZ_CHECK(fuzz::reports.errors == 0);
        fuzz::check_font_files(fuzz::check_closed(pdf), binary);
    }
    return 0;
}
