#include "save_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// So that the rename itself survives a power cut; a folder that cannot be
// opened or synced costs nothing but that.
void sync_folder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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
    in_place_ = false;
    failed_ = false;
    target_.clear();
    if (path.empty() || !follow_links(path, target_))
        return false;

    // An existing target is opened for writing first: that asks the system
    // itself whether we may write it (mode, owner, ACLs, a read-only mount),
    // which a rename into the folder would never ask.
    int existing = -1;
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0) {
        // Folders, devices and pipes are never opened: opening some devices
        // does something by itself.
        if (!S_ISREG(st.st_mode))
            return false;
        existing = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (existing < 0)
            return false;
        struct stat now {};
        if (::fstat(existing, &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev) {
            ::close(existing);
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    temp_ = join(folder_of(target_), ".herd-save-XXXXXX");
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ >= 0) {
        if (existing >= 0) {
            // Owner first: giving a file away clears its set-ID bits, which
            // the mode then puts back. Where we may not set the owner the
            // new file is simply ours.
            [[maybe_unused]] const int owner_kept = ::fchown(fd_, st.st_uid, st.st_gid);
            ::fchmod(fd_, st.st_mode & 07777);
            ::close(existing);
        } else {
            ::fchmod(fd_, new_file_mode());
        }
        return true;
    }
    const int err = errno;
    temp_.clear();
    if (existing >= 0 && (err == EACCES || err == EPERM)) {
        // The folder takes no new file, but the file itself may be written.
        if (::ftruncate(existing, 0) == 0) {
            fd_ = existing;
            in_place_ = true;
            return true;
        }
    }
    if (existing >= 0)
        ::close(existing);
    return false;
}

bool SaveFile::write(std::string_view bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    while (!bytes.empty()) {
        const std::size_t n = std::min(CHUNK - buffer_.size(), bytes.size());
        buffer_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        if (buffer_.size() == CHUNK && !flush())
            return false;
    }
    return true;
}

bool SaveFile::flush()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const long n = write_(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

SaveFile::Result SaveFile::commit()
{
    if (fd_ < 0)
        return Result::cannot_create;
    // A full disk may only show at fsync or close (delayed allocation, NFS).
    bool ok = !failed_ && flush() && ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    buffer_.clear();
    if (!ok) {
        cancel();
        return Result::write_failed;
    }
    if (in_place_)
        return Result::saved;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        cancel();
        return Result::cannot_create;
    }
    temp_.clear();
    sync_folder(folder_of(target_));
    return Result::saved;
}

void SaveFile::cancel()
{
    close_fd();
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

void SaveFile::close_fd()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace herd
