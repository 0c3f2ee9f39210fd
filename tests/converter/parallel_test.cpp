// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// parallel_test.cpp - pictures decoded by worker threads: the same document, the same statuses and
// messages, nothing left behind on any way out.
#include "allocation_sweep.h"
#include "convert.h"
#include "pool.h"
#include "snapleaf_support.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using snapleaf_test::Launch;
using snapleaf_test::sh;

// A folder with pictures of every kind the workers decode, and of the
// kinds they leave to the writer.
std::string pictures()
{
    std::string dir = snapleaf_test::make_workspace();
    std::string soft =
        "-seed 9 -size 80x60 plasma:fractal \\( -size 80x60 "
        "radial-gradient:white-black \\) -alpha off -compose copy_opacity -composite";
    sh("cd '" + dir + "' && convert " + soft + " -depth 8 -define png:color-type=6 rgba.png" +
       " && convert " + soft + " -colorspace Gray -depth 16 -define png:color-type=4 ga16.png" +
       " && convert " + soft + " -depth 8 -interlace PNG adam7.png" +
       " && convert -size 70x50 gradient:red-blue -colors 40 -interlace GIF palette.gif" +
       " && convert -size 70x50 gradient:red-blue -depth 8 -define png:color-type=2 rgb.png" +
       " && convert -size 60x40 gradient:orange-teal photo.jpg" +
       " && printf 'not an image\\n' > notes.txt");
    return dir;
}

// cut.png: the rows of a 40 by 30 RGBA picture, ten of them deflated: a
// file whose chunks are all whole, whose image ends early.
void write_cut_png(const std::string &dir)
{
    sh("cd '" + dir +
       "' && python3 -c \"import struct,zlib,sys\n"
       "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',"
       "zlib.crc32(t+d))\n"
       "rows=b''.join(b'\\\\0'+bytes((y*7+i)%256 for i in range(160)) for y in "
       "range(10))\n"
       "sys.stdout.buffer.write(b'\\\\x89PNG\\\\r\\\\n\\\\x1a\\\\n'+c(b'IHDR',"
       "struct.pack('>IIBBBBB',40,30,8,6,0,0,0))+c(b'IDAT',zlib.compress(rows))+"
       "c(b'IEND',b''))\" > cut.png");
}

// big.png: an RGBA picture whose open (which inflates its image data to
// check them) takes long enough for the survey to call its workers, and
// which compresses quickly again.
void write_big_png(const std::string &dir)
{
    sh("cd '" + dir +
       "' && convert -size 800x800 gradient:navy-gold \\( -size 800x800 "
       "radial-gradient:white-black \\) -alpha off -compose copy_opacity -composite -depth 8 "
       "-define png:color-type=6 big.png");
}

folium_test::CommandResult convert_in(const std::string &dir, std::vector<std::string> args)
{
    Launch launch;
    launch.cwd = dir;
    launch.args = std::move(args);
    return snapleaf_test::run(launch);
}

const std::vector<std::string> mixed = {"rgba.png",  "photo.jpg",   "ga16.png",    "notes.txt",
                                        "adam7.png", "missing.png", "palette.gif", "rgb.png",
                                        "rgba.png",  "palette.gif"};

// Any number of workers gives the document of one: the same bytes, the
// same messages in the same order, the same status.
TEST(ParallelConversion, TheSameDocumentForEveryCount)
{
    std::string dir = pictures();
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ASCII" : "binary");
        std::vector<std::string> head = {"-o", "one.pdf", "-j", "1"};
        if (ascii)
            head.insert(head.begin(), "-a");
        std::vector<std::string> args = head;
        args.insert(args.end(), mixed.begin(), mixed.end());
        folium_test::CommandResult one = convert_in(dir, args);
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(folium_test::qpdf_problems(dir + "/one.pdf"), "");
        for (const char *jobs : {"2", "4", "16"}) {
            SCOPED_TRACE(jobs);
            std::vector<std::string> many = args;
            many[ascii ? 2 : 1] = "many.pdf";
            many[ascii ? 4 : 3] = jobs;
            folium_test::CommandResult r = convert_in(dir, many);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, one.err);
            EXPECT_TRUE(folium_test::read_file(dir + "/many.pdf") ==
                        folium_test::read_file(dir + "/one.pdf"));
        }
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

