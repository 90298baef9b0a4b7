/*
 * Draws the console's lines in a scrolling view and turns keys, mouse and scroll bars into calls
 * on the console. The input handlers draw nothing: reported changes widen a dirty line range in
 * note_change and start a timer. When it fires, flush compares the console's view with the shown_
 * fields, its record of the previous flush, then moves or invalidates pixels, and paintEvent draws
 * what was invalidated. Everything sits on a grid of fixed cells, so rows and columns convert to
 * pixels by char_width_ and line_height_ alone.
 */
#include "text_window.h"

#include "shortcut_keys.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace herd {

namespace {

// One display frame: lines written faster than this share a paint.
constexpr int PAINT_INTERVAL_MS = 16;

// Control codes have no glyph of fixed width; they keep their column blank so
// the columns after them still line up.
bool drawable(unsigned char c)
{
    // Bytes are read as Latin-1: 0x7F to 0x9F are control codes too. The argument is unsigned
    // because a signed char would put 0xA0 and above below zero.
    return (c >= 0x20 && c < 0x7F) || c >= 0xA0;
}

struct KeyMap {
    Qt::Key qt;
    Key key;
};

// Matched whatever the modifiers, so Shift+Left also arrives as Key::left.
constexpr KeyMap EDIT_KEYS[] = {
    {Qt::Key_Left, Key::left},       {Qt::Key_Right, Key::right},   {Qt::Key_Insert, Key::insert},
    {Qt::Key_Delete, Key::del},      {Qt::Key_Home, Key::home},     {Qt::Key_End, Key::end},
    {Qt::Key_PageUp, Key::page_up},  {Qt::Key_PageDown, Key::page_down},
    {Qt::Key_Up, Key::up},           {Qt::Key_Down, Key::down},
};

}  // namespace

TextWindow::TextWindow(Console& console, QWidget* parent) : QAbstractScrollArea(parent), console_(console)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(font());
    // At least 1, as both cell sizes are used as divisors.
    char_width_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    line_height_ = std::max(1, fm.height());
    ascent_ = fm.ascent();
    raw_font_ = QRawFont::fromFont(font());
    for (int b = 0; b < 256; ++b) {
        if (!drawable(static_cast<unsigned char>(b)))
            continue;
        // Looked up once per byte, so draw_line needs no text layout. A glyph of 0 means nothing
        // is drawn: it stands for control codes and for characters the font lacks.
        const QList<quint32> g = raw_font_.glyphIndexesForString(QString(QChar(b)));
        glyph_[static_cast<std::size_t>(b)] = g.size() == 1 ? g[0] : 0;
    }

    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Qt no longer clears the viewport before a paint, so paintEvent has to fill the whole damaged
    // area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    paint_timer_.setSingleShot(true);
    paint_timer_.setInterval(PAINT_INTERVAL_MS);
    connect(&paint_timer_, &QTimer::timeout, this, &TextWindow::flush);
}

void TextWindow::schedule()
{
    // Never restarted: a steady stream of lines must still paint every frame.
    if (!paint_timer_.isActive())
        paint_timer_.start();
}

void TextWindow::note_change(unsigned what, int first_line, int last_line)
{
    if (what & (CHANGE_TEXT | CHANGE_SELECTION)) {
        if (last_line >= first_line) {
            dirty_first_ = std::min(dirty_first_, first_line);
            dirty_last_ = std::max(dirty_last_, last_line);
        }
    }
    schedule();
}

void TextWindow::update_caption()
{
    if (QWidget* sub = parentWidget(); sub && qobject_cast<QMdiSubWindow*>(sub))
        sub->setWindowTitle(QString::fromLatin1(console_.caption().c_str()));
    else
        setWindowTitle(QString::fromLatin1(console_.caption().c_str()));
}

