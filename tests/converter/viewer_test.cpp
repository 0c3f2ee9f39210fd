// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// viewer_test.cpp - what snapleaf tells viewers: page labels, the page mode and the page layout.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

namespace {

using folium_test::CommandResult;
using snapleaf_test::sh;

std::string from_hex(const std::string &hex)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

// Each page's label as pikepdf computes it, and the catalog's /PageMode
// and /PageLayout ("-" for none).
struct Seen {
    std::vector<std::string> labels;
    std::string mode_and_layout;
};

Seen read_back(const std::string &pdf)
{
    CommandResult r = folium_test::run(
        {"/usr/bin/python3", "-c",
         "import pikepdf, sys\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "print(pdf.Root.get('/PageMode', '-'), pdf.Root.get('/PageLayout', '-'))\n"
         "for page in pdf.pages:\n"
         "    print(page.label.encode('utf-8').hex())\n",
         pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    Seen seen;
    std::size_t end = r.out.find('\n');
    seen.mode_and_layout = r.out.substr(0, end);
    for (std::size_t at = end + 1; at < r.out.size();) {
        end = r.out.find('\n', at);
        seen.labels.push_back(from_hex(r.out.substr(at, end - at)));
        at = end + 1;
    }
    return seen;
}

std::string workspace()
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 8x6 xc:blue a.jpg && mkdir sub && convert -size 6x4 xc:red 'sub/b "
       "(1).png' && cp a.jpg \"$(printf 'caf\\303\\251.jpg')\" && cp a.jpg \"$(printf "
       "'\\346\\227\\245\\346\\234\\254.jpg')\" && cp a.jpg \"$(printf '\\351t\\351.jpg')\"");
    return dir;
}

// Each page's label is its file's name as given, as viewers show it:
// beyond ASCII too (in UTF-16), and a name that is not UTF-8 byte for
// byte; the tree is in the catalog, the header names PDF 1.3.
TEST(PageLabels, EachPageNamedByItsFile)
{
    std::string dir = workspace();
    const std::vector<std::string> names = {"a.jpg", "sub/b (1).png", "caf\xC3\xA9.jpg",
                                            "\xE6\x97\xA5\xE6\x9C\xAC.jpg"};
    std::vector<std::string> args = {"-q", "--labels", "-o", "out.pdf"};
    args.insert(args.end(), names.begin(), names.end());
    args.push_back("\xE9t\xE9.jpg");
    CommandResult r = snapleaf_test::snapleaf(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string pdf = dir + "/out.pdf";
    EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
    EXPECT_EQ(folium_test::read_file(pdf).substr(0, 8), "%PDF-1.3");

    Seen seen = read_back(pdf);
    std::vector<std::string> expected = names;
    expected.push_back("\xC3\xA9t\xC3\xA9.jpg"); // PDFDocEncoding, read as Latin-1
    EXPECT_EQ(seen.labels, expected);
    EXPECT_EQ(seen.mode_and_layout, "/UseOutlines -");

    CommandResult shown = folium_test::run({"mutool", "show", pdf, "trailer/Root/PageLabels"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    for (const char *entry :
         {"0 <<\n        /P (a.jpg)\n      >>", "1 <<\n        /P (sub/b \\(1\\).png)\n      >>",
          "2 <<\n        /P <FEFF00630061006600E9002E006A00700067>\n      >>"})
        EXPECT_NE(shown.out.find(entry), std::string::npos) << entry << "\n" << shown.out;
}

// The page mode and layout as viewers find them in the catalog; without
// the options, the document is the one of earlier releases, byte for
// byte, and naming the default mode changes nothing either.
TEST(ViewerPreferences, ModesAndLayouts)
{
    std::string dir = workspace();
    struct Case {
        std::vector<std::string> options;
        const char *catalog;
    };
    const Case cases[] = {
        {{}, "/UseOutlines -"},
        {{"--page-mode=outlines"}, "/UseOutlines -"},
        {{"--page-mode=none"}, "/UseNone -"},
        {{"--page-mode", "thumbs", "--page-layout", "single"}, "/UseThumbs /SinglePage"},
        {{"--page-mode=fullscreen", "--page-layout=one-column"}, "/FullScreen /OneColumn"},
        {{"--page-layout=two-column-left"}, "/UseOutlines /TwoColumnLeft"},
        {{"--page-layout=two-column-right"}, "/UseOutlines /TwoColumnRight"},
    };
    // Two runs on the same files give the same bytes with a fixed date.
    setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
    std::string plain;
    for (const Case &c : cases) {
        std::string what;
        for (const std::string &o : c.options)
            what += o + " ";
        SCOPED_TRACE(what);
        std::vector<std::string> args = {"-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-o", "out.pdf", "a.jpg", "sub/b (1).png"});
        CommandResult r = snapleaf_test::snapleaf(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string pdf = dir + "/out.pdf";
        EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
        EXPECT_EQ(read_back(pdf).mode_and_layout, c.catalog);
        // mutool shows the same entries in the catalog.
        CommandResult root = folium_test::run({"mutool", "show", pdf, "trailer/Root"});
        std::string catalog = c.catalog;
        std::string mode = catalog.substr(0, catalog.find(' '));
        std::string layout = catalog.substr(catalog.find(' ') + 1);
        EXPECT_NE(root.out.find("/PageMode " + mode + "\n"), std::string::npos) << root.out;
        EXPECT_EQ(root.out.find("/PageLayout " + layout + "\n") != std::string::npos, layout != "-")
            << root.out;
        std::string bytes = folium_test::read_file(pdf);
        if (c.options.empty()) {
            plain = bytes;
            EXPECT_EQ(bytes.find("/PageLayout"), std::string::npos);
            EXPECT_EQ(bytes.find("/PageLabels"), std::string::npos);
            EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.2"); // for the PNG's Flate data
        } else if (c.options[0] == "--page-mode=outlines") {
            EXPECT_EQ(bytes, plain);
        }
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

} // namespace
