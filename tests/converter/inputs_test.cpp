// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inputs_test.cpp - snapleaf's image files from lists, from standard input and from streams.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using folium_test::CommandResult;
using snapleaf_test::Launch;
using snapleaf_test::sh;

// The bookmarks' titles as pikepdf reads them, byte for byte (line feeds
// in names too).
std::vector<std::string> titles(const std::string &pdf)
{
    CommandResult r =
        folium_test::run({"/usr/bin/python3", "-c",
                          "import pikepdf, sys\n"
                          "with pikepdf.open(sys.argv[1]) as pdf, pdf.open_outline() as outline:\n"
                          "    for item in outline.root:\n"
                          "        print(item.title.encode('utf-8').hex())\n",
                          pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < r.out.size();) {
        std::size_t end = r.out.find('\n', at);
        std::string hex = r.out.substr(at, end - at), text;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        names.push_back(text);
        at = end + 1;
    }
    return names;
}

// A workspace with images under names that lists must carry whole: spaces,
// a line feed, a leading hyphen, a lone hyphen.
std::string workspace()
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -size 8x6 xc:blue a.jpg && convert -size 6x4 xc:red b.png && "
       "cp a.jpg 'with space.jpg' && "
       "cp a.jpg \"$(printf 'line\\nfeed.jpg')\" && cp b.png ./-dash.png && cp a.jpg ./-");
    return dir;
}

CommandResult in_shell(const std::string &dir, const std::string &command)
{
    Launch launch;
    launch.cwd = dir;
    launch.shell = command;
    return snapleaf_test::run(launch);
}

