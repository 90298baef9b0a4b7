// Saving a file: every case runs in a child process, once with the test's own
// rights and, when the test runs as root, once more as an unprivileged user,
// because root passes every permission check and would hide the refusals.
#include "console/save_file.h"
#include "tests/support/failing_write.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using herd::SaveFile;
using herd::test::failing_write;
using herd::test::writes_before_failure;
namespace fs = std::filesystem;

namespace {

// In the runs as root this is the foreign owner of fixtures; in the unprivileged run it is the
// saver itself, and the foreign owner is then root. The cases switch between the two with
// `c.root() ? NOBODY : 0`.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
// A second unprivileged user, beside the one who saves: who plants links and
// owns files in the cases where two users share a folder.
constexpr uid_t OTHER = 65533;

// A sysctl under /proc/sys/fs; 0 when it cannot be read.
int fs_sysctl(const char* name)
{
    // If the file cannot be opened, the extraction leaves `value` untouched, so the initialiser
    // below is what makes an unreadable setting count as 0.
    std::ifstream in(std::string("/proc/sys/fs/") + name);
    int value = 0;
    in >> value;
    return value;
}

// The attribute flags (chattr) of a file; nullopt when they cannot be read.
std::optional<unsigned> flags_of(const fs::path& p)
{
    // Read-only, so it works for folders as well as files; O_NONBLOCK keeps the open from waiting
    // if the path is a named pipe.
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok ? std::optional<unsigned>(static_cast<unsigned>(flags)) : std::nullopt;
}

// Replaces the whole set of flags rather than adding to it: a flag the file had and `flags` lacks
// is switched off. False, for instance where the file system knows no such flags, makes the case
// count as not set up.
bool set_flags(const fs::path& p, unsigned flags)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int value = static_cast<int>(flags);
    const bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &value) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}
// The two flags the chattr case compares. Masking with them leaves out flags that a file system
// sets by itself, such as ext4's mark for extents.
constexpr unsigned CHATTR_D_A = FS_NODUMP_FL | FS_NOATIME_FL;

// The free blocks of the file system that holds `p`.
unsigned long free_blocks(const fs::path& p)
{
    // f_bfree also counts blocks reserved for root. The number is only compared with an earlier
    // one from the same file system, so its unit does not matter.
    struct statvfs vfs {};
    EXPECT_EQ(::statvfs(p.c_str(), &vfs), 0) << p;
    return vfs.f_bfree;
}

bool has_nul(const std::string& s)
{
    // Searches for a char on purpose: the string literal "\0" would be an empty pattern, which is
    // found at position 0 of every string.
    return s.find('\0') != std::string::npos;
}

using Outcome = SaveFile::Result;
using herd::test::read_file;

