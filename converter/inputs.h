// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inputs.h - snapleaf's image files: lists of names, pictures from streams, and why a file is
// skipped.
#pragma once

#include "folium.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace snapleaf {

struct FileIdentity;
struct ImageFormat;
struct Options;

// One image of a run.
struct Input {
    Input(const char *name_, bool standard_input_ = false)
        : name(name_), path(name_), standard_input(standard_input_)
    {
    }
    // As the user gave it: bookmark, label, caption and messages show it.
    const char *name;
    // What the readers open: the name, or the spool of a stream.
    const char *path;
    // The operand "-": the picture on standard input.
    bool standard_input;
    // The reader that took it when the inputs were surveyed, the pictures
    // its file holds and the pages it gives.
    const ImageFormat *format = nullptr;
    int pictures = 1;
    int pages = 1;
    // By page: whether the library decodes and compresses its picture
    // (PDF_image_decodes), which the workers then prepare.
    std::vector<bool> decoded;
    // By page: the record the survey opened and kept for the conversion,
    // which then need not open the file again (null: none kept).
    std::vector<PDF_image *> kept;
    // Why it is skipped; empty while it is not.
    std::string reason;
    // Refused for a reason no one gave: the reader is asked again, with the
    // document, and reports it (a read error, no memory).
    bool ask_again = false;
    // What stat said of its path (look_at_inputs): `looked` when it could.
    bool looked = false;
    struct stat status {};
};

// A stream copied into a temporary file, which is unlinked as soon as it
// exists: nothing of it is left behind however the run ends.
struct Spool {
    int fd = -1;
    dev_t device = 0; // the stream it holds, so one named twice is read once
    ino_t inode = 0;
    char path[32] = ""; // "/dev/fd/N": the file again, for the readers
    std::string reason; // with no file (fd < 0): why the stream is no picture
};

// The inputs of a run and what they own: the names read from lists (the
// document's bookmarks point at them until it is closed) and the spools.
class InputSet {
  public:
    InputSet() = default;
    InputSet(const InputSet &) = delete;
    InputSet &operator=(const InputSet &) = delete;
    ~InputSet();

    std::vector<Input> items;
    std::deque<std::string> names;
    std::deque<Spool> spools;
};

// Splits the text of a list into names: lines (a final one without its
// newline too), or with `nul` entries ending in NUL bytes. Empty entries
// are no names and are passed over; names are taken byte for byte, white
// space included. Returns false when a list of lines holds a NUL byte,
// which no file name can (a list written by `find -print0` without -0).
bool split_names(std::string_view text, bool nul, std::vector<std::string_view> &names);

// Makes the inputs of the command line: the names of each --from-file list
// in the order the options came, then the operands. An operand "-" is one
// picture from standard input (a name in a list is always a file's name).
// Prints what goes wrong ("Error: cannot read list L: reason.") and returns
// false: a list that cannot be read, a list of lines with a NUL byte,
// standard input asked for both a list and a picture.
bool gather_inputs(const Options &options, InputSet &set);

// Looks at each input's file once (stat, "/dev/stdin" for "-"): what the
// inputs keep of it serves the comparison with the output and the search
// for streams, and the identities of the files are returned for the first.
// Up to `jobs` threads look at a long list of files.
std::vector<FileIdentity> look_at_inputs(InputSet &set, int jobs);

// Whether a stream's first bytes may begin a file that one of the readers
// takes: a format's signature at the start, or the signature of the format
// that takes the rest within the bytes its reader looks through first.
bool may_be_image(std::string_view head);

// Reads every input that is a stream (standard input, a FIFO, a pipe,
// /dev/fd/N, a character device) once, into a spool the readers then open
// as often as they need; a stream whose first bytes cannot begin an image
// is not read further and is skipped with its reason. The spools go where
// the system keeps temporary files ($TMPDIR, else /tmp). Prints what goes
// wrong and returns false when a stream cannot be read or spooled: the run
// then fails (status 99), as when an image file cannot be read.
bool spool_streams(InputSet &set);

// The first look at a file, before any reader: its first bytes and the
// reader they name.
struct FirstLook {
    std::string head;                    // the first bytes
    const ImageFormat *format = nullptr; // the reader to try; null: none
    bool by_signature = false;           // the format's signature named it
    std::string reason;                  // with no reader to try: why not
    int read_error = 0;                  // errno of a failed read of its first bytes
};

// Looks at the file at `path`. No reader is tried, and the reason says why,
// for a file the system cannot open (no such file, permission denied), a
// folder, an empty file, and one whose first bytes are, beyond doubt, those
// of a format no reader takes (a PDF document, a TIFF image): a JPEG reader
// finds the markers of an embedded JPEG in a PDF document, but it is a PDF
// document. A file that opens but cannot be read goes to the reader of the
// rest, which reports its read error.
FirstLook first_look(const char *path);

// Why the file of `look` is skipped when its reader refused it, in words for
// its user: what its first bytes show it to be when no reader's signature
// named it (a text file), else `refusal`, the reader's own reason (null
// when it gave none). Sets `ask_again` when neither says why: the reader
// then reports the cause itself when asked with the document.
std::string refusal_reason(const FirstLook &look, const char *refusal, bool &ask_again);

// What a file's first bytes show it to be when no reader's signature does,
// as "a PDF document"; null when they show nothing known.
const char *looks_like(std::string_view head);

// Whether `word` would be an option of snapleaf's table on the command line
// ("-q", "-o", "-ofile", "--output=f", "--strict"): a word of the files
// that looks like one was meant to come before them.
bool looks_like_an_option(const char *word);

} // namespace snapleaf
