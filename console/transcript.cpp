// Writing the console's lines as a transcript file.
//
// The file is written whole or not at all: the lines go to a temporary file
// in the target's folder, which replaces the target only once every byte is
// written and flushed. A failed save therefore never destroys the transcript
// saved before it, and it leaves text_saved as it was, so closing still asks.

#include "transcript.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// The mode a new file would get; an existing target keeps its own.
mode_t mode_for(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

class Writer {
public:
    Writer(int fd, Transcript::WriteFn fn) : fd_(fd), write_(fn) { buffer_.reserve(CHUNK); }
    bool put(std::string_view bytes)
    {
        for (char c : bytes) {
            buffer_.push_back(c);
            if (buffer_.size() == CHUNK && !flush())
                return false;
        }
        return true;
    }
    bool flush()
    {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const long n = write_(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
        return true;
    }

private:
    int fd_;
    Transcript::WriteFn write_;
    std::string buffer_;
};

}  // namespace

void Transcript::save()
{
    if (transcript_path_.empty())
        save_as();
    else
        write_transcript();
}

void Transcript::save_as()
{
    if (!ask_transcript_name())
        return;
    caption_ = transcript_title_;
    host_.console_changed(CHANGE_CAPTION, 0, -1);
    write_transcript();
}

bool Transcript::ask_to_save()
{
    switch (host_.ask_save_question()) {
    case SaveAnswer::yes:
        if (transcript_path_.empty()) {
            if (ask_transcript_name())
                write_transcript();
        } else {
            write_transcript();
        }
        return true;
    case SaveAnswer::no:
        return true;
    case SaveAnswer::cancel:
        return false;
    }
    return false;
}

bool Transcript::ask_transcript_name()
{
    std::optional<std::string> chosen = host_.ask_save_path(transcript_path_);
    if (!chosen || chosen->empty())
        return false;
    transcript_path_ = std::move(*chosen);
    const std::size_t slash = transcript_path_.find_last_of('/');
    transcript_title_ = slash == std::string::npos ? transcript_path_ : transcript_path_.substr(slash + 1);
    return true;
}

void Transcript::write_transcript()
{
    const std::string& path = transcript_path_;
    std::string temp = folder_of(path) + "/.herd-transcript-XXXXXX";
    const int fd = path.empty() ? -1 : ::mkstemp(temp.data());
    if (fd < 0) {
        host_.show_notice("Cannot create file");
        return;
    }
    ::fchmod(fd, mode_for(path));

    Writer out(fd, write_ != nullptr ? write_ : system_write);
    bool ok = true;
    for (int i = 0; ok && i < store_.line_count(); ++i)
        ok = out.put(store_.line(i)) && out.put("\r\n");
    ok = ok && out.flush() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        host_.show_notice("I/O error while writing file");
        return;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        host_.show_notice("Cannot create file");
        return;
    }
    text_saved_ = true;
}

}  // namespace herd
