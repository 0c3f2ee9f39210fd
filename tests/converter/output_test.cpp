// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// output_test.cpp - snapleaf's output file: replaced whole or not at all, never one of its inputs.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

namespace {

using snapleaf_test::hidden;

using snapleaf_test::Launch;
using snapleaf_test::sh;

// The bytes of the document that stands at the target before a run.
const std::string old_document = "%PDF-1.1\n% the album as it was before this run\n";

// Images every workspace holds: two small photographs, one large enough
// that its data cannot be written under a small file-size limit, and a
// text file no reader takes.
class OutputSafety : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        images_ = new std::string(snapleaf_test::make_workspace());
        const std::string &d = *images_;
        sh("cd '" + d + "' && convert -size 40x30 gradient:red-blue -strip a.jpg");
        sh("cd '" + d + "' && convert -size 25x60 gradient:white-black -strip b.jpg");
        sh("cd '" + d +
           "' && convert -seed 1 -size 500x500 xc:gray +noise Random -quality 95 big.jpg");
    }
    static void TearDownTestSuite()
    {
        delete images_;
        images_ = nullptr;
    }

    // A scratch folder with the images, notes.txt and old.pdf.
    static std::string workspace()
    {
        std::string dir = snapleaf_test::make_workspace();
        for (const char *name : {"a.jpg", "b.jpg", "big.jpg"})
            folium_test::write_file(dir + "/" + name,
                                    folium_test::read_file(*images_ + "/" + name));
        folium_test::write_file(dir + "/notes.txt", "not an image\n");
        folium_test::write_file(dir + "/old.pdf", old_document);
        return dir;
    }

    static std::string *images_;
};

std::string *OutputSafety::images_ = nullptr;

// What a folder holds: every name with its bytes, a link's text, or its
// kind. Two snapshots are equal when the run left the folder as it was,
// with no temporary file behind.
std::map<std::string, std::string> snapshot(const std::string &dir)
{
    std::map<std::string, std::string> files;
    for (const std::string &name : snapleaf_test::listing(dir)) {
        std::string path = dir + "/" + name;
        struct stat st;
        lstat(path.c_str(), &st);
        if (S_ISLNK(st.st_mode)) {
            char text[4096];
            ssize_t n = readlink(path.c_str(), text, sizeof text);
            files[name] = "link to " + std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISREG(st.st_mode)) {
            // Small files as they are; large ones by size and digest, so a
            // failure prints a line, not an image.
            std::string bytes = folium_test::read_file(path);
            files[name] = bytes.size() <= 200 ? bytes
                                              : std::to_string(bytes.size()) + " bytes, digest " +
                                                    std::to_string(std::hash<std::string>{}(bytes));
        } else {
            files[name] = "(not a regular file)";
        }
    }
    return files;
}

// "@" in an argument stands for the workspace's path.
std::vector<std::string> in(const std::string &dir, std::vector<std::string> args)
{
    for (std::string &a : args) {
        std::size_t at = a.find('@');
        if (at != std::string::npos)
            a.replace(at, 1, dir);
    }
    return args;
}

