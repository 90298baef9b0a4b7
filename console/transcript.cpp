// The console's lines as a transcript file, and the commands that write it.
//
// SaveFile keeps the transcript saved before until the new one is whole, so
// a failed save leaves text_saved as it was and closing still asks.

#include "transcript.h"

#include "save_file.h"

#include <string>

namespace herd {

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
        // A cancelled dialog closes unsaved, as the user chose; a write that
        // fails keeps the console open, so the text can still be saved
        // elsewhere instead of going with the window.
        if (transcript_path_.empty() && !ask_transcript_name())
            return true;
        return write_transcript();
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

bool Transcript::write_transcript()
{
    SaveFile file(write_);
    if (!file.open(transcript_path_)) {
        host_.show_notice("Cannot create file");
        return false;
    }
    for (int i = 0; i < store_.line_count(); ++i)
        if (!file.write(store_.line(i)) || !file.write("\r\n"))
            break;
    switch (file.commit()) {
    case SaveFile::Result::saved:
        text_saved_ = true;
        return true;
    case SaveFile::Result::cannot_create:
        host_.show_notice("Cannot create file");
        return false;
    case SaveFile::Result::write_failed:
        host_.show_notice("I/O error while writing file");
        return false;
    }
    return false;
}

}  // namespace herd
