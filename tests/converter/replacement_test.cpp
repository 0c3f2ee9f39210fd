// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 the Folium authors
// replacement_test.cpp - snapleaf's output as other programs and users see it: what a replaced
// file keeps, which files are refused, descriptors, and the document after a crash.
#include "snapleaf_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/mount.h>

namespace {

using snapleaf_test::hidden;

using snapleaf_test::Launch;
using snapleaf_test::sh;

const std::string old_document = "%PDF-1.1\n% the document before the run\n";
const std::string grey = std::string(FOLIUM_SOURCE_DIR) + "/examples/images/grey.jpg";

// The unprivileged user of these tests, as setpriv sets it.
const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// A workspace that every user may enter and write, with the picture a.jpg
// (readable by all) and the folders above it open for passing through.
std::string open_workspace()
{
    EXPECT_EQ(geteuid(), 0u) << "these runs change owners and run as another user: run as root";
    chmod(folium_test::temp_dir().c_str(), 0711);
    std::string dir = snapleaf_test::make_workspace();
    chmod(dir.c_str(), 0777);
    folium_test::write_file(dir + "/a.jpg", folium_test::read_file(grey));
    chmod((dir + "/a.jpg").c_str(), 0644);
    return dir;
}

// Runs a shell script in `dir` with $SNAPLEAF set to a program every user
// may run.
folium_test::CommandResult script(const std::string &dir, const std::string &text)
{
    Launch launch;
    launch.cwd = dir;
    launch.shell = text;
    launch.for_everyone = true;
    return snapleaf_test::run(launch);
}

// The output of a shell command in `dir` (owner, mode, ACL, attributes).
std::string facts(const std::string &dir, const std::string &command)
{
    folium_test::CommandResult r = folium_test::run({"sh", "-c", command}, dir);
    return r.out + r.err;
}

// The document that a run of `a.jpg` makes: one page of 160 by 120.
bool is_the_new_document(const std::string &path)
{
    return folium_test::qpdf_problems(path).empty() &&
           snapleaf_test::page_sizes(path) == std::vector<std::string>{"160 x 120"};
}

enum class Outcome {
    replaced, // the new document stands at doc.pdf
    refused,  // the run says why, doc.pdf stays as it was
};

struct Case {
    const char *name;
    std::string setup; // run as root in the workspace; doc.pdf holds the old document
    bool as_nobody;    // snapleaf runs as the unprivileged user
    Outcome outcome;
    std::string reason; // the end of the refusal's message
};

// What a file keeps when it is replaced, and which files are refused, as
// `cp` refuses them. `facts` (owner, group, mode, ACL, extended attributes)
// come out the same as before the run in every case.
const Case cases[] = {
    {"own_file", "chmod 640 doc.pdf", false, Outcome::replaced, ""},
    {"another_owner_replaced_by_root", "chown 65534:65534 doc.pdf && chmod 604 doc.pdf", false,
     Outcome::replaced, ""},
    // The new file cannot be given to root: the document is written into
    // the file itself, once it is whole.
    {"root_file_writable_by_everyone", "chmod 666 doc.pdf", true, Outcome::replaced, ""},
    {"group_the_user_is_not_in", "chown 65534:0 doc.pdf && chmod 664 doc.pdf", true,
     Outcome::replaced, ""},
    {"acl_for_a_named_user", "chown 65534 doc.pdf && setfacl -m u:daemon:rw,g:adm:r,m::rw doc.pdf",
     true, Outcome::replaced, ""},
    {"acl_replaced_by_root", "setfacl -m u:65534:rw,m::rw doc.pdf", false, Outcome::replaced, ""},
    {"extended_attributes",
     "chown 65534 doc.pdf && setfattr -n user.origin -v scanner doc.pdf && setfattr -n "
     "user.empty doc.pdf",
     true, Outcome::replaced, ""},
    // A default ACL of the folder would reach a new file: a replaced file
    // that had none gets none.
    {"folder_default_acl_not_taken", "setfacl -d -m u:65534:rwx . && chown 65534 doc.pdf", true,
     Outcome::replaced, ""},
    {"folder_takes_no_new_file", "chmod 666 doc.pdf && chmod 555 .", true, Outcome::replaced, ""},
    {"sticky_folder_file_of_another_user_writable", "chmod 666 doc.pdf && chmod 1777 .", true,
     Outcome::replaced, ""},
    {"bind_mounted_file", "echo other > elsewhere.pdf && mount --bind elsewhere.pdf doc.pdf", false,
     Outcome::replaced, ""},
    {"read_only_own_file", "chown 65534 doc.pdf && chmod 444 doc.pdf", true, Outcome::refused,
     "Permission denied"},
    // Root may write anything; a mode without any write bit says the file
    // is to stay, and root is held to it.
    {"read_only_file_for_root", "chmod 444 doc.pdf", false, Outcome::refused, "Permission denied"},
    {"root_file_in_a_folder_of_the_user", "chmod 644 doc.pdf", true, Outcome::refused,
     "Permission denied"},
    {"sticky_folder_file_of_another_user", "chmod 644 doc.pdf && chmod 1777 .", true,
     Outcome::refused, "Permission denied"},
    {"immutable", "chattr +i doc.pdf", false, Outcome::refused, "Operation not permitted"},
    {"append_only", "chattr +a doc.pdf", false, Outcome::refused, "Operation not permitted"},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Replacing : public testing::TestWithParam<Case> {};

TEST_P(Replacing, KeepsWhatTheFileHadOrRefusesIt)
{
    const Case &row = GetParam();
    std::string dir = open_workspace();
    folium_test::write_file(dir + "/doc.pdf", old_document);
    sh("cd '" + dir + "' && " + row.setup);
    const std::string describe = "stat -c '%U %G %a %h' doc.pdf && getfacl -cp doc.pdf && "
                                 "getfattr -d doc.pdf && stat -c '%U %G %a' .";
    std::string before = facts(dir, describe);

    folium_test::CommandResult r =
        script(dir, std::string(row.as_nobody ? nobody : "") + "\"$SNAPLEAF\" -q -o doc.pdf a.jpg");
    std::string after = facts(dir, describe);
    std::string document = folium_test::read_file(dir + "/doc.pdf");
    bool replaced = is_the_new_document(dir + "/doc.pdf");
    sh("cd '" + dir + "' && (chattr -ia doc.pdf; umount doc.pdf; chmod 777 .) 2>/dev/null; true");

    if (row.outcome == Outcome::replaced) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(replaced) << document.substr(0, 40);
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error: cannot open output file doc.pdf: " + row.reason + ".\n");
        EXPECT_EQ(document, old_document);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(hidden(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, Replacing, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &p) { return p.param.name; });

// A file with another hard link is replaced by rename, as before: the
// other name keeps the old document, the output gets the new one.
TEST(Replacing, OtherHardLinksKeepTheOldDocument)
{
    std::string dir = open_workspace();
    folium_test::write_file(dir + "/doc.pdf", old_document);
    sh("cd '" + dir + "' && ln doc.pdf other.pdf");
    folium_test::CommandResult r = script(dir, "\"$SNAPLEAF\" -q -o doc.pdf a.jpg");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_the_new_document(dir + "/doc.pdf"));
    EXPECT_EQ(folium_test::read_file(dir + "/other.pdf"), old_document);
}

// A name that stands for a descriptor (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) is written through that descriptor, where it stands
// and appending where it appends, as `-o -` is; a closed standard output
// is an error, and nothing else is touched.
struct DescriptorCase {
    const char *name;
    std::string run; // the shell's command line; "S" stands for "$SNAPLEAF" -q
    int status;
    std::string err;    // for status 1
    std::string before; // what out.bin holds before the run, written first
    std::string kept;   // what must stand before the document in out.bin afterwards
};

const DescriptorCase descriptor_cases[] = {
    {"dev_stdout_appending", "S -o /dev/stdout a.jpg >> out.bin", 0, "", "log\n", "log\n"},
    {"dev_fd_appending", "S -o /dev/fd/3 a.jpg 3>> out.bin", 0, "", "log\n", "log\n"},
    {"proc_self_fd_appending", "S -o /proc/self/fd/3 a.jpg 3>> out.bin", 0, "", "log\n", "log\n"},
    {"proc_pid_fd_appending",
     "exec sh -c 'exec \"$SNAPLEAF\" -q -o /proc/$$/fd/4 a.jpg' 4>> out.bin", 0, "", "log\n",
     "log\n"},
    // Opened for writing at its start by the shell, the file holds the
    // document alone.
    {"dev_fd_truncated", "S -o /dev/fd/3 a.jpg 3> out.bin", 0, "", "log\n", ""},
    {"dev_fd_after_what_the_caller_wrote",
     "{ printf 'head\\n' >&3; S -o /dev/fd/3 a.jpg; } 3> out.bin", 0, "", "log\n", "head\n"},
    {"standard_output_closed", "S -o - a.jpg >&-", 1,
     "Error: standard output is closed: the document has nowhere to go.\n", "log\n", "log\n"},
    {"dev_stdout_closed", "S -o /dev/stdout a.jpg >&-", 1,
     "Error: standard output is closed: the document has nowhere to go.\n", "log\n", "log\n"},
    {"descriptor_not_open", "S -o /dev/fd/7 a.jpg", 1,
     "Error: cannot open output file /dev/fd/7: Bad file descriptor.\n", "log\n", "log\n"},
    {"descriptor_open_for_reading", "S -o /dev/fd/3 a.jpg 3< out.bin", 1,
     "Error: cannot open output file /dev/fd/3: Bad file descriptor.\n", "log\n", "log\n"},
};

void PrintTo(const DescriptorCase &c, std::ostream *os) { *os << c.name; }

class Descriptors : public testing::TestWithParam<DescriptorCase> {};

TEST_P(Descriptors, WrittenWhereTheyStand)
{
    const DescriptorCase &row = GetParam();
    std::string dir = snapleaf_test::make_workspace();
    folium_test::write_file(dir + "/a.jpg", folium_test::read_file(grey));
    folium_test::write_file(dir + "/out.bin", row.before);
    std::string command = row.run;
    for (std::size_t at; (at = command.find("S -o")) != std::string::npos;)
        command.replace(at, 1, "\"$SNAPLEAF\" -q");
    folium_test::CommandResult r = script(dir, command);
    EXPECT_EQ(r.status, row.status) << r.err;
    std::string bytes = folium_test::read_file(dir + "/out.bin");
    if (row.status == 0) {
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(bytes.substr(0, row.kept.size()), row.kept);
        std::string pdf = dir + "/written.pdf";
        folium_test::write_file(pdf, bytes.substr(row.kept.size()));
        EXPECT_TRUE(is_the_new_document(pdf)) << bytes.substr(0, 60);
    } else {
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(bytes, row.kept);
    }
    EXPECT_EQ(snapleaf_test::listing(dir),
              row.status == 0 ? (std::vector<std::string>{"a.jpg", "out.bin", "written.pdf"})
                              : (std::vector<std::string>{"a.jpg", "out.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Snapleaf, Descriptors, testing::ValuesIn(descriptor_cases),
                         [](const testing::TestParamInfo<DescriptorCase> &p) {
                             return p.param.name;
                         });

// The system's rules for symbolic links hold as they do for `cp`: with
// fs.protected_symlinks set (the usual default), a link that another user
// left in a sticky folder that everyone may write is not followed, not
// even by root, and the file it names is left alone; the user's own link
// is followed.
TEST(Replacing, ProtectedSymbolicLinks)
{
    const std::string setting = "/proc/sys/fs/protected_symlinks";
    std::string was = folium_test::read_file(setting);
    ASSERT_FALSE(was.empty());
    ASSERT_TRUE(folium_test::write_file(setting, "1\n"));

    std::string dir = open_workspace();
    sh("cd '" + dir +
       "' && mkdir -m 1777 shared && mkdir private && cp a.jpg private/victim.pdf &&"
       " ln -s ../private/victim.pdf shared/link.pdf && chown -h 65534 shared/link.pdf &&"
       " ln -s ../private/none.pdf shared/dangling.pdf && chown -h 65534 shared/dangling.pdf &&"
       " chmod 777 private && " +
       nobody + "ln -s ../private/mine.pdf shared/mine.pdf");
    std::string victim = folium_test::read_file(dir + "/private/victim.pdf");

    folium_test::CommandResult cp = script(dir, "cp a.jpg shared/link.pdf");
    folium_test::CommandResult r = script(dir, "\"$SNAPLEAF\" -q -o shared/link.pdf a.jpg");
    folium_test::CommandResult dangling =
        script(dir, "\"$SNAPLEAF\" -q -o shared/dangling.pdf a.jpg");
    folium_test::CommandResult own =
        script(dir, nobody + "\"$SNAPLEAF\" -q -o shared/mine.pdf a.jpg");
    folium_test::write_file(setting, was);

    EXPECT_NE(cp.status, 0) << "cp followed the link";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: cannot open output file shared/link.pdf: Permission denied.\n");
    EXPECT_EQ(folium_test::read_file(dir + "/private/victim.pdf"), victim);
    EXPECT_EQ(dangling.status, 1);
    EXPECT_EQ(dangling.err,
              "Error: cannot open output file shared/dangling.pdf: Permission denied.\n");
    EXPECT_FALSE(snapleaf_test::exists(dir + "/private/none.pdf"));
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_TRUE(is_the_new_document(dir + "/private/mine.pdf"));
    EXPECT_EQ(hidden(dir + "/shared"), std::vector<std::string>{});
    EXPECT_EQ(hidden(dir + "/private"), std::vector<std::string>{});
}

// The calls that make a replacement durable, in order, as strace sees
// them: the new file is flushed to disk before it gets the target's name
// (by linkat for a new output, by rename over an old one), and the folder
// is flushed after that.
TEST(Durability, FlushedBeforeItTakesTheName)
{
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing a document" : "a new document");
        std::string dir = open_workspace();
        if (existing)
            folium_test::write_file(dir + "/doc.pdf", old_document);
        folium_test::CommandResult r = script(
            // A sanitizer build's leak checker cannot work under ptrace.
            dir, "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" exec strace -qq "
                 "-f -o trace -e trace=openat,fsync,fdatasync,linkat,renameat,renameat2,rename "
                 "\"$SNAPLEAF\" -q -o doc.pdf a.jpg");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(is_the_new_document(dir + "/doc.pdf"));

        // The calls of interest, in order: which file, and which call.
        std::ifstream trace(dir + "/trace");
        std::vector<std::string> calls;
        std::string new_fd, folder_fd;
        for (std::string line; std::getline(trace, line);) {
            std::size_t call = line.find_first_not_of("0123456789 ");
            line = line.substr(call);
            std::size_t eq = line.rfind(" = ");
            std::string result = eq != std::string::npos ? line.substr(eq + 3) : "";
            if (line.rfind("openat(", 0) == 0 && line.find("O_TMPFILE") != std::string::npos)
                new_fd = result.substr(0, result.find(' '));
            else if (line.rfind("openat(", 0) == 0 &&
                     line.find("O_DIRECTORY") != std::string::npos &&
                     line.find("O_PATH") == std::string::npos)
                folder_fd = result.substr(0, result.find(' '));
            else if (!new_fd.empty() && line.rfind("fsync(" + new_fd + ")", 0) == 0 &&
                     result == "0")
                calls.push_back("fsync new file");
            else if (line.rfind("linkat(", 0) == 0 && result == "0")
                calls.push_back("link");
            else if (line.rfind("rename", 0) == 0 && result == "0")
                calls.push_back("rename");
            else if (!folder_fd.empty() && line.rfind("fsync(" + folder_fd + ")", 0) == 0 &&
                     result == "0")
                calls.push_back("fsync folder");
        }
        std::vector<std::string> expected =
            existing ? std::vector<std::string>{"fsync new file", "link", "rename", "fsync folder"}
                     : std::vector<std::string>{"fsync new file", "link", "fsync folder"};
        EXPECT_EQ(calls, expected) << folium_test::read_file(dir + "/trace");
    }
}

// A loop-mounted file system shut down right after the run, without
// flushing its log, as a crash or a power cut would: mounted again, it
// holds the new document, whole, where the old one stood (and where none
// stood). Everything happens in a mount namespace of its own, so that no
// other process (another test's, in its own namespace) keeps the shut-down
// file system alive, and the second mount is a fresh one; what the file
// system holds afterwards is copied out before it is unmounted.
TEST(Durability, TheNewDocumentSurvivesAShutdownRightAfterTheRun)
{
    ASSERT_EQ(geteuid(), 0u) << "mounts file systems: run as root";
    struct FileSystem {
        const char *name;
        const char *make; // makes the file system in the image file "fs.img"
        const char *size;
    };
    const FileSystem systems[] = {
        {"xfs", "mkfs.xfs -q -f fs.img", "300M"},
        {"ext4", "mkfs.ext4 -q -F fs.img", "32M"},
    };
    for (const FileSystem &fs : systems) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(fs.name) + (existing ? ", replacing" : ", new"));
            std::string dir = snapleaf_test::make_workspace();
            folium_test::write_file(dir + "/a.jpg", folium_test::read_file(grey));
            folium_test::write_file(dir + "/old.pdf", old_document);
            std::string steps =
                std::string("set -e; truncate -s ") + fs.size + " fs.img; " + fs.make +
                "; mkdir mnt; mount -o loop fs.img mnt; " +
                (existing ? "cp old.pdf mnt/doc.pdf; sync; " : "") +
                "status=0; \"$SNAPLEAF\" -q -o mnt/doc.pdf a.jpg || status=$?; "
                "xfs_io -x -c shutdown mnt; umount mnt; mount -o loop fs.img mnt; "
                "cp mnt/doc.pdf after.pdf || true; ls -a mnt > listing; umount mnt; "
                "exit $status";
            folium_test::CommandResult r =
                script(dir, "exec unshare --mount --propagation private sh -c '" + steps + "'");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(is_the_new_document(dir + "/after.pdf"))
                << folium_test::read_file(dir + "/after.pdf").size() << " bytes";
            std::string listing = folium_test::read_file(dir + "/listing");
            EXPECT_EQ(listing.find(".doc.pdf"), std::string::npos) << listing;
        }
    }
}

} // namespace
