#include "save_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace herd {

namespace {

constexpr std::size_t CHUNK = 1 << 16;
// As the kernel's own limit on links followed in one lookup.
constexpr int MAX_LINKS = 40;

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

std::string join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The path with every link followed, also when the last one dangles (the
// file it names is then created). False when the path cannot lead to a file:
// a loop of links, a folder we may not search, a link we cannot read.
bool follow_links(std::string path, std::string& target)
{
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            target = std::move(path);
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = std::move(path);
            return true;
        }
        if (links == MAX_LINKS)
            return false;
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n <= 0 || static_cast<std::size_t>(n) == text.size())
            return false;
        text.resize(static_cast<std::size_t>(n));
        path = text.front() == '/' ? text : join(folder_of(path), text);
    }
}

std::string name_in_folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    target_.clear();
    if (path.empty() || !follow_links(path, target_))
        return false;
    name_ = name_in_folder(target_);
    if (name_.empty())
        return false;
    // Every name below is taken inside the folder, so a target path as long
    // as the system allows is not made too long by a temporary name.
    folder_fd_ = ::open(folder_of(target_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0)
        return false;

    // An existing target is opened for writing first: that asks the system
    // itself whether we may write it (mode, owner, ACLs, a read-only mount),
    // which a rename into the folder would never ask.
    struct stat st {};
    if (::fstatat(folder_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Folders, devices and pipes are never opened: opening some devices
        // does something by itself.
        if (!S_ISREG(st.st_mode)) {
            close_all();
            return false;
        }
        // Read access too where it is granted: a reservation the file system
        // cannot make itself is made by reading and writing.
        constexpr int FLAGS = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        target_fd_ = ::openat(folder_fd_, name_.c_str(), O_RDWR | FLAGS);
        if (target_fd_ < 0 && errno == EACCES)
            target_fd_ = ::openat(folder_fd_, name_.c_str(), O_WRONLY | FLAGS);
        struct stat now {};
        if (target_fd_ < 0 || ::fstat(target_fd_, &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev) {
            close_all();
            return false;
        }
        exists_ = true;
        st = now;
    } else if (errno != ENOENT) {
        close_all();
        return false;
    }

    // A replacement would be another file: the other names would keep the
    // old text.
    if (exists_ && st.st_nlink > 1) {
        in_place_ = true;
        return true;
    }
    // A new file is made as any file is, so the umask or the folder's default
    // ACL decides its permissions; one that replaces a file takes over that
    // file's.
    temp_fd_ = make_temp(exists_ ? 0600 : 0666);
    if (temp_fd_ < 0) {
        if (!exists_) {
            close_all();
            return false;
        }
        // The folder takes no new file, but the file itself may be written.
        in_place_ = true;
        return true;
    }
    if (exists_ && !carry_over(st)) {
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
    // Owner first: giving a file away clears its set-ID bits and file
    // capabilities, which the mode and the attributes then put back. Where
    // the owner may not be set the group may still be, for a member of it;
    // otherwise the new file is simply ours.
    if (::fchown(temp_fd_, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int group_kept = ::fchown(temp_fd_, static_cast<uid_t>(-1), old.st_gid);
    }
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
    if (temp_name_.empty() && !name_temp_anyhow())
        return exists_ ? write_in_place() : Result::cannot_create;
    if (::renameat(folder_fd_, temp_name_.c_str(), folder_fd_, name_.c_str()) != 0) {
        drop_temp();
        // A sticky folder where the file is not ours, a file that is a mount
        // point: the file may still be written, so it is, in place.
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
    // Room first: where it cannot be had the old text is not touched. A file
    // system that cannot reserve at all is written as before.
    if (!text_.empty()) {
        int err = EINTR;
        while (err == EINTR)
            err = ::posix_fallocate(target_fd_, 0, static_cast<off_t>(text_.size()));
        if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EIO)
            return Result::write_failed;
    }
    std::size_t written = 0;
    if (::lseek(target_fd_, 0, SEEK_SET) != 0)
        return Result::write_failed;
    if (!write_all(target_fd_, written)) {
        // What was written stands, and nothing of the old text after it.
        [[maybe_unused]] const int cut = ::ftruncate(target_fd_, static_cast<off_t>(written));
        return Result::write_failed;
    }
    if (::ftruncate(target_fd_, static_cast<off_t>(text_.size())) != 0 || ::fsync(target_fd_) != 0)
        return Result::write_failed;
    return Result::saved;
}

void SaveFile::cancel()
{
    drop_temp();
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
