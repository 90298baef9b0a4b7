// The console: its line store, view, line entry, flags and output channel.
//
// One object per process (the host makes it; tests make fresh ones). It never
// touches a window itself: it tells its ConsoleHost what changed and asks it
// for events, dialogs, the clipboard and the end of the process.
#pragma once

#include "byte_buffer.h"
#include "console_host.h"
#include "line_store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace herd {

// The keys that produce no character.
enum class Key { left, right, insert, del, home, end, page_up, page_down, up, down };

// The menu commands that the console carries out itself; the host does Print,
// About and the Window menu on its own.
enum class Command { save, save_as, exit, undo, cut, copy, paste, del };

struct Selection {
    int line = -1;  // store index; -1: no selection
    int begin = 0;  // first selected position
    int end = 0;    // position after the last selected one
    bool active() const { return line >= 0 && end > begin; }
};

// Codes of the conditions a console operation can raise.
enum ErrorCode : std::int32_t {
    BUFFER_ALLOCATION_FAILED = 10004,
    READ_PAST_END_OF_FILE = 10013,
    ILLEGAL_CHARACTER_IN_NUMERIC_INPUT = 10016,
};

// What the reader keeps from one read to the next: the latest delivery and
// how much of it is used (characters after an inner line feed wait there for
// the next record), and its growable record and value-text storage.
struct ReaderState {
    char delivered[256] = {};
    int delivered_length = 0;
    int delivered_pos = 0;
    ByteBuffer record;
    ByteBuffer value_text;
};

class Console {
public:
    static constexpr int TRANSFER_SIZE = 256;  // console_write hand-over
    static constexpr int READ_ROOM = 256;      // console_read_line delivery
    static constexpr int PASTE_LIMIT = 1024;

    explicit Console(ConsoleHost& host) : host_(host) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    ConsoleHost& host() { return host_; }

    // Obtain the line store; false when it cannot be had.
    bool open() { return store_.allocate(); }

    // --- the two primitive operations ---------------------------------------
    // One new line from `text` minus one trailing LF, then one trailing CR.
    // Attends to events afterwards. Returns `length`.
    int console_write(const char* text, int length, Stream stream = Stream::output);
    // Wait for Enter (or ask the host's line source); deliver at most 254
    // characters of the last line plus CR LF into `buffer` (READ_ROOM bytes).
    // Returns the number delivered, 0 when a line source has run dry.
    int console_read_line(char* buffer);

    // --- the host feeds these from its events -------------------------------
    void key_char(unsigned char code);
    void key(Key k);
    void command(Command c);
    bool command_enabled(Command c) const;
    // Mouse positions are a store line and a character position on it.
    void mouse_press(int line, int pos);
    void mouse_drag(int line, int pos);
    void mouse_double_click(int line, int pos);
    // The frame's close request and File, Exit.
    void request_close();
    // The window's size in whole rows and columns of characters.
    void set_view_size(int rows, int cols);
    // Scroll bars; clamped to the ranges below.
    void scroll_to(int first_row, int first_col);

    // --- what a host reads to draw ------------------------------------------
    const LineStore& store() const { return store_; }
    int first_row() const { return first_row_; }
    int first_col() const { return first_col_; }
    int rows_fit() const { return rows_fit_; }
    int cols_fit() const { return cols_fit_; }
    int max_first_row() const;
    int max_first_col() const;
    // The caret: a store row (line_count() on a fresh line) and position.
    int caret_row() const { return fresh_line_ ? store_.line_count() : store_.line_count() - 1; }
    int caret_pos() const { return caret_; }
    bool fresh_line() const { return fresh_line_; }
    bool read_pending() const { return read_pending_; }
    const Selection& selection() const { return selection_; }
    std::string selected_text() const;
    bool paste_enabled() const { return paste_enabled_; }
    const std::string& caption() const { return caption_; }

    // --- end of run and the transcript ----------------------------------------
    bool run_finished() const { return run_finished_; }
    bool close_confirmed() const { return close_confirmed_; }
    bool text_saved() const { return text_saved_; }
    const std::string& transcript_path() const { return transcript_path_; }
    const std::string& transcript_title() const { return transcript_title_; }
    // Never return: the end-of-run wait, ended by closing the console.
    [[noreturn]] void wait_for_close(int status);
    // Release the output channel's buffers (what stopping closes).
    void close_channels();

    // --- output channel: used by the record writers ---------------------------
    ByteBuffer& record_buffer() { return record_; }
    ByteBuffer& number_buffer() { return number_; }
    char* transfer_buffer() { return transfer_; }
    // Storage for the record, number and reader buffers; tests swap it.
    void set_allocator(ReallocateFn fn);

    // --- test and host seams ------------------------------------------------
    // The transcript's writes go through this (write(2)-shaped) so a test can
    // make one fail part-way.
    using WriteFn = long (*)(int fd, const void* data, unsigned long size);
    void set_transcript_writer(WriteFn fn) { transcript_write_ = fn; }

    // Carried out by the Save, Save As and closing paths; public for tests.
    bool ask_to_save();          // true: go on closing; false: stay
    bool ask_transcript_name();  // true when a name was chosen
    void write_transcript();
    void save();
    void save_as();

private:
    void notify(unsigned what, int first = 0, int last = -1) { host_.console_changed(what, first, last); }
    bool shows_end() const;
    void jump_to_end_if_out_of_view();
    // Rules that follow a new line: caret below it, sideways reset, one row up.
    void after_line_added();
    void add_line(std::string_view text);
    void lines_dropped(int n);
    void type_char(unsigned char c);
    void enter();
    void start_line_if_fresh();
    void edited_line(int line);
    void delete_selection();
    bool copy_selection();
    void paste();
    void set_selection(Selection s);
    void set_commands_changed() { notify(CHANGE_COMMANDS); }
    void keep_caret_in_view();

    ConsoleHost& host_;
    LineStore store_;

    int first_row_ = 0;
    int first_col_ = 0;
    // Until the host measures its window.
    int rows_fit_ = 25;
    int cols_fit_ = 80;

    int caret_ = 0;
    bool fresh_line_ = true;
    bool read_pending_ = false;
    Selection selection_;
    int drag_line_ = -1;  // the line a left-button drag started on, or -1
    int drag_anchor_ = 0;
    bool paste_enabled_ = false;

    bool run_finished_ = false;
    bool close_confirmed_ = false;
    bool text_saved_ = false;
    int exit_status_ = 0;
    std::string transcript_path_;
    std::string transcript_title_;
    std::string caption_ = "Input/Output";

    ByteBuffer record_;
    ByteBuffer number_;
    char transfer_[TRANSFER_SIZE] = {};
    WriteFn transcript_write_ = nullptr;

    ReaderState reader_;

public:
    // Only the reader touches this.
    ReaderState& reader_state() { return reader_; }
};

}  // namespace herd
