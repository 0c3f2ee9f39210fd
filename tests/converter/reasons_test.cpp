// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// reasons_test.cpp - why snapleaf skips a file or cannot write its output, and --strict.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using folium_test::CommandResult;
using snapleaf_test::sh;

// Runs snapleaf as a user without privileges, for whom permissions count
// (root reads a file of mode 000): through setpriv as nobody when the tests
// run as root.
CommandResult unprivileged(const std::vector<std::string> &args, const std::string &cwd)
{
    std::vector<std::string> argv;
    if (geteuid() == 0)
        argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(folium_test::snapleaf_path_for_everyone());
    argv.insert(argv.end(), args.begin(), args.end());
    return folium_test::run(argv, cwd);
}

// A folder that user may enter and write in.
std::string open_workspace()
{
    std::string base = folium_test::private_temp_dir("snapleaf-unprivileged");
    chmod(base.c_str(), 0777);
    static int count = 0;
    std::string dir = base + "/" + std::to_string(++count);
    EXPECT_EQ(mkdir(dir.c_str(), 0777), 0);
    chmod(dir.c_str(), 0777);
    return dir;
}

std::string text_of_formats() { return snapleaf_test::format_names(); }

// A file no reader takes, made in the workspace, and the reason its skip
// gives; an empty reason stands for any (a format a reader may be added
// for names its own).
struct Bad {
    const char *name;
    const char *make; // shell commands run in the workspace
    std::string reason;
};

std::vector<Bad> bad_inputs()
{
    const std::string not_read = ", not an image format snapleaf reads (" + text_of_formats() + ")";
    bool reads_tiff = false;
    for (std::size_t i = 0; i < snapleaf::image_format_count; ++i)
        reads_tiff |= std::string(snapleaf::image_formats[i].name) == "TIFF";
    return {
        {"missing.jpg", "", "No such file or directory"},
        {"folder", "mkdir folder", "Is a directory"},
        {"empty.jpg", ": > empty.jpg", "an empty file"},
        {"secret.jpg", "cp good.jpg secret.jpg && chmod 000 secret.jpg", "Permission denied"},
        {"notes.txt", "echo 'a shopping list' > notes.txt", "a text file" + not_read},
        // A PDF holds the markers of the JPEG it embeds; it is still a PDF.
        {"doc.pdf", "\"$SNAPLEAF\" -q -o doc.pdf good.jpg", "a PDF document" + not_read},
        {"scan.tif", "printf 'II*\\000\\010\\000\\000\\000junk' > scan.tif",
         reads_tiff ? "" : "a TIFF image" + not_read},
        {"cut.jpg", "head -c 30 good.jpg > cut.jpg",
         "a JPEG file cut short before its picture data"},
        {"arith.jpg", "convert -size 8x6 xc:green ppm:- | cjpeg -arithmetic > arith.jpg",
         "an arithmetic-coded JPEG file, which PDF readers cannot show"},
        // Start of image, a 12-bit frame header (SOF1) of one component, a
        // scan and the end of image.
        {"deep.jpg",
         "printf '\\377\\330\\377\\301\\000\\013\\014\\000\\002\\000\\003\\001\\001\\021\\000"
         "\\377\\332\\000\\010\\001\\001\\000\\000\\077\\000\\022\\064\\377\\331' > deep.jpg",
         "a 12-bit JPEG file, which PDF readers cannot show (they take 8 bits per sample)"},
    };
}

// The workspace: two good images and every bad input.
std::string workspace_with_bad_inputs()
{
    std::string dir = open_workspace();
    std::string make = "cd '" + dir + "' && export SNAPLEAF='" + folium_test::snapleaf_path() +
                       "' && convert -size 8x6 xc:blue good.jpg && convert -size 6x4 xc:red "
                       "good.png";
    for (const Bad &b : bad_inputs()) {
        if (*b.make != '\0')
            make += std::string(" && ") + b.make;
    }
    sh(make);
    return dir;
}

