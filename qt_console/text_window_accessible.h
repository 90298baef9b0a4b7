// The console window as assistive technology sees it.
//
// The text window draws itself, so Qt knows nothing of its text; this tells
// it. The text is every row of the console joined by line feeds: the lines of
// the store, then the fresh row below them when no line is being typed (an
// empty last row, where the caret then stands). Offsets count Latin-1
// characters from the start of the oldest line held.
//
// Nothing here runs unless assistive technology asks: the interface is made
// when Qt queries it, and the change events are worked out only while
// QAccessible::isActive(), once per display frame, when the window flushes.
#pragma once

#include "console/console.h"

#include <QAccessibleWidget>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace herd {

class TextWindow;

// Row and offset arithmetic over the console's line store. The row starts are
// worked out when first asked for after a change and kept until the next.
class ConsoleText {
public:
    explicit ConsoleText(const Console& console) : console_(console) {}

    // The window reports every change; anything that may move characters
    // makes the row starts stale.
    void note_change(unsigned what)
    {
        if (what & (CHANGE_TEXT | CHANGE_LINES))
            ++revision_;
    }

    int rows() const;
    std::string_view row(int r) const;
    int row_start(int r) const;
    // Every row's start, then the length.
    const std::vector<int>& row_starts() const;
    int length() const;
    // The row holding `offset` (a row's line feed belongs to it).
    int row_at(int offset) const;
    int offset_of(int row, int pos) const { return row_start(row) + pos; }
    int caret() const;
    // The selection as offsets; false when there is none.
    bool selection(int* begin, int* end) const;
    // Characters begin..end (clamped) as bytes.
    std::string bytes(int begin, int end) const;
    QString text(int begin, int end) const;

    const Console& console() const { return console_; }

private:
    void refresh() const;

    const Console& console_;
    std::uint64_t revision_ = 0;

    struct Key {
        std::uint64_t revision = ~std::uint64_t{0};
        std::int64_t dropped = -1;
        int lines = -1;
        int chars = -1;
        bool fresh = false;
        bool operator==(const Key&) const = default;
    };
    Key key() const;
    mutable Key cached_;
    mutable std::vector<int> starts_;  // one per row, and the length after them
};

// What assistive technology was last told, and the events that bring it up to
// the console as it is now: lines dropped from a full store are a removal at
// the start, an edit a removal and an insertion where it differs, then the
// caret and the selection. At most one of each per flush, so at the display's
// pace; but while output pours in faster than anyone can listen (more than
// BULK_LINES new lines since last told), at most every BULK_INTERVAL_MS, since
// each such event may carry the whole store.
class AccessibleEvents {
public:
    static constexpr int BULK_LINES = 100;
    static constexpr int BULK_INTERVAL_MS = 250;

    AccessibleEvents(const ConsoleText& text, QObject* window) : text_(text), window_(window) {}

    void note_change(unsigned what) { pending_ |= what; }
    void flush()
    {
        if (pending_)
            send();
    }

    // Whether anyone listens (QAccessible::isActive()) and where the events
    // go (QAccessible::updateAccessibility(), which drops them while nobody
    // listens). Only a platform with a bridge makes anyone listen, so widget
    // tests on the offscreen platform put their own here; null restores Qt's.
    using ActiveProbe = bool (*)();
    using Deliver = void (*)(QAccessibleEvent*);
    static void set_delivery(ActiveProbe probe, Deliver deliver);

private:
    void send();
    void snapshot();
    // Hold bulk output back until BULK_INTERVAL_MS after the last; true when
    // held (a flush is then due by itself).
    bool hold_bulk();

    const ConsoleText& text_;
    QObject* window_;
    unsigned pending_ = 0;
    bool held_ = false;
    std::chrono::steady_clock::time_point last_bulk_{};
    bool told_ = false;  // false until a snapshot is taken while active
    std::string told_text_;
    std::vector<int> told_starts_;  // row starts of told_text_
    int told_lines_ = 0;            // store lines in told_text_
    std::int64_t told_dropped_ = 0;
    int told_caret_ = 0;
    bool told_fresh_ = true;
    // The selection by absolute line (dropped lines counted), so dropping
    // lines before it is no change.
    std::int64_t told_sel_line_ = -1;
    int told_sel_begin_ = 0;
    int told_sel_end_ = 0;
};

// The interface Qt hands to assistive technology for a TextWindow.
class TextWindowAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextWindowAccessible(TextWindow* window);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // The scroll bars are children; the viewport is not: it is where this
    // interface's own text is drawn, and an empty child there would only be
    // in a screen reader's way.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    std::vector<QAccessibleInterface*> children() const;
    TextWindow* text_window() const;
    const ConsoleText& console_text() const;
};

// The role the text window reports: a terminal where this Qt knows one.
QAccessible::Role text_window_role();

// Register the factory that gives a TextWindow its interface (once).
void install_text_window_accessible();

}  // namespace herd
