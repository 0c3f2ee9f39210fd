// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// output.h - where snapleaf's document goes: a temporary file renamed over the target when whole.
#pragma once

#include <climits>
#include <cstdio>
#include <sys/types.h>
#include <vector>

namespace snapleaf {

// How the document reaches its target.
enum class OutputKind {
    none,            // nothing opened
    standard_output, // "-o -"
    direct,          // a device, a FIFO, a terminal: written in place
    replace,         // a regular file (or none yet): a temporary file renamed over it
};

// The output of one run. A temporary file is named after the target and
// kept in the target's own folder, so the rename that completes the run
// never crosses file systems.
struct Output {
    OutputKind kind = OutputKind::none;
    FILE *fp = nullptr;    // the stream the document is written to, until the document owns it
    int folder = -1;       // the target's folder (replace only)
    char target[PATH_MAX]; // the path written, after symbolic links
    const char *base = ""; // the target's name inside its folder (points into target)
};

enum class OutputCheck {
    ready,       // out.fp is open for writing
    cannot_open, // the target or its temporary file cannot be opened (errno says why)
    is_an_input, // one of the inputs is the target file itself
};

// A file by its device and inode, as stat gives them.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

// Prepares the output named `name` ("-" is standard output) for a run on
// the inputs whose files are `inputs` (those that could be looked at). An
// existing target is compared by device and inode with every input,
// however either is named. A symbolic link is followed
// to the file it names, which is the one replaced. On success a temporary
// file exists (replace) until output_commit or output_discard; SIGINT,
// SIGTERM, SIGHUP and SIGPIPE remove it until then.
OutputCheck output_open(Output &out, const char *name, const std::vector<FileIdentity> &inputs);

// Renames the complete document over the target. The stream must be closed
// (PDF_close does that). Returns false, with the temporary file removed and
// errno set, when the rename fails. Does nothing for the other kinds.
bool output_commit(Output &out);

// Gives up: closes the stream if it is still ours, removes the temporary
// file. A file that stood at the target is left as it was.
void output_discard(Output &out);

} // namespace snapleaf
