#include "qt_console/text_window_accessible.h"

#include "qt_console/text_window.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace herd {

namespace {

// These two pointers are shared by every AccessibleEvents in the process, so set_delivery()
// redirects all of them at once.
AccessibleEvents::ActiveProbe active_probe = &QAccessible::isActive;
AccessibleEvents::Deliver deliver = &QAccessible::updateAccessibility;

// Counts lines that have left the store as well as those still in it, so the figure keeps growing
// once old lines are dropped: 900 dropped and 100 kept give 1000.
std::int64_t lines_written(const LineStore& s)
{
    return s.dropped() + s.line_count();
}

}  // namespace

// ---------------------------------------------------------------------------
// AccessibleEvents

AccessibleEvents::AccessibleEvents(const ConsoleText& text, QWidget* window) : text_(text), window_(window)
{
    QAccessible::installActivationObserver(this);
    focus_watch_ = QObject::connect(qApp, &QApplication::focusChanged, window_, [this](QWidget*, QWidget* now) {
        // After Qt has told of the focus itself: a reader takes the text as
        // the focused object's only once it knows the focus is there.
        if (now == window_)
            QTimer::singleShot(0, window_, [this] { focus_arrived(); });
    });
}

AccessibleEvents::~AccessibleEvents()
{
    // The connection's context is the window, not this object, so Qt would go on calling a lambda
    // that holds a dangling this. The observer registration is a bare pointer too and has to be
    // withdrawn for the same reason.
    QObject::disconnect(focus_watch_);
    QAccessible::removeActivationObserver(this);
}

void AccessibleEvents::set_delivery(ActiveProbe probe, Deliver to)
{
    active_probe = probe ? probe : &QAccessible::isActive;
    deliver = to ? to : &QAccessible::updateAccessibility;
}

void AccessibleEvents::accessibilityActiveChanged(bool active)
{
    // Someone listens from now on: what the console shows is told to them at
    // once, though nothing changes until the next key.
    if (active)
        QTimer::singleShot(0, window_, [this] {
            // flush() does nothing while pending_ is zero, so a change is noted first. If
            // told_valid_ is false, send() then starts from an empty text and the whole view is
            // told.
            note_change(CHANGE_TEXT);
            flush();
        });
}

// Picks the text every query is answered from. The result can be a reference to told_, which the
// next send() overwrites, so callers finish their offset arithmetic before they flush the window.
const RowText& AccessibleEvents::shown() const
{
    static const RowText nothing_told;
    if (!active_probe())
        return text_.now();
    // Between the start of listening and the first round the answer is an empty text, since the
    // client has not been sent any insertion yet.
    return told_valid_ ? told_ : nothing_told;
}

bool AccessibleEvents::hold_bulk()
{
    // Output that pours in is told once it has stopped: a reader that spoke
    // the screens passed on the way would still be speaking them, long
    // stale, when the run has ended. Growth is seen at each flush, which
    // comes at the display's pace while lines arrive.
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t written = lines_written(text_.console().store());
    if (written != lines_seen_) {
        lines_seen_ = written;
        last_growth_ = now;
    }
    if (written - told_lines_ <= BULK_LINES)
        return false;
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_growth_).count();
    if (quiet >= BULK_INTERVAL_MS)
        return false;
    if (!held_) {
        held_ = true;
        QTimer::singleShot(BULK_INTERVAL_MS - static_cast<int>(quiet), window_, [this] {
            held_ = false;
            flush();
        });
    }
    return true;
}

