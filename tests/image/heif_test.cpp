// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// heif_test.cpp - the HEIF reader: HEIC and AVIF decoded, their rotation and mirroring as the
// orientation, refusals, damage and faults.
#include "formats_test_util.h"

#include <gtest/gtest.h>

namespace {

using folium_test::reports;
using folium_test::TempDoc;
using formats_test::sh;

// HEIC and AVIF, with and without alpha, 8 and 12 bits, turned and
// mirrored: each page (the stored picture, and its orientation applied by
// the caller) as the reference decoders show the file.
TEST(Heif, EachKindConvertsAndRenders)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "heif-enc -q 95 -o plain.heic rgb.png >/dev/null && "
            "heif-enc -q 95 -o alpha.heic rgba.png >/dev/null && "
            "avifenc -s 10 rgb.png plain.avif >/dev/null && "
            "avifenc -s 10 rgba.png alpha.avif >/dev/null && "
            "avifenc -s 10 -d 12 rgb.png deep.avif >/dev/null && "
            "avifenc -s 10 --irot 1 rgb.png turned.avif >/dev/null && "
            "avifenc -s 10 --irot 3 --imir 1 rgb.png turned-mirrored.avif >/dev/null && "
            "avifenc -s 10 --imir 0 rgb.png flipped.avif >/dev/null && "
            "convert rgb.png -depth 8 ppm:rgb.ppm");
    // libheif's encoder writes the turned HEIC file, in a program of its
    // own: x265 leaves blocks and reads of its own that are not this
    // test's to answer for (the shell keeps valgrind out of it, and the
    // address sanitizer's leak check is off there).
    sh(dir,
       std::string("ASAN_OPTIONS=detect_leaks=0 ") + TURNED_HEIC_PATH + " rgb.ppm turned.heic 6");
    struct Case {
        std::string name;
        int orientation; // as the reader states it
        int bits;
        bool alpha;
        unsigned width = 64; // of the record
        unsigned height = 48;
    };
    // libheif's encoder writes a turned picture as a grid whose size is
    // the shown one's: the reader then takes the picture as libheif turns
    // it, upright, with orientation 1.
    const std::vector<Case> cases = {
        {"plain.heic", 1, 8, false},           {"alpha.heic", 1, 8, true},
        {"plain.avif", 1, 8, false},           {"alpha.avif", 1, 8, true},
        {"deep.avif", 1, 16, false},           {"turned.avif", 8, 8, false},
        {"turned-mirrored.avif", 5, 8, false}, {"flipped.avif", 4, 8, false},
        {"turned.heic", 1, 8, false, 48, 64},
    };
    // snapleaf applies the orientation, as it does EXIF's; heif-convert
    // shows the file as a phone does.
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        std::vector<std::string> args;
        if (ascii)
            args.push_back("-a");
        args.insert(args.end(), {"-o", dir + "/upright.pdf"});
        for (const Case &k : cases)
            args.push_back(k.name);
        folium_test::CommandResult r = folium_test::run(
            [&] {
                std::vector<std::string> argv{folium_test::snapleaf_path(), "-q"};
                argv.insert(argv.end(), args.begin(), args.end());
                return argv;
            }(),
            dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(folium_test::qpdf_problems(dir + "/upright.pdf"), "");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            reader_test::expect_renders_as(
                dir + "/upright.pdf", static_cast<int>(i + 1),
                formats_test::decoded_by(dir, "heif-convert IN OUT >/dev/null", cases[i].name));
        }
    }
    // The stored pictures, as avifdec (which applies no transformation)
    // decodes them.
    std::vector<std::string> stored;
    std::vector<image_test::Pixmap> expected;
    for (const Case &k : cases) {
        if (k.name.find(".avif") == std::string::npos)
            continue;
        stored.push_back(dir + "/" + k.name);
        expected.push_back(formats_test::decoded_by(dir, "avifdec IN OUT >/dev/null", k.name));
    }
    formats_test::expect_converted(stored, expected);

    TempDoc doc;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        PDF_image *image = PDF_open_HEIF(doc.pdf(), (dir + "/" + k.name).c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->orientation, k.orientation);
        EXPECT_EQ(image->bpc, k.bits);
        EXPECT_EQ(image->soft_mask != nullptr, k.alpha);
        EXPECT_EQ(image->width, k.width);
        EXPECT_EQ(image->height, k.height);
        EXPECT_EQ(PDF_image_minor_version(image), k.bits == 16 ? 5 : k.alpha ? 4 : 2);
        PDF_close_image(doc.pdf(), image);
    }
}

// Refused files say why; a file cut anywhere opens or is refused, and the
// document stays whole.
TEST(Heif, RefusedAndDamagedFiles)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "avifenc -s 10 rgba.png alpha.avif >/dev/null && "
            "heif-enc -q 50 -o plain.heic rgb.png >/dev/null");
    const std::vector<formats_test::Refusal> cases = {
        {"an MP4 file's type box",
         std::string("\0\0\0\x18"
                     "ftypmp42\0\0\0\0mp42isom",
                     24),
         "holds no HEIF image"},
        {"no ISO media file", "GIF89a", ""},
    };
    formats_test::expect_refused(cases, PDF_open_HEIF, "t.heic");
    formats_test::expect_cuts_handled(folium_test::read_file(dir + "/alpha.avif"), 7, PDF_open_HEIF,
                                      "cut.avif");
    formats_test::expect_cuts_handled(folium_test::read_file(dir + "/plain.heic"), 11,
                                      PDF_open_HEIF, "cut.heic");
}

TEST(Heif, UnreadableFilesAreReported)
{
    reader_test::expect_unreadable_files_reported(PDF_open_HEIF, "HEIF");
}

TEST(Heif, EachAllocationFailureIsReported)
{
    std::string dir = formats_test::fixture_folder();
    sh(dir, "avifenc -s 10 --irot 1 rgba.png turned.avif >/dev/null");
    reader_test::expect_each_allocation_failure_reported(PDF_open_HEIF, dir + "/turned.avif");
}

} // namespace
