// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// jpeg_icc_test.cpp - ICC profiles of JPEG files: chunks joined, damaged or mismatched profiles
// left out, and what colour-managed readers make of them.
#include "image/image_internal.h"
#include "jpeg_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace jpeg_test;
using folium_test::reports;
using folium_test::TempDoc;

// Builds JPEG files that carry ICC profiles, opens them with PDF_open_JPEG and checks which
// profiles reach the PDF and how readers draw the result. Small files are put together from
// segments and edited profile strings, while ImageMagick makes the full pictures. A case mostly
// runs from file to image record to document_of, and written_image then reads back the colour
// space and profile for comparison. The last test drives the document itself, because it has to
// damage the input between opening the image and writing it. The constant here closes a hand-made
// file with a scan and the end of image.
const std::string rest = sos("\x12\x34") + eoi();

// An ICC header alone takes 128 bytes, so a missing or stub file is recorded as a failure here.
// The check is an EXPECT because ASSERT cannot stand in a function that returns a value; the
// caller therefore goes on with whatever was read.
std::string profile(const std::string &name)
{
    std::string bytes = folium_test::read_file(ghostscript_profile(name));
    EXPECT_GT(bytes.size(), 128u) << name;
    return bytes;
}

std::string joined(const std::vector<std::string> &segments)
{
    std::string s;
    for (const std::string &x : segments)
        s += x;
    return s;
}

// A profile whose header says something else at `at`.
std::string changed(std::string bytes, std::size_t at, const std::string &with)
{
    // Overwrites in place and keeps the length, so the size stated in the header stays true and
    // only the edited field can cause a rejection. With `at` 36 and "acsq", bytes 36 to 39 change
    // and nothing moves.
    return bytes.replace(at, with.size(), with);
}

// The profile's size as its header states it.
std::string with_size(std::string bytes, unsigned long size)
{
    // The size is big-endian in the first four bytes of the header: 100 becomes 00 00 00 64. The
    // braces build the string from four separate chars, so its zero bytes are kept.
    std::string field = {static_cast<char>(size >> 24), static_cast<char>((size >> 16) & 0xFF),
                         static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)};
    return bytes.replace(0, 4, field);
}

