// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// inputs.cpp - snapleaf's image files: lists of names, pictures from streams, and why a file is
// skipped.
#include "inputs.h"

#include "output.h"
#include "pool.h"

#include "convert.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace snapleaf {

namespace {

// The bytes a look at a file's start takes: enough for every signature and
// for the first bytes the reader of the rest looks through.
constexpr std::size_t head_size = 4096;

// The JPEG reader, which takes the files no signature names, finds a start
// of image after up to 768 other bytes (a MacBinary header, say).
constexpr std::size_t rest_window = 768;

ssize_t read_some(int fd, char *to, std::size_t n)
{
    ssize_t got;
    do
        got = read(fd, to, n);
    while (got < 0 && errno == EINTR);
    return got;
}

// Reads up to `n` bytes, fewer only at the end of the file; -1 (errno set)
// on a read error.
ssize_t read_full(int fd, char *to, std::size_t n)
{
    std::size_t have = 0;
    while (have < n) {
        ssize_t got = read_some(fd, to + have, n - have);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(have);
}

bool write_all(int fd, const char *from, std::size_t n)
{
    while (n > 0) {
        ssize_t put = write(fd, from, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        from += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// Reads the whole of a list, from its file or from standard input.
bool read_list(const char *list, std::string &text, std::string &error)
{
    bool standard = std::strcmp(list, "-") == 0;
    int fd = standard ? STDIN_FILENO : open(list, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::array<char, 65536> block;
    bool ok = true;
    for (;;) {
        ssize_t got = read_some(fd, block.data(), block.size());
        if (got < 0) {
            // A folder opens and fails its reads with EISDIR.
            error = std::strerror(errno);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        text.append(block.data(), static_cast<std::size_t>(got));
    }
    if (!standard)
        close(fd);
    return ok;
}

const char *temporary_folder()
{
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// A file of our own in the temporary folder that no name leads to: made
// without a name where the file system can (O_TMPFILE), else made with a
// name of its own and unlinked at once.
int open_spool_file()
{
    const char *dir = temporary_folder();
    int fd = -1;
#ifdef O_TMPFILE
    fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string name = std::string(dir) + "/.snapleaf-spool-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

// The stream of an input: standard input for "-", else the file opened (a
// FIFO opens when its writer does).
int open_stream(const Input &input)
{
    if (input.standard_input)
        return STDIN_FILENO;
    return open(input.path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

// Copies the stream into a new spool, its first bytes already read.
// Returns the spool's descriptor, or -1 after saying what failed.
int fill_spool(int in, const Input &input, std::string_view head)
{
    int fd = open_spool_file();
    if (fd < 0 || !write_all(fd, head.data(), head.size())) {
        int error = errno;
        std::fprintf(stderr, "Error: cannot keep %s in %s: %s.\n", input.name, temporary_folder(),
                     std::strerror(error));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    std::array<char, 65536> block;
    for (;;) {
        ssize_t got = read_some(in, block.data(), block.size());
        if (got == 0)
            return fd;
        if (got < 0) {
            std::fprintf(stderr, "Error: cannot read %s: %s.\n", input.name, std::strerror(errno));
            close(fd);
            return -1;
        }
        if (!write_all(fd, block.data(), static_cast<std::size_t>(got))) {
            std::fprintf(stderr, "Error: cannot keep %s in %s: %s.\n", input.name,
                         temporary_folder(), std::strerror(errno));
            close(fd);
            return -1;
        }
    }
}

// Text: no NUL byte, and nothing but printable characters, white space and
// the bytes of UTF-8 sequences (one may be cut at the end of the bytes
// looked at). Escape sequences count, as terminal logs hold them.
bool is_text(std::string_view head)
{
    std::size_t i = 0;
    while (i < head.size()) {
        auto c = static_cast<unsigned char>(head[i]);
        if (c >= 0x20 && c < 0x7F) {
            ++i;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x1B) {
            ++i;
            continue;
        }
        int more = c >= 0xC2 && c <= 0xDF   ? 1
                   : c >= 0xE0 && c <= 0xEF ? 2
                   : c >= 0xF0 && c <= 0xF4 ? 3
                                            : -1;
        if (more < 0)
            return false;
        for (int k = 1; k <= more; ++k) {
            if (i + static_cast<std::size_t>(k) >= head.size())
                return true;
            if ((static_cast<unsigned char>(head[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
                return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

bool starts_with(std::string_view head, std::string_view prefix)
{
    return head.substr(0, prefix.size()) == prefix;
}

// Signatures of files that are no image snapleaf reads, and what they are.
// A short one (two or four bytes that other data may begin with) only
// names the file once a reader has refused it.
struct Foreign {
    std::string_view signature;
    std::size_t at; // where the signature stands
    const char *what;
    bool sure = true;
};

using namespace std::string_view_literals;

const Foreign foreign_signatures[] = {
    {"%PDF-"sv, 0, "a PDF document"},
    {"%!PS"sv, 0, "a PostScript document"},
    {"II*\0"sv, 0, "a TIFF image"},
    {"MM\0*"sv, 0, "a TIFF image"},
    {"WEBP"sv, 8, "a WebP image"},
    {"ftypheic"sv, 4, "a HEIF image"},
    {"ftypheix"sv, 4, "a HEIF image"},
    {"ftypmif1"sv, 4, "a HEIF image"},
    {"ftypavif"sv, 4, "an AVIF image"},
    {"\0\0\0\x0CjP  \r\n\x87\n"sv, 0, "a JPEG 2000 image"},
    {"\xFF\x4F\xFF\x51"sv, 0, "a JPEG 2000 image"},
    {"BM"sv, 0, "a BMP image", false},
    {"\0\0\1\0"sv, 0, "an icon (ICO)", false},
    {"8BPS"sv, 0, "a Photoshop image"},
    {"PK\3\4"sv, 0, "a ZIP archive"},
    {"\x1F\x8B"sv, 0, "a gzip-compressed file", false},
    {"\x7F"
     "ELF"sv,
     0, "a program"},
};

// The names of the formats snapleaf reads, as the usage text gives them.
std::string format_names()
{
    std::string names;
    for (std::size_t i = 0; i < image_format_count; ++i) {
        if (i > 0)
            names += ", ";
        names += image_formats[i].name;
    }
    return names;
}

} // namespace

InputSet::~InputSet()
{
    for (const Spool &spool : spools) {
        if (spool.fd >= 0)
            close(spool.fd);
    }
}

bool split_names(std::string_view text, bool nul, std::vector<std::string_view> &names)
{
    if (!nul && text.find('\0') != std::string_view::npos)
        return false;
    char end = nul ? '\0' : '\n';
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t stop = text.find(end, at);
        if (stop == std::string_view::npos)
            stop = text.size();
        if (stop > at)
            names.push_back(text.substr(at, stop - at));
        at = stop + 1;
    }
    return true;
}

bool gather_inputs(const Options &options, InputSet &set)
{
    // Standard input is read once: for one list or for one picture.
    bool picture_on_standard_input = false;
    for (int i = 0; i < options.input_count; ++i)
        picture_on_standard_input |= std::strcmp(options.inputs[i], "-") == 0;
    int lists_on_standard_input = 0;
    for (const char *list : options.lists)
        lists_on_standard_input += std::strcmp(list, "-") == 0 ? 1 : 0;
    if (lists_on_standard_input > 0 && picture_on_standard_input) {
        std::fputs("Error: standard input cannot hold both a list (--from-file -) and a picture "
                   "(-).\n",
                   stderr);
        return false;
    }
    if (lists_on_standard_input > 1) {
        std::fputs("Error: standard input holds one list: --from-file - is given twice.\n", stderr);
        return false;
    }

    for (const char *list : options.lists) {
        bool standard = std::strcmp(list, "-") == 0;
        std::string text;
        std::string error;
        const char *shown = standard ? "standard input" : list;
        if (!read_list(list, text, error)) {
            std::fprintf(stderr, "Error: cannot read list %s: %s.\n", shown, error.c_str());
            return false;
        }
        std::vector<std::string_view> names;
        if (!split_names(text, options.null_separated, names)) {
            std::fprintf(stderr,
                         "Error: list %s holds a NUL byte, which no file name can: give -0 for a "
                         "list of names that end in NUL bytes.\n",
                         shown);
            return false;
        }
        // A name from a list is a file's name, whatever it is: "-" too.
        for (std::string_view name : names) {
            set.names.emplace_back(name);
            set.items.emplace_back(set.names.back().c_str());
        }
    }
    for (int i = 0; i < options.input_count; ++i)
        set.items.emplace_back(options.inputs[i], std::strcmp(options.inputs[i], "-") == 0);
    return true;
}

std::vector<FileIdentity> look_at_inputs(InputSet &set, int jobs)
{
    std::vector<FileIdentity> identities;
    identities.reserve(set.items.size());
    auto look = [&set](std::size_t i) {
        Input &input = set.items[i];
        input.looked = stat(input.standard_input ? "/dev/stdin" : input.path, &input.status) == 0;
    };
    // Many files are looked at by several threads: a stat costs about what
    // starting a thread does, so a few hundred are looked at in this one.
    constexpr std::size_t many = 1024;
    std::size_t count = set.items.size();
    std::unique_ptr<Ahead> ahead;
    if (jobs > 1 && count >= many)
        ahead = std::make_unique<Ahead>(count, jobs, count, look);
    std::size_t ready = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (ahead == nullptr)
            look(i);
        else if (i >= ready)
            ready = ahead->wait(i);
        const Input &input = set.items[i];
        if (input.looked)
            identities.push_back(FileIdentity{input.status.st_dev, input.status.st_ino});
    }
    return identities;
}

bool may_be_image(std::string_view head)
{
    if (format_by_signature(head) != nullptr)
        return true;
    const ImageFormat &rest = format_of(head);
    for (std::string_view signature : rest.signatures) {
        if (!signature.empty() && head.substr(0, rest_window + signature.size()).find(signature) !=
                                      std::string_view::npos)
            return true;
    }
    return false;
}

bool spool_streams(InputSet &set)
{
    for (Input &input : set.items) {
        struct stat st;
        if (input.standard_input) {
            if (fstat(STDIN_FILENO, &st) != 0 || S_ISDIR(st.st_mode)) {
                input.reason = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
                continue;
            }
        } else if (!input.looked || (st = input.status, S_ISREG(st.st_mode)) ||
                   S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) {
            // Files and disks are read where they are, as often as needed;
            // what cannot be looked at is left to the reasons of the skip.
            continue;
        }

        // A stream named twice (or "-" and /dev/stdin) is read once.
        const Spool *same = nullptr;
        for (const Spool &spool : set.spools) {
            if (spool.device == st.st_dev && spool.inode == st.st_ino)
                same = &spool;
        }
        if (same != nullptr) {
            input.path = same->path;
            input.reason = same->reason;
            continue;
        }

        int in = open_stream(input);
        if (in < 0) {
            input.reason = std::strerror(errno);
            continue;
        }
        std::array<char, head_size> head;
        ssize_t got = read_full(in, head.data(), head.size());
        if (got < 0) {
            std::fprintf(stderr, "Error: cannot read %s: %s.\n", input.name, std::strerror(errno));
            if (in != STDIN_FILENO)
                close(in);
            return false;
        }
        std::string_view start(head.data(), static_cast<std::size_t>(got));
        int fd = -1;
        if (start.empty()) {
            input.reason = "an empty stream";
        } else if (!may_be_image(start)) {
            // Nothing more is read: a stream that is no image may never end.
            const char *what = looks_like(start);
            input.reason = std::string(what != nullptr ? what : "a stream") +
                           ", not an image format snapleaf reads (" + format_names() + ")";
        } else {
            fd = fill_spool(in, input, start);
            if (fd < 0) {
                if (in != STDIN_FILENO)
                    close(in);
                return false;
            }
        }
        if (in != STDIN_FILENO)
            close(in);
        Spool &spool = set.spools.emplace_back();
        spool.fd = fd;
        spool.device = st.st_dev;
        spool.inode = st.st_ino;
        spool.reason = input.reason;
        if (fd >= 0) {
            std::snprintf(spool.path, sizeof spool.path, "/dev/fd/%d", fd);
            input.path = spool.path;
        }
    }
    return true;
}

const char *looks_like(std::string_view head)
{
    if (head.empty())
        return nullptr;
    for (const Foreign &f : foreign_signatures) {
        if (head.size() >= f.at && starts_with(head.substr(f.at), f.signature)) {
            // "BM" begins words as well as bitmaps: a text is text.
            if (f.signature == "BM"sv && is_text(head))
                break;
            return f.what;
        }
    }
    if (starts_with(head, "RIFF"sv))
        return "a RIFF file";
    if (is_text(head))
        return "a text file";
    return nullptr;
}

FirstLook first_look(const char *path)
{
    FirstLook look;
    struct stat st;
    if (stat(path, &st) != 0) {
        look.reason = std::strerror(errno);
        return look;
    }
    if (S_ISDIR(st.st_mode)) {
        look.reason = std::strerror(EISDIR);
        return look;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        look.reason = std::strerror(errno);
        return look;
    }
    std::array<char, head_size> head;
    ssize_t got = read_full(fd, head.data(), head.size());
    close(fd);
    if (got < 0) {
        // A failing input is the reader's to report, as what it is.
        look.read_error = errno;
        look.format = &format_of("");
        return look;
    }
    look.head.assign(head.data(), static_cast<std::size_t>(got));
    if (look.head.empty()) {
        look.reason = "an empty file";
        return look;
    }
    const ImageFormat &format = format_of(look.head);
    look.by_signature = format_by_signature(look.head) != nullptr;
    if (!look.by_signature) {
        for (const Foreign &f : foreign_signatures) {
            if (f.sure && look.head.size() >= f.at &&
                starts_with(std::string_view(look.head).substr(f.at), f.signature)) {
                look.reason = std::string(f.what) + ", not an image format snapleaf reads (" +
                              format_names() + ")";
                return look;
            }
        }
    }
    look.format = &format;
    return look;
}

std::string refusal_reason(const FirstLook &look, const char *refusal, bool &ask_again)
{
    ask_again = false;
    if (look.read_error != 0) {
        ask_again = refusal == nullptr;
        return std::strerror(look.read_error);
    }
    const char *what = look.by_signature ? nullptr : looks_like(look.head);
    if (what != nullptr)
        return std::string(what) + ", not an image format snapleaf reads (" + format_names() + ")";
    // The reader of the rest says that the file is not of its kind; what
    // counts is that it is of none.
    if (refusal != nullptr && !look.by_signature && look.format != nullptr &&
        std::string_view(refusal) == "not a " + std::string(look.format->name) + " file")
        return "not an image format snapleaf reads (" + format_names() + ")";
    if (refusal != nullptr)
        return refusal;
    ask_again = true;
    return "not an image snapleaf can read";
}

bool looks_like_an_option(const char *word)
{
    if (word[0] != '-' || word[1] == '\0')
        return false;
    if (word[1] != '-') {
        for (std::size_t i = 0; i < options_count; ++i) {
            if (options_table[i].letter != '\0' && options_table[i].letter == word[1])
                return true;
        }
        return false;
    }
    std::string_view name(word + 2);
    name = name.substr(0, name.find('='));
    for (std::size_t i = 0; i < options_count; ++i) {
        if (options_table[i].name != nullptr && name == options_table[i].name)
            return true;
    }
    return false;
}

} // namespace snapleaf
