// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// snapleaf_support.h - helpers of the converter's tests: workspaces, runs, reading results back.
#pragma once

#include "convert.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace snapleaf_test {

// The usage text, as the program prints it after the two "no ... given"
// errors; its rows come from the option table (see UsageText in
// command_line_test.cpp).
inline std::string usage_text()
{
    char *buffer = nullptr;
    std::size_t size = 0;
    FILE *stream = open_memstream(&buffer, &size);
    snapleaf::print_usage(stream);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// The formats snapleaf reads, as the reasons of its skips list them:
// "GIF, JPEG, PNG".
inline std::string format_names()
{
    std::string names;
    for (std::size_t i = 0; i < snapleaf::image_format_count; ++i)
        names += std::string(i > 0 ? ", " : "") + snapleaf::image_formats[i].name;
    return names;
}

// A fresh, empty folder for one run.
inline std::string make_workspace() { return folium_test::temp_folder("ws"); }

inline bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs a shell command (the test's own fixture generation) and fails the
// test when it does not succeed.
inline void sh(const std::string &command)
{
    folium_test::CommandResult r = folium_test::run({"sh", "-c", command});
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
}

// Runs the built snapleaf with the arguments in `cwd`.
inline folium_test::CommandResult snapleaf(const std::vector<std::string> &args,
                                           const std::string &cwd)
{
    std::vector<std::string> argv{folium_test::snapleaf_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return folium_test::run(argv, cwd);
}

// The lines the terminal shows at the end: a carriage return goes back to
// the line's start, "ESC [ K" erases to its end, and the terminal's own
// carriage return before each line feed is dropped.
inline std::vector<std::string> screen(const std::string &output)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
        char c = output[i];
        if (c == '\r') {
            cursor = 0;
        } else if (c == '\n') {
            lines.push_back(line);
            line.clear();
            cursor = 0;
        } else if (c == '\033' && output.compare(i, 3, "\033[K") == 0) {
            line.resize(std::min(line.size(), cursor));
            i += 2;
        } else {
            if (cursor < line.size())
                line[cursor] = c;
            else
                line += c;
            ++cursor;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Every name in a folder, hidden ones too, sorted: a run that leaves a
// temporary file behind shows in it.
inline std::vector<std::string> listing(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        ADD_FAILURE() << "cannot list " << dir;
        return names;
    }
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Names in the folder that begin with '.': where a temporary file would be.
inline std::vector<std::string> hidden(const std::string &dir)
{
    std::vector<std::string> names;
    for (const std::string &name : listing(dir))
        if (name[0] == '.')
            names.push_back(name);
    return names;
}

// Runs `run` (snapleaf_main by default) on `words` in a child process,
// which first does `prepare` (it may _exit with a status of its own). The
// child ends through exit(), so the leak checker of a sanitizer build looks
// at it too. Returns its exit status, or 128 + signal.
inline int main_in_child(std::vector<std::string> words, const std::function<void()> &prepare = {},
                         const std::function<int(int, char **)> &run = snapleaf_main)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (prepare)
            prepare();
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        int status = run(static_cast<int>(words.size()), argv.data());
        std::fflush(nullptr);
        std::exit(status);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// How to start snapleaf for a run that the plain helper cannot describe.
struct Launch {
    std::vector<std::string> args; // snapleaf's arguments
    std::string cwd;
    std::string shell; // when set, run by "sh -c" instead, with $SNAPLEAF set
    mode_t umask = 022;
    rlim_t file_size_limit = RLIM_INFINITY; // writes beyond it fail (EFBIG)
    std::string stdout_file;                // standard output appended to this file
    bool stdout_pipe = false;               // standard output into a pipe that finish() drains
    std::vector<int> ignored;               // signals ignored from the start, as nohup does
    bool for_everyone = false;              // the program one that an unprivileged user may run too
};

struct Process {
    pid_t pid = -1;
    int pipe = -1; // read end of standard output, with stdout_pipe
    std::string out_path;
    std::string err_path;
};

// Starts the run and returns at once. The child gets the default action for
// every signal (the test runner may have changed them), no core files, and
// SIGXFSZ ignored under a file-size limit, so that a write beyond it fails
// like one on a full disk instead of killing the program.
inline Process start(const Launch &launch)
{
    Process p;
    p.out_path = folium_test::temp_path("stdout");
    p.err_path = folium_test::temp_path("stderr");
    int pipe_fds[2] = {-1, -1};
    if (launch.stdout_pipe && ::pipe(pipe_fds) != 0)
        ADD_FAILURE() << "no pipe";
    std::string program = launch.for_everyone ? folium_test::snapleaf_path_for_everyone()
                                              : folium_test::snapleaf_path();
    std::vector<std::string> words;
    if (launch.shell.empty()) {
        words.push_back(program);
        words.insert(words.end(), launch.args.begin(), launch.args.end());
    } else {
        words = {"/bin/sh", "-c", launch.shell};
    }
    std::fflush(nullptr);
    p.pid = fork();
    if (p.pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = launch.stdout_pipe ? pipe_fds[1]
                  : launch.stdout_file.empty()
                      ? open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                      : open(launch.stdout_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        for (int fd : {in, out, err, pipe_fds[0]}) {
            if (fd > 2)
                close(fd);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig)
            std::signal(sig, SIG_DFL);
        // A signal whose default action dumps core leaves no core file in
        // the folder the test looks at.
        rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        for (int sig : launch.ignored)
            std::signal(sig, SIG_IGN);
        umask(launch.umask);
        if (launch.file_size_limit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = {launch.file_size_limit, launch.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0)
            _exit(126);
        setenv("SNAPLEAF", program.c_str(), 1);
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (launch.stdout_pipe) {
        close(pipe_fds[1]);
        p.pipe = pipe_fds[0];
    }
    return p;
}

// Waits for the run's end: its status (128 + the signal that ended it) and
// what it wrote.
inline folium_test::CommandResult finish(Process &p)
{
    folium_test::CommandResult r;
    bool piped = p.pipe >= 0;
    if (piped) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(p.pipe, buffer, sizeof buffer)) > 0)
            r.out.append(buffer, static_cast<std::size_t>(n));
        close(p.pipe);
        p.pipe = -1;
    }
    int status = 0;
    waitpid(p.pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!piped)
        r.out = folium_test::read_file(p.out_path);
    r.err = folium_test::read_file(p.err_path);
    std::remove(p.out_path.c_str());
    std::remove(p.err_path.c_str());
    return r;
}

inline folium_test::CommandResult run(const Launch &launch)
{
    Process p = start(launch);
    return finish(p);
}

using folium_test::page_sizes;

// The JPEG file with an EXIF segment stating `orientation` after its start
// of image: a big-endian TIFF header and one IFD entry, Orientation
// (0x0112), a SHORT, as cameras write it.
inline std::string with_orientation(const std::string &jpeg, int orientation)
{
    std::string exif("\xFF\xE1\x00\x22"
                     "Exif\x00\x00"
                     "MM\x00\x2A\x00\x00\x00\x08"
                     "\x00\x01"
                     "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
                     "\x00\x00\x00\x00",
                     36);
    exif[29] = static_cast<char>(orientation);
    return jpeg.substr(0, 2) + exif + jpeg.substr(2);
}

// The outline as qpdf reads it: (page number, title) per entry, in order.
inline std::vector<std::pair<int, std::string>> outline(const std::string &pdf)
{
    return folium_test::qpdf_outline(pdf);
}

} // namespace snapleaf_test