// Polls until the condition holds; false after two minutes (valgrind is slow).
bool wait_for(const std::function<bool()> &condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct Refusal {
    const char *name;
    std::string setup; // shell command run in the workspace first
    std::vector<std::string> args;
    std::string shell;     // instead of args
    std::string stdout_to; // standard output appended to this workspace file
    std::string output;    // as the message names it
};

const Refusal refusals[] = {
    {"same_name", "", {"-o", "a.jpg", "a.jpg", "b.jpg"}, "", "", "a.jpg"},
    {"dot_slash", "", {"-o", "./a.jpg", "b.jpg", "a.jpg"}, "", "", "./a.jpg"},
    {"absolute_and_relative", "", {"-o", "@/a.jpg", "b.jpg", "a.jpg"}, "", "", "@/a.jpg"},
    {"output_is_a_link_to_an_input",
     "ln -s a.jpg link.jpg",
     {"-o", "link.jpg", "b.jpg", "a.jpg"},
     "",
     "",
     "link.jpg"},
    {"input_is_a_link_to_the_output",
     "ln -s a.jpg link.jpg",
     {"-o", "a.jpg", "link.jpg"},
     "",
     "",
     "a.jpg"},
    {"hard_link", "ln a.jpg hard.jpg", {"-o", "hard.jpg", "b.jpg", "a.jpg"}, "", "", "hard.jpg"},
    {"through_a_linked_folder",
     "ln -s . here",
     {"-o", "here/a.jpg", "a.jpg"},
     "",
     "",
     "here/a.jpg"},
    // Re-running "snapleaf -o trip.pdf *" where trip.pdf stands: the run
    // ends at once instead of reading the document it is writing.
    {"output_among_the_inputs_through_a_glob",
     "mv old.pdf trip.pdf",
     {},
     "exec \"$SNAPLEAF\" -o trip.pdf *",
     "",
     "trip.pdf"},
    // Standard output appended to a photograph that is also an input.
    {"standard_output_is_an_input", "", {"-o", "-", "b.jpg", "a.jpg"}, "", "a.jpg", "-"},
};

void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

class Refused : public OutputSafety, public testing::WithParamInterface<Refusal> {};

TEST_P(Refused, BeforeAnythingIsWritten)
{
    const Refusal &row = GetParam();
    std::string dir = workspace();
    if (!row.setup.empty())
        sh("cd '" + dir + "' && " + row.setup);
    auto before = snapshot(dir);

    Launch launch;
    launch.cwd = dir;
    launch.args = in(dir, row.args);
    launch.shell = row.shell;
    if (!row.stdout_to.empty())
        launch.stdout_file = dir + "/" + row.stdout_to;
    folium_test::CommandResult r = snapleaf_test::run(launch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: output file " + in(dir, {row.output})[0] + " is also an input file.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, Refused, testing::ValuesIn(refusals),
                         [](const testing::TestParamInfo<Refusal> &p) { return p.param.name; });

struct Failure {
    const char *name;
    std::string setup;
    std::vector<std::string> args;
    std::string shell;
    std::string err;
};

// A skipped file's lines: its reason, then the line that has always said it.
std::string skipped(const std::string &name, const std::string &reason)
{
    return "Processing image file " + name + "...\nsnapleaf: " + name + ": " + reason +
           "\nError: Couldn't analyze image " + name + " - skipped.\n";
}

const std::string text_file =
    "a text file, not an image format snapleaf reads (" + snapleaf_test::format_names() + ")";
const std::string missing = "No such file or directory";

const std::string nothing = "Error: no image could be converted.\n";

// Runs that fail before the document is begun leave old.pdf as it was.
const Failure failures[] = {
    {"no_image_files", "", {"-o", "old.pdf"}, "", "Error: no image files given.\n@usage"},
    {"unknown_letter",
     "",
     {"-x", "-o", "old.pdf", "a.jpg"},
     "",
     "snapleaf: illegal option -- x\n@usage"},
    {"unknown_long_option",
     "",
     {"--colour", "-o", "old.pdf", "a.jpg"},
     "",
     "snapleaf: illegal option '--colour'\n@usage"},
    {"nothing_converted",
     "",
     {"-o", "old.pdf", "notes.txt", "missing.jpg"},
     "",
     skipped("notes.txt", text_file) + skipped("missing.jpg", missing) + nothing},
    {"nothing_converted_quietly",
     "",
     {"-q", "-o", "old.pdf", "notes.txt"},
     "",
     "snapleaf: notes.txt: " + text_file +
         "\nError: Couldn't analyze image notes.txt - skipped.\n" + nothing},
    {"nothing_converted_to_standard_output",
     "",
     {"-o", "-", "notes.txt"},
     "",
     skipped("notes.txt", text_file) + nothing},
    // An unmatched glob stays as the word itself.
    {"unmatched_glob",
     "",
     {},
     "exec \"$SNAPLEAF\" -o old.pdf *.jpeg",
     skipped("*.jpeg", missing) + nothing},
    // "snapleaf -o old.pdf *.jpg" where one photograph is named -photo.jpg:
    // it reads as -p with "hoto.jpg" for its page size, and to.jpg is not
    // made the output.
    {"photo_named_like_options",
     "cp a.jpg ./-photo.jpg && cp b.jpg to.jpg",
     {},
     "exec \"$SNAPLEAF\" -o old.pdf *.jpg",
     "snapleaf: invalid argument 'hoto.jpg' for -p (a0 to a6, b5, letter, legal, ledger, 11x17, "
     "or WIDTHxHEIGHT[pt|mm|cm|in])\n@usage"},
};

void PrintTo(const Failure &f, std::ostream *os) { *os << f.name; }

class Failed : public OutputSafety, public testing::WithParamInterface<Failure> {};

TEST_P(Failed, LeavesTheOldDocument)
{
    const Failure &row = GetParam();
    std::string dir = workspace();
    if (!row.setup.empty())
        sh("cd '" + dir + "' && " + row.setup);
    auto before = snapshot(dir);

    Launch launch;
    launch.cwd = dir;
    launch.args = row.args;
    launch.shell = row.shell;
    folium_test::CommandResult r = snapleaf_test::run(launch);
    std::string err = row.err;
    std::size_t at = err.find("@usage");
    if (at != std::string::npos)
        err.replace(at, 6, snapleaf_test::usage_text());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, Failed, testing::ValuesIn(failures),
                         [](const testing::TestParamInfo<Failure> &p) { return p.param.name; });

// A write that fails half-way (here under a file-size limit, which the
// kernel enforces like a full disk: the write returns an error) ends the
// run with the library's fatal report, and the old document stays.
TEST_F(OutputSafety, AFailedWriteLeavesTheOldDocument)
{
    for (const char *mode : {"", "-a"}) {
        SCOPED_TRACE(*mode != '\0' ? "ASCII mode" : "binary mode");
        std::string dir = workspace();
        auto before = snapshot(dir);
        Launch launch;
        launch.cwd = dir;
        launch.args = {"-o", "old.pdf", "a.jpg", "big.jpg"};
        if (*mode != '\0')
            launch.args.insert(launch.args.begin(), mode);
        launch.file_size_limit = 64 * 1024;
        folium_test::CommandResult r = snapleaf_test::run(launch);
        EXPECT_EQ(r.status, 99);
        EXPECT_NE(r.err.find("Folium fatal error: Write error"), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(dir), before);
    }
}

// The signals whose default action ends a process and that a handler can
// catch, the real-time ones included.
std::vector<int> terminating_signals()
{
    std::vector<int> list = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                             SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE,
                             SIGALRM, SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                             SIGSYS,  SIGSTKFLT, SIGPOLL, SIGPWR};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        list.push_back(sig);
    return list;
}

// The names the descriptors of a process lead to.
std::vector<std::string> open_files(pid_t pid)
{
    std::vector<std::string> links;
    std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string &fd : snapleaf_test::listing(fd_dir)) {
        char text[4096];
        ssize_t n = readlink((fd_dir + "/" + fd).c_str(), text, sizeof text);
        if (n > 0)
            links.emplace_back(text, static_cast<std::size_t>(n));
    }
    return links;
}

