// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// share.cpp - whether the document may share its photographs' blocks with their files.
#include "image_internal.h"

#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

// The file systems that share blocks between files (copy_file_range then
// clones what is block-aligned): btrfs, and xfs (made with reflink, its
// default for years).
constexpr long btrfs_magic = 0x9123683E;
constexpr long xfs_magic = 0x58465342;

} // namespace

int PDF_set_block_sharing(PDF *pdf, int mode)
{
    if (pdf_failed(pdf))
        return -1;
    PDF_internal_s *state = pdf->internal;
    if (mode != PDF_SHARING_ON && mode != PDF_SHARING_ALWAYS) {
        state->share_blocks = PDF_SHARING_OFF;
        return mode == PDF_SHARING_OFF ? 0 : -1;
    }
    int fd = state->sink.fd;
    struct stat st;
    struct statfs fs;
    const char *why = nullptr;
    if (pdf_ascii(pdf))
        why = "an ASCII document holds no image data as they are";
    else if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = "the output is no regular file";
    else if (mode == PDF_SHARING_ON &&
             (fstatfs(fd, &fs) != 0 || (static_cast<long>(fs.f_type) != btrfs_magic &&
                                        static_cast<long>(fs.f_type) != xfs_magic)))
        why = "its file system shares no blocks between files";
    if (why != nullptr) {
        state->share_blocks = PDF_SHARING_OFF;
        pdf_error(pdf, PDF_NOTE,
                  "The document cannot share its images' blocks (%s): they are copied", why);
        return -1;
    }
    state->share_blocks = mode;
    state->output_device = static_cast<unsigned long long>(st.st_dev);
    return 0;
}
