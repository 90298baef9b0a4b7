// The console window as assistive technology sees it: the Qt side of the
// reader's text (console/console_text.h), which works out every answer.
//
// Nothing here runs unless assistive technology asks: the interface is made
// when Qt queries it, and the change events are worked out only while
// QAccessible::isActive(), once per display frame, when the window flushes.
#pragma once

#include "console/console_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

#include <chrono>
#include <cstdint>

class QWidget;

namespace herd {

class TextWindow;

// What assistive technology was told, and the events that bring it up to the
// console's reader text as it is now: rows that leave the view are removals,
// rows that come into it insertions, an edit a removal and an insertion where
// it differs, then the caret and the selection. At most one round per flush,
// so at the display's pace; but output that pours in faster than anyone can
// listen (more than BULK_LINES new lines since last told) is told once it has
// stopped for BULK_INTERVAL_MS: the screen it ends on, not the ones passed on
// the way. No insertion carries more than MAX_INSERT characters.
//
// While the view is scrolled away from the line being typed, the caret
// stands at the end of the lowest row that scrolled into view
// (scrolled_caret), and those rows are told last, ending there: a screen
// reader speaks an insertion that ends at the caret as a terminal's output,
// where it drops text that comes without a cause. The next typed key brings
// the view, and so the caret, back to the line being typed.
//
// While anyone listens, the interface answers from what was told, so a
// client that rebuilds the text from the events always agrees with what it
// reads; the first round after assistive technology arrives tells the whole
// view, so a reader that was there before the first prompt hears it. A
// screen reader takes in only text where the focus is: what was told before
// the console first had the focus is told again when it gets it (removed and
// inserted, so the text stays as it was).
class AccessibleEvents : private QAccessible::ActivationObserver {
public:
    static constexpr int BULK_LINES = 100;
    static constexpr int BULK_INTERVAL_MS = 250;
    static constexpr int MAX_INSERT = 4096;

    AccessibleEvents(const ConsoleText& text, QWidget* window);
    ~AccessibleEvents() override;
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    void note_change(unsigned what) { pending_ |= what; }
    void flush()
    {
        if (pending_)
            send();
    }

    // The text as assistive technology is to read it now.
    const RowText& shown() const;
    // What was told, told again (removed and inserted, so the text stays as
    // it was), for a reader to speak the rows in view: when the user has
    // gone to the console on purpose.
    void tell_again();

    // Whether anyone listens (QAccessible::isActive()) and where the events
    // go (QAccessible::updateAccessibility(), which drops them while nobody
    // listens). Only a platform with a bridge makes anyone listen, so widget
    // tests on the offscreen platform put their own here; null restores Qt's.
    using ActiveProbe = bool (*)();
    using Deliver = void (*)(QAccessibleEvent*);
    static void set_delivery(ActiveProbe probe, Deliver deliver);

private:
    void accessibilityActiveChanged(bool active) override;
    void send();
    // Hold bulk output back until it has stopped for BULK_INTERVAL_MS; true
    // when held (a flush is then due by itself).
    bool hold_bulk();
    void focus_arrived();
    void tell(const RowText& from, const RowText& to, const std::vector<TextEdit>& edits);

    const ConsoleText& text_;
    QWidget* window_;
    QMetaObject::Connection focus_watch_;
    bool told_in_focus_ = false;  // a round was told while the console had the focus
    unsigned pending_ = 0;
    bool held_ = false;
    std::chrono::steady_clock::time_point last_growth_{};  // the last flush that saw new lines
    std::int64_t lines_seen_ = 0;
    bool told_valid_ = false;  // false until a round is told while active
    RowText told_;
    std::int64_t told_lines_ = 0;  // lines ever written when told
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
    QString caption() const;
    const RowText& shown() const;
    // The store line and position of an offset into shown(); the line is
    // -1 when it has left the store.
    std::pair<int, int> position_of(int offset) const;
};

// The role the text window reports: a terminal where this Qt knows one.
QAccessible::Role text_window_role();

// Register the factory that gives a TextWindow its interface (once).
void install_text_window_accessible();

}  // namespace herd
