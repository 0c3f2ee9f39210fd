// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// test_support.cpp - shared helpers for the Folium tests.
#include "test_support.h"

#include "core/core_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folium_test {

namespace {

// The one list that recording_handler fills and reports() hands out by reference. A function-local
// static is built on first use, so it is ready whenever a handler first runs.
std::vector<Report> &report_store()
{
    static std::vector<Report> store;
    return store;
}

// The text is formatted at once because `args` is valid only during the call. A message longer
// than 4095 bytes is cut, not overrun.
void recording_handler(int level, const char *format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    report_store().push_back({level, buffer});
}

} // namespace

std::string temp_dir() { return private_temp_dir("folium-test"); }

// The counter makes each path differ within this process even for equal names, as in "1-stdout"
// and "4-stdout". Nothing is created here, and `name` must hold no slash unless that folder
// exists.
std::string temp_path(const std::string &name)
{
    static int counter = 0;
    return temp_dir() + "/" + std::to_string(++counter) + "-" + name;
}

// A failure is recorded with the running test but does not stop it: the path is returned either
// way.
std::string temp_folder(const std::string &name)
{
    std::string dir = temp_path(name);
    if (mkdir(dir.c_str(), 0700) != 0)
        ADD_FAILURE() << "cannot create " << dir;
    return dir;
}

