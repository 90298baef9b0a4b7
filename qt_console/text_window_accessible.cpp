#include "qt_console/text_window_accessible.h"

#include "qt_console/text_window.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace herd {

// ---------------------------------------------------------------------------
// ConsoleText

ConsoleText::Key ConsoleText::key() const
{
    const LineStore& s = console_.store();
    return {revision_, s.dropped(), s.line_count(), s.char_count(), console_.fresh_line()};
}

void ConsoleText::refresh() const
{
    const Key k = key();
    if (k == cached_)
        return;
    cached_ = k;
    const int n = rows();
    starts_.resize(static_cast<std::size_t>(n) + 1);
    int at = 0;
    for (int r = 0; r < n; ++r) {
        starts_[static_cast<std::size_t>(r)] = at;
        at += static_cast<int>(row(r).size()) + 1;
    }
    starts_[static_cast<std::size_t>(n)] = at - 1;  // no line feed after the last row
}

int ConsoleText::rows() const
{
    const int lines = console_.store().line_count();
    return console_.fresh_line() || lines == 0 ? lines + 1 : lines;
}

std::string_view ConsoleText::row(int r) const
{
    return r >= 0 && r < console_.store().line_count() ? console_.store().line(r) : std::string_view();
}

int ConsoleText::row_start(int r) const
{
    refresh();
    return starts_[static_cast<std::size_t>(std::clamp(r, 0, rows()))];
}

const std::vector<int>& ConsoleText::row_starts() const
{
    refresh();
    return starts_;
}

int ConsoleText::length() const
{
    refresh();
    return starts_.back();
}

int ConsoleText::row_at(int offset) const
{
    refresh();
    const auto first = starts_.begin();
    const auto last = starts_.end() - 1;  // the length, not a row
    const auto it = std::upper_bound(first, last, offset);
    return std::clamp(static_cast<int>(it - first) - 1, 0, rows() - 1);
}

int ConsoleText::caret() const
{
    const int r = console_.caret_row();
    const int pos = std::clamp(console_.caret_pos(), 0, static_cast<int>(row(r).size()));
    return offset_of(r, pos);
}

bool ConsoleText::selection(int* begin, int* end) const
{
    const Selection& s = console_.selection();
    if (!s.active())
        return false;
    *begin = offset_of(s.line, s.begin);
    *end = offset_of(s.line, s.end);
    return true;
}