void AccessibleEvents::send()
{
    const unsigned what = pending_;
    pending_ = 0;
    if (!active_probe()) {
        // Whoever listens next is told the text as it is then.
        told_valid_ = false;
        return;
    }
    if (what & CHANGE_CAPTION) {
        // The console goes by its caption: a save renames it.
        QAccessibleEvent renamed(window_, QAccessible::NameChanged);
        deliver(&renamed);
    }
    if (told_valid_ && hold_bulk()) {
        pending_ = what & ~unsigned{CHANGE_CAPTION};
        return;
    }

    const RowText before = told_valid_ ? told_ : RowText{};
    // What the interface answers moves on first: Qt reads the caret for its
    // event from it.
    told_ = text_.now();
    told_valid_ = true;
    told_lines_ = lines_written(text_.console().store());
    // Scrolled away from the line being typed: the rows that came into view
    // end at the caret, and are told last.
    const bool scrolled = told_.caret < 0;
    if (scrolled)
        told_.caret = scrolled_caret(before, told_);
    std::vector<TextEdit> edits = edits_between(before, told_, MAX_INSERT);
    if (scrolled)
        end_insertions_at(edits, told_.caret);
    tell(before, told_, edits);
    if (!edits.empty() && window_->hasFocus())
        told_in_focus_ = true;
    if (told_.caret >= 0 && (!edits.empty() || told_.caret != before.caret)) {
        QAccessibleTextCursorEvent moved(window_, told_.caret);
        deliver(&moved);
    }
    if (told_.selection != before.selection) {
        const bool any = told_.selection.end > told_.selection.begin;
        QAccessibleTextSelectionEvent selected(window_, any ? told_.selection.begin : -1,
                                               any ? told_.selection.end : -1);
        deliver(&selected);
    }
}

void AccessibleEvents::tell(const RowText& from, const RowText& to, const std::vector<TextEdit>& edits)
{
    const std::vector<std::u16string> texts = reader_texts(from, to, edits);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const TextEdit& e = edits[i];
        const QString t = QString::fromStdU16String(texts[i]);
        if (e.kind == TextEdit::removed) {
            QAccessibleTextRemoveEvent removed(window_, e.position, t);
            deliver(&removed);
        } else {
            QAccessibleTextInsertEvent inserted(window_, e.position, t);
            deliver(&inserted);
        }
    }
}

void AccessibleEvents::focus_arrived()
{
    // The focus may have moved on before this turn came: then the focus
    // that comes back is the one to tell it with.
    if (told_in_focus_ || !told_valid_ || !active_probe() || !window_->hasFocus())
        return;
    told_in_focus_ = true;
    // The first prompt is written before the window has the focus; a reader
    // that heard it then let it pass.
    tell_again();
}

void AccessibleEvents::tell_again()
{
    if (!told_valid_ || !active_probe() || told_.length() == 0)
        return;
    std::vector<TextEdit> again{{TextEdit::removed, 0, told_.bytes()}};
    const std::vector<TextEdit> whole = edits_between(RowText{}, told_, MAX_INSERT);
    again.insert(again.end(), whole.begin(), whole.end());
    tell(told_, told_, again);
    if (told_.caret >= 0) {
        QAccessibleTextCursorEvent moved(window_, told_.caret);
        deliver(&moved);
    }
}

// ---------------------------------------------------------------------------
// TextWindowAccessible

namespace {

TextUnit unit_of(QAccessible::TextBoundaryType type)
{
    // The line cases leave the switch rather than return, so a boundary value not listed here is
    // treated as a line too.
    switch (type) {
    case QAccessible::CharBoundary:
        return TextUnit::character;
    case QAccessible::WordBoundary:
        return TextUnit::word;
    case QAccessible::NoBoundary:
        return TextUnit::whole;
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
        break;
    }
    // The console has no sentences or paragraphs beyond its lines.
    return TextUnit::line;
}

// Qt's own text widgets read -2 as the caret.
int resolve(const RowText& text, int offset)
{
    return offset == -2 ? text.caret : offset;
}

// Characters begin..end of the reader's text, clamped to it.
QString reader_slice(const RowText& text, int begin, int end)
{
    begin = std::clamp(begin, 0, text.length());
    end = std::clamp(end, begin, text.length());
    return QString::fromUtf16(text.reader_text().data() + begin, end - begin);
}

QString piece(const RowText& text, std::optional<TextRange> r, int* startOffset, int* endOffset)
{
    if (!r) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = r->begin;
    *endOffset = r->end;
    return reader_slice(text, r->begin, r->end);
}

}  // namespace

QAccessible::Role text_window_role()
{
    return QAccessible::Terminal;
}

TextWindowAccessible::TextWindowAccessible(TextWindow* window)
    : QAccessibleWidget(window, text_window_role(), QStringLiteral("Input/Output"))
{
}

QString TextWindowAccessible::caption() const
{
    return QString::fromLatin1(text_window()->console().caption().c_str());
}

TextWindow* TextWindowAccessible::text_window() const
{
    return static_cast<TextWindow*>(widget());
}

const RowText& TextWindowAccessible::shown() const
{
    return text_window()->accessible_events().shown();
}