// The reason line and the skip line; with a reason of "" any reason.
std::string skip_lines(const std::string &name, const std::string &reason)
{
    return "snapleaf: " + name + ": " + (reason.empty() ? "*" : reason) +
           "\nError: Couldn't analyze image " + name + " - skipped.\n";
}

// The messages with the reasons that any text may give (a Bad's "")
// replaced by "*", as skip_lines writes them.
std::string with_any_reasons(std::string err)
{
    for (const Bad &b : bad_inputs()) {
        if (!b.reason.empty())
            continue;
        std::string head = "snapleaf: " + std::string(b.name) + ": ";
        for (std::size_t at = err.find(head); at != std::string::npos;
             at = err.find(head, at + 1)) {
            std::size_t from = at + head.size();
            err.replace(from, err.find('\n', from) - from, "*");
        }
    }
    return err;
}

// Each bad input alone: its reason and the skip line, then "no image",
// status 1 and nothing written.
TEST(SkipReasons, EachBadInputAlone)
{
    std::string dir = workspace_with_bad_inputs();
    for (const Bad &b : bad_inputs()) {
        SCOPED_TRACE(b.name);
        CommandResult r = unprivileged({"-o", "out.pdf", b.name}, dir);
        EXPECT_EQ(r.status, 1);
        std::string expected = "Processing image file " + std::string(b.name) + "...\n" +
                               skip_lines(b.name, b.reason) +
                               "Error: no image could be converted.\n";
        EXPECT_EQ(with_any_reasons(r.err), expected);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(snapleaf_test::exists(dir + "/out.pdf"));
    }
}