std::string ConsoleText::bytes(int begin, int end) const
{
    const int total = length();
    begin = std::clamp(begin, 0, total);
    end = std::clamp(end, begin, total);
    std::string out;
    out.reserve(static_cast<std::size_t>(end - begin));
    const int n = rows();
    for (int r = row_at(begin); r < n && row_start(r) < end; ++r) {
        const int start = row_start(r);
        const std::string_view t = row(r);
        const int from = std::max(begin, start) - start;
        const int to = std::min(end - start, static_cast<int>(t.size()));
        if (to > from)
            out.append(t.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
        if (r + 1 < n && start + static_cast<int>(t.size()) >= begin && start + static_cast<int>(t.size()) < end)
            out.push_back('\n');
    }
    return out;
}

QString ConsoleText::text(int begin, int end) const
{
    const std::string b = bytes(begin, end);
    return QString::fromLatin1(b.data(), static_cast<qsizetype>(b.size()));
}

// ---------------------------------------------------------------------------
// AccessibleEvents

namespace {

QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

namespace {
AccessibleEvents::ActiveProbe active_probe = &QAccessible::isActive;
AccessibleEvents::Deliver deliver = &QAccessible::updateAccessibility;
}  // namespace

void AccessibleEvents::set_delivery(ActiveProbe probe, Deliver to)
{
    active_probe = probe ? probe : &QAccessible::isActive;
    deliver = to ? to : &QAccessible::updateAccessibility;
}

void AccessibleEvents::snapshot()
{
    const LineStore& s = text_.console().store();
    told_text_ = text_.bytes(0, text_.length());
    told_starts_ = text_.row_starts();
    told_lines_ = s.line_count();
    told_dropped_ = s.dropped();
    told_caret_ = text_.caret();
    told_fresh_ = text_.console().fresh_line();
    const Selection& sel = text_.console().selection();
    told_sel_line_ = sel.active() ? told_dropped_ + sel.line : -1;
    told_sel_begin_ = sel.active() ? sel.begin : 0;
    told_sel_end_ = sel.active() ? sel.end : 0;
    told_ = true;
}

bool AccessibleEvents::hold_bulk()
{
    const LineStore& s = text_.console().store();
    const std::int64_t added = s.dropped() + s.line_count() - told_dropped_ - told_lines_;
    if (added <= BULK_LINES)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_bulk_).count();
    if (since >= BULK_INTERVAL_MS) {
        last_bulk_ = now;
        return false;
    }
    if (!held_) {
        held_ = true;
        QTimer::singleShot(BULK_INTERVAL_MS - static_cast<int>(since), window_, [this] {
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
        // Whoever listens next starts from the text as it is then.
        told_ = false;
        return;
    }
    if (!told_) {
        snapshot();
        return;
    }
    if (hold_bulk()) {
        pending_ = what;
        return;
    }

    bool text_sent = false;
    // Enter at the end of a typed line adds no line, but the fresh row
    // below it is a line feed more.
    if ((what & (CHANGE_TEXT | CHANGE_LINES)) || text_.console().fresh_line() != told_fresh_) {
        const std::string now = text_.bytes(0, text_.length());
        std::string_view rest(told_text_);

        // Lines dropped from the front of a full store since last time.
        const std::int64_t dropped = text_.console().store().dropped() - told_dropped_;
        if (dropped > 0) {
            const std::size_t rows = told_starts_.size() - 1;
            const std::size_t cut = static_cast<std::uint64_t>(dropped) < rows
                                        ? static_cast<std::size_t>(told_starts_[static_cast<std::size_t>(dropped)])
                                        : rest.size();
            QAccessibleTextRemoveEvent removed(window_, 0, latin1(rest.substr(0, cut)));
            deliver(&removed);
            rest.remove_prefix(cut);
            text_sent = true;
        }

        // What is left differs from now in one span at most: lines are added
        // at the end, typing edits the last line, Delete one line's span.
        const std::size_t common = std::min(rest.size(), now.size());
        std::size_t p = 0;
        while (p < common && rest[p] == now[p])
            ++p;
        std::size_t s = 0;
        while (s < common - p && rest[rest.size() - 1 - s] == now[now.size() - 1 - s])
            ++s;
        if (rest.size() - s > p) {
            QAccessibleTextRemoveEvent removed(window_, static_cast<int>(p), latin1(rest.substr(p, rest.size() - s - p)));
            deliver(&removed);
            text_sent = true;
        }
        if (now.size() - s > p) {
            QAccessibleTextInsertEvent inserted(window_, static_cast<int>(p),
                                                latin1(std::string_view(now).substr(p, now.size() - s - p)));
            deliver(&inserted);
            text_sent = true;
        }
    }

    const int caret = text_.caret();
    if (text_sent || caret != told_caret_) {
        QAccessibleTextCursorEvent moved(window_, caret);
        deliver(&moved);
    }

    const Selection& sel = text_.console().selection();
    const std::int64_t sel_line = sel.active() ? text_.console().store().dropped() + sel.line : -1;
    if (sel_line != told_sel_line_ || (sel.active() && (sel.begin != told_sel_begin_ || sel.end != told_sel_end_))) {
        int begin = -1;
        int end = -1;
        text_.selection(&begin, &end);
        QAccessibleTextSelectionEvent selected(window_, begin, end);
        deliver(&selected);
    }

    snapshot();
}

// ---------------------------------------------------------------------------
// TextWindowAccessible

namespace {

struct Span {
    int begin;
    int end;
};

// The piece of the text of `type` that holds `offset` (0 <= offset <= length;
// at the length, the empty piece there). Words are runs of non-blank
// characters with the blanks after them, as the console's double-click sees
// them; blanks that open a row are a piece of their own, and so is each line
// feed. The console has no sentences or paragraphs beyond its lines.
Span piece_at(const ConsoleText& text, int offset, QAccessible::TextBoundaryType type)
{
    const int length = text.length();
    switch (type) {
    case QAccessible::NoBoundary:
        return {0, length};
    case QAccessible::CharBoundary:
        return {offset, std::min(offset + 1, length)};
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary: {
        const int r = text.row_at(offset);
        return {text.row_start(r), std::min(text.row_start(r + 1), length)};
    }
    case QAccessible::WordBoundary:
        break;
    }
    const int r = text.row_at(offset);
    const int start = text.row_start(r);
    const std::string_view t = text.row(r);
    const int len = static_cast<int>(t.size());
    const int pos = offset - start;
    if (pos >= len)
        return {offset, std::min(offset + 1, length)};  // the line feed, or the end
    auto blank = [&t](int i) { return t[static_cast<std::size_t>(i)] == ' '; };
    int b = pos;
    while (b > 0 && blank(b - 1) && blank(b))
        --b;
    int e = b;
    if (b == 0 && blank(0)) {
        while (e < len && blank(e))
            ++e;
        return {start, start + e};
    }
    while (b > 0 && !blank(b - 1))
        --b;
    e = b;
    while (e < len && !blank(e))
        ++e;
    while (e < len && blank(e))
        ++e;
    return {start + b, start + e};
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

TextWindow* TextWindowAccessible::text_window() const
{
    return static_cast<TextWindow*>(widget());
}

const ConsoleText& TextWindowAccessible::console_text() const
{
    return text_window()->console_text();
}

QString TextWindowAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Input/Output");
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
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TextWindowAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    if (selectionIndex != 0 || !console_text().selection(startOffset, endOffset))
        *startOffset = *endOffset = 0;
}

int TextWindowAccessible::selectionCount() const
{
    return console_text().console().selection().active() ? 1 : 0;
}

void TextWindowAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection at most: adding replaces it.
    setSelection(0, startOffset, endOffset);
}

void TextWindowAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0 && selectionCount() == 1)
        text_window()->console().mouse_press(-1, 0);  // as a click beside the text
}

void TextWindowAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The console selects within one line, as a drag along it does; a span
    // over several lines cannot be held and is refused.
    const ConsoleText& text = console_text();
    if (selectionIndex != 0)
        return;
    const int length = text.length();
    const int begin = std::clamp(std::min(startOffset, endOffset), 0, length);
    const int end = std::clamp(std::max(startOffset, endOffset), 0, length);
    const int r = text.row_at(begin);
    const int start = text.row_start(r);
    if (r >= text.console().store().line_count() || end - start > static_cast<int>(text.row(r).size()))
        return;
    Console& console = text_window()->console();
    console.mouse_press(r, begin - start);
    console.mouse_drag(r, end - start);
}