void TextWindow::sync_scroll_bars()
{
    // Our own settings must not come back as user scrolling.
    syncing_ = true;
    QScrollBar* v = verticalScrollBar();
    // The range goes first because a scroll bar clamps its value to the range it has: a first row
    // past the old maximum would be cut short.
    v->setRange(0, console_.max_first_row());
    v->setPageStep(std::max(1, console_.rows_fit()));
    v->setValue(console_.first_row());
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, console_.max_first_col());
    h->setPageStep(std::max(1, console_.cols_fit()));
    h->setValue(console_.first_col());
    syncing_ = false;
}

QRect TextWindow::row_rect(int line) const
{
    return QRect(0, (line - console_.first_row()) * line_height_, viewport()->width(), line_height_);
}

QRect TextWindow::cell_rect(int line, int pos) const
{
    return QRect((pos - console_.first_col()) * char_width_, (line - console_.first_row()) * line_height_,
                 char_width_, line_height_);
}

void TextWindow::flush()
{
    // A direct call makes the pending timeout needless.
    paint_timer_.stop();
    sync_scroll_bars();

    QWidget* vp = viewport();
    // The extra row covers a partly visible one at the bottom: 100 pixels of 16-pixel lines give 6
    // + 1 = 7.
    const int rows_visible = vp->height() / line_height_ + 1;
    const int first_row = console_.first_row();
    const int dy = first_row - shown_first_row_;
    // Old pixels are reused only for a vertical move shorter than the window, with the same first
    // column and dropped() count.
    bool all = dirty_all_ || console_.first_col() != shown_first_col_ ||
               console_.store().dropped() != shown_dropped_ || std::abs(dy) >= rows_visible;

    // With dy = 3 and 16-pixel lines the picture moves up 48 pixels, and Qt itself marks the
    // uncovered strip for painting.
    if (!all && dy != 0)
        vp->scroll(0, -dy * line_height_);  // the rows kept are moved, not drawn again
    if (all) {
        vp->update();
    } else {
        // The reset values INT_MAX and -1 give lo > hi, so a flush without changed lines
        // invalidates no rows.
        const int lo = std::max(dirty_first_, first_row);
        const int hi = std::min(dirty_last_, first_row + rows_visible - 1);
        if (lo <= hi)
            vp->update(QRect(0, (lo - first_row) * line_height_, vp->width(), (hi - lo + 1) * line_height_));
        // The old caret's cell is computed with the new first row, which is where the scroll above
        // has carried its pixels. Without this update a moved caret would leave its block behind.
        vp->update(cell_rect(shown_caret_row_, shown_caret_pos_));
        vp->update(cell_rect(console_.caret_row(), console_.caret_pos()));
    }

    dirty_all_ = false;
    dirty_first_ = INT_MAX;
    dirty_last_ = -1;
    shown_first_row_ = first_row;
    shown_first_col_ = console_.first_col();
    shown_caret_row_ = console_.caret_row();
    shown_caret_pos_ = console_.caret_pos();
    shown_dropped_ = console_.store().dropped();
}

