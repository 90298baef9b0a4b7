// The transcript's save in the page: the bytes go to the browser when they
// are all there, written into the file the user picked or offered as a
// download, and the save fails when the picked file cannot be written, so
// the console keeps the text unsaved and says so. Nobody else shares the
// page's files, so links planted by another user, owners, ACL and attribute
// flags, which the desktop's save must respect, do not arise here.
#include "console/save_file.h"

#include "web/web_host.h"

namespace herd {

SaveFile::SaveFile(WriteFn write) : write_(write) {}

SaveFile::~SaveFile() { cancel(); }

bool SaveFile::open(const std::string& path)
{
    text_.clear();
    target_ = path;
    exists_ = false;
    failed_ = path.empty() || path.back() == '/';
    return !failed_;
}

bool SaveFile::write(std::string_view bytes)
{
    if (failed_)
        return false;
    text_.append(bytes);
    return true;
}

SaveFile::Result SaveFile::commit()
{
    if (failed_)
        return Result::cannot_create;
    failed_ = true;  // one delivery per save
    return deliver_transcript(target_, text_) ? Result::saved : Result::write_failed;
}

void SaveFile::cancel()
{
    text_.clear();
    failed_ = true;
}

}  // namespace herd