// Reads the decimal number after the first place `key` occurs, skipping white space before it. The
// result is -1 when the key is absent and 0 when no digits follow it.
long number_after(const std::string &text, const std::string &key)
{
    std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

void record_reports(PDF_info *info) { info->error_handler = recording_handler; }
const std::vector<Report> &reports() { return report_store(); }
void clear_reports() { report_store().clear(); }

// Runs a program without a shell, so arguments need no quoting, and waits for it to end. Output
// goes to files rather than pipes, so a child that writes a lot to both streams cannot block on a
// full pipe.
CommandResult run(const std::vector<std::string> &argv, const std::string &cwd)
{
    CommandResult result;
    std::string out_path = temp_path("stdout");
    std::string err_path = temp_path("stderr");
    pid_t pid = fork();
    if (pid == 0) {
        // Standard input is /dev/null, so a program that reads it sees the end of file instead of
        // waiting for a terminal.
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Done after the output files are opened and before execvp, so a program given by a
        // relative path with a slash is looked up from `cwd`.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        // execvp needs the list closed by a null pointer. The strings still belong to `argv`,
        // which outlives the call.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp failed; 127 is the shell's status for a command not found.
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run and be written twice.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal is mapped as shells do: SIGSEGV, 11 on Linux, gives 139.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return result;
}

std::string snapleaf_path() { return SNAPLEAF_PATH; }

// Built once per process by the lambda; later calls return the same path.
std::string snapleaf_path_for_everyone()
{
    static const std::string path = [] {
        std::string dir = temp_dir();
        // 0711 lets other users pass through the folder to a path they know, without listing it.
        chmod(dir.c_str(), 0711);
        // Named as the program itself, which names itself in its messages.
        std::string folder = dir + "/for-everyone";
        // mkdir's mode is trimmed by the umask, so chmod sets it again in full.
        if (mkdir(folder.c_str(), 0755) != 0 || chmod(folder.c_str(), 0755) != 0)
            ADD_FAILURE() << "cannot make " << folder;
        std::string program = folder + "/snapleaf";
        // A hard link cannot cross file systems; when linking fails, the program's bytes are
        // copied instead.
        if (link(SNAPLEAF_PATH, program.c_str()) != 0)
            write_file(program, read_file(SNAPLEAF_PATH));
        if (chmod(program.c_str(), 0755) != 0)
            ADD_FAILURE() << "cannot make " << program << " runnable by every user";
        return program;
    }();
    return path;
}

// Empty means a sound file. Exit status, the success line, an empty stderr and the absence of
// "WARNING" must all agree; a qpdf that cannot be started gives status 127 and so a text.
std::string qpdf_problems(const std::string &path)
{
    CommandResult r = run({"qpdf", "--check", path});
    bool clean =
        r.status == 0 && r.out.find("No syntax or stream encoding errors") != std::string::npos;
    if (clean && r.err.empty() && r.out.find("WARNING") == std::string::npos)
        return "";
    return "status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

// The page range makes pdfinfo print a line for each page instead of one for the first. If it
// fails, the list is empty.
std::vector<std::string> page_sizes(const std::string &path)
{
    CommandResult r = run({"pdfinfo", "-f", "1", "-l", "100000", path});
    std::vector<std::string> sizes;
    if (r.status != 0)
        return sizes;
    // Lines such as "Page    1 size: 100 x 100 pts".
    std::size_t line = 0;
    while (line < r.out.size()) {
        std::size_t end = r.out.find('\n', line);
        if (end == std::string::npos)
            end = r.out.size();
        std::string text = r.out.substr(line, end - line);
        // For the sample line above, the 7 characters of " size: " are skipped and the text up to
        // " pts" is kept: "100 x 100". Anything after " pts", such as a paper name, is dropped.
        std::size_t size = text.find(" size: ");
        std::size_t pts = text.rfind(" pts");
        if (text.rfind("Page ", 0) == 0 && size != std::string::npos && pts != std::string::npos) {
            std::size_t first = text.find_first_not_of(' ', size + 7);
            sizes.push_back(text.substr(first, pts - first));
        }
        line = end + 1;
    }
    return sizes;
}

// Scans the JSON as text and pairs each page number with the next title after it. A page given as
// null reads as 0.
std::vector<std::pair<int, std::string>> qpdf_outline(const std::string &path)
{
    CommandResult r = run({"qpdf", "--json", "--json-key=outlines", path});
    std::vector<std::pair<int, std::string>> entries;
    const std::string page_key = "\"destpageposfrom1\": ";
    const std::string title_key = "\"title\": \"";
    std::size_t at = 0;
    while ((at = r.out.find(page_key, at)) != std::string::npos) {
        at += page_key.size();
        int page = std::atoi(r.out.c_str() + at);
        at = r.out.find(title_key, at);
        if (at == std::string::npos)
            break;
        std::string title;
        for (at += title_key.size(); at < r.out.size() && r.out[at] != '"'; ++at) {
            if (r.out[at] == '\\')
                ++at; // qpdf escapes '"' and '\\' only, for the names used here
            title += r.out[at];
        }
        entries.emplace_back(page, title);
    }
    return entries;
}

// The offset is the one in force at `t`, so summer time counts. "+0130" becomes "+01'30'", and a
// zero offset becomes "Z".
std::string local_zone(long long t)
{
    std::time_t when = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&when, &local);
    char z[16];
    std::strftime(z, sizeof z, "%z", &local); // "+0130"
    std::string text = z;
    if (text.size() != 5 || text.substr(1) == "0000")
        return "Z";
    return text.substr(0, 3) + "'" + text.substr(3, 2) + "'";
}

// Overwrites in place, so the length and every byte offset stay the same and two documents can be
// compared whole. The first date alone is masked.
std::string mask_creation_date(const std::string &pdf)
{
    std::string masked = pdf;
    const std::string key = "/CreationDate (D:";
    std::size_t at = masked.find(key);
    if (at != std::string::npos) {
        for (std::size_t i = at + key.size(); i < masked.size() && masked[i] != ')'; ++i)
            masked[i] = '0';
    }
    return masked;
}

// Earlier reports are dropped first, so those a test reads belong to this document. The info
// fields and the handler are set before PDF_open is given the structure.
TempDoc::TempDoc(bool binary_mode, bool record, const char *name, int minor_version)
    : path_(temp_path(name))
{
    clear_reports();
    info_ = PDF_get_info();
    info_->binary_mode = binary_mode ? 1 : 0;
    info_->minor_version = minor_version;
    if (record)
        record_reports(info_);
    FILE *fp = std::fopen(path_.c_str(), "wb");
    pdf_ = PDF_open(fp, info_);
}

// Closes a document the test left open; after close() the pointer is null and nothing happens
// here.
TempDoc::~TempDoc()
{
    if (pdf_ != nullptr)
        PDF_close(pdf_);
}

// The flush brings buffered output into the file before it is read. Call it before close(), which
// clears `pdf_`.
std::string TempDoc::bytes_so_far() const
{
    pdf_flush(pdf_);
    return read_file(path_);
}

// Clearing the pointers keeps the destructor from closing the document a second time. The file is
// read after PDF_close, once the document has been finished.
std::string TempDoc::close()
{
    status_ = PDF_close(pdf_);
    pdf_ = nullptr;
    info_ = nullptr;
    std::string bytes = read_file(path_);
    keep_document(bytes);
    return bytes;
}

// With FOLIUM_KEEP_DOCS set to a folder, every document a test closes is
// copied there under the program's and the test's name, so tools/byte-identity
// can compare what two builds of the library write for the same calls.
void keep_document(const std::string &bytes)
{
    const char *dir = std::getenv("FOLIUM_KEEP_DOCS");
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Without a folder, or outside a running test, nothing is kept.
    if (dir == nullptr || *dir == '\0' || test == nullptr)
        return;
    static std::string last_test;
    static int count = 0;
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Numbers the documents of one test 1, 2, 3 and starts again when the name changes. The
    // comparison uses the name before its slashes are replaced below.
    count = name == last_test ? count + 1 : 1;
    last_test = name;
    char self[4096];
    // readlink does not end the text with a NUL, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "test";
    program = program.substr(program.rfind('/') + 1);
    // Names of parameterized tests contain '/', which would point into a subfolder.
    for (char &c : name)
        if (c == '/')
            c = '_';
    write_file(std::string(dir) + "/" + program + "." + name + "." + std::to_string(count) + ".pdf",
               bytes);
}

} // namespace folium_test
