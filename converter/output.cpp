// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// output.cpp - where snapleaf's document goes: a temporary file renamed over the target when whole.
#include "output.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snapleaf {

namespace {

// The temporary file that a signal must remove, in the form a
// signal handler can use: a folder descriptor and a name prepared before
// the file exists. `armed` is set only while the file exists and is ours.
volatile std::sig_atomic_t armed = 0;
int armed_folder = -1;
char armed_name[NAME_MAX + 1];

// The signals that end a run early, and what they did before it began.
constexpr std::array<int, 4> fatal_signals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<struct sigaction, fatal_signals.size()> saved_actions;
std::array<bool, fatal_signals.size()> replaced{};

extern "C" void remove_and_reraise(int sig)
{
    if (armed != 0)
        unlinkat(armed_folder, armed_name, 0);
    // Die of the signal itself, so the caller sees what ended the run.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

sigset_t fatal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : fatal_signals)
        sigaddset(&set, sig);
    return set;
}

// A signal that was ignored when the run began (nohup, a shell's trap)
// stays ignored: the caller asked for that.
void install_handlers()
{
    struct sigaction action = {};
    action.sa_handler = remove_and_reraise;
    action.sa_mask = fatal_set();
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        replaced[i] = false;
        if (sigaction(fatal_signals[i], nullptr, &saved_actions[i]) != 0 ||
            saved_actions[i].sa_handler == SIG_IGN)
            continue;
        replaced[i] = sigaction(fatal_signals[i], &action, nullptr) == 0;
    }
}

// Puts back what the signals did before, so that a caller in the same
// process (a test) keeps its own handling.
void restore_handlers()
{
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        if (replaced[i])
            sigaction(fatal_signals[i], &saved_actions[i], nullptr);
        replaced[i] = false;
    }
}

// Follows symbolic links from `target` (rewritten in place) to the file
// they name. Returns 1 with `st` filled when that file exists, 0 when it
// does not (yet), -1 with errno set on any other failure.
int resolve_links(char (&target)[PATH_MAX], struct stat &st)
{
    // The system's own limit on links in a row.
    constexpr int max_links = 40;
    for (int links = 0; links <= max_links; ++links) {
        if (lstat(target, &st) != 0)
            return errno == ENOENT ? 0 : -1;
        if (!S_ISLNK(st.st_mode))
            return 1;
        char text[PATH_MAX];
        ssize_t n = readlink(target, text, sizeof text - 1);
        if (n < 0)
            return -1;
        text[n] = '\0';
        // A relative link is read from the folder that holds the link.
        std::size_t keep = 0;
        if (text[0] != '/') {
            const char *slash = std::strrchr(target, '/');
            keep = slash != nullptr ? static_cast<std::size_t>(slash - target) + 1 : 0;
        }
        if (keep + static_cast<std::size_t>(n) >= sizeof target) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(target + keep, text, static_cast<std::size_t>(n) + 1);
    }
    errno = ELOOP;
    return -1;
}

bool is_an_input(const struct stat &target, const std::vector<FileIdentity> &inputs)
{
    for (const FileIdentity &input : inputs)
        if (input.device == target.st_dev && input.inode == target.st_ino)
            return true;
    return false;
}

// Six letters that no other run is likely to pick at the same moment; the
// exclusive create below settles the rest.
void random_letters(char *at)
{
    static unsigned counter = 0;
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = (static_cast<std::uint64_t>(getpid()) << 32) ^
                      static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ ++counter;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 6; ++i) {
        // splitmix64: every bit of the seed reaches every letter.
        x += 0x9E3779B97F4A7C15u;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        at[i] = letters[(z ^ (z >> 31)) % (sizeof letters - 1)];
    }
}

