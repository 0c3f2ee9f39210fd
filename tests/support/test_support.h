// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// test_support.h - shared helpers for the Folium tests: files, reports, tools.
#pragma once

#include "files.h"
#include "folium.h"
#include "pdf_reader.h"
#include "pnm.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace folium_test {

// A fresh path inside this test process's own temporary folder.
std::string temp_path(const std::string &name);

// The folder that temp_path uses (created on first use, removed when the
// test program ends).
std::string temp_dir();

// A fresh, empty folder inside temp_dir(); fails the test when it cannot
// be made.
std::string temp_folder(const std::string &name);

// The integer after `key` in `text` (for "/Length 6 0 R" and "/Length ": 6), or -1.
long number_after(const std::string &text, const std::string &key);

// One report that reached the recording handler.
struct Report {
    int level;
    std::string message;
};

// Installs a handler that records every report and returns, also from the
// error levels. Reports are kept process-wide until clear() is called.
void record_reports(PDF_info *info);
const std::vector<Report> &reports();
void clear_reports();

// Result of running a program to its end.
struct CommandResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs argv[0] (searched on PATH) with the arguments, standard input from
// /dev/null, in `cwd` when it is not empty.
CommandResult run(const std::vector<std::string> &argv, const std::string &cwd = "");

// Path of the built snapleaf program.
std::string snapleaf_path();

// The same program where an unprivileged user may run it (the build tree
// may lie in a folder only its owner enters, as a fresh clone made under
// mktemp -d does): a link to it, or a copy, in a folder of the test's own
// that every user can pass through.
std::string snapleaf_path_for_everyone();

// Runs `qpdf --check` on the file; returns its combined output when it does
// not report a clean file, and the empty text when it does.
std::string qpdf_problems(const std::string &path);

// Each page's size as poppler's pdfinfo prints it ("100 x 100"); empty
// when pdfinfo cannot read the file.
std::vector<std::string> page_sizes(const std::string &path);

// The outline as qpdf reads it: (page number, title) per entry, in order.
std::vector<std::pair<int, std::string>> qpdf_outline(const std::string &path);

// How /CreationDate ends for time `t` in the local time zone: "Z" in UTC,
// else the offset as +HH'mm' or -HH'mm'.
std::string local_zone(long long t);

// Replaces the 14 digits of /CreationDate (D:...) and its zone with zeros,
// so files can be compared byte for byte; lengths and offsets stay as they
// are.
std::string mask_creation_date(const std::string &pdf);

// Copies a finished document to $FOLIUM_KEEP_DOCS, when set (see TempDoc::close).
void keep_document(const std::string &bytes);

// Opens a document on a temporary file; close() ends it and returns bytes.
class TempDoc {
  public:
    explicit TempDoc(bool binary_mode = true, bool record = true, const char *name = "doc.pdf",
                     int minor_version = 0);
    ~TempDoc();
    TempDoc(const TempDoc &) = delete;
    TempDoc &operator=(const TempDoc &) = delete;

    PDF *pdf() const { return pdf_; }
    PDF_info *info() const { return info_; }
    const std::string &path() const { return path_; }
    // The bytes written so far (flushes the stream).
    std::string bytes_so_far() const;
    // PDF_close, then the whole file.
    std::string close();
    // What PDF_close returned.
    int status() const { return status_; }

  private:
    int status_ = 0;
    PDF_info *info_ = nullptr;
    PDF *pdf_ = nullptr;
    std::string path_;
};

// The bytes that `action` writes to the document.
template <typename Action> std::string written_by(const TempDoc &doc, Action action)
{
    std::size_t before = doc.bytes_so_far().size();
    action();
    return doc.bytes_so_far().substr(before);
}

} // namespace folium_test