int TextWindowAccessible::cursorPosition() const
{
    return console_text().caret();
}

void TextWindowAccessible::setCursorPosition(int)
{
    // The caret goes where the console puts it: only its keys move it, and
    // only along the line being typed.
}

QString TextWindowAccessible::text(int startOffset, int endOffset) const
{
    return console_text().text(startOffset, endOffset);
}

namespace {

// Qt's own text widgets read -2 as the caret.
int resolve(const ConsoleText& text, int offset)
{
    return offset == -2 ? text.caret() : offset;
}

QString none(int* startOffset, int* endOffset)
{
    *startOffset = *endOffset = -1;
    return {};
}

}  // namespace

QString TextWindowAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                           int* endOffset) const
{
    const ConsoleText& text = console_text();
    offset = resolve(text, offset);
    if (offset < 0 || offset > text.length())
        return none(startOffset, endOffset);
    const Span s = piece_at(text, offset, type);
    *startOffset = s.begin;
    *endOffset = s.end;
    return text.text(s.begin, s.end);
}

QString TextWindowAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                               int* endOffset) const
{
    const ConsoleText& text = console_text();
    offset = resolve(text, offset);
    if (offset < 0 || offset > text.length())
        return none(startOffset, endOffset);
    const Span at = piece_at(text, offset, type);
    if (at.begin == 0)
        return none(startOffset, endOffset);
    const Span s = piece_at(text, at.begin - 1, type);
    *startOffset = s.begin;
    *endOffset = s.end;
    return text.text(s.begin, s.end);
}

