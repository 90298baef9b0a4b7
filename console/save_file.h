// Saving one file so that a failure never costs the user the file saved
// before: the bytes go to a new file in the target's folder, unnamed while
// it is written where the file system allows, which replaces the target
// only once everything is written and on disk.
//
// The target is the file the path finally names: a symbolic link (or a chain
// of them) is followed and stays a link. The kernel follows every link and
// makes every check, as for any program that opens the name to write it
// (fs.protected_symlinks, fs.protected_regular among them); no path is built
// here from what a link says. An existing target must be a regular file that
// this process may write. A replaced file keeps its permission bits, its
// extended attributes (its ACL among them), the attribute flags a user may
// set (chattr), its owner and its group.
//
// The file is written in place instead, giving up the atomic replace, where a
// replacement would not be the same file: it has more than one hard link, its
// owner, group, attributes or flags cannot all be carried over, the folder
// takes no new file, or the rename is refused (a sticky folder, a bind
// mount). A write in place reserves the room first without growing the file,
// so a full disk leaves the old text whole, and a write in place that fails
// leaves the file as long as it was.
//
// Plain POSIX and Linux; one object per save, not shared between threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace herd {

class SaveFile {
public:
    // write(2)-shaped, so a test can make a write fail part-way.
    using WriteFn = long (*)(int fd, const void* data, unsigned long size);

    enum class Result {
        saved,
        cannot_create,  // nothing was touched: the old file, if any, is as it was
        write_failed,   // the old file is as it was, unless a write in place
                        // failed after its room was had: it then begins with
                        // what was written and keeps its old length
    };

    explicit SaveFile(WriteFn write = nullptr);
    ~SaveFile();  // an uncommitted save is abandoned, as by cancel()
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Prepare to write `path`; false when it cannot be created or may not be
    // written (the caller reports "cannot create").
    bool open(const std::string& path);
    // Held until commit, which needs the whole size to reserve room in
    // place; false once storage for it could not be had.
    bool write(std::string_view bytes);
    // Write out, flush to disk and put the new file in place. Closes the file
    // in every case.
    Result commit();
    // Drop the new file; the target stays as it was.
    void cancel();

    // The file that is written: the path with its links followed, as the
    // kernel names the file it opened.
    const std::string& target() const { return target_; }
    // True when the target is (or was) written in place.
    bool in_place() const { return in_place_; }

private:
    bool open_existing(int probe, const std::string& path);
    bool open_new(const std::string& path);
    bool find_folder(int probe, const struct stat& st);
    int make_temp(mode_t mode);
    bool carry_over(const struct stat& old);
    bool name_temp(const char* name);
    bool name_temp_anyhow();
    Result replace();
    Result write_in_place();
    bool write_all(int fd, std::size_t& written);
    bool room_for(const struct stat& st) const;
    void put_back(off_t old_size);
    void drop_created();
    void drop_temp();
    void close_all();

    WriteFn write_;
    int folder_fd_ = -1;  // the target's folder, for every name inside it
    int target_fd_ = -1;  // the existing target, open for writing
    int temp_fd_ = -1;    // the new file
    bool exists_ = false;
    bool in_place_ = false;
    bool failed_ = false;
    bool created_ = false;  // the target was made by open, through a link that dangled
    dev_t created_dev_ = 0;
    ino_t created_ino_ = 0;
    std::string target_;
    std::string name_;       // the target's name in its folder
    std::string temp_name_;  // the new file's name, while it has one
    std::string text_;
};

}  // namespace herd
