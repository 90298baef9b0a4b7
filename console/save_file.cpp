#include "save_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <new>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace herd {

namespace {

constexpr std::size_t CHUNK = 1 << 16;

long system_write(int fd, const void* data, unsigned long size)
{
    return static_cast<long>(::write(fd, data, size));
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string name_in_folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name the kernel gives the file behind `fd`: a path with no link in it.
// Empty where /proc is not there or the name does not fit.
std::string kernel_name(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string name(PATH_MAX, '\0');
    const ssize_t n = ::readlink(self.c_str(), name.data(), name.size());
    if (n <= 0 || static_cast<std::size_t>(n) == name.size() || name.front() != '/')
        return {};
    name.resize(static_cast<std::size_t>(n));
    return name;
}

// A folder by a path that must hold no link; where the kernel cannot be told
// so (before Linux 5.6), the caller's check that the file is in it holds.
int open_folder_without_links(const std::string& folder)
{
    open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Opens an existing regular file for writing, read access too where it is
// granted (a reservation the file system cannot make itself is made by
// reading and writing). O_CREAT although the file is there: that is the
// open the kernel refuses on another user's file in a shared sticky folder
// (fs.protected_regular), as it would for the shell's `>`.
int open_to_write(int folder_fd, const char* name, int more_flags)
{
    constexpr int FLAGS = O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder_fd, name, O_RDWR | FLAGS | more_flags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folder_fd, name, O_WRONLY | FLAGS | more_flags, 0666);
    return fd;
}

// The attribute flags (chattr) a file's owner may set; 0 where the file
// system keeps none. False when they cannot be read although there may be
// some.
bool user_flags(int fd, unsigned& flags)
{
    int value = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &value) == 0) {
        flags = static_cast<unsigned>(value) & FS_FL_USER_MODIFIABLE;
        return true;
    }
    flags = 0;
    return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS;
}

// Gives `to` the user-settable flags of `from`, also clearing those that
// `to` took from its folder. False when they are not the same afterwards.
bool copy_flags(int from, int to)
{
    unsigned want = 0;
    unsigned have = 0;
    if (!user_flags(from, want) || !user_flags(to, have))
        return false;
    if (want == have)
        return true;
    int all = 0;
    if (::ioctl(to, FS_IOC_GETFLAGS, &all) != 0)
        return false;
    int wanted = static_cast<int>((static_cast<unsigned>(all) & ~FS_FL_USER_MODIFIABLE) | want);
    if (::ioctl(to, FS_IOC_SETFLAGS, &wanted) != 0)
        return false;
    return user_flags(to, have) && have == want;
}

// Every signal that can be held, held for the few calls that must not be
// parted: a signal's default action would end the process between them.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// So that the rename itself survives a power cut; a folder that cannot be
// opened or synced costs nothing but that.
void sync_folder(int folder_fd)
{
    const int fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A name for the new file, hidden and unlikely to be taken.
std::string temp_name()
{
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Only a clash can follow, and the caller then tries another name.
        unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761u + ++counter * 40503u;
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string name = ".herd-save-";
    for (const unsigned char r : random)
        name += LETTERS[r % (sizeof LETTERS - 1)];
    return name;
}

// The names of a file's extended attributes; false when they cannot be read.
// A file system without them has none.
bool attribute_names(int fd, std::vector<std::string>& names)
{
    names.clear();
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t n = ::flistxattr(fd, list.data(), list.size());
        if (n >= 0) {
            list.resize(static_cast<std::size_t>(n));
            break;
        }
        if (errno != ERANGE)  // grown since it was measured
            return false;
    }
    for (std::size_t at = 0; at < list.size();) {
        const std::string_view name(list.data() + at);
        names.emplace_back(name);
        at += name.size() + 1;
    }
    return true;
}