// Does not follow links, so a link reports its own owner. On failure the expectation is recorded
// and the caller gets a zeroed struct.
struct stat stat_of(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Includes the setuid, setgid and sticky bits along with the nine permission bits.
mode_t mode_of(const fs::path& p)
{
    return stat_of(p).st_mode & 07777;
}

// Counts direct children only, without "." and "..". The checks use it to notice a temporary file
// left behind: one entry too many fails the case. A missing folder throws.
int entries(const fs::path& folder)
{
    return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// An attribute that exists but is empty gives an empty string, while a missing one gives nullopt;
// the extended attributes case depends on the difference. A value above 4,096 bytes also reads as
// nullopt.
std::optional<std::string> xattr_of(const fs::path& p, const char* name)
{
    char value[4096];
    const ssize_t n = ::lgetxattr(p.c_str(), name, value, sizeof value);
    if (n < 0)
        return std::nullopt;
    return std::string(value, static_cast<std::size_t>(n));
}

// With flags 0 the attribute is created or replaced, whichever applies. False means this process
// may not set it or the file system does not take it, and the cases then report themselves as not
// set up.
bool set_xattr(const fs::path& p, const char* name, const std::string& value)
{
    return ::lsetxattr(p.c_str(), name, value.data(), value.size(), 0) == 0;
}

// An access ACL as the kernel stores it: a version, then (tag, permissions,
// id) entries, little-endian, sorted by tag.
constexpr std::uint32_t NO_ID = 0xFFFFFFFF;
std::string acl_xattr(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    // The result has 4 + 8 * entries bytes, so five entries make 44. The entry {0x02, 6, 1234}
    // becomes 02 00 06 00 D2 04 00 00. The checks compare these bytes with what the kernel
    // returns, so entries must be given in the kernel's order.
    std::string s;
    const auto put = [&s](std::uint32_t v, int bytes) {
        // Shifting out the low byte first gives little-endian bytes whatever the byte order of the
        // machine.
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return s;
}
// user::rw- user:1234:rw- group::r-- mask::rw- other::---, set on a 0640
// file: the group bits show the mask, so the mode reads 0660.
const std::string TEAM_ACL = acl_xattr({{0x01, 6, NO_ID}, {0x02, 6, 1234}, {0x04, 4, NO_ID}, {0x10, 6, NO_ID}, {0x20, 0, NO_ID}});
constexpr const char* ACL_NAME = "system.posix_acl_access";
// A folder's default ACL, the access ACL its new files take:
// user::rwx user:1234:rwx group::r-x mask::rwx other::r-x.
const std::string INHERITED_ACL =
    acl_xattr({{0x01, 7, NO_ID}, {0x02, 7, 1234}, {0x04, 5, NO_ID}, {0x10, 7, NO_ID}, {0x20, 5, NO_ID}});
constexpr const char* DEFAULT_ACL_NAME = "system.posix_acl_default";
// user::rw- user:<uid>:rw- group::--- mask::rw- other::---: the owner and
// one other user.
std::string shared_with(uid_t uid)
{
    // The mask entry is rw, and the group bits of the mode show the mask, so a 0600 file reads
    // 0660 once this is set on it.
    return acl_xattr({{0x01, 6, NO_ID}, {0x02, 6, uid}, {0x04, 0, NO_ID}, {0x10, 6, NO_ID}, {0x20, 0, NO_ID}});
}

constexpr gid_t TEAM = 4242;

mode_t current_umask()
{
    // The mask can only be read by setting another one, so it is 0 for a moment and then put back.
    // The saving child is forked with the same mask, which lets a check in the parent work out the
    // child's default mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// One run of one case: a fresh folder that the saving user may write, and
// helpers that make fixtures owned by that user (or, on purpose, by another).
struct Ctx {
    // Comes from mkdtemp in run_table, which also empties and removes it after the case.
    fs::path dir;
    uid_t uid;  // who saves
    gid_t gid;
    // Tells who saves, not who runs the test: in the unprivileged run this is false although the
    // test process, which makes the fixtures, is still root. Helpers that depend on the process's
    // own rights ask geteuid() instead.
    bool root() const { return uid == 0; }
    // Mount points in the order they were mounted. run_table unmounts them in reverse before it
    // deletes `dir`, so a helper must add a mount as soon as it succeeds.
    std::vector<fs::path> mounts;
    // What a case measured while setting up, for its check.
    long noted = 0;
    // Free blocks before the save, to compare with the count after it.
    unsigned long noted_free = 0;

    // Somebody who is neither the saver nor OTHER: the owner of a shared
    // folder.
    uid_t bystander() const { return root() ? NOBODY : 0; }

    void own(const fs::path& p) const
    {
        // Only root has to hand fixtures over; an ordinary user already owns what it made. lchown
        // changes a link itself and not the file it points to.
        if (::geteuid() == 0) {
            EXPECT_EQ(::lchown(p.c_str(), uid, gid), 0) << p;
        }
    }
    // The mode is set with chmod because creation goes through the umask: with 022 a new file gets
    // 0644 and could not become 0666. `name` may contain folders, which must exist already.
    fs::path file(const std::string& name, const std::string& text, mode_t mode = 0644) const
    {
        const fs::path p = dir / name;
        { std::ofstream(p, std::ios::binary) << text; }
        ::chmod(p.c_str(), mode);
        own(p);
        return p;
    }
    // `to` is stored as it stands. If relative, it is resolved from the folder that holds the
    // link, and it may name nothing yet.
    fs::path link(const std::string& name, const std::string& to) const
    {
        const fs::path p = dir / name;
        fs::create_symlink(to, p);
        own(p);
        return p;
    }
    // As with file(), chmod follows creation so that the umask cannot take away bits such as the
    // group write in 02775 or the rest of 01777.
    fs::path folder(const std::string& name, mode_t mode = 0755) const
    {
        const fs::path p = dir / name;
        fs::create_directory(p);
        own(p);
        ::chmod(p.c_str(), mode);
        return p;
    }
    // A file that belongs to somebody other than the saving user; nullopt
    // when this test may not give files away.
    std::optional<fs::path> foreign_file(const std::string& name, const std::string& text, mode_t mode) const
    {
        const fs::path p = file(name, text, mode);
        // Root saves over a file of NOBODY; an unprivileged saver meets a file of root. The same
        // number serves as the group. Without root the chown is refused and the case is skipped.
        const uid_t other = root() ? NOBODY : 0;
        if (::chown(p.c_str(), other, other) != 0)
            return std::nullopt;
        return p;
    }
    // A path of exactly `length` bytes ending in `name`, through folders
    // of 200 bytes and one of whatever is left.
    fs::path deep(std::size_t length, const std::string& name) const
    {
        // What is left for the folders, counting the slash before `name`. For length 4095, a
        // 26-byte `dir` and "t.txt" this is 4095 - 26 - 1 - 5 = 4063.
        std::size_t left = length - dir.string().size() - 1 - name.size();
        std::string rel;
        // Each round uses 201 bytes, a folder name of 200 and its slash. From 4063, twenty rounds
        // leave 43. Going on only above 202 leaves at least 2 bytes, so the last folder's name is
        // never empty, and at most 202, so it stays within the 255-byte limit for a name.
        while (left > 202) {
            rel += std::string(200, 'd') + "/";
            left -= 201;
        }
        // One byte of the rest is the slash before `name`: 43 left gives 42 letters, and 26 + 1 +
        // 20 * 201 + 42 + 1 + 5 is 4095 again.
        rel += std::string(left - 1, 'e');
        const fs::path p = dir / rel / name;
        EXPECT_EQ(p.string().size(), length);
        return p;
    }
    fs::path with_folders(const fs::path& p) const
    {
        fs::path made;
        // Creates the parents from `dir` downwards, one level per round, because folder() makes
        // only the last part of its name. Each belongs to the saver, who can therefore create
        // files at the bottom.
        for (const fs::path& part : p.parent_path().lexically_relative(dir)) {
            made /= part;
            folder(made.string());
        }
        return p;
    }
    // A small file system of its own that fills up after a few pages.
    std::optional<fs::path> small_disk(const std::string& name)
    {
        const fs::path p = folder(name);
        // The mounted root hides the folder made above along with its owner, so owner and mode are
        // given again as mount options. 64k holds OLD easily but not the 208,890 bytes of
        // big_text().
        const std::string options = "size=64k,mode=0755,uid=" + std::to_string(uid) + ",gid=" + std::to_string(gid);
        if (::mount("tmpfs", p.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return std::nullopt;
        mounts.push_back(p);
        return p;
    }
    // An ext4 file system of its own on a loop device (root only), holding
    // a filler file that leaves `room` bytes free; the saver owns its root.
    std::optional<fs::path> ext4_disk(const std::string& name, long room)
    {
        if (::geteuid() != 0)
            return std::nullopt;
        const fs::path image = dir / (name + ".img");
        // The image lies in `dir` and the mount point beside it, so both go away with the case's
        // folder after the unmount.
        const fs::path p = folder(name);
        { std::ofstream(image, std::ios::binary); }
        // Extends the empty image to 4 MiB without writing its content.
        fs::resize_file(image, 4 << 20);
        const std::string quiet = " >/dev/null 2>&1";
        // `-m 0` reserves no blocks for root, so the disk is full for root and for the user at the
        // same point. A missing tool or a refused loop mount gives a non-zero status, and the case
        // counts as not set up.
        if (std::system(("mkfs.ext4 -q -F -m 0 -b 1024 " + image.string() + quiet).c_str()) != 0 ||
            std::system(("mount -o loop " + image.string() + " " + p.string() + quiet).c_str()) != 0)
            return std::nullopt;
        // Recorded before the steps that may still return nullopt, so that the file system is
        // unmounted in that event too.
        mounts.push_back(p);
        // folder() gave away the directory now hidden under the mount; the root of the new file
        // system is a different directory and needs its own change of owner.
        own(p);
        const fs::path filler = p / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return std::nullopt;
        const std::string block(1 << 12, 'f');
        // Writes until nothing more fits. A short write counts as progress, and the next call then
        // fails and ends the loop.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::fsync(fd);
        ::close(fd);
        const auto size = static_cast<long>(fs::file_size(filler));
        // Cutting the end off the filler frees the room: with 16 << 10 that is 16,384 bytes, or 16
        // blocks of 1 KiB. The maximum with 0 covers a filler smaller than `room`. The sync that
        // follows settles the block counts before a case measures them.
        fs::resize_file(filler, static_cast<std::uintmax_t>(std::max(0L, size - room)));
        ::sync();
        return p;
    }
};

// 41 bytes against the 5 of NEW, so a save in place that forgot to shorten the file would leave a
// visible tail of the old text.
const std::string OLD = "old transcript, longer than the new one\r\n";
const std::string NEW = "new\r\n";

std::string big_text()
{
    // Gives 208,890 bytes, more than the 64 KiB tmpfs or the 16 KiB left on ext4 can take, and
    // more than one 64 KiB chunk. The numbered rows make text from the wrong position show up when
    // a check compares prefixes.
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s += "row " + std::to_string(i) + "\r\n";
    return s;
}

// A save killed part-way through writing its file: half the first chunk
// lands, then the process is gone.
long killing_write(int fd, const void* data, unsigned long size)
{
    // SIGKILL cannot be caught and no destructor runs after it, so the folder shows what a sudden
    // death leaves, without any tidying by SaveFile.
    [[maybe_unused]] const ssize_t half = ::write(fd, data, size / 2);
    ::raise(SIGKILL);
    return -1;
}

// One row of a table. run_table calls `prepare` in the test process, save_as saves in a child, and
// `check` then looks at the files from the test process again. The last four fields have defaults
// and are filled by position, so a row that changes `text` must also give `write`, nullptr if it
// has no special one.
struct SaveCase {
    const char* label;
    // Makes the fixture and returns the path to save to; nullopt: this case
    // cannot be set up with the test's rights.
    std::function<std::optional<fs::path>(Ctx&)> prepare;
    // Expected when the saver's uid is not 0. `check` does not have to test the outcome; run_table
    // compares it.
    Outcome as_user;
    Outcome as_root;
    // Checks what the save left; `got` is what it reported.
    std::function<void(const Ctx&, Outcome got, bool in_place)> check;
    // Handed to SaveFile's constructor in the child. The cases that break a write pass their own
    // function here.
    SaveFile::WriteFn write = nullptr;
    std::string text = NEW;
    // Supplementary groups of the unprivileged user.
    std::vector<gid_t> groups = {};
    // The save is killed; no outcome is reported.
    bool killed = false;
};

const std::vector<SaveCase>& cases()
{
    // Built once, on the first call, and then used by both runs of the table. The lambdas
    // therefore keep no state between cases; anything measured goes into Ctx.
    static const std::vector<SaveCase> table = {
        {"new file in a writable folder",
         [](Ctx& c) { return c.dir / "t.txt"; }, Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             EXPECT_EQ(read_file(c.dir / "t.txt"), NEW);
             // With the umask 022 that run_table sets, 0666 & ~022 is 0644.
             EXPECT_EQ(mode_of(c.dir / "t.txt"), 0666 & ~current_umask());
             EXPECT_EQ(stat_of(c.dir / "t.txt").st_uid, c.uid);
             EXPECT_FALSE(in_place);
             // Just the new file: a temporary file left behind would make it two.
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"symlink: the target is written, the link stays",
         [](Ctx& c) {
             c.file("target.txt", OLD);
             return c.link("link.txt", "target.txt");
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_EQ(read_file(c.dir / "target.txt"), NEW);
             EXPECT_TRUE(fs::is_symlink(c.dir / "link.txt"));
             EXPECT_EQ(fs::read_symlink(c.dir / "link.txt"), "target.txt");
             EXPECT_EQ(entries(c.dir), 2);
         }},
        {"chain of links, absolute and relative, into another folder",
         [](Ctx& c) {
             c.folder("sub");
             c.file("sub/c.txt", OLD, 0600);
             // "b" holds an absolute path and "a" a relative one, so the save has to resolve both
             // kinds, one after the other.
             c.link("b", (c.dir / "sub" / "c.txt").string());
             return c.link("a", "b");
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_EQ(read_file(c.dir / "sub" / "c.txt"), NEW);
             EXPECT_EQ(mode_of(c.dir / "sub" / "c.txt"), 0600);
             EXPECT_TRUE(fs::is_symlink(c.dir / "a"));
             EXPECT_TRUE(fs::is_symlink(c.dir / "b"));
             EXPECT_EQ(entries(c.dir), 3);
             EXPECT_EQ(entries(c.dir / "sub"), 1);
         }},
        {"dangling link: the file it names is created",
         [](Ctx& c) { return c.link("l", "made.txt"); }, Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_TRUE(fs::is_symlink(c.dir / "l"));
             EXPECT_EQ(read_file(c.dir / "made.txt"), NEW);
         }},
        {"dangling link onto a full disk: the save fails and the link dangles again",
         [](Ctx& c) -> std::optional<fs::path> {
             // The link lies outside the small disk and its target inside, so the new file has to
             // be created on the target's file system, where the space runs out.
             if (!c.small_disk("disk"))
                 return std::nullopt;
             return c.link("l", "disk/made.txt");
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_TRUE(fs::is_symlink(c.dir / "l"));
             EXPECT_FALSE(fs::exists(c.dir / "disk" / "made.txt"));
             // Neither the file the link names nor a temporary one may remain, not even empty.
             EXPECT_EQ(entries(c.dir / "disk"), 0);
         },
         nullptr, big_text()},
        {"loop of links",
         [](Ctx& c) {
             c.link("x", "y");
             // x leads to y and y to x, so no real file is ever reached, whatever the saver's
             // rights.
             return c.link("y", "x");
         },
         Outcome::cannot_create, Outcome::cannot_create,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_TRUE(fs::is_symlink(c.dir / "x"));
             EXPECT_EQ(fs::read_symlink(c.dir / "y"), "x");
             EXPECT_EQ(entries(c.dir), 2);
         }},
        {"read-only file of one's own (0444)",
         [](Ctx& c) { return c.file("ro.txt", OLD, 0444); }, Outcome::cannot_create, Outcome::saved,
         [](const Ctx& c, Outcome got, bool) {
             // Goes by what the save reported, so a refusal that still changed the file fails
             // here, and so does a success that did not write it.
             EXPECT_EQ(read_file(c.dir / "ro.txt"), got == Outcome::saved ? NEW : OLD);
             // Root's replacement has to be read-only again as well, although it had to be written
             // first.
             EXPECT_EQ(mode_of(c.dir / "ro.txt"), 0444);
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"someone else's file (0644) in one's own folder",
         [](Ctx& c) { return c.foreign_file("theirs.txt", OLD, 0644); }, Outcome::cannot_create, Outcome::saved,
         [](const Ctx& c, Outcome got, bool) {
             const struct stat st = stat_of(c.dir / "theirs.txt");
             EXPECT_EQ(read_file(c.dir / "theirs.txt"), got == Outcome::saved ? NEW : OLD);
             EXPECT_EQ(st.st_uid, c.root() ? NOBODY : 0u) << "the owner stays";
             EXPECT_EQ(st.st_mode & 07777, 0644u);
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"writable file in a folder that takes no new file: written in place",
         [](Ctx& c) {
             c.folder("ro");
             // Made before the folder is closed with 0555, since a test running as an ordinary
             // user could not create it afterwards. Owning the folder does not help the user:
             // without the write bit no name can be added.
             const fs::path p = c.file("ro/f.txt", OLD, 0640);
             ::chmod((c.dir / "ro").c_str(), 0555);
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             EXPECT_EQ(read_file(c.dir / "ro" / "f.txt"), NEW);
             EXPECT_EQ(mode_of(c.dir / "ro" / "f.txt"), 0640);
             // Root may make a temporary file anywhere, so only the user
             // falls back to writing in place.
             EXPECT_EQ(in_place, !c.root());
             EXPECT_EQ(entries(c.dir / "ro"), 1);
         }},
        {"no file yet, in a folder that takes no new file",
         [](Ctx& c) {
             // Can be closed from the start because nothing has to be put in it. Root creates the
             // file regardless of the mode.
             c.folder("ro", 0555);
             return c.dir / "ro" / "f.txt";
         },
         Outcome::cannot_create, Outcome::saved,
         [](const Ctx& c, Outcome got, bool) {
             EXPECT_EQ(entries(c.dir / "ro"), got == Outcome::saved ? 1 : 0);
         }},
        {"missing folder",
         [](Ctx& c) { return c.dir / "gone" / "f.txt"; }, Outcome::cannot_create, Outcome::cannot_create,
         [](const Ctx& c, Outcome, bool) { EXPECT_EQ(entries(c.dir), 0); }},
        {"a folder as target",
         [](Ctx& c) {
             c.folder("sub");
             c.file("sub/inside.txt", OLD);
             return c.dir / "sub";
         },
         Outcome::cannot_create, Outcome::cannot_create,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_TRUE(fs::is_directory(c.dir / "sub"));
             EXPECT_EQ(read_file(c.dir / "sub" / "inside.txt"), OLD);
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"a device, through a link",
         [](Ctx& c) { return c.link("null", "/dev/null"); }, Outcome::cannot_create, Outcome::cannot_create,
         [](const Ctx& c, Outcome, bool) {
             // Root passes the permission check on the device, so the refusal has to come from the
             // kind of file. A replacement renamed over it would have turned it into a regular
             // file.
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"a named pipe (never opened, so nothing blocks)",
         [](Ctx& c) {
             const fs::path p = c.dir / "pipe";
             // Opening a pipe waits for somebody at the other end. If the save did open it and
             // block, the alarm in save_as would end the child and the case would fail.
             EXPECT_EQ(::mkfifo(p.c_str(), 0666), 0);
             c.own(p);
             return p;
         },
         Outcome::cannot_create, Outcome::cannot_create,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_TRUE(fs::is_fifo(c.dir / "pipe"));
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"a replaced file keeps its permission bits, owner and group",
         [](Ctx& c) {
             // 0751 is unlike any default for a new file, so finding it afterwards means the mode
             // was carried over.
             const fs::path p = c.file("kept.txt", OLD, 0751);
             // Root replaces somebody else's file here; the user its own.
             if (c.root()) {
                 EXPECT_EQ(::chown(p.c_str(), NOBODY, NOGROUP), 0);
             }
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const struct stat st = stat_of(c.dir / "kept.txt");
             EXPECT_EQ(read_file(c.dir / "kept.txt"), NEW);
             EXPECT_EQ(st.st_mode & 07777, 0751u);
             EXPECT_EQ(st.st_uid, c.root() ? NOBODY : c.uid);
             EXPECT_EQ(st.st_gid, c.root() ? NOGROUP : c.gid);
             // Rules out the easy way: writing in place would keep mode and owner by itself,
             // whereas here they have to be put on the replacement.
             EXPECT_FALSE(in_place);
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"full disk: the old file stays whole, no temporary file is left",
         [](Ctx& c) -> std::optional<fs::path> {
             const auto disk = c.small_disk("disk");
             if (!disk)
                 return std::nullopt;
             return c.file("disk/t.txt", OLD);
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_EQ(read_file(c.dir / "disk" / "t.txt"), OLD);
             EXPECT_EQ(entries(c.dir / "disk"), 1);
         },
         nullptr, big_text()},
        {"a write failing part-way: the old file stays whole",
         [](Ctx& c) {
             // Set in the test process before the fork, so the child starts with this value and
             // uses up only its own copy.
             writes_before_failure = 1;
             return c.file("t.txt", OLD);
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_EQ(read_file(c.dir / "t.txt"), OLD);
             EXPECT_EQ(entries(c.dir), 1);
         },
         failing_write, big_text()},
        {"a write failing part-way in place: the file keeps what was written",
         [](Ctx& c) {
             writes_before_failure = 1;
             c.folder("ro");
             const fs::path p = c.file("ro/f.txt", OLD);
             ::chmod((c.dir / "ro").c_str(), 0555);
             return p;
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool in_place) {
             const std::string now = read_file(c.dir / "ro" / "f.txt");
             // The user cannot make a temporary file in the closed folder and so has already
             // written into the file itself; root wrote a separate one, and the old text is
             // untouched.
             if (in_place) {
                 EXPECT_FALSE(now.empty());
                 EXPECT_LT(now.size(), big_text().size());
                 EXPECT_EQ(big_text().compare(0, now.size(), now), 0) << "a prefix of the new text";
                 // The file is back at its 41 bytes but holds the start of the new text: rows 0 to
                 // 4 take 7 bytes each, 35 in all, followed by the first 6 bytes of row 5.
                 EXPECT_EQ(now.size(), OLD.size()) << "the file as long as it was";
             } else {
                 EXPECT_EQ(now, OLD);
             }
             EXPECT_EQ(in_place, !c.root());
         },
         failing_write, big_text()},
        {"ACL (u:1234:rw, group read-only): kept, so the group gains no write",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path p = c.file("acl.txt", OLD, 0640);
             // Setting the ACL also changes the mode from 0640 to 0660, since the group bits now
             // show the mask.
             if (!set_xattr(p, ACL_NAME, TEAM_ACL))
                 return std::nullopt;
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.dir / "acl.txt";
             EXPECT_EQ(read_file(p), NEW);
             EXPECT_EQ(xattr_of(p, ACL_NAME), TEAM_ACL);
             // The mode alone would be misleading: 0660 without the ACL would really let the group
             // write, while the ACL's own group entry grants only reading. Hence both are checked.
             EXPECT_EQ(mode_of(p), 0660);
             EXPECT_FALSE(in_place);
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"extended attributes: kept on the replaced file",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path p = c.file("x.txt", OLD);
             // The empty value is set to see that an attribute without content is copied too and
             // not taken for a missing one.
             if (!set_xattr(p, "user.herd.note", "kept") || !set_xattr(p, "user.herd.empty", ""))
                 return std::nullopt;
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.dir / "x.txt";
             EXPECT_EQ(read_file(p), NEW);
             EXPECT_EQ(xattr_of(p, "user.herd.note"), "kept");
             EXPECT_EQ(xattr_of(p, "user.herd.empty"), "");
             EXPECT_FALSE(in_place);
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"an attribute the user may not set (security.*): written in place, kept",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path p = c.file("sec.txt", OLD);
             // Setting a security.* attribute takes privilege, so the fixture needs a test running
             // as root.
             if (!set_xattr(p, "security.herd", "label"))
                 return std::nullopt;
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.dir / "sec.txt";
             EXPECT_EQ(read_file(p), NEW);
             EXPECT_EQ(xattr_of(p, "security.herd"), "label");
             // The user could not put the attribute on a new file, and keeps it by leaving the old
             // file where it is. Root copies it to a replacement.
             EXPECT_EQ(in_place, !c.root());
             EXPECT_EQ(entries(c.dir), 1);
         }},
        {"team file root:4242 0664 in a 0775 folder, saved by a member: owner and group stay",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path team = c.folder("team", 0775);
             const fs::path p = c.file("team/f.txt", OLD, 0664);
             // The unprivileged saver is neither owner nor in group 0; it gets write access
             // through the supplementary group that this row lists at its end.
             if (::chown(team.c_str(), 0, TEAM) != 0 || ::chown(p.c_str(), 0, TEAM) != 0)
                 return std::nullopt;
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const struct stat st = stat_of(c.dir / "team" / "f.txt");
             EXPECT_EQ(read_file(c.dir / "team" / "f.txt"), NEW);
             EXPECT_EQ(st.st_gid, TEAM);
             // A user cannot give a new file away, so the member writes in
             // place rather than take the file from its owner.
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(st.st_mode & 07777, 0664u);
             EXPECT_EQ(in_place, !c.root());
             EXPECT_EQ(entries(c.dir / "team"), 1);
         },
         nullptr, NEW, {TEAM}},
        {"two hard links: written in place, both names see the new text",
         [](Ctx& c) {
             const fs::path p = c.file("a.txt", OLD, 0640);
             // Renaming a new file over a.txt would leave b.txt on the old inode with the old
             // text. Only writing into the shared inode serves both names.
             fs::create_hard_link(p, c.dir / "b.txt");
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             EXPECT_EQ(read_file(c.dir / "a.txt"), NEW);
             EXPECT_EQ(read_file(c.dir / "b.txt"), NEW);
             EXPECT_EQ(stat_of(c.dir / "a.txt").st_ino, stat_of(c.dir / "b.txt").st_ino);
             EXPECT_EQ(stat_of(c.dir / "a.txt").st_nlink, 2u);
             EXPECT_EQ(mode_of(c.dir / "a.txt"), 0640);
             // Holds for root as well, because the reason is the link count and not a lack of
             // rights.
             EXPECT_TRUE(in_place);
             EXPECT_EQ(entries(c.dir), 2);
         }},
        {"another user's writable file in a shared sticky folder (1777): written in place",
         [](Ctx& c) -> std::optional<fs::path> {
             // In a sticky folder only the file's owner, the folder's owner or root may rename
             // over a file, so an unprivileged saver has to write in place. Folder and file get
             // the same owner, which the kernel's protected_regular rule permits; the refused case
             // in shared_folder_cases() has two different owners.
             const uid_t other = c.root() ? NOBODY : 0;
             const fs::path shared = c.folder("shared", 01777);
             const fs::path p = c.file("shared/f.txt", OLD, 0666);
             if (::chown(shared.c_str(), other, other) != 0 || ::chown(p.c_str(), other, other) != 0)
                 return std::nullopt;
             ::chmod(shared.c_str(), 01777);
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const struct stat st = stat_of(c.dir / "shared" / "f.txt");
             EXPECT_EQ(read_file(c.dir / "shared" / "f.txt"), NEW);
             EXPECT_EQ(st.st_uid, c.root() ? NOBODY : 0u);
             EXPECT_EQ(st.st_mode & 07777, 0666u);
             // Root may rename over anybody's file.
             EXPECT_EQ(in_place, !c.root());
             EXPECT_EQ(entries(c.dir / "shared"), 1);
         }},
        {"a bind-mounted file: written in place",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path source = c.file("source.txt", OLD);
             // An empty file to mount on. The source is mounted over it, so its own content is
             // hidden until the unmount.
             const fs::path p = c.file("t.txt", "");
             if (::mount(source.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) != 0)
                 return std::nullopt;
             c.mounts.push_back(p);
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             EXPECT_EQ(read_file(c.dir / "t.txt"), NEW);
             EXPECT_EQ(read_file(c.dir / "source.txt"), NEW);
             // The kernel refuses to rename over a mount point, even for root, so writing in place
             // is the only way. The text therefore also appears in the source file.
             EXPECT_TRUE(in_place);
             EXPECT_EQ(entries(c.dir), 2);
         }},
        {"full disk, two hard links: the old text stays whole under both names",
         [](Ctx& c) -> std::optional<fs::path> {
             if (!c.small_disk("disk"))
                 return std::nullopt;
             const fs::path p = c.file("disk/t.txt", OLD);
             // Forces a save in place on a disk that is too small. No temporary file protects the
             // old text here, so the save has to find out about the missing room before it
             // overwrites anything.
             fs::create_hard_link(p, c.dir / "disk" / "u.txt");
             return p;
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool in_place) {
             EXPECT_EQ(read_file(c.dir / "disk" / "t.txt"), OLD);
             EXPECT_EQ(read_file(c.dir / "disk" / "u.txt"), OLD);
             EXPECT_TRUE(in_place);
             EXPECT_EQ(entries(c.dir / "disk"), 2);
         },
         nullptr, big_text()},
        {"full disk, in a folder that takes no new file: the old text stays whole",
         [](Ctx& c) -> std::optional<fs::path> {
             if (!c.small_disk("disk"))
                 return std::nullopt;
             c.folder("disk/ro");
             const fs::path p = c.file("disk/ro/f.txt", OLD);
             ::chmod((c.dir / "disk" / "ro").c_str(), 0555);
             return p;
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool in_place) {
             EXPECT_EQ(read_file(c.dir / "disk" / "ro" / "f.txt"), OLD);
             EXPECT_EQ(in_place, !c.root());
             EXPECT_EQ(entries(c.dir / "disk" / "ro"), 1);
         },
         nullptr, big_text()},
        {"a save killed part-way: nothing is left beside the old file",
         [](Ctx& c) { return c.file("t.txt", OLD); }, Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool) {
             // The row's two outcomes are not compared, since a killed child reports none. A
             // single entry means that the unfinished replacement had no name in the folder when
             // the process died.
             EXPECT_EQ(read_file(c.dir / "t.txt"), OLD);
             EXPECT_EQ(entries(c.dir), 1);
         },
         killing_write, NEW, {}, true},
        {"a link one planted oneself in a shared sticky folder: followed",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path mine = c.file("mine.txt", OLD, 0600);
             const fs::path shared = c.folder("shared", 01777);
             // link() gives the link to the saver. The kernel's rule follows a link in a sticky
             // folder when the follower owns it, even though the folder belongs to somebody else.
             const fs::path link = c.link("shared/report.txt", mine.string());
             if (::chown(shared.c_str(), c.bystander(), c.bystander()) != 0)
                 return std::nullopt;
             return link;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_EQ(read_file(c.dir / "mine.txt"), NEW);
             EXPECT_EQ(mode_of(c.dir / "mine.txt"), 0600);
             EXPECT_TRUE(fs::is_symlink(c.dir / "shared" / "report.txt"));
             EXPECT_EQ(entries(c.dir / "shared"), 1);
         }},
        {"another user's 0600 file shared through an ACL, in a setgid group folder: its owner keeps it",
         [](Ctx& c) -> std::optional<fs::path> {
             // With the setgid bit new files take the folder's group, so a replacement would get
             // the group right by itself and could still have the wrong owner.
             const fs::path team = c.folder("team", 02775);
             const fs::path p = c.file("team/plan.txt", OLD, 0600);
             // The saver is not the owner and the mode was 0600, so it is the ACL entry for its
             // uid that lets an unprivileged saver write. The folder's mode is set again after the
             // chown so that the setgid bit is there in any event.
             if (::chown(team.c_str(), OTHER, TEAM) != 0 || ::chmod(team.c_str(), 02775) != 0 ||
                 ::chown(p.c_str(), OTHER, TEAM) != 0 || !set_xattr(p, ACL_NAME, shared_with(c.uid)))
                 return std::nullopt;
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.dir / "team" / "plan.txt";
             const struct stat st = stat_of(p);
             EXPECT_EQ(read_file(p), NEW);
             EXPECT_EQ(st.st_uid, OTHER) << "the owner stays";
             EXPECT_EQ(st.st_gid, TEAM);
             EXPECT_EQ(st.st_mode & 07777, 0660u);
             EXPECT_EQ(xattr_of(p, ACL_NAME), shared_with(c.uid));
             // Root may give the replacement to its owner; a user writes in place.
             EXPECT_EQ(in_place, !c.root());
             EXPECT_EQ(entries(c.dir / "team"), 1);
         },
         nullptr, NEW, {TEAM}},
        {"a folder's default ACL: a replaced file keeps its own mode and has no ACL it did not have",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path folder = c.folder("inherit", 0755);
             // Made before the folder gets its default ACL, so the file starts without one. A
             // replacement created later does inherit it, and the save has to take it off again.
             const fs::path p = c.file("inherit/own.txt", OLD, 0640);
             if (!set_xattr(folder, DEFAULT_ACL_NAME, INHERITED_ACL))
                 return std::nullopt;
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.dir / "inherit" / "own.txt";
             EXPECT_EQ(read_file(p), NEW);
             EXPECT_EQ(xattr_of(p, ACL_NAME), std::nullopt) << "no ACL from the folder";
             // An inherited ACL would show here too, because the group bits would then be those of
             // its mask.
             EXPECT_EQ(mode_of(p), 0640);
             EXPECT_FALSE(in_place);
             EXPECT_EQ(entries(c.dir / "inherit"), 1);
         }},
        {"chattr flags: a replaced file keeps its own (A), not its folder's (d)",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path folder = c.folder("flagged");
             if (!set_flags(folder, FS_NODUMP_FL))
                 return std::nullopt;
             // Made in the folder, so it took d from it; then given A only.
             const fs::path p = c.file("flagged/f.txt", OLD);
             // Replaces all flags and so also removes the d taken from the folder. The file and
             // its folder now differ in both flags, and a replacement that merely inherited would
             // be noticed.
             if (!set_flags(p, FS_NOATIME_FL))
                 return std::nullopt;
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.dir / "flagged" / "f.txt";
             EXPECT_EQ(read_file(p), NEW);
             // Wants A set and d clear. Flags that cannot be read count as 0 and fail the
             // comparison.
             EXPECT_EQ(flags_of(p).value_or(0) & CHATTR_D_A, FS_NOATIME_FL);
             EXPECT_FALSE(in_place);
             EXPECT_EQ(entries(c.dir / "flagged"), 1);
         }},
        {"full ext4 with a little room, two hard links: old size, old text, no blocks taken",
         [](Ctx& c) -> std::optional<fs::path> {
             const auto disk = c.ext4_disk("disk", 16 << 10);
             if (!disk)
                 return std::nullopt;
             // Five bytes in one block, on a disk with about 16 KiB free: enough to begin
             // reserving room for the new text, far too little to finish.
             const fs::path p = c.file("disk/t.txt", "A\r\n\r\n");
             fs::create_hard_link(p, *disk / "u.txt");
             ::sync();
             // Measured after the sync above, because ext4 may put off allocating blocks and the
             // counts would otherwise still move.
             c.noted = stat_of(p).st_blocks;
             c.noted_free = free_blocks(p);
             return p;
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.dir / "disk" / "t.txt";
             EXPECT_EQ(read_file(p), "A\r\n\r\n");
             EXPECT_EQ(stat_of(p).st_size, 5);
             EXPECT_EQ(stat_of(p).st_blocks, c.noted) << "the room reserved is given back";
             ::sync();
             // Compared after another sync, so that blocks on their way back to the file system
             // are counted as free.
             EXPECT_EQ(free_blocks(p), c.noted_free);
             EXPECT_TRUE(in_place);
             EXPECT_EQ(entries(c.dir / "disk"), 4);  // filler, lost+found, t.txt, u.txt
         },
         nullptr, big_text()},
        {"full ext4, one name: the old file stays whole, no temporary file is left",
         [](Ctx& c) -> std::optional<fs::path> {
             if (!c.ext4_disk("disk", 16 << 10))
                 return std::nullopt;
             const fs::path p = c.file("disk/t.txt", OLD);
             ::sync();
             // Here the save can use a temporary file. Its blocks have to return to the free count
             // even if it never had a name that entries() could see.
             c.noted_free = free_blocks(p);
             return p;
         },
         Outcome::write_failed, Outcome::write_failed,
         [](const Ctx& c, Outcome, bool) {
             const fs::path p = c.dir / "disk" / "t.txt";
             EXPECT_EQ(read_file(p), OLD);
             ::sync();
             EXPECT_EQ(free_blocks(p), c.noted_free);
             EXPECT_EQ(entries(c.dir / "disk"), 3);  // filler, lost+found, t.txt
         },
         nullptr, big_text()},
        {"a save in place killed part-way: what was written, then the old text's tail, never NUL bytes",
         [](Ctx& c) {
             const fs::path p = c.file("a.txt", OLD);
             // The second name makes the save write in place, so the kill hits the file itself.
             fs::create_hard_link(p, c.dir / "b.txt");
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool) {
             const std::string now = read_file(c.dir / "a.txt");
             // NUL bytes would appear if the file had been lengthened before its data arrived,
             // since a gap in a file reads as zeros.
             EXPECT_FALSE(has_nul(now)) << "size " << now.size();
             // Half of the first chunk was written over the old text.
             const std::size_t written = std::min<std::size_t>(big_text().size(), 1 << 16) / 2;
             // The first chunk is 64 KiB, the smaller of 65,536 and 208,890, so `written` is
             // 32,768. The 41 bytes of OLD are all overwritten and the file ends where the write
             // stopped.
             EXPECT_EQ(now.size(), std::max(written, OLD.size()));
             EXPECT_EQ(big_text().compare(0, written, now, 0, written), 0);
             EXPECT_EQ(read_file(c.dir / "b.txt"), now);
         },
         killing_write, big_text(), {}, true},
        {"a new file at a path of 4,095 bytes",
         [](Ctx& c) { return c.with_folders(c.deep(4095, "t.txt")); }, Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool) {
             // deep() gives the same path again for the same length and `dir`. With its closing
             // NUL, 4,095 bytes fill Linux's limit of 4,096, so a temporary name longer than
             // "t.txt" could not be reached by its full path.
             const fs::path p = c.deep(4095, "t.txt");
             EXPECT_EQ(read_file(p), NEW);
             EXPECT_EQ(entries(p.parent_path()), 1);
         }},
        {"an existing file at a path of 4,084 bytes",
         [](Ctx& c) {
             // Leaves 11 bytes below the limit: beside this file, a full path has room for a
             // temporary name of at most 16 bytes.
             const fs::path p = c.with_folders(c.deep(4084, "t.txt"));
             { std::ofstream(p, std::ios::binary) << OLD; }
             c.own(p);
             return p;
         },
         Outcome::saved, Outcome::saved,
         [](const Ctx& c, Outcome, bool in_place) {
             const fs::path p = c.deep(4084, "t.txt");
             EXPECT_EQ(read_file(p), NEW);
             EXPECT_FALSE(in_place);
             EXPECT_EQ(entries(p.parent_path()), 1);
         }},
    };
    return table;
}