// Among good files each keeps its reason, in order, and the pages come
// (status 0); with --strict every skip is reported the same way, the run
// fails with status 1 and the document that stood at the output stays as
// it was, byte for byte.
TEST(SkipReasons, AmongGoodFilesAndWithStrict)
{
    std::string dir = workspace_with_bad_inputs();
    std::vector<std::string> names = {"good.jpg"};
    std::string expected = "Processing image file good.jpg...\n";
    std::string strict_expected;
    for (const Bad &b : bad_inputs()) {
        names.push_back(b.name);
        expected +=
            "Processing image file " + std::string(b.name) + "...\n" + skip_lines(b.name, b.reason);
        strict_expected += skip_lines(b.name, b.reason);
    }
    names.push_back("good.png");
    expected += "Processing image file good.png...\n";
    strict_expected += "Error: " + std::to_string(bad_inputs().size()) +
                       " image files were skipped; with --strict nothing is written.\n";

    std::vector<std::string> args = {"-o", "out.pdf"};
    args.insert(args.end(), names.begin(), names.end());
    CommandResult r = unprivileged(args, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(with_any_reasons(r.err), expected);
    EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
    EXPECT_EQ(snapleaf_test::outline(dir + "/out.pdf"),
              (std::vector<std::pair<int, std::string>>{{1, "good.jpg"}, {2, "good.png"}}));

    const std::string before = folium_test::read_file(dir + "/out.pdf");
    const std::vector<std::string> files = snapleaf_test::listing(dir);
    args.insert(args.begin(), "--strict");
    r = unprivileged(args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(with_any_reasons(r.err), strict_expected);
    EXPECT_EQ(folium_test::read_file(dir + "/out.pdf"), before);
    EXPECT_EQ(snapleaf_test::listing(dir), files) << "no temporary file is left";

    // Good files only: a strict run is a run.
    r = unprivileged({"--strict", "-q", "-o", "out.pdf", "good.jpg", "good.png"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// An image that opens but is damaged in its data is drawn in part with a
// warning: a strict run fails on the warning and leaves the old document
// (one the unprivileged user may write) as it was.
TEST(SkipReasons, StrictFailsOnAWarning)
{
    std::string dir = open_workspace();
    sh("cd '" + dir +
       "' && convert -size 40x30 gradient:red-blue cut.gif && size=$(stat -c %s cut.gif) && "
       "head -c $((size - 40)) cut.gif > cut2.gif && mv cut2.gif cut.gif && "
       "printf 'old' > out.pdf && chmod 666 out.pdf");
    CommandResult r = unprivileged({"-q", "-o", "out.pdf", "cut.gif"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Folium warning: GIF file cut.gif is damaged or cut short: only what could be "
                     "decoded is drawn\n");

    folium_test::write_file(dir + "/out.pdf", "old");
    r = unprivileged({"-q", "--strict", "-o", "out.pdf", "cut.gif"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Folium warning: GIF file cut.gif is damaged or cut short: only what could be "
                     "decoded is drawn\nError: 1 warning was given; with --strict nothing is "
                     "written.\n");
    EXPECT_EQ(folium_test::read_file(dir + "/out.pdf"), "old");
}

// A file that cannot be read (the process's own memory at offset 0 fails
// with EIO, as a failing disk would) is no skip among good files: its
// reader reports the read error and the run fails with status 99. Alone it
// is named with the system's reason.
TEST(SkipReasons, AFileThatCannotBeRead)
{
    std::string dir = open_workspace();
    sh("cd '" + dir + "' && convert -size 8x6 xc:blue good.jpg && printf old > out.pdf");
    CommandResult r =
        snapleaf_test::snapleaf({"-q", "-o", "out.pdf", "/proc/self/mem", "good.jpg"}, dir);
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.err, "Folium fatal error: Read error on image file /proc/self/mem\n");
    EXPECT_EQ(folium_test::read_file(dir + "/out.pdf"), "old");

    r = snapleaf_test::snapleaf({"-q", "-o", "out.pdf", "/proc/self/mem"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "snapleaf: /proc/self/mem: Input/output error\nError: Couldn't analyze image "
                     "/proc/self/mem - skipped.\nError: no image could be converted.\n");
    EXPECT_EQ(folium_test::read_file(dir + "/out.pdf"), "old");
}

// An output that cannot be made or written says why, with the system's
// words: status 1 for one that cannot be opened (nothing was written),
// 99 for one that fails while it is written.
TEST(OutputErrors, TheSystemsReasonAndTheStatus)
{
    std::string dir = open_workspace();
    sh("cd '" + dir +
       "' && convert -size 8x6 xc:blue good.jpg && mkdir locked && chmod 555 locked");
    struct Row {
        const char *output;
        int status;
        std::string err;
    };
    const Row rows[] = {
        {"nofolder/out.pdf", 1,
         "Error: cannot open output file nofolder/out.pdf: No such file or directory.\n"},
        {"locked/out.pdf", 1,
         "Error: cannot open output file locked/out.pdf: Permission denied.\n"},
        {"good.jpg/out.pdf", 1,
         "Error: cannot open output file good.jpg/out.pdf: Not a directory.\n"},
        {"/dev/full", 99,
         "Folium fatal error: Write error on PDF output file: No space left on device\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.output);
        CommandResult r = unprivileged({"-q", "-o", row.output, "good.jpg"}, dir);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, row.err);
    }
    EXPECT_EQ(snapleaf_test::listing(dir + "/locked"), std::vector<std::string>{});

    // A file too large for the process's limit: the write fails with EFBIG.
    snapleaf_test::Launch launch;
    launch.cwd = dir;
    sh("cd '" + dir + "' && convert -seed 1 -size 300x300 xc:gray +noise Random big.jpg");
    launch.args = {"-q", "-o", "big.pdf", "big.jpg"};
    launch.file_size_limit = 4096;
    CommandResult r = snapleaf_test::run(launch);
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.err, "Folium fatal error: Write error on PDF output file: File too large\n");
    EXPECT_FALSE(snapleaf_test::exists(dir + "/big.pdf"));
}

} // namespace