// The value of one attribute; false when it is gone or cannot be read.
bool attribute_value(int fd, const std::string& name, std::string& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t n = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

// Gives `to` exactly the extended attributes of `from`: the ACL
// (system.posix_acl_access) and every other one this process can see. False
// when one cannot be set or removed, so that the file would not be the same.
bool copy_attributes(int from, int to)
{
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!attribute_names(from, wanted) || !attribute_names(to, present))
        return false;
    // The new file may have been given some of its own (an ACL inherited
    // from the folder's default ACL, a security label).
    for (const std::string& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(to, name.c_str()) != 0 &&
            errno != ENODATA)
            return false;
    }
    std::string value;
    std::string now;
    for (const std::string& name : wanted) {
        if (!attribute_value(from, name, value)) {
            if (errno == ENODATA)  // removed meanwhile
                continue;
            return false;
        }
        if (attribute_value(to, name, now) && now == value)
            continue;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

}  // namespace

SaveFile::SaveFile(WriteFn write) : write_(write != nullptr ? write : system_write) {}

SaveFile::~SaveFile()
{
    cancel();
}

bool SaveFile::open(const std::string& path)
{
    cancel();
    exists_ = false;
    in_place_ = false;
    failed_ = false;
    created_ = false;
    target_.clear();
    if (path.empty())
        return false;
    // The kernel follows the links, with every check it makes for any open;
    // O_PATH opens nothing yet (a device or a pipe is never opened).
    const int probe = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (probe < 0)
        return errno == ENOENT && open_new(path);
    const bool opened = open_existing(probe, path);
    ::close(probe);
    if (!opened)
        close_all();
    return opened;
}

// No file under that name yet: nothing there, a folder missing, or a link
// that leads nowhere.
bool SaveFile::open_new(const std::string& path)
{
    name_ = name_in_folder(path);
    if (name_.empty())
        return false;
    // Every name below is taken inside the folder, so a target path as long
    // as the system allows is not made too long by a temporary name.
    folder_fd_ = ::open(folder_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0)
        return false;
    struct stat st {};
    if (::fstatat(folder_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        close_all();
        if (!S_ISLNK(st.st_mode))
            return false;  // made meanwhile: not ours to guess about
        // A link to a file not there: the kernel makes that file, following
        // the link with its checks, and the save then replaces it as any
        // file; a save that fails takes it away again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        struct stat now {};
        if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) {
            ::close(fd);
            return false;
        }
        created_ = now.st_size == 0;
        created_dev_ = now.st_dev;
        created_ino_ = now.st_ino;
        const bool opened = open_existing(fd, path);
        ::close(fd);
        if (!opened) {
            drop_created();
            close_all();
        }
        return opened;
    }
    if (errno != ENOENT) {
        close_all();
        return false;
    }
    target_ = path;
    temp_fd_ = make_temp(0666);
    if (temp_fd_ < 0) {
        close_all();
        return false;
    }
    return true;
}

