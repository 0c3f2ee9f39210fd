// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// output.cpp - where snapleaf's document goes: a new file that takes the target's place when whole.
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
#include <sys/xattr.h>
#include <unistd.h>

namespace snapleaf {

unsigned closed_at_start = 0;

namespace {

// ---------------------------------------------------------------------------
// What a signal must remove. A run whose new file has a name (a file
// system without O_TMPFILE), or that made an empty file through a dangling
// link, leaves nothing behind on any signal that ends a process and can be
// caught. The handler gets folder descriptors and names prepared before the
// files exist; `armed_*` is set only while such a file exists and is ours.
// ---------------------------------------------------------------------------

volatile std::sig_atomic_t armed_temporary = 0;
volatile std::sig_atomic_t armed_created = 0;
int armed_folder = -1;
char armed_name[NAME_MAX + 1];
char created_name[NAME_MAX + 1];

// Every signal whose default action ends the process and that a handler
// can catch, the real-time ones included; SIGKILL and SIGSTOP cannot be.
constexpr int standard_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr std::size_t max_signals = sizeof standard_signals / sizeof standard_signals[0] + 64;

struct HandledSignals {
    int count = 0;
    int number[max_signals];
    struct sigaction saved[max_signals];
    bool replaced[max_signals];
};
HandledSignals handled;

// The signals, filled once.
int signal_list(int (&list)[max_signals])
{
    int n = 0;
    for (int sig : standard_signals)
        list[n++] = sig;
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && static_cast<std::size_t>(n) < max_signals; ++sig)
        list[n++] = sig;
    return n;
}

sigset_t terminating_set()
{
    int list[max_signals];
    int n = signal_list(list);
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < n; ++i)
        sigaddset(&set, list[i]);
    return set;
}

