// Line entry: the caret on the line being typed, the fresh-line and
// read-pending flags, the selection and the mouse drag that makes it, and the
// keys and Edit commands that change the text.
//
// Typed characters go into the last line of the store. Every change of the
// store made here keeps the view, the selection and the drag line in step
// with lines the store drops when it is full, and reports to the host what
// needs drawing again.
#pragma once

#include "console_host.h"
#include "line_store.h"
#include "view.h"

#include <string>
#include <string_view>

namespace herd {

class Transcript;

// The keys that produce no character.
enum class Key { left, right, insert, del, home, end, page_up, page_down, up, down };

struct Selection {
    int line = -1;  // store index; -1: no selection
    int begin = 0;  // first selected position
    int end = 0;    // position after the last selected one
    bool active() const { return line >= 0 && end > begin; }
};

class LineEntry {
public:
    static constexpr int PASTE_LIMIT = 1024;

    LineEntry(LineStore& store, View& view, Transcript& transcript, ConsoleHost& host)
        : store_(store), view_(view), transcript_(transcript), host_(host)
    {
    }

    int caret_pos() const { return caret_; }
    // A store row: line_count() on a fresh line, else the last line.
    int caret_row() const { return fresh_line_ ? store_.line_count() : store_.line_count() - 1; }
    bool fresh_line() const { return fresh_line_; }
    bool read_pending() const { return read_pending_; }
    const Selection& selection() const { return selection_; }
    std::string selected_text() const;
    bool paste_enabled() const { return paste_enabled_; }

    // A read starts to wait; the next Enter clears the flag.
    void set_read_pending() { read_pending_ = true; }

    // A finished line (output or a line from a stream) joins the store: the
    // view to the end first, the caret to column 1 of the row below.
    void add_line(std::string_view text);

    void key_char(unsigned char code);
    void key(Key k);
    // Mouse positions are a store line and a character position on it.
    void mouse_press(int line, int pos);
    void mouse_drag(int line, int pos);
    void mouse_double_click(int line, int pos);

    // The Edit commands; each does nothing when its command is disabled.
    void cut();
    void copy();
    void paste();
    void delete_selection();
    // Paste's rules for text from elsewhere (the primary selection): its
    // first PASTE_LIMIT characters typed one at a time. Needs no Cut or Copy
    // first and leaves Paste's state alone.
    void paste_text(std::string_view text);

private:
    void notify(unsigned what, int first = 0, int last = -1) { host_.console_changed(what, first, last); }
    void notify_view(bool moved)
    {
        if (moved)
            notify(CHANGE_VIEW);
    }
    void lines_dropped(int n);
    void new_line_at_end(std::string_view text);
    void after_line_added();
    void start_line_if_fresh();
    // The one way a byte enters the line being typed, for typing and for
    // Insert alike; `advance` moves the caret past it. False when the store
    // cannot take it.
    bool insert_at_caret(char c, bool advance);
    void type_char(unsigned char c);
    void enter();
    void edited_line(int line);
    bool copy_selection();
    void set_selection(Selection s);

    LineStore& store_;
    View& view_;
    Transcript& transcript_;
    ConsoleHost& host_;

    int caret_ = 0;
    bool fresh_line_ = true;
    bool read_pending_ = false;
    Selection selection_;
    int drag_line_ = -1;  // the line a left-button drag started on, or -1
    int drag_anchor_ = 0;
    bool paste_enabled_ = false;
};

}  // namespace herd