// What the kernel refuses in a shared sticky folder (as /tmp) when told to:
// a link planted by another user, and O_CREAT on another user's file. A save
// must be refused just the same.
const std::vector<SaveCase>& shared_folder_cases()
{
    // Kept apart from cases() because the expected refusals depend on two kernel settings, which
    // the test reads before it runs this table.
    static const std::vector<SaveCase> table = {
        {"a link another user planted in a shared sticky folder: refused, as the kernel refuses it",
         [](Ctx& c) -> std::optional<fs::path> {
             c.folder("private", 0700);
             const fs::path secret = c.file("private/secret.txt", OLD, 0600);
             const fs::path shared = c.folder("shared", 01777);
             const fs::path planted = shared / "report.txt";
             // Made directly and not with link(), which would give the link to the saver and so
             // make it one the kernel follows.
             fs::create_symlink(secret, planted);
             // Three different users are needed: the kernel lets a link through if it belongs to
             // the follower or to the folder's owner, so OTHER must be neither of them.
             if (::chown(shared.c_str(), c.bystander(), c.bystander()) != 0 ||
                 ::lchown(planted.c_str(), OTHER, OTHER) != 0)
                 return std::nullopt;
             return planted;
         },
         Outcome::cannot_create, Outcome::cannot_create,
         [](const Ctx& c, Outcome, bool) {
             EXPECT_EQ(read_file(c.dir / "private" / "secret.txt"), OLD) << "the private file is untouched";
             EXPECT_TRUE(fs::is_symlink(c.dir / "shared" / "report.txt"));
             EXPECT_EQ(entries(c.dir / "private"), 1);
             EXPECT_EQ(entries(c.dir / "shared"), 1);
         }},
        {"a file another user made beforehand in a shared sticky folder: refused, as the kernel refuses it",
         [](Ctx& c) -> std::optional<fs::path> {
             const fs::path shared = c.folder("shared", 01777);
             // Mode 0666 lets everybody write, so the permission bits cannot be what refuses the
             // save. Only the rule about foreign files in sticky folders can.
             const fs::path p = c.file("shared/report.txt", OLD, 0666);
             if (::chown(shared.c_str(), c.bystander(), c.bystander()) != 0 || ::chown(p.c_str(), OTHER, OTHER) != 0)
                 return std::nullopt;
             return p;
         },
         Outcome::cannot_create, Outcome::cannot_create,
         [](const Ctx& c, Outcome, bool) {
             const fs::path p = c.dir / "shared" / "report.txt";
             EXPECT_EQ(read_file(p), OLD);
             EXPECT_EQ(stat_of(p).st_uid, OTHER);
             EXPECT_EQ(entries(c.dir / "shared"), 1);
         }},
    };
    return table;
}

