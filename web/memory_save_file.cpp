// The transcript's save in the page. The file lands in the page's memory
// file system, from where the host hands it to the browser as a download or
// writes it into the file the user picked: nobody else shares that file
// system, so links planted by another user, owners, ACL and attribute flags,
// which the desktop's save must respect, do not arise here. What stays is
// that a failed save leaves the file saved before as it was: the bytes go to
// a file beside it, renamed over it once they are all written.
#include "console/save_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace herd {

SaveFile::SaveFile(WriteFn write) : write_(write) {}

SaveFile::~SaveFile() { cancel(); }

bool SaveFile::open(const std::string& path)
{
    cancel();
    text_.clear();
    failed_ = false;
    struct stat st {};
    exists_ = ::stat(path.c_str(), &st) == 0;
    if (exists_ && !S_ISREG(st.st_mode))
        return false;
    target_ = path;
    temp_name_ = path + ".herd-save";
    temp_fd_ = ::open(temp_name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (temp_fd_ < 0)
        temp_name_.clear();
    return temp_fd_ >= 0;
}

bool SaveFile::write(std::string_view bytes)
{
    if (temp_fd_ < 0 || failed_)
        return false;
    text_.append(bytes);
    return true;
}

SaveFile::Result SaveFile::commit()
{
    if (temp_fd_ < 0)
        return Result::cannot_create;
    std::size_t written = 0;
    const bool whole = write_all(temp_fd_, written);
    const bool closed = ::close(temp_fd_) == 0;
    temp_fd_ = -1;
    if (!whole || !closed || ::rename(temp_name_.c_str(), target_.c_str()) != 0) {
        drop_temp();
        return Result::write_failed;
    }
    temp_name_.clear();
    return Result::saved;
}

void SaveFile::cancel()
{
    if (temp_fd_ >= 0)
        ::close(temp_fd_);
    temp_fd_ = -1;
    drop_temp();
}

bool SaveFile::write_all(int fd, std::size_t& written)
{
    while (written < text_.size()) {
        const long n = write_ ? write_(fd, text_.data() + written, text_.size() - written)
                              : static_cast<long>(::write(fd, text_.data() + written, text_.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void SaveFile::drop_temp()
{
    if (!temp_name_.empty())
        ::unlink(temp_name_.c_str());
    temp_name_.clear();
}

}  // namespace herd
