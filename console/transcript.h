// The transcript: the text_saved flag, transcript_path and its title, the
// text window's caption, and Save, Save As, the save prompt and the write.
#pragma once

#include "console_host.h"
#include "line_store.h"
#include "save_file.h"

#include <string>

namespace herd {

class Transcript {
public:
    // write(2)-shaped, so that a test can make a write fail part-way.
    using WriteFn = SaveFile::WriteFn;

    Transcript(const LineStore& store, ConsoleHost& host) : store_(store), host_(host) {}

    bool text_saved() const { return text_saved_; }
    // An output line or an edit of a line's characters.
    void mark_changed() { text_saved_ = false; }
    const std::string& transcript_path() const { return transcript_path_; }
    const std::string& transcript_title() const { return transcript_title_; }
    const std::string& caption() const { return caption_; }

    // File, Save: Save As while there is no path yet.
    void save();
    // File, Save As...: the dialog, the caption, the write.
    void save_as();
    // The question on closing. True: go on closing; false: stay (Cancel, or
    // Yes with a write that failed).
    bool ask_to_save();

    // Tests make a write fail part-way with a writer of their own.
    void set_writer(WriteFn fn) { write_ = fn; }

private:
    // The file-save dialog; true when a name was chosen.
    bool ask_transcript_name();
    // Every line of the store to transcript_path, each ended by CR LF. A
    // failure is shown to the user and leaves text_saved as it was. True when
    // the file was written.
    bool write_transcript();

    const LineStore& store_;
    ConsoleHost& host_;
    bool text_saved_ = false;
    std::string transcript_path_;
    std::string transcript_title_;
    std::string caption_ = "Input/Output";
    WriteFn write_ = nullptr;
};

}  // namespace herd
