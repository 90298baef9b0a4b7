// Saving one file so that a failure never costs the user the file saved
// before: the bytes go to a temporary file beside the target, which replaces
// it only once everything is written and on disk.
//
// The target is the file the path finally names: a symbolic link (or a chain
// of them) is followed and stays a link. An existing target must be a regular
// file that this process may write; it keeps its permission bits, and its
// owner and group where the process may set them. Only when the folder takes
// no temporary file but the existing file may be written is the file written
// in place (truncated, then rewritten), giving up the atomic replace.
//
// Plain POSIX; one object per save, not shared between threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace herd {

class SaveFile {
public:
    // write(2)-shaped, so a test can make a write fail part-way.
    using WriteFn = long (*)(int fd, const void* data, unsigned long size);

    enum class Result {
        saved,
        cannot_create,  // nothing was touched: the old file, if any, is as it was
        write_failed,   // the old file is as it was, unless written in place
    };

    explicit SaveFile(WriteFn write = nullptr);
    ~SaveFile();  // an uncommitted save is abandoned, as by cancel()
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Prepare to write `path`; false when it cannot be created or may not be
    // written (the caller reports "cannot create").
    bool open(const std::string& path);
    // Buffered; false once a write has failed (later calls write nothing).
    bool write(std::string_view bytes);
    // Write out, flush to disk and put the new file in place. Closes the file
    // in every case.
    Result commit();
    // Drop the temporary file; the target stays as it was. After an in-place
    // write the file keeps what reached it.
    void cancel();

    // The file that is written: the path with its links followed.
    const std::string& target() const { return target_; }
    // True when no temporary file could be made and the target is written in place.
    bool in_place() const { return in_place_; }

private:
    bool flush();
    void close_fd();

    WriteFn write_;
    int fd_ = -1;
    bool in_place_ = false;
    bool failed_ = false;
    std::string target_;
    std::string temp_;
    std::string buffer_;
};

}  // namespace herd