// Names from lists keep their order and come before the operands; each
// line is one name, byte for byte, or with -0 each NUL-ended entry; empty
// entries are passed over; a name from a list is a file's name, "-" too.
TEST(NameLists, OrderAndNamesKeptWhole)
{
    struct Case {
        const char *what;
        const char *lists;   // shell commands that write the lists
        const char *command; // the run ($SNAPLEAF is the program)
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"lines, then the operands",
         "printf 'with space.jpg\\n\\n-dash.png\\nb.png' > list",
         "\"$SNAPLEAF\" -q -o out.pdf --from-file list a.jpg",
         {"with space.jpg", "-dash.png", "b.png", "a.jpg"}},
        {"NUL-separated, with a line feed in a name",
         "printf 'line\\nfeed.jpg\\000\\000-dash.png\\000-\\000' > list",
         "\"$SNAPLEAF\" -q -o out.pdf -0 --from-file=list",
         {"line\nfeed.jpg", "-dash.png", "-"}},
        {"two lists in the order of their options",
         "printf 'b.png\\n' > one && printf 'a.jpg\\n' > two",
         "\"$SNAPLEAF\" -q -o out.pdf --from-file two --from-file one b.png",
         {"a.jpg", "b.png", "b.png"}},
        {"a list on standard input",
         "printf 'b.png\\na.jpg\\n' > list",
         "\"$SNAPLEAF\" -q -o out.pdf --from-file - -- -dash.png < list",
         {"b.png", "a.jpg", "-dash.png"}},
        {"find -print0 into -0 on standard input",
         "mkdir sub && cp a.jpg 'sub/x y.jpg' && cp b.png \"$(printf 'sub/new\\nline.png')\"",
         "find sub -type f -print0 | sort -z | \"$SNAPLEAF\" -q -o out.pdf -0 --from-file -",
         {"sub/new\nline.png", "sub/x y.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = workspace();
        sh("cd '" + dir + "' && " + c.lists);
        CommandResult r = in_shell(dir, c.command);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
        EXPECT_EQ(titles(dir + "/out.pdf"), c.pages);
    }
}

// A list that cannot be taken ends the run before anything is written,
// with status 1.
TEST(NameLists, ListsThatCannotBeTaken)
{
    struct Case {
        const char *command;
        std::string err;
    };
    const Case cases[] = {
        {"--from-file nolist a.jpg",
         "Error: cannot read list nolist: No such file or directory.\n"},
        {"--from-file folder a.jpg", "Error: cannot read list folder: Is a directory.\n"},
        {"--from-file nul.list",
         "Error: list nul.list holds a NUL byte, which no file name can: give -0 for a list of "
         "names that end in NUL bytes.\n"},
        {"--from-file - - < nul.list",
         "Error: standard input cannot hold both a list (--from-file -) and a picture (-).\n"},
        {"--from-file - --from-file - < nul.list",
         "Error: standard input holds one list: --from-file - is given twice.\n"},
        {"--from-file empty.list", "Error: no image files given: the lists hold no names.\n"},
        {"-0 --from-file blank.list", "Error: no image files given: the lists hold no names.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        std::string dir = workspace();
        sh("cd '" + dir +
           "' && mkdir folder && printf 'a.jpg\\000b.png\\000' > nul.list && : > empty.list && "
           "printf '\\000\\000' > blank.list && printf old > out.pdf");
        CommandResult r = in_shell(dir, std::string("exec \"$SNAPLEAF\" -o out.pdf ") + c.command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(folium_test::read_file(dir + "/out.pdf"), "old");
    }
}

// The JPEG data of the document's first image, as pdfimages extracts them.
std::string first_jpeg(const std::string &dir, const std::string &pdf)
{
    sh("cd '" + dir + "' && pdfimages -j -f 1 -l 1 '" + pdf + "' extracted");
    return folium_test::read_file(dir + "/extracted-000.jpg");
}

// A picture on standard input, from a FIFO, or from a process
// substitution is read once and becomes its page; its data are embedded
// unchanged, in both modes. A stream named twice gives two pages of one
// read. Nothing is left in the temporary folder.
TEST(Streams, PicturesFromPipesFifosAndProcessSubstitution)
{
    std::string dir = workspace();
    sh("cd '" + dir +
       "' && convert -seed 3 -size 900x700 plasma: -quality 92 big.jpg && mkfifo fifo");
    const std::string big = folium_test::read_file(dir + "/big.jpg");
    ASSERT_GT(big.size(), 200000u); // beyond what one read of a pipe takes
    std::string spools = folium_test::temp_folder("spools");
    struct Case {
        const char *what;
        std::string command;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"standard input", "cat big.jpg | \"$SNAPLEAF\" @ -o out.pdf -", {"-"}},
        {"standard input twice, as - and /dev/stdin",
         "cat big.jpg | \"$SNAPLEAF\" @ -o out.pdf - /dev/stdin",
         {"-", "/dev/stdin"}},
        {"a FIFO, named twice",
         "cat big.jpg > fifo & \"$SNAPLEAF\" @ -o out.pdf fifo b.png fifo",
         {"fifo", "b.png", "fifo"}},
        {"process substitution",
         "bash -c '\"$SNAPLEAF\" @ -o out.pdf <(cat big.jpg) a.jpg'",
         {"/dev/fd/63", "a.jpg"}},
    };
    for (const char *mode : {"", "-a"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + mode);
            std::string command = c.command;
            command.replace(command.find('@'), 1, std::string(mode) + " -q");
            CommandResult r = in_shell(dir, "export TMPDIR='" + spools + "'; " + command);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
            std::vector<std::string> pages = titles(dir + "/out.pdf");
            // bash may give its substitution another number.
            if (!pages.empty() && pages[0].rfind("/dev/fd/", 0) == 0)
                pages[0] = "/dev/fd/63";
            EXPECT_EQ(pages, c.pages);
            EXPECT_EQ(first_jpeg(dir, "out.pdf"), big);
            EXPECT_EQ(snapleaf_test::listing(spools), std::vector<std::string>{});
        }
    }
}

// A stream that is no image is skipped with its reason after its first
// bytes, even one that never ends; an empty one says so. The output is
// compared with standard input too.
TEST(Streams, StreamsThatAreNoPictures)
{
    std::string dir = workspace();
    const std::string formats = snapleaf_test::format_names();
    struct Case {
        const char *command;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"yes | timeout 60 \"$SNAPLEAF\" -q -o out.pdf -", 1,
         "snapleaf: -: a text file, not an image format snapleaf reads (" + formats +
             ")\nError: Couldn't analyze image - - skipped.\nError: no image could be "
             "converted.\n"},
        {"timeout 60 \"$SNAPLEAF\" -q -o out.pdf /dev/zero a.jpg", 0,
         "snapleaf: /dev/zero: a stream, not an image format snapleaf reads (" + formats +
             ")\nError: Couldn't analyze image /dev/zero - skipped.\n"},
        {"\"$SNAPLEAF\" -q -o out.pdf - a.jpg < /dev/null", 0,
         "snapleaf: -: an empty stream\nError: Couldn't analyze image - - skipped.\n"},
        // Read once, refused twice, with the same reason.
        {"printf 'a list\\n' | \"$SNAPLEAF\" -q -o out.pdf - /dev/stdin a.jpg", 0,
         "snapleaf: -: a text file, not an image format snapleaf reads (" + formats +
             ")\nError: Couldn't analyze image - - skipped.\nsnapleaf: /dev/stdin: a text file, "
             "not an image format snapleaf reads (" +
             formats + ")\nError: Couldn't analyze image /dev/stdin - skipped.\n"},
        {"\"$SNAPLEAF\" -q -o out.pdf - a.jpg < /", 0,
         "snapleaf: -: Is a directory\nError: Couldn't analyze image - - skipped.\n"},
        {"\"$SNAPLEAF\" -q -o old.pdf - < old.pdf", 1,
         "Error: output file old.pdf is also an input file.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        folium_test::write_file(dir + "/old.pdf", "old");
        auto start = std::chrono::steady_clock::now();
        CommandResult r = in_shell(dir, c.command);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(folium_test::read_file(dir + "/old.pdf"), "old");
    }
}

// A picture that cannot be kept in the temporary folder fails the run
// (status 99) with the system's reason, and writes nothing.
TEST(Streams, NoRoomForTheSpool)
{
    std::string dir = workspace();
    folium_test::write_file(dir + "/out.pdf", "old");
    CommandResult r =
        in_shell(dir, "cat a.jpg | TMPDIR=/nonexistent \"$SNAPLEAF\" -q -o out.pdf - b.png");
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.err, "Error: cannot keep - in /nonexistent: No such file or directory.\n");
    EXPECT_EQ(folium_test::read_file(dir + "/out.pdf"), "old");
    EXPECT_EQ(snapleaf_test::listing(dir).size(), 7u) << "no temporary output is left";
}

} // namespace