void TextWindow::draw_line(QPainter& p, int line, int y, int first_col, int last_col) const
{
    const std::string_view text = console_.store().line(line);
    const int length = static_cast<int>(text.size());
    const Selection& sel = console_.selection();
    const bool selected = sel.active() && sel.line == line;
    const int x0 = console_.first_col();
    // last_col is inclusive, end is not. Columns past the text keep the white that paintEvent
    // filled in.
    const int end = std::min(last_col + 1, length);
    if (first_col >= end)
        return;

    // Up to three runs: before, inside and after the selection.
    int cuts[4] = {first_col, first_col, end, end};
    if (selected) {
        // Columns 0 to 19 with 5 to 8 selected give the runs 0-5, 5-8 and 8-20. Clamping empties
        // the middle run when the selection lies outside the drawn columns; with no selection the
        // middle run is the whole line, in black.
        cuts[1] = std::clamp(sel.begin, first_col, end);
        cuts[2] = std::clamp(sel.end, first_col, end);
    }
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (int part = 0; part < 3; ++part) {
        const int from = cuts[part];
        const int to = cuts[part + 1];
        if (from >= to)
            continue;
        const bool in_sel = part == 1 && selected;
        if (in_sel)
            p.fillRect(QRect((from - x0) * char_width_, y, (to - from) * char_width_, line_height_), Qt::blue);
        glyphs.clear();
        positions.clear();
        for (int col = from; col < to; ++col) {
            const quint32 g = glyph_[static_cast<unsigned char>(text[static_cast<std::size_t>(col)])];
            if (g == 0)
                continue;
            glyphs.push_back(g);
            // Each glyph is placed by its column, not by the font's advance, so a skipped or
            // odd-width glyph cannot shift those after it.
            positions.push_back(QPointF((col - x0) * char_width_, y + ascent_));
        }
        if (glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(raw_font_);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.setPen(in_sel ? Qt::white : Qt::black);
        p.drawGlyphRun(QPointF(0, 0), run);
    }
}

// The caret is a black block with its character redrawn in white. Past the end of the text, below
// the last line or on a control code the block stays solid.
void TextWindow::draw_caret(QPainter& p) const
{
    const int row = console_.caret_row();
    const int pos = console_.caret_pos();
    const QRect r = cell_rect(row, pos);
    p.fillRect(r, Qt::black);
    if (row < console_.store().line_count()) {
        const std::string_view text = console_.store().line(row);
        if (pos < static_cast<int>(text.size()) && drawable(static_cast<unsigned char>(text[static_cast<std::size_t>(pos)]))) {
            p.setPen(Qt::white);
            p.drawText(QPoint(r.x(), r.y() + ascent_), QString(QLatin1Char(text[static_cast<std::size_t>(pos)])));
        }
    }
}

void TextWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect area = event->rect();
    p.fillRect(area, Qt::white);
    p.setFont(font());

    // Only the rows and columns the damaged area covers: the cost is that of
    // the window, whatever the number of lines held.
    const int first_row = console_.first_row();
    const int first_col = console_.first_col();
    const int row_lo = first_row + std::max(0, area.top()) / line_height_;
    // bottom() is the last pixel inside the area, so row_hi is inclusive: pixels 20 to 50 with
    // 16-pixel lines cover rows 1 to 3. An empty store gives -1 and the loop does not run.
    const int row_hi = std::min(first_row + area.bottom() / line_height_, console_.store().line_count() - 1);
    const int col_lo = first_col + std::max(0, area.left()) / char_width_;
    const int col_hi = first_col + area.right() / char_width_;
    for (int line = row_lo; line <= row_hi; ++line)
        draw_line(p, line, (line - first_row) * line_height_, col_lo, col_hi);
    // Drawn after the lines, since its block covers the text in its cell.
    if (area.intersects(cell_rect(console_.caret_row(), console_.caret_pos())))
        draw_caret(p);
}

void TextWindow::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only whole rows and columns count here, unlike rows_visible in flush.
    console_.set_view_size(viewport()->height() / line_height_, viewport()->width() / char_width_);
    mark_all();
}

void TextWindow::scrollContentsBy(int, int)
{
    // The pixels move when the console's view has moved (flush), not before.
    if (!syncing_)
        console_.scroll_to(verticalScrollBar()->value(), horizontalScrollBar()->value());
}