// Callers check that offset lies within 0..length() before asking. The text can be older than the
// store while a round is held back, which is how a row may have no line any more.
std::pair<int, int> TextWindowAccessible::position_of(int offset) const
{
    const RowText& t = shown();
    const int r = t.row_at(offset);
    const std::int64_t line = t.first_row() + r - text_window()->console().store().dropped();
    return {line < 0 ? -1 : static_cast<int>(line), offset - t.row_start(r)};
}

QString TextWindowAccessible::text(QAccessible::Text t) const
{
    // Named as its sub-window is captioned ("Input/Output", a transcript's
    // title after Save As), so a screen reader takes the sub-window for the
    // console's own frame and does not speak it as a panel of its own.
    if (t == QAccessible::Name)
        return caption();
    return QAccessibleWidget::text(t);
}

QAccessible::State TextWindowAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

// childCount(), child() and indexOfChild() all go through this list, so their indexes agree.
// Leaving out the viewport shifts the base class's numbering: if it comes first there, base child
// 1 is child 0 here.
std::vector<QAccessibleInterface*> TextWindowAccessible::children() const
{
    std::vector<QAccessibleInterface*> out;
    const QWidget* viewport = text_window()->viewport();
    for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i) {
        QAccessibleInterface* c = QAccessibleWidget::child(i);
        if (c && c->object() != viewport)
            out.push_back(c);
    }
    return out;
}

int TextWindowAccessible::childCount() const
{
    return static_cast<int>(children().size());
}

QAccessibleInterface* TextWindowAccessible::child(int index) const
{
    const auto c = children();
    return index >= 0 && index < static_cast<int>(c.size()) ? c[static_cast<std::size_t>(index)] : nullptr;
}

int TextWindowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto c = children();
    const auto it = std::find(c.begin(), c.end(), child);
    return it == c.end() ? -1 : static_cast<int>(it - c.begin());
}

QAccessibleInterface* TextWindowAccessible::childAt(int x, int y) const
{
    // Over the text the window itself is hit; elsewhere a scroll bar may be.
    const QWidget* viewport = text_window()->viewport();
    if (QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()).contains(x, y))
        return nullptr;
    for (QAccessibleInterface* c : children())
        if (c->rect().contains(x, y))
            return c;
    return nullptr;
}

void* TextWindowAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The cast must come before the conversion to void*: the text interface is a second base
    // class, at a different address from this, and the caller casts the void* straight back to it.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TextWindowAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const TextRange s = shown().selection;
    // An index other than 0, or an empty selection, yields 0, 0 here, whereas the event in send()
    // uses -1, -1.
    const bool any = selectionIndex == 0 && s.end > s.begin;
    *startOffset = any ? s.begin : 0;
    *endOffset = any ? s.end : 0;
}

int TextWindowAccessible::selectionCount() const
{
    const TextRange s = shown().selection;
    return s.end > s.begin ? 1 : 0;
}

void TextWindowAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection at most: adding replaces it.
    setSelection(0, startOffset, endOffset);
}

void TextWindowAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0 && text_window()->console().selection().active())
        text_window()->console().mouse_press(-1, 0);  // as a click beside the text
}

void TextWindowAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The console selects within one line, as a drag along it does; a span
    // over several lines, or off the text, cannot be held and changes nothing.
    const RowText& t = shown();
    // The offsets may come in either order; 47, 42 selects the same span as 42, 47.
    const int begin = std::min(startOffset, endOffset);
    const int end = std::max(startOffset, endOffset);
    if (selectionIndex != 0 || begin < 0 || end > t.length())
        return;
    const int r = t.row_at(begin);
    if (end > t.row_end(r))
        return;
    const auto [line, pos] = position_of(begin);
    Console& console = text_window()->console();
    // The row may have left the store since the text was told, and then there is no line to press
    // on.
    if (line < 0 || line >= console.store().line_count())
        return;
    console.mouse_press(line, pos);
    // Both ends lie in one row, so the distance between offsets is also the distance between
    // positions: in a row starting at 40, offsets 42 to 47 press at 2 and drag to 7.
    console.mouse_drag(line, pos + (end - begin));
    text_window()->flush();
}

int TextWindowAccessible::cursorPosition() const
{
    return shown().caret;
}