QString TextWindowAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                                              int* endOffset) const
{
    const ConsoleText& text = console_text();
    offset = resolve(text, offset);
    const int length = text.length();
    if (offset < 0 || offset > length)
        return none(startOffset, endOffset);
    const Span at = piece_at(text, offset, type);
    if (at.begin == at.end)
        return none(startOffset, endOffset);  // the end: nothing after it
    const Span s = piece_at(text, at.end, type);
    if (s.begin == s.end) {
        // After a final line feed there is still the empty row below it.
        const bool linewise = type == QAccessible::LineBoundary || type == QAccessible::SentenceBoundary ||
                              type == QAccessible::ParagraphBoundary;
        if (!linewise || text.rows() < 2 || text.row_start(text.rows() - 1) != length)
            return none(startOffset, endOffset);
    }
    *startOffset = s.begin;
    *endOffset = s.end;
    return text.text(s.begin, s.end);
}

int TextWindowAccessible::characterCount() const
{
    return console_text().length();
}

QRect TextWindowAccessible::characterRect(int offset) const
{
    const ConsoleText& text = console_text();
    if (offset < 0 || offset > text.length())
        return {};
    const TextWindow* w = text_window();
    const Console& c = text.console();
    const int r = text.row_at(offset);
    const int pos = offset - text.row_start(r);
    const QPoint top_left((pos - c.first_col()) * w->char_width(), (r - c.first_row()) * w->line_height());
    return QRect(w->viewport()->mapToGlobal(top_left), QSize(w->char_width(), w->line_height()));
}

int TextWindowAccessible::offsetAtPoint(const QPoint& point) const
{
    const TextWindow* w = text_window();
    const QPoint p = w->viewport()->mapFromGlobal(point);
    if (!w->viewport()->rect().contains(p))
        return -1;
    const ConsoleText& text = console_text();
    const auto [r, pos] = w->position_at(p, false);
    if (r >= text.rows())
        return -1;
    // Beyond a row's end is its end, as a click there puts it.
    return text.offset_of(r, std::min(pos, static_cast<int>(text.row(r).size())));
}

void TextWindowAccessible::scrollToSubstring(int startIndex, int)
{
    const ConsoleText& text = console_text();
    if (startIndex < 0 || startIndex > text.length())
        return;
    Console& c = text_window()->console();
    const int r = text.row_at(startIndex);
    const int pos = startIndex - text.row_start(r);
    int row = c.first_row();
    int col = c.first_col();
    if (r < row || r >= row + c.rows_fit())
        row = r;
    if (pos < col || pos >= col + c.cols_fit())
        col = pos;
    c.scroll_to(row, col);
}

QString TextWindowAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    // One font, one colour: the whole text shares its attributes.
    *startOffset = 0;
    *endOffset = console_text().length();
    return {};
}

// ---------------------------------------------------------------------------

namespace {

QAccessibleInterface* text_window_factory(const QString&, QObject* object)
{
    if (auto* w = qobject_cast<TextWindow*>(object))
        return new TextWindowAccessible(w);
    return nullptr;
}

}  // namespace

void install_text_window_accessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(text_window_factory);
        return true;
    }();
    (void)installed;
}

}  // namespace herd