bool sleeping(pid_t pid)
{
    std::string stat = folium_test::read_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && stat.compare(paren + 1, 3, " S ") == 0;
}

// Every terminating signal that can be caught, sent in the middle of a run
// (blocked opening a FIFO among its inputs that no one writes): the run
// ends by the signal itself and leaves the folder as it was. Where the file
// system allows it the new file has no name (O_TMPFILE) and nothing can be
// left; the second way runs as an unprivileged user who cannot name such a
// file later (its /proc/self/fd hidden), so the new file has a temporary
// name, which the handlers remove. The runs of a batch go at once.
TEST_F(OutputSafety, TerminatingSignalsLeaveNothing)
{
    ASSERT_EQ(geteuid(), 0u) << "runs unprivileged runs through setpriv and a mount namespace";
    ASSERT_EQ(chmod(folium_test::temp_dir().c_str(), 0711), 0);
    struct Row {
        int sig;
        bool named;
        std::vector<int> ignored; // at the start, as nohup does
    };
    std::vector<Row> rows;
    for (bool named : {false, true}) {
        for (int sig : terminating_signals())
            rows.push_back({sig, named, {}});
        rows.push_back({SIGTERM, named, {SIGHUP}});
    }
    constexpr std::size_t batch = 12;
    for (std::size_t first = 0; first < rows.size(); first += batch) {
        struct Running {
            const Row *row;
            std::string dir;
            std::map<std::string, std::string> before;
            snapleaf_test::Process process;
        };
        std::vector<Running> runs;
        for (std::size_t i = first; i < rows.size() && i < first + batch; ++i) {
            const Row &row = rows[i];
            std::string dir = workspace();
            sh("mkfifo -m 666 '" + dir + "/slow.jpg' && chmod 777 '" + dir +
               "' && chown 65534:65534 '" + dir + "/old.pdf'");
            Launch launch;
            launch.cwd = dir;
            launch.ignored = row.ignored;
            launch.for_everyone = row.named;
            // A sanitizer build's runtime would take SIGSEGV, SIGBUS and
            // SIGFPE for itself; it is asked to leave them to the program.
            std::string run = "env ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:"
                              "handle_sigbus=0:handle_sigfpe=0\" \"$SNAPLEAF\" -o old.pdf a.jpg "
                              "slow.jpg";
            launch.shell = row.named
                               ? "exec unshare --mount --propagation private sh -c 'mount -t tmpfs "
                                 "none /proc/$$/fd && exec setpriv --reuid=65534 --regid=65534 "
                                 "--clear-groups " +
                                     run + "'"
                               : "exec " + run;
            runs.push_back({&row, dir, snapshot(dir), snapleaf_test::start(launch)});
        }
        for (Running &r : runs) {
            SCOPED_TRACE(std::string(strsignal(r.row->sig)) +
                         (r.row->named ? ", named" : ", unnamed") +
                         (r.row->ignored.empty() ? "" : ", SIGHUP ignored"));
            pid_t pid = r.process.pid;
            bool blocked = wait_for([&] {
                if (!sleeping(pid))
                    return false;
                if (r.row->named)
                    return !hidden(r.dir).empty();
                for (const std::string &file : open_files(pid)) {
                    if (file.rfind(r.dir + "/#", 0) == 0)
                        return hidden(r.dir).empty();
                }
                return false;
            });
            EXPECT_TRUE(blocked) << "the run never waited for its input with its new file open";
            for (int ignored : r.row->ignored) {
                // Ignored by the caller's choice, it leaves the run going.
                kill(pid, ignored);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                int status = 0;
                EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "an ignored signal ended the run";
            }
            // valgrind keeps the last real-time signals for itself: the
            // test it runs cannot send them, a kill command can.
            if (kill(pid, r.row->sig) != 0)
                sh("kill -" + std::to_string(r.row->sig) + " " + std::to_string(pid));
            folium_test::CommandResult result = snapleaf_test::finish(r.process);
            EXPECT_EQ(result.status, 128 + r.row->sig) << result.err;
            EXPECT_EQ(snapshot(r.dir), r.before);
        }
    }
}