bool TextWindow::event(QEvent* event)
{
    // Tab is a character here, not a move to the next widget.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // QWidget::event would use Tab to move the focus before keyPressEvent saw it.
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// The order of the tests matters: shortcuts, then editing keys, then keys with fixed codes, and
// only then the text the platform supplies.
void TextWindow::keyPressEvent(QKeyEvent* event)
{
    // A shortcut reaches the window only when its command is disabled, and
    // then it does nothing.
    if (is_shortcut_key(*event)) {
        event->accept();
        return;
    }
    for (const KeyMap& m : EDIT_KEYS) {
        if (event->key() == m.qt) {
            console_.key(m.key);
            event->accept();
            return;
        }
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        console_.key_char((mods & Qt::ControlModifier) ? '\n' : '\r');
        return;
    case Qt::Key_Backspace:
        console_.key_char('\b');
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        console_.key_char('\t');
        return;
    case Qt::Key_Escape:
        console_.key_char(27);
        return;
    default:
        break;
    }
    // Ctrl with a letter is that letter's control code, whatever text the
    // platform attaches to it.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && event->key() >= Qt::Key_A &&
        event->key() <= Qt::Key_Z) {
        // Ctrl+A gives 1 and Ctrl+Z 26, so Ctrl+H sends the same code as Backspace. Ctrl+Alt is
        // left out because AltGr can arrive that way, and its text is handled below.
        console_.key_char(static_cast<unsigned char>(event->key() - Qt::Key_A + 1));
        return;
    }
    const QString text = event->text();
    // Alt combinations belong to the menu bar, as on other desktops.
    if (text.isEmpty() || ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier))) {
        // Ignoring the event lets Qt offer it to the parent widget.
        event->ignore();
        return;
    }
    // One call per code point, so a character outside the basic plane becomes a single '?', not
    // two. U+00E9 passes as 0xE9, U+20AC becomes '?'.
    for (char32_t c : text.toUcs4())
        console_.key_char(c <= 0xFF ? static_cast<unsigned char>(c) : static_cast<unsigned char>('?'));
    event->accept();
}

// With nearest, x rounds to the closest cell boundary: at 8 pixels a cell, x = 13 gives column 2,
// otherwise 1. Points above or left of the viewport count as its edge; nothing here limits the
// result to the lines or text that exist.
std::pair<int, int> TextWindow::position_at(QPoint p, bool nearest) const
{
    const int y = std::max(0, p.y());
    const int x = std::max(0, p.x() + (nearest ? char_width_ / 2 : 0));
    return {console_.first_row() + y / line_height_, console_.first_col() + x / char_width_};
}

void TextWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [line, pos] = position_at(event->position().toPoint(), true);
    console_.mouse_press(line, pos);
}

void TextWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move event's button() is always NoButton, so the held buttons are tested instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const auto [line, pos] = position_at(event->position().toPoint(), true);
    console_.mouse_drag(line, pos);
}

void TextWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A double click means the character under the pointer, not the nearest gap. Qt has already
    // delivered the first click as a press, so mouse_press ran before this.
    const auto [line, pos] = position_at(event->position().toPoint(), false);
    console_.mouse_double_click(line, pos);
}

// ---------------------------------------------------------------------------

TextSubWindow::TextSubWindow(Console& console, QWidget* parent)
    : QMdiSubWindow(parent), text_(new TextWindow(console, this))
{
    // No close button: the window is closed only with the frame.
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWidget(text_);
    setWindowTitle(QString::fromLatin1(console.caption().c_str()));
    disable_close();
}

// Finds the system menu's Close entry by its shortcut or by its text without the '&' mnemonic;
// null if there is no menu or no match.
QAction* TextSubWindow::close_action() const
{
    QMenu* menu = systemMenu();
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->shortcut() == QKeySequence(QKeySequence::Close) || a->text().remove(QLatin1Char('&')) == QLatin1String("Close"))
            return a;
    return nullptr;
}

void TextSubWindow::disable_close()
{
    if (QAction* a = close_action())
        a->setEnabled(false);
}

void TextSubWindow::changeEvent(QEvent* event)
{
    // The base class runs first, as it may enable the Close entry again.
    QMdiSubWindow::changeEvent(event);
    // The sub-window redoes its menu's states on every change of state.
    if (event->type() == QEvent::WindowStateChange)
        disable_close();
}

void TextSubWindow::closeEvent(QCloseEvent* event)
{
    // An ignored close event makes close() return false and leaves the window open, whichever way
    // the request came.
    event->ignore();
}

}  // namespace herd