extern "C" void remove_and_reraise(int sig)
{
    int saved_errno = errno;
    if (armed_temporary != 0)
        unlinkat(armed_folder, armed_name, 0);
    if (armed_created != 0)
        unlinkat(armed_folder, created_name, 0);
    errno = saved_errno;
    // Die of the signal itself, so the caller sees what ended the run.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A signal that was ignored when the run began (nohup, a shell's trap)
// stays ignored: the caller asked for that.
void install_handlers()
{
    if (handled.count != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = remove_and_reraise;
    action.sa_mask = terminating_set();
    handled.count = signal_list(handled.number);
    for (int i = 0; i < handled.count; ++i) {
        handled.replaced[i] = false;
        if (sigaction(handled.number[i], nullptr, &handled.saved[i]) != 0 ||
            handled.saved[i].sa_handler == SIG_IGN)
            continue;
        handled.replaced[i] = sigaction(handled.number[i], &action, nullptr) == 0;
    }
}

// Puts back what the signals did before, so that a caller in the same
// process (a test) keeps its own handling.
void restore_handlers()
{
    for (int i = 0; i < handled.count; ++i) {
        if (handled.replaced[i])
            sigaction(handled.number[i], &handled.saved[i], nullptr);
        handled.replaced[i] = false;
    }
    handled.count = 0;
}

// Holds the terminating signals back for a scope: between a file's
// creation and its arming, and while names change, no handler may run.
class SignalsHeld {
  public:
    SignalsHeld()
    {
        sigset_t block = terminating_set();
        sigprocmask(SIG_BLOCK, &block, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t previous_;
};

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

// The descriptor that a name such as /dev/stdout, /dev/fd/3 or
// /proc/self/fd/3 stands for; -1 for any other name. Such a name is a link
// to whatever the descriptor has open, and opening it anew would start at
// the beginning of a file the caller has open for appending.
int descriptor_named(const char *name)
{
    static constexpr std::pair<const char *, int> standard[] = {
        {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto &[text, fd] : standard) {
        if (std::strcmp(name, text) == 0)
            return fd;
    }
    char own[40];
    std::snprintf(own, sizeof own, "/proc/%ld/fd/", static_cast<long>(getpid()));
    const char *prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", own};
    for (const char *prefix : prefixes) {
        std::size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) != 0)
            continue;
        const char *digits = name + n;
        if (*digits == '\0')
            return -1;
        long fd = 0;
        for (const char *p = digits; *p != '\0'; ++p) {
            if (*p < '0' || *p > '9' || fd > INT_MAX / 10)
                return -1;
            fd = fd * 10 + (*p - '0');
        }
        return fd <= INT_MAX ? static_cast<int>(fd) : -1;
    }
    return -1;
}

// Splits `path` into its folder and its last name: "a/b" into "a" and
// "b", "b" into "." and "b", "/b" into "/" and "b". False when the last
// name would be empty or too long.
bool split_path(const char *path, char (&folder)[PATH_MAX], char (&base)[NAME_MAX + 1])
{
    if (*path == '\0') {
        errno = ENOENT;
        return false;
    }
    const char *slash = std::strrchr(path, '/');
    const char *last = slash != nullptr ? slash + 1 : path;
    std::size_t length = std::strlen(last);
    if (length == 0 || length > NAME_MAX || std::strcmp(last, ".") == 0 ||
        std::strcmp(last, "..") == 0) {
        errno = length > NAME_MAX ? ENAMETOOLONG : EISDIR;
        return false;
    }
    std::memcpy(base, last, length + 1);
    if (slash == nullptr) {
        std::strcpy(folder, ".");
    } else {
        std::size_t n = slash == path ? 1 : static_cast<std::size_t>(slash - path);
        if (n >= sizeof folder) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(folder, path, n);
        folder[n] = '\0';
    }
    return true;
}

// The path under which the kernel knows the open file: where the links
// that led to it ended. False without /proc, or for a file no name leads
// to any more.
bool path_of(int fd, char (&path)[PATH_MAX])
{
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0 || path[0] != '/')
        return false;
    path[n] = '\0';
    return true;
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_an_input(const struct stat &target, const std::vector<FileIdentity> &inputs)
{
    for (const FileIdentity &input : inputs)
        if (input.device == target.st_dev && input.inode == target.st_ino)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// The new file
// ---------------------------------------------------------------------------

// Six letters that no other run is likely to pick at the same moment; the
// exclusive create settles the rest.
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

// The name a new file takes while it needs one: ".<name>.snapleaf-XXXXXX"
// beside the target. The leading dot keeps it out of a later run's "*".
// Returns where the six letters go.
char *prepare_temporary_name(const char *base)
{
    constexpr char suffix[] = ".snapleaf-XXXXXX";
    std::size_t room = NAME_MAX - 1 - (sizeof suffix - 1);
    std::size_t length = std::strlen(base);
    if (length > room)
        length = room;
    armed_name[0] = '.';
    std::memcpy(armed_name + 1, base, length);
    std::memcpy(armed_name + 1 + length, suffix, sizeof suffix);
    return armed_name + 1 + length + sizeof suffix - 7;
}

// Runs `make` with fresh letters until the name is free.
template <typename Make> int with_free_name(const char *base, Make make)
{
    char *letters = prepare_temporary_name(base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        random_letters(letters);
        int result = make();
        if (result >= 0 || errno != EEXIST)
            return result;
    }
    return -1;
}

// The new file in `out.folder`, of mode `mode` before the umask. Where the
// file system allows it the file has no name at all until it is complete
// (O_TMPFILE), so nothing, not even SIGKILL or a crash, can leave it
// behind; such a file is only made when it can be given a name later,
// through its descriptor or /proc. Otherwise it is created under a
// temporary name, which the signal handlers remove.
int create_new_file(Output &out, mode_t mode)
{
#ifdef O_TMPFILE
    int unnamed = openat(out.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        char path[PATH_MAX];
        if (geteuid() == 0 || path_of(unnamed, path)) {
            out.unnamed = true;
            return unnamed;
        }
        close(unnamed);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        // The folder takes no new file at all (read-only, full, not ours).
        return -1;
    }
#endif
    SignalsHeld held;
    install_handlers();
    int fd = with_free_name(out.base, [&] {
        return openat(out.folder, armed_name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                      mode);
    });
    if (fd >= 0) {
        armed_folder = out.folder;
        armed_temporary = 1;
    } else if (armed_created == 0) {
        int error = errno;
        restore_handlers();
        errno = error;
    }
    return fd;
}

// Removes the new file's name, if it has one.
void remove_temporary(Output &out)
{
    SignalsHeld held;
    if (armed_temporary != 0)
        unlinkat(out.folder, armed_name, 0);
    armed_temporary = 0;
}

// Copies the extended attributes of `from` (the ACL among them, as
// system.posix_acl_access) onto `to`, and removes those `to` has that
// `from` lacks (an ACL inherited from the folder's default). False when
// any of them cannot be given.
bool copy_attributes(int from, int to)
{
    constexpr std::size_t list_room = 65536; // the kernel's own limits
    constexpr std::size_t value_room = 65536;
    char *names = static_cast<char *>(std::malloc(2 * list_room + value_room));
    if (names == nullptr)
        return false;
    char *theirs = names + list_room;
    char *value = theirs + list_room;
    bool ok = true;
    ssize_t length = flistxattr(from, names, list_room);
    if (length < 0) {
        ok = errno == ENOTSUP;
        length = 0;
    }
    for (ssize_t at = 0; ok && at < length;
         at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char *name = names + at;
        ssize_t size = fgetxattr(from, name, value, value_room);
        ok = size >= 0 && fsetxattr(to, name, value, static_cast<std::size_t>(size), 0) == 0;
    }
    ssize_t own = ok ? flistxattr(to, theirs, list_room) : 0;
    for (ssize_t at = 0; ok && own > 0 && at < own;
         at += static_cast<ssize_t>(std::strlen(theirs + at)) + 1) {
        const char *name = theirs + at;
        bool kept = false;
        for (ssize_t i = 0; i < length && !kept;
             i += static_cast<ssize_t>(std::strlen(names + i)) + 1)
            kept = std::strcmp(names + i, name) == 0;
        if (!kept)
            ok = fremovexattr(to, name) == 0;
    }
    std::free(names);
    return ok;
}

// Gives the new file what the old one had: its owner and group, its
// extended attributes and ACL, and its permission bits (without
// set-user-ID and the like, which a document has no use for). False when
// the system refuses any of them to this user.
bool take_over(int to, int from, const struct stat &old)
{
    struct stat now;
    if (fstat(to, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(to, old.st_uid, old.st_gid) != 0)
        return false;
    if (!copy_attributes(from, to))
        return false;
    return fchmod(to, old.st_mode & 0777) == 0;
}

// A file that is itself a mount point (a bind mount of a single file)
// cannot be renamed over: rename gives EBUSY.
bool is_mount_point(int fd, int folder)
{
    struct stat file, dir;
    if (fstat(fd, &file) != 0 || fstat(folder, &dir) != 0 || file.st_dev != dir.st_dev)
        return true;
#ifdef STATX_ATTR_MOUNT_ROOT
    struct statx sx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
        (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return true;
#endif
    return false;
}

// In a sticky folder (/tmp) only the file's owner, the folder's owner and
// root may rename over a file.
bool sticky_and_not_ours(int folder, const struct stat &file)
{
    struct stat dir;
    if (fstat(folder, &dir) != 0)
        return true;
    uid_t me = geteuid();
    return (dir.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && dir.st_uid != me;
}

FILE *stream_on(int fd)
{
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0)
        return nullptr;
    FILE *fp = fdopen(copy, "wb");
    if (fp == nullptr)
        close(copy);
    return fp;
}

void close_fd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The scratch file of a document written in place: in $TMPDIR (or /tmp),
// without a name, so that nothing is left of it whatever ends the run.
int scratch_file()
{
    const char *dir = scratch_folder();
#ifdef O_TMPFILE
    int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s/.snapleaf-XXXXXX", dir) >=
        static_cast<int>(sizeof path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    SignalsHeld held;
    int fd2 = mkostemp(path, O_CLOEXEC);
    if (fd2 >= 0)
        unlink(path);
    return fd2;
}

// The document goes to a scratch file and is written into the target at
// the end.
OutputCheck open_in_place(Output &out)
{
    if (out.file >= 0 && !out.unnamed)
        remove_temporary(out);
    close_fd(out.file);
    out.unnamed = false;
    out.file = scratch_file();
    if (out.file < 0)
        return OutputCheck::no_scratch_file;
    out.fp = stream_on(out.file);
    if (out.fp == nullptr)
        return OutputCheck::no_scratch_file;
    out.kind = OutputKind::in_place;
    return OutputCheck::ready;
}

// Writes what the scratch file (or the finished new file) holds into the
// target, from its start, and cuts the target to that length. Space for
// it is reserved first where the file system can, so that a full disk
// shows before the old document is touched.
Commit write_in_place(Output &out)
{
    struct stat st;
    if (fstat(out.file, &st) != 0)
        return Commit::failed;
    off_t size = st.st_size;
    if (fallocate(out.target, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS && errno != EINVAL)
        return Commit::failed;
    SignalsHeld held;
    off_t from = 0;
    off_t to = 0;
    bool in_kernel = true;
    while (from < size) {
        ssize_t n = -1;
        if (in_kernel) {
            n = copy_file_range(out.file, &from, out.target, &to,
                                static_cast<std::size_t>(size - from), 0);
            // No copy in the kernel between these two: through a buffer.
            in_kernel = n >= 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
                                   errno != EOPNOTSUPP);
        }
        if (!in_kernel) {
            static char buffer[1 << 16];
            ssize_t got = pread(out.file, buffer, sizeof buffer, from);
            n = got > 0 ? pwrite(out.target, buffer, static_cast<std::size_t>(got), to) : got;
            if (n > 0) {
                from += n;
                to += n;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return Commit::damaged;
        }
    }
    if (ftruncate(out.target, size) != 0 || fsync(out.target) != 0)
        return Commit::damaged;
    return Commit::done;
}

// Gives the complete unnamed file its name: directly when no file stands
// there (linkat refuses to replace one), else under a temporary name that
// is then renamed over the target.
int link_unnamed(Output &out, const char *name)
{
    int linked = linkat(out.file, "", out.folder, name, AT_EMPTY_PATH);
    if (linked != 0 && errno != EEXIST) {
        char path[40];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", out.file);
        linked = linkat(AT_FDCWD, path, out.folder, name, AT_SYMLINK_FOLLOW);
    }
    return linked;
}

// The folder is flushed after the rename, so that the new name survives a
// crash. A folder the caller may not read cannot be opened for that; the
// rename is then as durable as the file system makes it by itself.
bool sync_folder(int folder)
{
    int dir = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return true;
    bool ok = fsync(dir) == 0 || errno == EINVAL || errno == EROFS;
    close(dir);
    return ok;
}

// ---------------------------------------------------------------------------
// The kinds of target
// ---------------------------------------------------------------------------

// A descriptor the run was given: written where it stands, appending where
// it appends.
OutputCheck open_descriptor(Output &out, int fd, bool standard_output,
                            const std::vector<FileIdentity> &inputs)
{
    if (fd <= 2 && (closed_at_start & (1u << fd)) != 0) {
        if (fd == STDOUT_FILENO)
            return OutputCheck::output_closed;
        errno = EBADF;
        return OutputCheck::cannot_open;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return OutputCheck::cannot_open;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && is_an_input(st, inputs))
        return OutputCheck::is_an_input;
    out.kind = OutputKind::stream;
    out.fp = standard_output ? stdout : stream_on(fd);
    return out.fp != nullptr ? OutputCheck::ready : OutputCheck::cannot_open;
}

// The existing regular file open in `fd`: its folder is found from the
// descriptor, where the kernel's resolution of the name ended.
OutputCheck open_existing_file(Output &out, const char *name, int fd, const struct stat &st)
{
    out.target = fd;
    out.existed = true;

    char path[PATH_MAX];
    char folder[PATH_MAX];
    struct stat link;
    bool found =
        (path_of(fd, path) && split_path(path, folder, out.base)) ||
        (lstat(name, &link) == 0 && !S_ISLNK(link.st_mode) && split_path(name, folder, out.base));
    if (found) {
        out.folder = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat there;
        found = out.folder >= 0 &&
                fstatat(out.folder, out.base, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                same_file(there, st);
    }
    if (out.created) {
        // Only a file whose name is known can be removed again on failure.
        if (found) {
            std::memcpy(created_name, out.base, sizeof created_name);
            SignalsHeld held;
            install_handlers();
            armed_folder = out.folder;
            armed_created = 1;
        }
        // Nothing stood here before: nothing can be lost by writing it.
        return open_in_place(out);
    }
    if (!found || is_mount_point(fd, out.folder) || sticky_and_not_ours(out.folder, st))
        return open_in_place(out);

    out.file = create_new_file(out, 0600);
    if (out.file < 0 || !take_over(out.file, fd, st))
        return open_in_place(out);
    out.fp = stream_on(out.file);
    if (out.fp == nullptr)
        return open_in_place(out);
    out.kind = OutputKind::replace;
    return OutputCheck::ready;
}

enum class NewFile { ready, failed, exists };

// No file stands at `name` (or a dangling link does): the new file goes
// into the folder the name gives.
NewFile open_new_file(Output &out, const char *name, int &opened)
{
    char folder[PATH_MAX];
    if (!split_path(name, folder, out.base))
        return NewFile::failed;
    out.folder = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (out.folder < 0)
        return NewFile::failed;
    struct stat st;
    if (fstatat(out.folder, out.base, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISLNK(st.st_mode))
            return NewFile::exists; // made meanwhile: opened again from the start
        // A dangling link: the file it names is made by the kernel's rules
        // (a link in a sticky folder may be refused), then written.
        opened = openat(out.folder, out.base, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (opened < 0)
            return NewFile::failed;
        struct stat made;
        out.created = fstat(opened, &made) == 0 && S_ISREG(made.st_mode) && made.st_size == 0 &&
                      made.st_uid == geteuid();
        close_fd(out.folder);
        return NewFile::exists;
    }
    if (errno != ENOENT)
        return NewFile::failed;
    out.file = create_new_file(out, 0666);
    if (out.file < 0)
        return NewFile::failed;
    out.fp = stream_on(out.file);
    if (out.fp == nullptr)
        return NewFile::failed;
    out.kind = OutputKind::replace;
    return NewFile::ready;
}

OutputCheck give_up(Output &out, OutputCheck check)
{
    int error = errno;
    output_discard(out);
    errno = error;
    return check;
}

} // namespace

const char *scratch_folder()
{
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

OutputCheck output_open(Output &out, const char *name, const std::vector<FileIdentity> &inputs)
{
    out = Output{};
    bool standard_output = std::strcmp(name, "-") == 0;
    int given = standard_output ? STDOUT_FILENO : descriptor_named(name);
    if (given >= 0)
        return open_descriptor(out, given, standard_output, inputs);

    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            NewFile made = open_new_file(out, name, fd);
            if (made == NewFile::ready)
                return OutputCheck::ready;
            if (made == NewFile::failed)
                return give_up(out, OutputCheck::cannot_open);
            if (fd < 0) {
                close_fd(out.folder);
                continue;
            }
        }
        if (fd < 0)
            return give_up(out, OutputCheck::cannot_open);

        struct stat st;
        if (fstat(fd, &st) != 0) {
            close(fd);
            return give_up(out, OutputCheck::cannot_open);
        }
        if (!out.created && is_an_input(st, inputs)) {
            close(fd);
            return give_up(out, OutputCheck::is_an_input);
        }
        if (!S_ISREG(st.st_mode)) {
            // A device, a FIFO or a terminal cannot be replaced: it is written.
            out.kind = OutputKind::stream;
            out.fp = stream_on(fd);
            close(fd);
            return out.fp != nullptr ? OutputCheck::ready : give_up(out, OutputCheck::cannot_open);
        }
        // A file that no one may write is meant to stay as it is: the
        // rename would replace it behind its mode's back, and root, whom
        // the mode does not stop, is refused it like anyone else.
        if (!out.created && (st.st_mode & 0222) == 0) {
            close(fd);
            errno = EACCES;
            return give_up(out, OutputCheck::cannot_open);
        }
        OutputCheck check = open_existing_file(out, name, fd, st);
        return check == OutputCheck::ready ? check : give_up(out, check);
    }
    errno = EAGAIN;
    return give_up(out, OutputCheck::cannot_open);
}

Commit output_commit(Output &out)
{
    Commit result = Commit::done;
    int error = 0;
    if (out.kind == OutputKind::in_place) {
        result = write_in_place(out);
        // A file this run made has a new name in its folder.
        if (result == Commit::done && out.created && out.folder >= 0 && !sync_folder(out.folder))
            result = Commit::unsynced;
    } else if (out.kind == OutputKind::replace) {
        if (fsync(out.file) != 0) {
            result = Commit::failed;
        } else {
            SignalsHeld held;
            int placed = -1;
            if (out.unnamed && !out.existed)
                placed = link_unnamed(out, out.base);
            if (placed != 0 && out.unnamed) {
                // A file stands at the target: the new one gets a name of
                // its own first, then takes the target's by rename.
                install_handlers();
                placed = with_free_name(out.base, [&] { return link_unnamed(out, armed_name); });
                if (placed == 0) {
                    armed_folder = out.folder;
                    armed_temporary = 1;
                    out.unnamed = false;
                }
            }
            if (!out.unnamed && armed_temporary != 0) {
                placed = renameat(out.folder, armed_name, out.folder, out.base);
                // A mount point or a sticky folder may still refuse the
                // rename: the complete document then goes into the file.
                if (placed != 0 && out.target >= 0 && (errno == EBUSY || errno == EPERM)) {
                    result = write_in_place(out);
                    placed = 0;
                }
                if (placed != 0 || result != Commit::done)
                    unlinkat(out.folder, armed_name, 0);
                armed_temporary = 0;
            }
            if (placed != 0 && result == Commit::done)
                result = Commit::failed;
        }
        if (result == Commit::done && !sync_folder(out.folder))
            result = Commit::unsynced;
    }
    error = errno;
    if (result == Commit::done || result == Commit::unsynced)
        armed_created = 0; // the made file now holds the document
    output_discard(out);
    errno = error;
    return result;
}

void output_discard(Output &out)
{
    int error = errno;
    // Standard output is the caller's: it stays open.
    if (out.fp != nullptr && out.fp != stdout)
        std::fclose(out.fp);
    out.fp = nullptr;
    {
        SignalsHeld held;
        if (armed_temporary != 0)
            unlinkat(out.folder, armed_name, 0);
        armed_temporary = 0;
        if (armed_created != 0) {
            // The empty file this run made through a dangling link, if it
            // is still that file.
            struct stat st;
            if (out.target >= 0 &&
                fstatat(out.folder, created_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                struct stat made;
                if (fstat(out.target, &made) == 0 && same_file(st, made))
                    unlinkat(out.folder, created_name, 0);
            }
            armed_created = 0;
        }
    }
    restore_handlers();
    close_fd(out.file);
    close_fd(out.target);
    close_fd(out.folder);
    out.kind = OutputKind::none;
    out.unnamed = false;
    errno = error;
}

} // namespace snapleaf