// Two runs on one output at once: each writes its own temporary file and
// renames it, so the output is one whole document, from either run.
TEST_F(OutputSafety, TwoRunsOnOneOutputAtOnce)
{
    std::string dir = workspace();
    Launch big;
    big.cwd = dir;
    big.args = {"-q", "-o", "old.pdf"};
    Launch small = big;
    for (int i = 0; i < 30; ++i) {
        big.args.push_back("big.jpg");
        small.args.push_back("a.jpg");
    }
    snapleaf_test::Process first = snapleaf_test::start(big);
    snapleaf_test::Process second = snapleaf_test::start(small);
    folium_test::CommandResult r1 = snapleaf_test::finish(first);
    folium_test::CommandResult r2 = snapleaf_test::finish(second);
    EXPECT_EQ(r1.status, 0) << r1.err;
    EXPECT_EQ(r2.status, 0) << r2.err;

    std::string pdf = dir + "/old.pdf";
    EXPECT_EQ(folium_test::qpdf_problems(pdf), "");
    std::vector<std::string> sizes = snapleaf_test::page_sizes(pdf);
    EXPECT_TRUE(sizes == std::vector<std::string>(30, "500 x 500") ||
                sizes == std::vector<std::string>(30, "40 x 30"));
    EXPECT_EQ(hidden(dir), std::vector<std::string>{});
}