// What the test process learns about the child. After a kill, `outcome` and `in_place` are only
// filled in and mean nothing.
struct Saved {
    Outcome outcome;
    bool in_place;
    bool killed;
};

// Runs the save in a child with the given rights; the child reports the
// outcome and whether it wrote in place through its exit status.
Saved save_as(const SaveCase& c, const fs::path& path, uid_t uid, gid_t gid)
{
    // Rights are dropped in a child because setresuid cannot be taken back; the test process stays
    // root for the checks and the tidying up. The child gets copies of all variables as `prepare`
    // left them.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A save that blocks (a pipe opened by mistake) fails instead of hanging.
        ::alarm(20);
        // Groups first, then gid, then uid: once the uid is given up the process may no longer
        // change the others. When the test's own uid saves, nothing changes, and the row's
        // `groups` are not applied. Exit status 100 marks a failure here.
        if (::geteuid() != uid && (::setgroups(c.groups.size(), c.groups.data()) != 0 ||
                                   ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(100);
        SaveFile file(c.write);
        // A refused open has no in-place bit, so the status is even and decodes to cannot_create
        // with in_place false.
        if (!file.open(path.string()))
            ::_exit(static_cast<int>(Outcome::cannot_create) * 2);
        file.write(c.text);
        // The outcome goes into the upper bits of the exit status and in_place into the lowest, so
        // an outcome of value n written in place exits with 2n + 1. _exit runs no destructors, so
        // the check sees the files just as commit() left them.
        const Outcome got = file.commit();
        ::_exit(static_cast<int>(got) * 2 + (file.in_place() ? 1 : 0));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // Only SIGKILL will do: a child ended by the alarm dies of SIGALRM and fails. in_place is
    // reported as false although one of these cases writes in place, so their checks ignore it.
    if (c.killed) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        return {c.as_user, false, true};
    }
    EXPECT_TRUE(WIFEXITED(status)) << "the save died or hung, status " << status;
    // A child that died of a signal is given 100 and so also fails the next expectation. Decoded,
    // 100 is outcome 50, which name_of() prints as "?".
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    EXPECT_NE(code, 100) << "could not drop privileges";
    return {static_cast<Outcome>(code / 2), code % 2 == 1, false};
}

// Lets a failed comparison print words in place of numbers.
const char* name_of(Outcome o)
{
    switch (o) {
    case Outcome::saved:
        return "saved";
    case Outcome::cannot_create:
        return "cannot create";
    case Outcome::write_failed:
        return "write failed";
    }
    return "?";
}

void run_table(const std::vector<SaveCase>& table, uid_t uid, gid_t gid)
{
    // A known mask makes the modes of new files predictable. The children inherit it, and the old
    // one is put back after the loop.
    const mode_t mask = ::umask(022);
    std::string not_set_up;
    for (const SaveCase& c : table) {
        // A fresh array for each case, because mkdtemp overwrites the X's with the name it chose.
        char tmpl[] = "/tmp/herd-save-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Ctx ctx{tmpl, uid, gid, {}, 0, 0};
        // mkdtemp makes the folder 0700 for the test process, so without the change of owner an
        // unprivileged child could not even enter it.
        ctx.own(ctx.dir);
        const std::string who = uid == 0 ? "as root" : "as uid " + std::to_string(uid);
        // Runs with the test's own rights, before the fork, so a test running as root can make
        // fixtures that the saver could not.
        const std::optional<fs::path> path = c.prepare(ctx);
        if (!path) {
            not_set_up += std::string("\n  ") + c.label + " (" + who + ")";
        } else {
            const auto [got, in_place, killed] = save_as(c, *path, uid, gid);
            const Outcome want = uid == 0 ? c.as_root : c.as_user;
            if (!killed) {
                // One side is a std::string so that the texts are compared and not two pointers.
                EXPECT_EQ(name_of(got), std::string(name_of(want))) << c.label << " (" << who << ")";
            }
            {
                // Adds the case's label to every failure inside `check`, which does not know which
                // row it belongs to.
                SCOPED_TRACE(std::string(c.label) + " (" + who + ")");
                c.check(ctx, got, in_place);
            }
        }
        // Newest first, so that a mount lying inside an earlier one is released before it. This
        // must come before remove_all, which would otherwise delete through the mounts and fail on
        // the busy mount points.
        for (auto m = ctx.mounts.rbegin(); m != ctx.mounts.rend(); ++m)
            ::umount(m->c_str());
        std::error_code ec;
        // Folders closed with 0555 get their write bit back, or an ordinary user could not delete
        // what is in them. Links are passed over, since is_directory() and permissions() both
        // follow them and would change a folder elsewhere.
        for (const auto& e : fs::recursive_directory_iterator(ctx.dir, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(ctx.dir, ec);
    }
    ::umask(mask);
    // The rest of the table has run; these need rights this run lacks (root
    // for mount, chown and security.* attributes).
    if (!not_set_up.empty())
        GTEST_SKIP() << "cases that could not be set up here, not run:" << not_set_up;
}

TEST(SaveFile, CasesWithTheTestsOwnRights)
{
    // As root this takes the `as_root` outcomes, otherwise the `as_user` ones.
    run_table(cases(), ::geteuid(), ::getegid());
}

TEST(SaveFile, CasesAsAnUnprivilegedUser)
{
    // Run as an ordinary user already, the test above has been this one.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the cases above ran without privileges already";
    // Only the saving children become NOBODY. Fixtures, mounts and checks are still done as root,
    // so more cases can be set up here than in a run by an ordinary user.
    run_table(cases(), NOBODY, NOGROUP);
}

TEST(SaveFile, RefusedInASharedStickyFolderAsTheKernelRefuses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make files of two other users";
    // One of the two at 0 is enough to skip, because each row of the table relies on a different
    // one. An unreadable setting also counts as 0.
    if (fs_sysctl("protected_symlinks") == 0 || fs_sysctl("protected_regular") == 0)
        GTEST_SKIP() << "fs.protected_symlinks or fs.protected_regular is 0 here: the kernel refuses nothing";
    // Root is refused too: these rules compare owners and make no exception for privilege.
    run_table(shared_folder_cases(), ::geteuid(), ::getegid());
    run_table(shared_folder_cases(), NOBODY, NOGROUP);
}

TEST(SaveFile, ReopeningAbandonsTheFirstSave)
{
    const herd::test::TempDir temp;
    const fs::path& dir = temp.path();
    {
        // The inner block ends before the folder is counted, so both destructors have run by then.
        SaveFile file;
        ASSERT_TRUE(file.open((dir / "a.txt").string()));
        file.write("never committed");
        // Opening again without a commit has to drop the first text altogether, and the object
        // must then save under the second name as if it were new.
        ASSERT_TRUE(file.open((dir / "b.txt").string()));
        file.write("b");
        EXPECT_EQ(file.commit(), Outcome::saved);
        SaveFile dropped;
        ASSERT_TRUE(dropped.open((dir / "c.txt").string()));
        dropped.write("dropped by its destructor");
    }
    EXPECT_EQ(read_file(dir / "b.txt"), "b");
    // Only b.txt: neither the abandoned a.txt nor the uncommitted c.txt exists, and no temporary
    // file of theirs remains.
    EXPECT_EQ(entries(dir), 1);
}

}  // namespace