// The temporary file: ".<name>.snapleaf-XXXXXX" beside the target. The
// leading dot keeps it out of a later run's "*", and a run killed beyond
// any handler (SIGKILL) leaves it, not a broken target.
int create_temporary(int folder, const char *base)
{
    constexpr char suffix[] = ".snapleaf-XXXXXX";
    std::size_t room = NAME_MAX - 1 - (sizeof suffix - 1);
    std::size_t length = std::strlen(base);
    if (length > room)
        length = room;
    armed_name[0] = '.';
    std::memcpy(armed_name + 1, base, length);
    std::memcpy(armed_name + 1 + length, suffix, sizeof suffix);
    char *letters = armed_name + 1 + length + sizeof suffix - 7;

    for (int attempt = 0; attempt < 100; ++attempt) {
        random_letters(letters);
        int fd =
            openat(folder, armed_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A replaced file keeps its owner where the system lets us give it, and
// its permission bits (not set-user-ID and the like); a new one gets what a
// plain create would under the caller's umask.
void take_over_mode(int fd, const struct stat *old)
{
    if (old != nullptr) {
        if (fchown(fd, old->st_uid, old->st_gid) != 0 &&
            fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
            // Not ours to give: the file belongs to whoever wrote it.
        }
        fchmod(fd, old->st_mode & 0777);
        return;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

OutputCheck open_replacement(Output &out, const struct stat *old)
{
    // The folder is named by everything before the last '/'.
    char folder[PATH_MAX];
    char *slash = std::strrchr(out.target, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
        out.base = out.target;
    } else {
        std::size_t length = slash == out.target ? 1 : static_cast<std::size_t>(slash - out.target);
        std::memcpy(folder, out.target, length);
        folder[length] = '\0';
        out.base = slash + 1;
    }
    if (*out.base == '\0') {
        errno = EISDIR;
        return OutputCheck::cannot_open;
    }
#ifdef O_PATH
    // Renaming and creating inside a folder needs no right to list it.
    int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    out.folder = open(folder, flags);
    if (out.folder < 0)
        return OutputCheck::cannot_open;

    // From the file's creation to `armed` no signal may slip in between.
    sigset_t block = fatal_set();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &block, &previous);
    install_handlers();
    int fd = create_temporary(out.folder, out.base);
    int error = errno;
    if (fd >= 0) {
        armed_folder = out.folder;
        armed = 1;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0) {
        restore_handlers();
        close(out.folder);
        out.folder = -1;
        errno = error;
        return OutputCheck::cannot_open;
    }
    out.kind = OutputKind::replace;

    take_over_mode(fd, old);
    out.fp = fdopen(fd, "wb");
    if (out.fp == nullptr) {
        error = errno;
        close(fd);
        output_discard(out);
        errno = error;
        return OutputCheck::cannot_open;
    }
    return OutputCheck::ready;
}

// A device, a FIFO or a terminal cannot be replaced: it is written.
OutputCheck open_direct(Output &out)
{
    int fd = open(out.target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return OutputCheck::cannot_open;
    out.fp = fdopen(fd, "wb");
    if (out.fp == nullptr) {
        close(fd);
        return OutputCheck::cannot_open;
    }
    out.kind = OutputKind::direct;
    return OutputCheck::ready;
}

} // namespace

OutputCheck output_open(Output &out, const char *name, const std::vector<FileIdentity> &inputs)
{
    out = Output{};
    if (std::strcmp(name, "-") == 0) {
        struct stat st;
        if (fstat(STDOUT_FILENO, &st) == 0 && is_an_input(st, inputs))
            return OutputCheck::is_an_input;
        out.kind = OutputKind::standard_output;
        out.fp = stdout;
        return OutputCheck::ready;
    }

    if (std::strlen(name) >= sizeof out.target) {
        errno = ENAMETOOLONG;
        return OutputCheck::cannot_open;
    }
    std::strcpy(out.target, name);
    // Whatever the name leads to, the system says first: a device, a FIFO
    // or a pipe (such as /dev/stdout, whose link names no file) is opened
    // by the name itself.
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        if (is_an_input(st, inputs))
            return OutputCheck::is_an_input;
        return open_direct(out);
    }
    int exists = resolve_links(out.target, st);
    if (exists < 0)
        return OutputCheck::cannot_open;
    if (exists != 0 && is_an_input(st, inputs))
        return OutputCheck::is_an_input;
    if (exists != 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return OutputCheck::cannot_open;
    }

    if (exists != 0 && !S_ISREG(st.st_mode))
        return open_direct(out);
    // The document's own buffer gathers its bytes into large writes.
    return open_replacement(out, exists != 0 ? &st : nullptr);
}

// Ends the temporary name: renamed onto the target when the document is
// kept, removed otherwise.  The fatal signals wait meanwhile, so their
// handler never removes a name that is already the user's file.
static int end_temporary(Output &out, bool keep)
{
    sigset_t block = fatal_set();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &block, &previous);
    int renamed = keep ? renameat(out.folder, armed_name, out.folder, out.base) : -1;
    int error = errno;
    if (renamed != 0 && armed != 0)
        unlinkat(out.folder, armed_name, 0);
    armed = 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    restore_handlers();
    close(out.folder);
    out.folder = -1;
    errno = error;
    return renamed;
}

bool output_commit(Output &out)
{
    if (out.kind != OutputKind::replace)
        return true;
    int renamed = end_temporary(out, true);
    out.kind = OutputKind::none;
    return renamed == 0;
}

void output_discard(Output &out)
{
    // Standard output is the caller's: it stays open.
    if (out.fp != nullptr && out.kind != OutputKind::standard_output)
        std::fclose(out.fp);
    out.fp = nullptr;
    if (out.kind == OutputKind::replace)
        end_temporary(out, false);
    out.kind = OutputKind::none;
}

} // namespace snapleaf