// A replaced document keeps its permission bits; a new one gets what a
// plain create gives under the caller's umask.
TEST_F(OutputSafety, PermissionBits)
{
    struct Row {
        const char *name;
        mode_t umask;
        int old_mode; // -1: no file before the run
        mode_t expected;
    };
    const Row rows[] = {
        {"new_under_027", 027, -1, 0640},
        {"new_under_022", 022, -1, 0644},
        {"new_under_000", 0, -1, 0666},
        {"replaced_0600_under_022", 022, 0600, 0600},
        {"replaced_0644_under_077", 077, 0644, 0644},
        {"replaced_0755", 022, 0755, 0755},
        // Set-user-ID on a file that now holds a document would be a gift.
        {"set_user_id_is_not_kept", 022, 04755, 0755},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string dir = workspace();
        std::string doc = dir + "/doc.pdf";
        if (row.old_mode >= 0) {
            folium_test::write_file(doc, old_document);
            ASSERT_EQ(chmod(doc.c_str(), static_cast<mode_t>(row.old_mode)), 0);
        }
        Launch launch;
        launch.cwd = dir;
        launch.umask = row.umask;
        launch.args = {"-o", "doc.pdf", "a.jpg"};
        folium_test::CommandResult r = snapleaf_test::run(launch);
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.expected);
        EXPECT_EQ(folium_test::qpdf_problems(doc), "");
        EXPECT_EQ(hidden(dir), std::vector<std::string>{});
    }
}

// An output that is a symbolic link is written through it: the link stays,
// the file it names is replaced (or made), and the temporary file lies
// beside that file.
TEST_F(OutputSafety, ThroughSymbolicLinks)
{
    struct Row {
        const char *name;
        std::string setup;
        std::string output;
        std::vector<std::pair<std::string, std::string>> links; // path, text
        std::string target;
    };
    const Row rows[] = {
        {"link_to_a_document",
         "mkdir real && mv old.pdf real/t.pdf && ln -s real/t.pdf link.pdf",
         "link.pdf",
         {{"link.pdf", "real/t.pdf"}},
         "real/t.pdf"},
        {"dangling_link",
         "mkdir real && ln -s real/new.pdf link.pdf",
         "link.pdf",
         {{"link.pdf", "real/new.pdf"}},
         "real/new.pdf"},
        {"chain_of_relative_links",
         "mkdir x y && ln -s ../y/l2 x/l1 && ln -s t.pdf y/l2 && mv old.pdf y/t.pdf",
         "x/l1",
         {{"x/l1", "../y/l2"}, {"y/l2", "t.pdf"}},
         "y/t.pdf"},
        {"absolute_link",
         "mkdir real && mv old.pdf real/t.pdf && ln -s \"$PWD/real/t.pdf\" link.pdf",
         "link.pdf",
         {{"link.pdf", "@/real/t.pdf"}},
         "real/t.pdf"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string dir = workspace();
        sh("cd '" + dir + "' && " + row.setup);
        folium_test::CommandResult r =
            snapleaf_test::snapleaf({"-o", row.output, "a.jpg", "b.jpg"}, dir);
        EXPECT_EQ(r.status, 0) << r.err;

        for (const auto &[link, text] : row.links) {
            char got[4096];
            ssize_t n = readlink((dir + "/" + link).c_str(), got, sizeof got);
            ASSERT_GT(n, 0) << link << " is no longer a link";
            EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), in(dir, {text})[0]);
        }
        std::string target = dir + "/" + row.target;
        EXPECT_EQ(folium_test::qpdf_problems(target), "");
        EXPECT_EQ(snapleaf_test::page_sizes(target),
                  (std::vector<std::string>{"40 x 30", "25 x 60"}));
        std::string folder = target.substr(0, target.rfind('/'));
        EXPECT_EQ(hidden(folder), std::vector<std::string>{});
        EXPECT_EQ(hidden(dir), std::vector<std::string>{});
    }
}

// "-o -" with standard output on a file: the document and nothing else
// reaches it, in both modes; the messages stay on standard error.
TEST_F(OutputSafety, StandardOutputOnAFile)
{
    for (const char *mode : {"", "-a"}) {
        SCOPED_TRACE(*mode != '\0' ? "ASCII mode" : "binary mode");
        std::string dir = workspace();
        std::string file = folium_test::temp_path("stdout.pdf");
        Launch launch;
        launch.cwd = dir;
        launch.args = {"-o", "-", "a.jpg", "notes.txt", "b.jpg"};
        if (*mode != '\0')
            launch.args.insert(launch.args.begin(), mode);
        launch.stdout_file = file;
        auto before = snapshot(dir);
        folium_test::CommandResult r = snapleaf_test::run(launch);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Processing image file a.jpg...\n" + skipped("notes.txt", text_file) +
                             "Processing image file b.jpg...\n");
        EXPECT_EQ(folium_test::qpdf_problems(file), "");
        EXPECT_EQ(snapleaf_test::page_sizes(file),
                  (std::vector<std::string>{"40 x 30", "25 x 60"}));
        EXPECT_EQ(snapshot(dir), before);
    }
}