// Chunked profiles in tiny files: joined in their sequence order when they
// are whole and fit the image, left out otherwise, and written either way
// into a sound document in both modes.
TEST(JpegIcc, ChunkTable)
{
    const std::string rgb = profile("srgb.icc");
    const std::string grey = profile("sgray.icc");
    const std::string cmyk = profile("ps_cmyk.icc");
    // The + 1 rounds the chunk size up so that no fourth chunk is left over: 3000 bytes would give
    // chunks of 1001, 1001 and 998. The cases below index all three, hence the ASSERT.
    std::vector<std::string> three = icc_chunks(rgb, rgb.size() / 3 + 1);
    ASSERT_EQ(three.size(), 3u);
    const std::string frame_rgb = sof(0xC0, 8, 2, 3, 3);
    // The halves add up to the exact profile, so a case that numbers or counts them wrongly fails
    // for its numbering and not for missing bytes.
    const std::string half = rgb.substr(0, rgb.size() / 2), other_half = rgb.substr(rgb.size() / 2);

    struct Case {
        const char *what;
        std::string bytes;
        std::string expect; // the profile written; empty for none
    };
    // The cases above the blank line must keep their profile, those below must lose it. A rejected
    // case is wrong in one respect where possible: the 100-byte profile has its size field set to
    // 100 as well, so the size agrees and only the length below a full header is left to object
    // to.
    const Case cases[] = {
        {"one chunk", soi() + icc_chunk(1, 1, rgb) + frame_rgb + rest, rgb},
        {"three chunks", soi() + joined(three) + frame_rgb + rest, rgb},
        {"three chunks out of order", soi() + three[2] + three[0] + three[1] + frame_rgb + rest,
         rgb},
        {"chunks among other segments and after the frame header",
         soi() + three[0] + jfif(1, 72) + three[1] + frame_rgb + comment(10) + three[2] + rest,
         rgb},
        {"an empty last chunk",
         soi() + icc_chunk(1, 2, rgb) + icc_chunk(2, 2, "") + frame_rgb + rest, rgb},
        {"a header cut over two chunks",
         soi() + icc_chunk(1, 2, rgb.substr(0, 100)) + icc_chunk(2, 2, rgb.substr(100)) +
             frame_rgb + rest,
         rgb},
        {"grey profile, grey image", soi() + icc_chunk(1, 1, grey) + sof(0xC0, 8, 2, 3, 1) + rest,
         grey},
        {"CMYK profile, CMYK image",
         soi() + adobe() + icc_chunk(1, 1, cmyk) + sof(0xC0, 8, 2, 3, 4) + rest, cmyk},
        {"progressive", soi() + icc_chunk(1, 1, rgb) + sof(0xC2, 8, 2, 3, 3) + rest, rgb},

        {"a chunk missing", soi() + three[0] + three[2] + frame_rgb + rest, ""},
        {"counts that disagree",
         soi() + icc_chunk(1, 2, half) + icc_chunk(2, 3, other_half) + frame_rgb + rest, ""},
        {"a chunk twice", soi() + icc_chunk(1, 2, half) + icc_chunk(1, 2, half) + frame_rgb + rest,
         ""},
        {"sequence number 0", soi() + icc_chunk(0, 1, rgb) + frame_rgb + rest, ""},
        {"count 0", soi() + icc_chunk(1, 0, rgb) + frame_rgb + rest, ""},
        {"sequence number beyond the count",
         soi() + icc_chunk(1, 2, half) + icc_chunk(3, 2, other_half) + frame_rgb + rest, ""},
        {"the profile longer than its header says",
         soi() + icc_chunk(1, 1, rgb + "x") + frame_rgb + rest, ""},
        {"the profile shorter than its header says",
         soi() + icc_chunk(1, 1, rgb.substr(0, rgb.size() - 1)) + frame_rgb + rest, ""},
        {"shorter than a header",
         soi() + icc_chunk(1, 1, with_size(rgb.substr(0, 100), 100)) + frame_rgb + rest, ""},
        {"no profile signature",
         soi() + icc_chunk(1, 1, changed(rgb, 36, "acsq")) + frame_rgb + rest, ""},
        {"a device link", soi() + icc_chunk(1, 1, changed(rgb, 12, "link")) + frame_rgb + rest, ""},
        {"an abstract profile",
         soi() + icc_chunk(1, 1, changed(rgb, 12, "abst")) + frame_rgb + rest, ""},
        {"RGB profile, grey image", soi() + icc_chunk(1, 1, rgb) + sof(0xC0, 8, 2, 3, 1) + rest,
         ""},
        {"grey profile, colour image", soi() + icc_chunk(1, 1, grey) + frame_rgb + rest, ""},
        {"RGB profile, CMYK image", soi() + icc_chunk(1, 1, rgb) + sof(0xC0, 8, 2, 3, 4) + rest,
         ""},
        {"a Lab profile", soi() + icc_chunk(1, 1, changed(rgb, 16, "Lab ")) + frame_rgb + rest, ""},
        {"another APP2 segment",
         soi() + segment(0xE2, std::string("MPF\0", 4) + rgb) + frame_rgb + rest, ""},
        {"ICC_PROFILE without its zero byte",
         soi() + segment(0xE2, "ICC_PROFILE" + std::string("\x01\x01", 2) + rgb) + frame_rgb + rest,
         ""},
        {"the profile after the scan",
         soi() + frame_rgb + sos("\x12") + icc_chunk(1, 1, rgb) + eoi(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = temp_file("profiled.jpg", c.bytes);
        // No document is needed to parse the file, so the record can be checked before anything is
        // written.
        PDF_image *image = PDF_open_JPEG(nullptr, path.c_str());
        ASSERT_NE(image, nullptr);
        // Copied out because the image is closed before the loop below compares against it.
        int components = static_cast<int>(image->components);
        // A set `fill` is how the record shows that a profile was accepted. The file opens in
        // either case: a bad profile costs the profile, not the image.
        EXPECT_EQ(image->icc.fill != nullptr, !c.expect.empty());
        if (!c.expect.empty()) {
            EXPECT_EQ(image->icc_components, components);
            // ICC-based colour spaces came with PDF 1.3, so an accepted profile raises the version
            // the image asks for, for baseline files too.
            EXPECT_GE(PDF_image_minor_version(image), 3);
        }
        PDF_close_image(nullptr, image);

        for (bool binary : {true, false}) {
            SCOPED_TRACE(binary ? "binary" : "ASCII");
            std::string pdf = document_of(path, binary);
            // Holds for the rejected cases as well: a profile is dropped without a warning.
            EXPECT_TRUE(reports().empty());
            EXPECT_EQ(folium_test::pdf_problems(pdf), std::vector<std::string>{});
            WrittenImage w = written_image(pdf);
            ASSERT_TRUE(w.found);
            // Without a profile the image falls back to the device space for its component count,
            // and the profile checks after this do not apply.
            if (c.expect.empty()) {
                EXPECT_EQ(w.colorspace, std::string(pdf_device_space(components)));
                continue;
            }
            EXPECT_EQ(w.colorspace, "ICCBased");
            EXPECT_EQ(w.n, components);
            EXPECT_EQ(w.alternate, std::string(pdf_device_space(components)));
            // Compared inside EXPECT_TRUE so that a failure prints a size instead of the whole
            // binary profile.
            EXPECT_TRUE(w.profile == c.expect) << w.profile.size() << " bytes";
            EXPECT_EQ(pdf.substr(0, 9), "%PDF-1.3\n");
        }
    }
}

// ImageMagick's files with the profiles Ghostscript installs, the CMYK one
// over 64 KB and so in three chunks: each profile arrives byte for byte,
// and every reader draws the page without a complaint.
TEST(JpegIcc, ProfilesImageMagickEmbeds)
{
    struct Case {
        Sample kind;
        const char *profile;
        bool kept;
    };
    // The last case puts an RGB profile on a grey picture. The component counts differ, so the
    // profile must stay out of the colour space.
    const Case cases[] = {
        {Sample::colour, "a98.icc", true},
        {Sample::grey, "sgray.icc", true},
        {Sample::cmyk, "default_cmyk.icc", true},
        {Sample::grey, "srgb.icc", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        std::string plain = make_jpeg(c.kind);
        ASSERT_NE(plain, "");
        std::string path = folium_test::temp_path("with-profile.jpg");
        must_run({"convert", plain, "-profile", ghostscript_profile(c.profile), path});
        std::string bytes = profile(c.profile);

        std::string pdf = document_of(path, true);
        EXPECT_TRUE(reports().empty());
        WrittenImage w = written_image(pdf);
        ASSERT_TRUE(w.found);
        // The JPEG goes into the document unaltered, its APP2 segments included, even when the
        // profile is not used for the colour space.
        EXPECT_EQ(w.data, folium_test::read_file(path));
        if (c.kept) {
            EXPECT_EQ(w.colorspace, "ICCBased");
            EXPECT_TRUE(w.profile == bytes) << w.profile.size() << " of " << bytes.size();
        } else {
            EXPECT_EQ(w.colorspace, "DeviceGray");
        }
        std::string pdf_path = temp_file("profiled.pdf", pdf);
        EXPECT_EQ(folium_test::qpdf_problems(pdf_path), "");
        // Pixels are not compared here, only the exit status and the error output, so 10 dpi is
        // enough.
        for (const std::vector<std::string> &reader :
             {std::vector<std::string>{"pdftoppm", "-r", "10", pdf_path,
                                       folium_test::temp_path("poppler")},
              std::vector<std::string>{"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH",
                                       "-sDEVICE=ppmraw", "-r10", "-o",
                                       folium_test::temp_path("gs.ppm"), pdf_path}}) {
            folium_test::CommandResult r = folium_test::run(reader);
            EXPECT_EQ(r.status, 0) << reader[0];
            // A reader may complain about a profile and still exit with 0, so its error output has
            // to be empty too.
            EXPECT_EQ(r.err, "") << reader[0];
        }
    }
}

// Colour-managed readers draw a photo with a profile other than sRGB as a
// colour-managed decode does (ImageMagick turning the profile into sRGB's),
// and closer than the device space alone (what the library wrote before).
// A grey photo carrying an RGB profile keeps DeviceGray and is drawn as the
// grey picture it is.
TEST(JpegIcc, ColourManagedReadersDrawTheProfilesColours)
{
    std::string base = folium_test::temp_path("mid.jpg");
    must_run({"convert", "-size", "96x64", "gradient:#70a050-#6040a0", "-quality", "95", base});
    std::string grey = make_jpeg(Sample::grey);
    ASSERT_NE(grey, "");
    struct Case {
        const char *what;
        std::string plain;
        const char *profile;
        double closer_than; // how much closer ghostscript comes at least
    };
    const Case cases[] = {
        {"Adobe RGB", base, "a98.icc", 3.0},
        {"grey of another curve", grey, "sgray.icc", 5.0},
        {"grey with an RGB profile", grey, "srgb.icc", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folium_test::temp_path("photo.jpg");
        // ImageMagick attaches a profile to a picture that has none and converts a picture that
        // has one. This step tags the photo; the same option in the reference command below
        // converts it to sRGB.
        must_run({"convert", c.plain, "-profile", ghostscript_profile(c.profile), path});
        std::string reference_path = folium_test::temp_path("reference.ppm");
        // A margin of 0.0 doubles as the mark of a profile that does not fit the image. A new case
        // with a fitting profile needs a margin above zero, or it takes the wrong reference and
        // the wrong checks.
        bool mismatched = c.closer_than == 0.0;
        if (mismatched)
            must_run({"convert", c.plain, "-type", "TrueColor", "ppm:" + reference_path});
        else
            must_run({"convert", path, "-profile", ghostscript_profile("srgb.icc"), "-type",
                      "TrueColor", "ppm:" + reference_path});
        folium_test::Pixmap reference = folium_test::read_pnm(reference_path);

        std::string now = temp_file("now.pdf", document_of(path, true));
        // Clearing the source after opening and before placing gives the same JPEG in its plain
        // device space, the baseline that the profile has to beat.
        std::string before = temp_file("before.pdf", document_of(path, true, [](PDF_image *image) {
                                           image->icc = PDF_data_source{};
                                       }));
        double gs_now = folium_test::mean_difference(render_ghostscript(now), reference);
        double gs_before = folium_test::mean_difference(render_ghostscript(before), reference);
        double poppler_now = folium_test::mean_difference(render_poppler(now, 1), reference);
        double poppler_before = folium_test::mean_difference(render_poppler(before, 1), reference);
        EXPECT_LT(gs_now, 1.5);
        EXPECT_LT(poppler_now, 3.0);
        if (mismatched) {
            // Exact equality is right here: the profile was already left out, so clearing it
            // changes nothing in what is drawn.
            EXPECT_EQ(gs_now, gs_before);
        } else {
            // With a margin of 3.0 and a difference of 1.0 now, the document without the profile
            // must be more than 4.0 off. Poppler is held to half the margin, 1.5 in that case.
            EXPECT_LT(gs_now + c.closer_than, gs_before);
            EXPECT_LT(poppler_now + c.closer_than / 2, poppler_before);
        }
        // Readers without colour management take the alternate space.
        EXPECT_EQ(folium_test::mean_difference(render_mupdf(now, 1), render_mupdf(before, 1)), 0.0);
    }
}

// The profile is copied from the file each time it is written; a file
// that fails then is reported once, and one cut short gives a shorter
// profile in a sound document.
TEST(JpegIcc, ProfileCopiedWhenWritten)
{
    const std::string rgb = profile("srgb.icc");
    // Chunks of 1000 bytes spread the profile over several segments, so writing it means gathering
    // pieces from different places in the file.
    const std::string jpeg = soi() + joined(icc_chunks(rgb, 1000)) + sof(0xC0, 8, 2, 3, 3) + rest;
    {
        SCOPED_TRACE("written twice");
        std::string path = temp_file("twice.jpg", jpeg);
        // The document is opened before the image, so PDF 1.3 has to be requested up front; a
        // lower header version would bring a warning and break the check for no reports.
        TempDoc doc(true, true, "twice.pdf", 3);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        ASSERT_NE(image, nullptr);
        PDF_begin_page(doc.pdf(), 3, 2);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        // The page is 3 wide, so this copy lies just outside it. It still counts as a second
        // writing of the image.
        PDF_place_image(doc.pdf(), image, 3, 0, 1);
        PDF_close_image(doc.pdf(), image);
        std::string pdf = doc.close();
        EXPECT_TRUE(reports().empty());
        folium_test::PdfFile file(pdf);
        int profiles = 0;
        for (const folium_test::PdfObject &o : file.objects()) {
            // Profile streams are recognised by their /Alternate key. Two are expected, one for
            // each placement, and each must hold the full profile.
            if (o.value.is(folium_test::PdfValue::stream) && o.value.get("Alternate") != nullptr) {
                ++profiles;
                EXPECT_TRUE(o.decoded == rgb);
            }
        }
        EXPECT_EQ(profiles, 2);
    }
    {
        // The file now ends before the picture itself: the document fails
        // rather than carry an image no reader draws.
        SCOPED_TRACE("cut inside the profile");
        std::string path = temp_file("cut.jpg", jpeg);
        TempDoc doc(false, true, "cut.pdf", 3);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), path.c_str());
        ASSERT_NE(image, nullptr);
        // A chunk segment takes 18 bytes before its data, so the first spans bytes 2 to 1019 and
        // the data of the second starts at 1038. Cutting at 1500 leaves 462 bytes of that second
        // chunk. It must come after the open, which needs the whole file to find the profile and
        // the scan.
        ASSERT_EQ(truncate(path.c_str(), 1500), 0);
        PDF_begin_page(doc.pdf(), 3, 2);
        PDF_place_image(doc.pdf(), image, 0, 0, 1);
        PDF_close_image(doc.pdf(), image);
        doc.close();
        // One report only: the later close calls must not add errors of their own to the first.
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
        EXPECT_EQ(reports()[0].message, "JPEG file " + path +
                                            " has changed since it was opened: it now ends "
                                            "before its image data");
        EXPECT_EQ(doc.status(), -1);
    }
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "read error, binary" : "read error, ASCII");
        VanishingFile file(jpeg);
        TempDoc doc(binary, true, "failing.pdf", 3);
        PDF_image *image = PDF_open_JPEG(doc.pdf(), file.path().c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_NE(image->icc.fill, nullptr);
        // The child has to live through the open and be gone before the image is written, so that
        // the file fails on reads for the document and not while it is parsed.
        file.end();
        PDF_put_image(doc.pdf(), image);
        PDF_close_image(doc.pdf(), image);
        // The read error must come first. Further reports may follow it, but only the ASCII85
        // encoder's complaint about the data it did not get.
        ASSERT_GE(reports().size(), 1u);
        EXPECT_EQ(reports()[0].level, PDF_FATAL_ERROR);
        EXPECT_EQ(reports()[0].message, "Read error on image file " + file.path());
        for (std::size_t i = 1; i < reports().size(); ++i)
            EXPECT_EQ(reports()[i].message, "Data underrun in pdf_ASCII85Encode");
    }
}

} // namespace