// Where the file that `probe` holds sits: its folder and its name there, as
// the kernel names it, when that name is the file's still. False when it
// cannot be found (no /proc, a folder changed meanwhile): it can then only
// be written in place.
bool SaveFile::find_folder(int probe, const struct stat& st)
{
    const std::string name = kernel_name(probe);
    if (name.empty())
        return false;
    const int folder = open_folder_without_links(folder_of(name));
    if (folder < 0)
        return false;
    struct stat there {};
    if (::fstatat(folder, name_in_folder(name).c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(there, st)) {
        ::close(folder);
        return false;
    }
    folder_fd_ = folder;
    name_ = name_in_folder(name);
    target_ = name;
    return true;
}

// `probe` holds the file the kernel found for `path`.
bool SaveFile::open_existing(int probe, const std::string& path)
{
    struct stat st {};
    if (::fstat(probe, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The file is opened for writing first, with the checks of any open: that
    // asks the system itself whether we may write it (mode, owner, ACLs, a
    // read-only mount, a shared sticky folder), which a rename into the
    // folder would never ask.
    if (find_folder(probe, st)) {
        target_fd_ = open_to_write(folder_fd_, name_.c_str(), O_NOFOLLOW);
    } else {
        // No folder to work in: the name as given, opened by the kernel again.
        target_ = path;
        target_fd_ = open_to_write(AT_FDCWD, path.c_str(), 0);
    }
    struct stat now {};
    if (target_fd_ < 0 || ::fstat(target_fd_, &now) != 0 || !S_ISREG(now.st_mode) || !same_file(now, st))
        return false;
    exists_ = true;
    st = now;

    // A replacement would be another file: the other names would keep the
    // old text.
    if (st.st_nlink > 1 || folder_fd_ < 0) {
        in_place_ = true;
        return true;
    }
    // One that replaces a file takes over that file's permissions; until
    // then it is the saver's alone.
    temp_fd_ = make_temp(0600);
    if (temp_fd_ < 0) {
        // The folder takes no new file, but the file itself may be written.
        in_place_ = true;
        return true;
    }
    if (!carry_over(st)) {
        drop_temp();
        in_place_ = true;
    }
    return true;
}

int SaveFile::make_temp(mode_t mode)
{
    const int fd = ::openat(folder_fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0)
        return fd;
    // Only a file system without unnamed files is worth a named one; the
    // folder's refusal would be the same.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name = temp_name();
        const int named =
            ::openat(folder_fd_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
        if (named >= 0) {
            temp_name_ = name;
            return named;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool SaveFile::carry_over(const struct stat& old)
{
    // The flags first, while the new file is empty (some, as no
    // copy-on-write, take only then) and still ours to change.
    if (!copy_flags(target_fd_, temp_fd_))
        return false;
    // Owner and group next: giving a file away clears its set-ID bits and
    // file capabilities, which the mode and the attributes then put back.
    // A file never changes hands by a save: where the owner or the group
    // cannot be had, the file is written in place.
    struct stat made {};
    if (::fstat(temp_fd_, &made) != 0)
        return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(temp_fd_, old.st_uid, old.st_gid) != 0)
        return false;
    if (!copy_attributes(target_fd_, temp_fd_))
        return false;
    // Last, as setting an ACL may drop the set-group-ID bit; with the ACL in
    // place the mode's group bits are its mask, which this sets to itself.
    ::fchmod(temp_fd_, old.st_mode & 07777);
    return true;
}

bool SaveFile::write(std::string_view bytes)
{
    if (failed_ || (temp_fd_ < 0 && target_fd_ < 0))
        return false;
    try {
        text_.append(bytes);
    } catch (const std::bad_alloc&) {
        failed_ = true;
    }
    return !failed_;
}

bool SaveFile::write_all(int fd, std::size_t& written)
{
    written = 0;
    while (written < text_.size()) {
        const std::size_t n = std::min(CHUNK, text_.size() - written);
        const long done = write_(fd, text_.data() + written, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        written += static_cast<std::size_t>(done);
    }
    return true;
}

SaveFile::Result SaveFile::commit()
{
    if (temp_fd_ < 0 && target_fd_ < 0)
        return Result::cannot_create;
    Result result = Result::write_failed;
    if (!failed_)
        result = in_place_ ? write_in_place() : replace();
    if (result == Result::saved)
        created_ = false;
    cancel();
    return result;
}

SaveFile::Result SaveFile::replace()
{
    std::size_t written = 0;
    // A full disk may only show at fsync (delayed allocation, NFS).
    if (!write_all(temp_fd_, written) || ::fsync(temp_fd_) != 0)
        return Result::write_failed;
    // No file yet: the new one takes the name in one step, and nothing is
    // ever left under a name of its own.
    if (!exists_ && temp_name_.empty()) {
        if (name_temp(name_.c_str())) {
            sync_folder(folder_fd_);
            return Result::saved;
        }
        if (errno != EEXIST)  // otherwise made meanwhile: it is replaced
            return Result::cannot_create;
    }
    // Between giving the new file a name and renaming it over the old one,
    // a kill would leave that name behind: the two calls follow each other
    // with nothing between them and no signal let in. Linux has no call that
    // names an unnamed file over an existing one, so only SIGKILL (or a
    // crash) can still part them.
    bool renamed = false;
    {
        const SignalsHeld held;
        if (!temp_name_.empty() || name_temp_anyhow()) {
            renamed = ::renameat(folder_fd_, temp_name_.c_str(), folder_fd_, name_.c_str()) == 0;
            if (!renamed)
                drop_temp();
        }
    }
    if (!renamed) {
        // No name to be had, a sticky folder where the file is not ours, a
        // file that is a mount point: the file may still be written, so it
        // is, in place.
        return exists_ ? write_in_place() : Result::cannot_create;
    }
    temp_name_.clear();
    sync_folder(folder_fd_);
    return Result::saved;
}

// Links the unnamed new file into the folder under `name`, through its name
// under /proc as open(2) shows: linking the descriptor itself wants a
// privilege that an ordinary user lacks before Linux 6.10, so it is only the
// way where /proc is not there.
bool SaveFile::name_temp(const char* name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(temp_fd_);
    if (::linkat(AT_FDCWD, self.c_str(), folder_fd_, name, AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    return ::linkat(temp_fd_, "", folder_fd_, name, AT_EMPTY_PATH) == 0;
}

bool SaveFile::name_temp_anyhow()
{
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name = temp_name();
        if (name_temp(name.c_str())) {
            temp_name_ = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

SaveFile::Result SaveFile::write_in_place()
{
    in_place_ = true;
    struct stat before {};
    if (::fstat(target_fd_, &before) != 0)
        return Result::write_failed;
    // Room first, beyond the end without moving it: where it cannot all be
    // had the old text is not touched, and a save killed while writing
    // leaves no bytes that were never written. A file system that cannot
    // reserve at all is written as before.
    if (!text_.empty()) {
        // Where the room is plainly not there, not even part of it is
        // taken: a reservation that fails half-way may leave the file's
        // block map grown (ext4), which a truncate does not shrink.
        if (!room_for(before)) {
            errno = ENOSPC;
            return Result::write_failed;
        }
        int done = -1;
        do
            done = ::fallocate(target_fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text_.size()));
        while (done != 0 && errno == EINTR);
        if (done != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO)) {
            put_back(before.st_size);
            return Result::write_failed;
        }
    }
    std::size_t written = 0;
    if (::lseek(target_fd_, 0, SEEK_SET) != 0 || !write_all(target_fd_, written)) {
        put_back(before.st_size);
        return Result::write_failed;
    }
    if (::ftruncate(target_fd_, static_cast<off_t>(text_.size())) != 0 || ::fsync(target_fd_) != 0)
        return Result::write_failed;
    return Result::saved;
}

bool SaveFile::room_for(const struct stat& st) const
{
    struct statvfs vfs {};
    if (::fstatvfs(target_fd_, &vfs) != 0 || vfs.f_frsize == 0)
        return true;
    // Root may use the blocks kept back for it.
    const unsigned long long free_blocks = ::geteuid() == 0 ? vfs.f_bfree : vfs.f_bavail;
    const unsigned long long have = static_cast<unsigned long long>(st.st_blocks) * 512;
    const unsigned long long need = text_.size();
    return need <= have || need - have <= free_blocks * vfs.f_frsize;
}

// After a write in place that failed: the file as long as it was, and what
// the reservation took past that given back.
void SaveFile::put_back(off_t old_size)
{
    const off_t reserved = static_cast<off_t>(text_.size());
    if (reserved > old_size) {
        // Some file systems keep blocks past the end through a truncate to
        // the same length; others do not punch past the end. Both, then.
        [[maybe_unused]] const int punched =
            ::fallocate(target_fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, old_size, reserved - old_size);
    }
    [[maybe_unused]] const int cut = ::ftruncate(target_fd_, old_size);
}

// A file that open made through a dangling link, and the save then failed:
// the link dangles again, as before.
void SaveFile::drop_created()
{
    if (!created_ || folder_fd_ < 0)
        return;
    created_ = false;
    struct stat st {};
    if (::fstatat(folder_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == created_dev_ &&
        st.st_ino == created_ino_ && st.st_size == 0)
        ::unlinkat(folder_fd_, name_.c_str(), 0);
}

void SaveFile::cancel()
{
    drop_temp();
    drop_created();
    close_all();
    text_.clear();
}

void SaveFile::drop_temp()
{
    if (temp_fd_ >= 0)
        ::close(temp_fd_);
    temp_fd_ = -1;
    if (!temp_name_.empty() && folder_fd_ >= 0)
        ::unlinkat(folder_fd_, temp_name_.c_str(), 0);
    temp_name_.clear();
}

void SaveFile::close_all()
{
    drop_temp();
    if (target_fd_ >= 0)
        ::close(target_fd_);
    if (folder_fd_ >= 0)
        ::close(folder_fd_);
    target_fd_ = -1;
    folder_fd_ = -1;
}

}  // namespace herd
