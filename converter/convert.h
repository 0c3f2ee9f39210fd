// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// convert.h - the snapleaf program as routines that tests and fuzzers can call.
#pragma once

#include "caption.h"
#include "folium.h"
#include "getopt.h"
#include "layout.h"

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

// Exit statuses of snapleaf.
enum {
    SNAPLEAF_OK = 0,             // the document was completed; or the help or version text
    SNAPLEAF_USAGE_ERROR = 1,    // the command line, the output file, or no image converted
    SNAPLEAF_FAILED = 99,        // no memory, or the document could not be written
    SNAPLEAF_INTERNAL_ERROR = 88 // the library met a state it should never be in
};

namespace snapleaf {

// What the command line asks for. The words stay the caller's: `output`,
// the information texts, the lists and `inputs` point into argv.
struct Options {
    const char *program = "snapleaf"; // how the parser's messages name the program
    bool ascii = false;               // -a: image data ASCII85-encoded
    bool quiet = false;               // -q: no progress
    bool help = false;                // -h
    bool version = false;             // -V
    bool bad = false;                 // a word or value the reading refused (it has said why)
    bool strict = false;              // --strict: a skipped file fails the run
    bool all_frames = false;          // --all-frames: every frame of an animation, a page
    int jobs = 0;                     // -j: threads that decode pictures (0: one per processor)
    bool reflink = false;             // --reflink: the document shares the photographs' blocks
    bool labels = false;              // --labels: each page's label is its file's name
    bool null_separated = false;      // -0: the lists' names end in NUL bytes
    std::vector<const char *> lists;  // --from-file, in their order ("-": standard input)
    int page_mode = PDF_PAGE_MODE_DEFAULT;     // --page-mode
    int page_layout = PDF_PAGE_LAYOUT_DEFAULT; // --page-layout
    LayoutOptions layout;                      // -p, --fit, -m, -r, --rotate, -c, --no-auto-rotate
    const char *output = nullptr;              // the last -o, "-" for standard output
    // The document information, in UTF-8, as given; null when not given.
    const char *title = nullptr;
    const char *author = nullptr;
    const char *subject = nullptr;
    const char *keywords = nullptr;
    char *const *inputs = nullptr; // the image file names
    int input_count = 0;
};

// The table of snapleaf's options, in the order of the usage text.
extern const Option options_table[];
extern const std::size_t options_count;

// One image format that snapleaf reads, and how its files are told apart.
struct ImageFormat {
    const char *name;               // as the usage text names it
    std::string_view signatures[4]; // what its files start with (empty: none more)
    PDF_image *(*open)(PDF *pdf, const char *filename);
    bool takes_the_rest; // its reader also gets files that no signature names
    // Picture `index` of a file of several (null: one picture a file), and
    // whether they are an animation's frames (else a document's pages).
    PDF_image *(*open_picture)(PDF *pdf, const char *filename, int index);
    bool animated;
    // Where its signatures stand in the file (RIFF's form type and ISO
    // media's file type box come after a length).
    std::size_t signature_offset;
};

// The readers, in the order of their names.
extern const ImageFormat image_formats[];
extern const std::size_t image_format_count;

// The format whose signature a file's first bytes show, null when none
// does; format_of gives the one that takes the rest then.
const ImageFormat *format_by_signature(std::string_view head);
const ImageFormat &format_of(std::string_view head);

// Reads the options and the image file names; prints the messages of the
// parser and of the values it refuses, opens nothing.
Options parse_command_line(int argc, char *const argv[]);

// The usage text: three lines of heading (the first names the formats of
// image_formats), then one line per row of the table.
void print_usage(FILE *to);

// The page of one opened image, with its bookmark (the name as typed,
// which must stay valid until PDF_close) and, when asked, its caption and
// the name as its page label. With `image_first` the image's objects are
// written before the page begins, which spares the page an empty content
// stream.
void put_page(PDF *pdf, PDF_image *image, const char *name, const LayoutOptions &layout,
              bool label = false, bool image_first = false);

} // namespace snapleaf

// Runs snapleaf on the argument vector (argv[0] names the program in the
// option parser's messages) and returns its exit status. Its messages go to
// standard error; standard output carries the document (-o -) or the help
// and version texts only. A fatal or internal error of the library ends the
// run with status 99 or 88, the temporary file removed and the old output
// left as it was. May be called more than once in one process.
int snapleaf_main(int argc, char **argv);
