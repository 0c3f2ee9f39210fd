// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// test_support.cpp - shared helpers for the Folium tests.
#include "test_support.h"

#include "core/core_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace folium_test {

namespace {

std::vector<Report> &report_store()
{
    static std::vector<Report> store;
    return store;
}

void recording_handler(int level, const char *format, va_list args)
{
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    report_store().push_back({level, buffer});
}

} // namespace

std::string temp_dir()
{
    static std::string dir;
    if (dir.empty()) {
        const char *base = std::getenv("TMPDIR");
        std::string tmpl =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/folium-test-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr)
            std::abort();
        dir = buf.data();
    }
    return dir;
}

std::string temp_path(const std::string &name)
{
    static int counter = 0;
    return temp_dir() + "/" + std::to_string(++counter) + "-" + name;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void record_reports(PDF_info *info) { info->error_handler = recording_handler; }
const std::vector<Report> &reports() { return report_store(); }
void clear_reports() { report_store().clear(); }

CommandResult run(const std::vector<std::string> &argv, const std::string &cwd)
{
    CommandResult result;
    std::string out_path = temp_path("stdout");
    std::string err_path = temp_path("stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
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

std::string qpdf_problems(const std::string &path)
{
    CommandResult r = run({"qpdf", "--check", path});
    bool clean =
        r.status == 0 && r.out.find("No syntax or stream encoding errors") != std::string::npos;
    if (clean && r.err.empty() && r.out.find("WARNING") == std::string::npos)
        return "";
    return "status " + std::to_string(r.status) + "\n" + r.out + r.err;
}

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

TempDoc::~TempDoc()
{
    if (pdf_ != nullptr)
        PDF_close(pdf_);
}

std::string TempDoc::bytes_so_far() const
{
    pdf_flush(pdf_);
    return read_file(path_);
}

std::string TempDoc::close()
{
    PDF_close(pdf_);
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
    if (dir == nullptr || *dir == '\0' || test == nullptr)
        return;
    static std::string last_test;
    static int count = 0;
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    count = name == last_test ? count + 1 : 1;
    last_test = name;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "test";
    program = program.substr(program.rfind('/') + 1);
    for (char &c : name)
        if (c == '/')
            c = '_';
    write_file(std::string(dir) + "/" + program + "." + name + "." + std::to_string(count) + ".pdf",
               bytes);
}

} // namespace folium_test
