// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// caption_fonts_test.cpp - captions take the built-in metrics: no file of the working folder
// counts.
#include "snapleaf_support.h"

namespace {

using namespace snapleaf_test;
using folium_test::mask_creation_date;
using folium_test::run;

std::string read_all(const std::string &path)
{
    std::string bytes;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return bytes;
    char block[8192];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, fp)) > 0)
        bytes.append(block, got);
    std::fclose(fp);
    return bytes;
}

// A captioned run in a folder whose Helvetica.afm (in the folder or in
// ./fonts) is junk, another font's metrics or a FIFO: the document is the
// one a run in an empty folder writes, and nothing waits for the FIFO.
TEST(CaptionFonts, FilesOfTheFontsNameAreNotRead)
{
    std::string courier = "/usr/share/matplotlib/mpl-data/fonts/pdfcorefonts/Courier.afm";
    ASSERT_TRUE(exists(courier));
    const struct {
        const char *what;
        const char *setup; // run in the folder
    } cases[] = {
        {"an empty folder", "true"},
        {"junk in the folder", "printf 'StartFontMetrics 2.0\\ngarbage\\n' > Helvetica.afm"},
        {"junk in ./fonts", "mkdir fonts && printf 'junk\\n' > fonts/Helvetica.afm"},
        {"another font's metrics", nullptr},
        {"a FIFO in the folder", "mkfifo Helvetica.afm"},
        {"a FIFO in ./fonts", "mkdir fonts && mkfifo fonts/Helvetica.afm"},
    };
    std::string reference;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string ws = make_workspace();
        std::string setup = c.setup != nullptr ? c.setup : "cp " + courier + " Helvetica.afm";
        sh("cd '" + ws + "' && convert -size 40x30 xc:teal pic.jpg && " + setup);
        folium_test::CommandResult r = run(
            {"timeout", "30", folium_test::snapleaf_path(), "-c", "-o", "out.pdf", "pic.jpg"}, ws);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Processing image file pic.jpg...\n");
        std::string pdf = mask_creation_date(read_all(ws + "/out.pdf"));
        ASSERT_FALSE(pdf.empty());
        if (reference.empty())
            reference = pdf;
        EXPECT_TRUE(pdf == reference);
        EXPECT_EQ(folium_test::qpdf_problems(ws + "/out.pdf"), "");
    }
}

} // namespace