// A device is written in place, not replaced.
TEST_F(OutputSafety, DeviceIsWrittenInPlace)
{
    std::string dir = workspace();
    auto before = snapshot(dir);
    folium_test::CommandResult r = snapleaf_test::snapleaf({"-o", "/dev/null", "a.jpg"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(snapshot(dir), before);
}

// Started without standard input, output or error, the run still keeps its
// messages out of the document. The shell closes them: valgrind, when it
// runs the suite, cannot start a program without standard error, and it
// leaves the shell and what the shell starts alone.
TEST_F(OutputSafety, ClosedStandardDescriptors)
{
    for (const char *closing : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closing);
        std::string dir = workspace();
        Launch launch;
        launch.cwd = dir;
        launch.shell = std::string("exec \"$SNAPLEAF\" -o out.pdf a.jpg notes.txt ") + closing;
        folium_test::CommandResult r = snapleaf_test::run(launch);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string pdf = folium_test::read_file(dir + "/out.pdf");
        EXPECT_EQ(pdf.find("Processing"), std::string::npos);
        EXPECT_EQ(pdf.find("Error"), std::string::npos);
        EXPECT_EQ(folium_test::qpdf_problems(dir + "/out.pdf"), "");
        EXPECT_EQ(snapleaf_test::page_sizes(dir + "/out.pdf"), std::vector<std::string>{"40 x 30"});
    }
}

// "-o -" into a pipe: the document and nothing else comes through, in both
// modes, and the messages stay on standard error. /dev/stdout, a link that
// names no file, is the same pipe.
TEST_F(OutputSafety, StandardOutputThroughAPipe)
{
    for (const char *mode : {"", "-a", "/dev/stdout"}) {
        SCOPED_TRACE(*mode != '\0' ? mode : "binary mode");
        std::string dir = workspace();
        auto before = snapshot(dir);
        Launch launch;
        launch.cwd = dir;
        bool named = std::string(mode) == "/dev/stdout";
        launch.args = {"-o", named ? "/dev/stdout" : "-", "a.jpg", "b.jpg"};
        if (*mode != '\0' && !named)
            launch.args.insert(launch.args.begin(), mode);
        launch.stdout_pipe = true;
        folium_test::CommandResult r = snapleaf_test::run(launch);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Processing image file a.jpg...\nProcessing image file b.jpg...\n");
        std::string file = folium_test::temp_path("piped.pdf");
        folium_test::write_file(file, r.out);
        EXPECT_EQ(folium_test::qpdf_problems(file), "");
        EXPECT_EQ(snapleaf_test::page_sizes(file),
                  (std::vector<std::string>{"40 x 30", "25 x 60"}));
        EXPECT_EQ(snapshot(dir), before);
    }
}

// A FIFO as the output is written in place, for whoever reads it.
TEST_F(OutputSafety, FifoOutputIsWrittenInPlace)
{
    std::string dir = workspace();
    sh("mkfifo '" + dir + "/out.fifo'");
    auto before = snapshot(dir);
    Launch launch;
    launch.cwd = dir;
    launch.args = {"-q", "-o", "out.fifo", "a.jpg"};
    snapleaf_test::Process p = snapleaf_test::start(launch);
    std::string document = folium_test::read_file(dir + "/out.fifo");
    folium_test::CommandResult r = snapleaf_test::finish(p);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string file = folium_test::temp_path("fifo.pdf");
    folium_test::write_file(file, document);
    EXPECT_EQ(folium_test::qpdf_problems(file), "");
    EXPECT_EQ(snapleaf_test::page_sizes(file), std::vector<std::string>{"40 x 30"});
    EXPECT_EQ(snapshot(dir), before);
}

} // namespace