// The later formats' decoded pictures in the workers too: a TIFF file
// whose decoded pages stand around a carried one, WebP with alpha, HEIF,
// a cut TIFF file among good ones, and every frame of animations with
// --all-frames. Any number of workers gives the document and the messages
// of one.
TEST(ParallelConversion, LaterFormatsTheSameForEveryCount)
{
    std::string dir = pictures();
    sh("cd '" + dir + "' && convert -seed 3 -size 90x70 plasma:fractal -depth 8 a.png" +
       " && convert -size 90x70 gradient:white-black -threshold 50% -depth 1 bw.png" +
       " && convert a.png -compress RLE \\( bw.png -compress Group4 \\) \\( a.png -flip "
       "-compress Zip \\) \\( rgba.png -compress RLE \\) pages.tif" +
       " && convert a.png -compress RLE \\( a.png -flop -compress RLE \\) whole.tif" +
       " && head -c 4000 whole.tif > cut.tif" +
       " && cwebp -quiet -lossless rgba.png -o alpha.webp" +
       " && avifenc -s 10 a.png photo.avif >/dev/null" +
       " && convert -delay 10 -dispose Background palette.gif \\( palette.gif -flop \\) "
       "\\( palette.gif -flip \\) anim.gif" +
       " && convert a.png -flop b.png && img2webp -lossless a.png -d 100 b.png -o anim.webp");
    setenv("SOURCE_DATE_EPOCH", "1000000000", 1);
    const std::vector<std::string> files = {"pages.tif",  "alpha.webp", "photo.jpg",
                                            "photo.avif", "cut.tif",    "anim.gif",
                                            "rgba.png",   "anim.webp",  "pages.tif"};
    folium_test::CommandResult one;
    for (const char *jobs : {"1", "2", "5", "16"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> args = {"--all-frames", "-o", std::string(jobs) + ".pdf", "-j",
                                         jobs};
        args.insert(args.end(), files.begin(), files.end());
        folium_test::CommandResult r = convert_in(dir, args);
        if (jobs == std::string("1")) {
            one = r;
            // The cut file, whose directory is gone, is skipped.
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.err.find("cut.tif"), std::string::npos) << r.err;
            EXPECT_EQ(folium_test::qpdf_problems(dir + "/1.pdf"), "");
            EXPECT_EQ(snapleaf_test::page_sizes(dir + "/1.pdf").size(),
                      std::size_t{4 + 1 + 1 + 1 + 3 + 1 + 2 + 4});
            continue;
        }
        EXPECT_EQ(r.status, one.status);
        EXPECT_EQ(r.err, one.err);
        EXPECT_TRUE(folium_test::read_file(dir + "/" + jobs + ".pdf") ==
                    folium_test::read_file(dir + "/1.pdf"));
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

// Refused counts and values of -j.
TEST(ParallelConversion, JobsMustBeACount)
{
    std::string dir = snapleaf_test::make_workspace();
    for (const char *value : {"0", "-1", "1025", "two", "", "3x"}) {
        SCOPED_TRACE(value);
        folium_test::CommandResult r = convert_in(dir, {"-j", value, "-o", "x.pdf", "a.png"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(std::string("snapleaf: invalid argument '") + value +
                                  "' for -j (a number from 1 to 1024)\n",
                              0),
                  0u)
            << r.err;
        EXPECT_EQ(snapleaf_test::listing(dir), std::vector<std::string>{});
    }
}

// A picture whose data end early among good ones: a worker finds it as
// the survey does (opening a PNG file inflates its image data), so with
// four threads it is skipped with the reason and the skip line of one
// thread, in its place, and the document is the same.
TEST(ParallelConversion, ADamagedPictureAmongMany)
{
    std::string dir = pictures();
    write_cut_png(dir);
    std::vector<std::string> files = {"rgba.png", "ga16.png",    "adam7.png", "cut.png",
                                      "rgba.png", "palette.gif", "rgba.png",  "ga16.png"};
    setenv("SOURCE_DATE_EPOCH", "1798757999", 1);
    folium_test::CommandResult results[2];
    std::string documents[2];
    for (int i = 0; i < 2; ++i) {
        folium_test::write_file(dir + "/old.pdf", "%PDF-1.1\n% the document before the run\n");
        std::vector<std::string> args = {"-o", "old.pdf", "-j", i == 0 ? "1" : "4"};
        args.insert(args.end(), files.begin(), files.end());
        results[i] = convert_in(dir, args);
        EXPECT_EQ(results[i].status, 0) << results[i].err;
        documents[i] = folium_test::read_file(dir + "/old.pdf");
        EXPECT_EQ(snapleaf_test::page_sizes(dir + "/old.pdf").size(), 7u);
        for (const std::string &name : snapleaf_test::listing(dir))
            EXPECT_NE(name[0], '.') << name;
    }
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_NE(results[0].err.find("Processing image file cut.png...\n"
                                  "snapleaf: cut.png: a damaged PNG file: its image data hold 10 "
                                  "of the 30 rows of its picture\n"
                                  "Error: Couldn't analyze image cut.png - skipped.\n"
                                  "Processing image file rgba.png...\n"),
              std::string::npos)
        << results[0].err;
    EXPECT_EQ(results[1].err, results[0].err);
    EXPECT_TRUE(documents[1] == documents[0]);
}

// Files looked at side by side, and large pictures prepared while the
// later files are still looked at, give what one thread finds: the skips
// with their reasons in their places, the same progress lines, the same
// document. Each big picture's open takes long enough for the survey to
// call its workers.
TEST(ParallelConversion, SurveyedSideBySide)
{
    std::string dir = pictures();
    write_cut_png(dir);
    write_big_png(dir);
    std::vector<std::string> files = {"big.png",   "notes.txt", "big.png",     "missing.png",
                                      "cut.png",   "photo.jpg", "big.png",     "rgb.png",
                                      "adam7.png", "big.png",   "palette.gif", "cut.png",
                                      "big.png",   "rgba.png",  "big.png",     "ga16.png"};
    setenv("SOURCE_DATE_EPOCH", "1798757999", 1);
    folium_test::CommandResult results[3];
    std::string documents[3];
    const char *jobs[3] = {"1", "4", "16"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(jobs[i]);
        std::vector<std::string> args = {"-o", "out.pdf", "-j", jobs[i]};
        args.insert(args.end(), files.begin(), files.end());
        results[i] = convert_in(dir, args);
        EXPECT_EQ(results[i].status, 0) << results[i].err;
        documents[i] = folium_test::read_file(dir + "/out.pdf");
        EXPECT_EQ(snapleaf_test::page_sizes(dir + "/out.pdf").size(), 12u);
        EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
        for (const std::string &name : snapleaf_test::listing(dir))
            EXPECT_NE(name[0], '.') << name;
    }
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_NE(results[0].err.find("snapleaf: missing.png: No such file or directory\n"
                                  "Error: Couldn't analyze image missing.png - skipped.\n"),
              std::string::npos)
        << results[0].err;
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(results[i].err, results[0].err);
        EXPECT_TRUE(documents[i] == documents[0]);
    }
}

// The survey's runner: every item is done once, and what its work wrote
// is the caller's when it has waited for the item, whether the caller does
// the items itself (quick ones) or workers do (slow ones).
TEST(ParallelAhead, EveryItemOnceAndInOrder)
{
    struct Case {
        const char *what;
        int jobs;
        std::size_t count;
        std::chrono::microseconds cost;
    };
    const Case cases[] = {
        {"one job", 1, 50, std::chrono::microseconds(0)},
        {"quick items", 8, 3000, std::chrono::microseconds(0)},
        {"slow items", 4, 60, std::chrono::microseconds(300)},
        {"more jobs than items", 16, 5, std::chrono::microseconds(300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::atomic<int>> runs(c.count);
        std::vector<std::size_t> values(c.count, 0);
        {
            snapleaf::Ahead ahead(c.count, c.jobs, c.count, [&](std::size_t i) {
                runs[i].fetch_add(1);
                if (c.cost.count() > 0)
                    std::this_thread::sleep_for(c.cost);
                values[i] = i * i + 1;
            });
            std::size_t ready = 0;
            for (std::size_t i = 0; i < c.count; ++i) {
                if (i >= ready) {
                    ready = ahead.wait(i);
                    EXPECT_GT(ready, i);
                    EXPECT_LE(ready, c.count);
                }
                EXPECT_EQ(values[i], i * i + 1) << i;
            }
        }
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
    }
}

// A runner given up early: the items begun are finished before it is
// gone, none runs twice, and none begins beyond the window past the last
// item waited for.
TEST(ParallelAhead, GivenUpWithinTheWindow)
{
    constexpr std::size_t count = 400;
    constexpr std::size_t window = 16;
    std::vector<std::atomic<int>> begun(count), ended(count);
    std::size_t ready = 0;
    {
        snapleaf::Ahead ahead(count, 4, window, [&](std::size_t i) {
            begun[i].fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            ended[i].fetch_add(1);
        });
        for (std::size_t i = 0; i < 20; ++i)
            if (i >= ready)
                ready = ahead.wait(i);
    }
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(begun[i].load(), 1);
        EXPECT_EQ(begun[i].load(), ended[i].load());
        if (i < ready) {
            EXPECT_EQ(begun[i].load(), 1);
        }
        if (i >= ready + window) {
            EXPECT_EQ(begun[i].load(), 0);
        }
    }
}

// Memory that runs out at any allocation of a run with workers, a
// worker's among them: the run completes, or ends with status 99 leaving
// the old document and nothing beside it. Nothing crashes or leaks.
TEST(ParallelConversion, MemoryRunsOutAnywhere)
{
    std::string dir = pictures();
    std::string out = dir + "/old.pdf";
    std::string old_document = "%PDF-1.1\n% the document before the run\n";
    std::vector<std::string> words = {
        "snapleaf",       "-q", "-j", "3", "-o", out, dir + "/rgba.png", dir + "/palette.gif",
        dir + "/ga16.png"};
    int status = -1;
    long n = folium_test::sweep_allocations(
        [&] {
            folium_test::write_file(out, old_document);
            status = snapleaf_test::main_in_child(words);
        },
        [&](const folium_test::AllocationRun &r) {
            SCOPED_TRACE(r.n);
            for (const std::string &name : snapleaf_test::listing(dir))
                EXPECT_NE(name[0], '.') << name;
            if (status == 0) {
                EXPECT_EQ(folium_test::qpdf_problems(out), "");
                return;
            }
            EXPECT_EQ(status, 99) << r.err;
            EXPECT_EQ(folium_test::read_file(out), old_document);
        },
        400);
    EXPECT_LE(n, 400);
    RecordProperty("allocations", static_cast<int>(n));
}

// SIGINT while the workers decode: the run ends by the signal, as with one
// thread, and neither its temporary document nor a spill file is left.
TEST(ParallelConversion, InterruptedWhileWorkersRun)
{
    std::string dir = snapleaf_test::make_workspace();
    sh("cd '" + dir +
       "' && convert -seed 4 -size 1200x900 plasma:fractal \\( -size 1200x900 "
       "radial-gradient:white-black \\) -alpha off -compose copy_opacity "
       "-composite -depth 8 -define png:color-type=6 big.png");
    folium_test::write_file(dir + "/old.pdf", "old\n");
    Launch launch;
    launch.cwd = dir;
    launch.args = {"-q", "-j", "3", "-o", "old.pdf"};
    for (int i = 0; i < 200; ++i)
        launch.args.push_back("big.png");
    snapleaf_test::Process p = snapleaf_test::start(launch);
    std::string status_path = "/proc/" + std::to_string(p.pid) + "/status";
    bool working = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!working && std::chrono::steady_clock::now() < deadline) {
        std::string status = folium_test::read_file(status_path);
        std::size_t at = status.find("Threads:");
        working = at != std::string::npos && std::atoi(status.c_str() + at + 8) > 1;
        if (!working)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(working) << "the workers never started";
    kill(p.pid, SIGINT);
    folium_test::CommandResult r = snapleaf_test::finish(p);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_EQ(snapleaf_test::listing(dir), (std::vector<std::string>{"big.png", "old.pdf"}));
    EXPECT_EQ(folium_test::read_file(dir + "/old.pdf"), "old\n");
}

} // namespace
