// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// output.h - where snapleaf's document goes: a new file that takes the target's place when whole.
#pragma once

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace snapleaf {

// How the document reaches its target.
enum class OutputKind {
    none,     // nothing opened
    stream,   // written as it comes through a descriptor: standard output ("-o -"), a
              // descriptor the name stands for (/dev/stdout, /dev/fd/N), a device, a FIFO
    replace,  // a regular file (or none yet): a new file in its folder takes its place
    in_place, // a regular file that cannot be replaced: the whole document goes to a
              // scratch file first and is then written into the file itself
};

// The output of one run. The new file lies in the target's own folder, so
// the rename that completes the run never crosses file systems; where the
// file system allows it, it has no name until then (O_TMPFILE).
struct Output {
    OutputKind kind = OutputKind::none;
    FILE *fp = nullptr;   // the stream the document is written to, until the document owns it
    int file = -1;        // the new file (replace) or the scratch file (in_place)
    int target = -1;      // the file at the target, open for writing, when there is one
    int folder = -1;      // the target's folder, when it is known
    bool unnamed = false; // `file` has no name (O_TMPFILE)
    bool existed = false; // a regular file stood at the target
    bool created = false; // that file was made empty by this run, through a dangling link
    char base[NAME_MAX + 1] = ""; // the target's name in its folder
};

enum class OutputCheck {
    ready,           // out.fp is open for writing
    cannot_open,     // the target cannot be written, or nothing can be made in its folder
                     // (errno says why)
    is_an_input,     // one of the inputs is the target file itself
    output_closed,   // "-o -" (or /dev/stdout) while the run began without standard output
    no_scratch_file, // the target can only be written in place, and no scratch file can be
                     // made for the document meanwhile (errno says why)
};

// Where the scratch file of a document written in place goes: $TMPDIR, or
// /tmp when that is not set.
const char *scratch_folder();

// Which of the standard descriptors 0, 1 and 2 were closed when the run
// began (the run opens /dev/null on them, so that no file takes their
// numbers): bit n for descriptor n.
extern unsigned closed_at_start;

// A file by its device and inode, as stat gives them.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

// Prepares the output named `name` ("-" is standard output) for a run on
// the inputs whose files are `inputs` (those that could be looked at). The name is opened by the
// kernel's rules (symbolic links, their protection in sticky folders, permissions, ACLs), so a file
// the caller may not write is refused as any other program refuses it; a
// file whose mode lets no one write it is refused even to root. An
// existing target is compared by device and inode with every input,
// however either is named. A regular file is replaced by a new one that
// keeps its owner, group, permission bits, ACL and extended attributes;
// where the system cannot give a new file all of them, or the folder
// takes no new file, or the file is a mount point, the document is made
// whole in a scratch file and then written into the file itself.
OutputCheck output_open(Output &out, const char *name, const std::vector<FileIdentity> &inputs);

enum class Commit {
    done,     // the document stands at the target, on disk
    failed,   // nothing changed at the target (errno says why)
    damaged,  // writing the document into the file in place failed half-way (errno)
    unsynced, // the document took the target's place, but its folder could not be synced
};

// Puts the complete document in place: the new file is flushed to disk,
// given the target's name, and the folder is flushed after it. The stream
// must be closed (PDF_close does that). Does nothing for a stream output.
// Everything the output holds is released.
Commit output_commit(Output &out);

// Gives up: closes the stream if it is still ours, removes the new file. A
// file that stood at the target is left as it was.
void output_discard(Output &out);

} // namespace snapleaf