void TextWindowAccessible::setCursorPosition(int position)
{
    // The caret moves only along the line being typed, as Left and Right
    // move it; anywhere else it stays where it is.
    const RowText& t = shown();
    if (position < 0 || position > t.length())
        return;
    Console& console = text_window()->console();
    const auto [line, pos] = position_of(position);
    if (console.fresh_line() || line != console.caret_row())
        return;
    // The number of steps is fixed before the first key: from position 8 to 5 it is three times
    // Left. The loop ends after that many keys whether or not each one moved the caret, and equal
    // positions send none.
    const Key step = pos < console.caret_pos() ? Key::left : Key::right;
    for (int n = std::abs(pos - console.caret_pos()); n > 0; --n)
        console.key(step);
    text_window()->flush();
}

QString TextWindowAccessible::text(int startOffset, int endOffset) const
{
    return reader_slice(shown(), startOffset, endOffset);
}

QString TextWindowAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                           int* endOffset) const
{
    const RowText& t = shown();
    offset = resolve(t, offset);
    std::optional<TextRange> r;
    // An offset equal to length() is allowed, as the caret can stand after the last character.
    // Anything outside leaves r empty, which piece() reports as -1, -1.
    if (offset >= 0 && offset <= t.length())
        r = t.piece_at(offset, unit_of(type));
    return piece(t, r, startOffset, endOffset);
}

QString TextWindowAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                               int* endOffset) const
{
    const RowText& t = shown();
    return piece(t, t.piece_before(resolve(t, offset), unit_of(type)), startOffset, endOffset);
}

QString TextWindowAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                              int* endOffset) const
{
    const RowText& t = shown();
    return piece(t, t.piece_after(resolve(t, offset), unit_of(type)), startOffset, endOffset);
}

int TextWindowAccessible::characterCount() const
{
    return shown().length();
}

QRect TextWindowAccessible::characterRect(int offset) const
{
    // The end offset is accepted and gives the cell just after the last character.
    if (offset < 0 || offset > shown().length())
        return {};
    const TextWindow* w = text_window();
    const Console& c = w->console();
    const auto [line, pos] = position_of(offset);
    if (line < 0)
        return {};
    // Relative to the first visible row and column, so text scrolled out of view gets a rectangle
    // outside the viewport rather than an empty one. With 8-pixel characters, position 12 and
    // first column 10 give x = 16.
    const QPoint top_left((pos - c.first_col()) * w->char_width(), (line - c.first_row()) * w->line_height());
    return QRect(w->viewport()->mapToGlobal(top_left), QSize(w->char_width(), w->line_height()));
}

int TextWindowAccessible::offsetAtPoint(const QPoint& point) const
{
    const TextWindow* w = text_window();
    const QPoint p = w->viewport()->mapFromGlobal(point);
    if (!w->viewport()->rect().contains(p))
        return -1;
    const RowText& t = shown();
    const auto [line, pos] = w->position_at(p, false);
    const std::int64_t r = line + w->console().store().dropped() - t.first_row();
    if (r < 0 || r >= t.rows())
        return -1;
    // Beyond a row's end is its end, as a click there puts it.
    const int row = static_cast<int>(r);
    return t.row_start(row) + std::min(pos, static_cast<int>(t.row(row).size()));
}

void TextWindowAccessible::scrollToSubstring(int startIndex, int)
{
    if (startIndex < 0 || startIndex > shown().length())
        return;
    const auto [line, pos] = position_of(startIndex);
    if (line < 0)
        return;
    Console& c = text_window()->console();
    int row = c.first_row();
    int col = c.first_col();
    if (line < row || line >= row + c.rows_fit())
        row = line;
    if (pos < col || pos >= col + c.cols_fit())
        col = pos;
    c.scroll_to(row, col);
}

QString TextWindowAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    // One font, one colour: the whole text shares its attributes.
    *startOffset = 0;
    *endOffset = shown().length();
    return {};
}

// ---------------------------------------------------------------------------

namespace {

// Returning null lets Qt try its other factories for objects of other classes. Qt takes ownership
// of the interface made here and deletes it.
QAccessibleInterface* text_window_factory(const QString&, QObject* object)
{
    if (auto* w = qobject_cast<TextWindow*>(object))
        return new TextWindowAccessible(w);
    return nullptr;
}

}  // namespace

void install_text_window_accessible()
{
    // The initialiser of a local static runs on the first call alone, so calling this again adds
    // no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(text_window_factory);
        return true;
    }();
    (void)installed;
}

}  // namespace herd
