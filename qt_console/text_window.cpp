#include "qt_console/text_window.h"

#include "qt_console/fixed_font.h"
#include "qt_console/clipboard_text.h"
#include "qt_console/key_translation.h"
#include "qt_console/latin1.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QWindow>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace herd {

namespace {

// The flush of a change that comes to a still screen. Posted, so that it
// runs once the key, command or console call that made the change is over
// (one call makes several changes: a line, then the view that follows it),
// in whatever event loop is running, a dialog's too.
const QEvent::Type FLUSH_NOW = static_cast<QEvent::Type>(QEvent::registerEventType());

// Control codes have no glyph of fixed width; they keep their column blank so
// the columns after them still line up.
bool drawable(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c >= 0xA0;
}

}  // namespace

TextWindow::TextWindow(Console& console, QWidget* parent) : QAbstractScrollArea(parent), console_(console)
{
    setFont(console_fixed_font());
    const QFontMetrics fm(font());
    char_width_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    line_height_ = std::max(1, fm.height());
    ascent_ = fm.ascent();

    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // Dead keys and compose sequences are put together by the platform's
    // input method, which only serves widgets that ask for it.
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    paint_timer_.setSingleShot(true);
    paint_timer_.setTimerType(Qt::PreciseTimer);  // its due time is what the attend points look at
    connect(&paint_timer_, &QTimer::timeout, this, &TextWindow::flush);
    install_text_window_accessible();
    verticalScrollBar()->setAccessibleName(QStringLiteral("Vertical"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Horizontal"));
}

void TextWindow::schedule()
{
    // Never restarted: a steady stream of lines must still paint every frame.
    if (paint_due_ != Clock::time_point::max())
        return;
    const Clock::time_point now = Clock::now();
    if (now >= last_flush_ + FRAME || held_window_) {
        paint_due_ = Clock::time_point::min();
        QCoreApplication::postEvent(this, new QEvent(FLUSH_NOW), Qt::HighEventPriority);
        return;
    }
    paint_due_ = last_flush_ + FRAME;
    paint_timer_.start(std::chrono::ceil<std::chrono::milliseconds>(paint_due_ - now));
}

void TextWindow::hold_first_picture()
{
    // A window that comes up empty and fills a moment later looks slow. The
    // run writes its first line at once; should nothing come, the window is
    // painted a frame later all the same.
    QWidget* top = window();
    if (held_window_ || !top->updatesEnabled() || console_.store().line_count() > 0)
        return;
    held_window_ = top;
    top->setUpdatesEnabled(false);
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(FRAME), this,
                       &TextWindow::release_first_frame);
}

void TextWindow::release_first_frame()
{
    if (QWidget* w = held_window_.data()) {
        held_window_ = nullptr;
        w->setUpdatesEnabled(true);  // the whole window is painted with the next paint
    }
}

void TextWindow::customEvent(QEvent* event)
{
    if (event->type() != FLUSH_NOW)
        return QAbstractScrollArea::customEvent(event);
    if (paint_due_ == Clock::time_point::min())
        bring_up_to_date(true);
}

void TextWindow::note_change(unsigned what, int first_line, int last_line)
{
    console_text_.note_change(what);
    accessible_events_.note_change(what);  // told at the next flush, with the paint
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
    bring_up_to_date(false);
}

void TextWindow::bring_up_to_date(bool now)
{
    paint_timer_.stop();
    paint_due_ = Clock::time_point::max();
    sync_scroll_bars();
    if (held_window_ && console_.store().line_count() > 0)
        release_first_frame();
    const QRegion damage = scroll_and_damage();
    // `now`: painted and handed to the window system before this returns,
    // the rows scrolled in included. While the first picture waits nothing
    // reaches the screen, so the next change does not count as following a
    // paint.
    if (!held_window_) {
        if (now)
            viewport()->repaint(damage);
        else
            viewport()->update(damage);
        last_flush_ = Clock::now();
    }
    note_shown();
    accessible_events_.flush();
}

QRegion TextWindow::scroll_and_damage()
{
    QWidget* vp = viewport();
    const int rows_visible = vp->height() / line_height_ + 1;
    const int first_row = console_.first_row();
    const int dy = first_row - shown_first_row_;
    // Sideways as up and down: every row moves by the same columns, so the
    // cells kept are moved and only the columns scrolled in are drawn. A key
    // that scrolls a long line costs what any other key does.
    const int dx = console_.first_col() - shown_first_col_;
    const int cols_visible = vp->width() / char_width_ + 1;
    const bool all = dirty_all_ || console_.store().dropped() != shown_dropped_ || std::abs(dy) >= rows_visible ||
                     std::abs(dx) >= cols_visible;
    if (all)
        return vp->rect();

    if (dx != 0 || dy != 0)
        vp->scroll(-dx * char_width_, -dy * line_height_);  // the cells kept are moved, not drawn again
    QRegion damage;
    const int lo = std::max(dirty_first_, first_row);
    const int hi = std::min(dirty_last_, first_row + rows_visible - 1);
    if (lo <= hi)
        damage += QRect(0, (lo - first_row) * line_height_, vp->width(), (hi - lo + 1) * line_height_);
    // The caret's glyph may reach a pixel into the cells beside it.
    const auto beside = [this](QRect r) { return r.adjusted(-char_width_, 0, char_width_, 0); };
    damage += beside(cell_rect(shown_caret_row_, shown_caret_pos_));
    damage += beside(cell_rect(console_.caret_row(), console_.caret_pos()));
    return damage;
}

void TextWindow::note_shown()
{
    dirty_all_ = false;
    dirty_first_ = INT_MAX;
    dirty_last_ = -1;
    shown_first_row_ = console_.first_row();
    shown_first_col_ = console_.first_col();
    shown_caret_row_ = console_.caret_row();
    shown_caret_pos_ = console_.caret_pos();
    shown_dropped_ = console_.store().dropped();
}

namespace {
// A logical coordinate in device pixels, as the glyph cache places cells.
int device_px(int logical, qreal scale)
{
    return static_cast<int>(std::lround(logical * scale));
}

bool fractional(qreal scale)
{
    return scale != std::floor(scale);
}
}  // namespace

void TextWindow::make_cells()
{
    scale_ = viewport()->devicePixelRatioF();
    if (!(scale_ > 0))
        scale_ = 1;
    cell_width_px_ = static_cast<int>(std::ceil(char_width_ * scale_));
    cell_height_px_ = static_cast<int>(std::ceil(line_height_ * scale_));
    const QSize size(256 * cell_width_px_, cell_height_px_);
    for (auto [img, paper] : {std::pair{&cells_, QColor(Qt::white)}, std::pair{&selected_cells_, QColor(Qt::blue)}}) {
        *img = QImage(size, QImage::Format_RGB32);  // in device pixels
        img->fill(paper);
    }
    cell_drawn_[0].reset();
    cell_drawn_[1].reset();
}

void TextWindow::draw_cell(bool selected, unsigned char c)
{
    // Drawn the first time a row needs it: the first frame after start-up
    // costs the few characters of the first prompt, not all 512 glyphs.
    cell_drawn_[selected].set(c);
    if (!drawable(c))
        return;
    QPainter p(selected ? &selected_cells_ : &cells_);
    // Clipped to its cell, so no glyph spills into its neighbour; each cell
    // starts on a whole device pixel and is drawn at the screen's scale.
    p.setClipRect(QRect(c * cell_width_px_, 0, cell_width_px_, cell_height_px_));
    p.translate(c * cell_width_px_, 0);
    p.scale(scale_, scale_);
    p.setFont(font());
    p.setPen(selected ? Qt::white : Qt::black);
    p.drawText(QPoint(0, ascent_), QString(QChar(c)));
}

void TextWindow::compose_row(int line, int y, int first_col, int last_col)
{
    const std::string_view text = console_.store().line(line);  // empty below the last line
    const int length = static_cast<int>(text.size());
    const Selection& sel = console_.selection();
    const bool selected_line = sel.active() && sel.line == line;
    const int x0 = console_.first_col();
    const int top = device_px(y, scale_);
    const int rows = std::min({device_px(y + line_height_, scale_), frame_.height(), top + cell_height_px_}) - top;
    if (rows <= 0 || top < 0)
        return;
    // Raw scan lines: QImage::scanLine() checks for sharing on every call.
    uchar* const to = frame_.bits() + static_cast<std::ptrdiff_t>(top) * frame_.bytesPerLine();
    const std::ptrdiff_t to_stride = frame_.bytesPerLine();
    for (int col = first_col; col <= last_col; ++col) {
        const int left = device_px((col - x0) * char_width_, scale_);
        const int right = std::min(device_px((col - x0 + 1) * char_width_, scale_), frame_.width());
        const int width = std::min(cell_width_px_, right - left);
        if (width <= 0 || left < 0)
            break;
        const bool in_sel = selected_line && col >= sel.begin && col < sel.end;
        const unsigned char c = col < length ? static_cast<unsigned char>(text[static_cast<std::size_t>(col)]) : ' ';
        if (!cell_drawn_[in_sel].test(c))
            draw_cell(in_sel, c);
        const QImage& from = in_sel ? selected_cells_ : cells_;
        const uchar* src = from.constBits() + static_cast<std::ptrdiff_t>(c) * cell_width_px_ * 4;
        const std::ptrdiff_t src_stride = from.bytesPerLine();
        uchar* dst = to + static_cast<std::ptrdiff_t>(left) * 4;
        const std::size_t bytes = static_cast<std::size_t>(width) * 4;
        for (int r = 0; r < rows; ++r, src += src_stride, dst += to_stride)
            std::memcpy(dst, src, bytes);
    }
}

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
    if (cells_.isNull() || viewport()->devicePixelRatioF() != scale_)
        make_cells();
    const QSize device_size(static_cast<int>(std::ceil(viewport()->width() * scale_)),
                            static_cast<int>(std::ceil(viewport()->height() * scale_)));
    if (frame_.size() != device_size) {
        frame_ = QImage(device_size, QImage::Format_RGB32);
        frame_.setDevicePixelRatio(scale_);
    }

    // Only the rows and columns the damaged area covers: the cost is that of
    // the window, whatever the number of lines held. At a fractional scale
    // the area's edges fall inside device pixels that the cells beside it
    // share, so those are put together too.
    const QRect area = event->rect() & viewport()->rect();
    const int first_row = console_.first_row();
    const int first_col = console_.first_col();
    const int extra = fractional(scale_) ? 1 : 0;
    const int row_lo = std::max(first_row, first_row + std::max(0, area.top()) / line_height_ - extra);
    const int row_hi = first_row + std::max(0, area.bottom()) / line_height_ + extra;
    const int col_lo = std::max(first_col, first_col + std::max(0, area.left()) / char_width_ - extra);
    const int col_hi = first_col + std::max(0, area.right()) / char_width_ + extra;
    for (int line = row_lo; line <= row_hi; ++line)
        compose_row(line, (line - first_row) * line_height_, col_lo, col_hi);

    QPainter p(viewport());
    if (fractional(scale_)) {
        // Laid on whole, from the origin, so every device pixel lands on its
        // own: a part taken from a fractional place would be resampled.
        p.setClipRect(area);
        p.drawImage(QPointF(0, 0), frame_);
        p.setClipping(false);
    } else {
        const int s = static_cast<int>(scale_);
        p.drawImage(area.topLeft(), frame_, QRect(area.topLeft() * s, area.size() * s));
    }
    if (area.intersects(cell_rect(console_.caret_row(), console_.caret_pos()))) {
        p.setFont(font());
        draw_caret(p);
    }
}

void TextWindow::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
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
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextWindow::keyPressEvent(QKeyEvent* event)
{
    const KeyTranslation t = translate_key(event->key(), event->modifiers(), event->text());
    switch (t.kind) {
    case KeyTranslation::Kind::pass_on:
        event->ignore();
        return;
    case KeyTranslation::Kind::swallow:
        break;
    case KeyTranslation::Kind::edit_key:
        console_.key(t.key);
        break;
    case KeyTranslation::Kind::characters:
        for (char c : t.characters)
            console_.key_char(static_cast<unsigned char>(c));
        break;
    }
    event->accept();
}

void TextWindow::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is typed. What is still being composed is left
    // to the input method to show, if it shows it at all: the line being
    // typed holds nothing that the user has not finished.
    event->accept();
    if (event->commitString().isEmpty())
        return;
    // The input method hands its text straight to this widget, past the
    // window that keys go through. Typed as a key at that window, it keeps
    // its place among the keys around it: behind the Enter that releases a
    // read it waits, as they do, for the next attend point.
    QWindow* window = this->window()->windowHandle();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, event->commitString());
    if (window && hasFocus())
        QCoreApplication::sendEvent(window, &key);
    else
        keyPressEvent(&key);
}

QVariant TextWindow::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Where a composing window or a candidate list is put: at the caret.
        return QRectF(cell_rect(console_.caret_row(), console_.caret_pos()).translated(viewport()->pos()));
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return console_.caret_pos();
    case Qt::ImSurroundingText: {
        if (console_.fresh_line() || console_.store().line_count() == 0)
            return QString();
        const std::string_view line = console_.store().line(console_.store().line_count() - 1);
        return from_latin1(line);
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

std::pair<int, int> TextWindow::position_at(QPoint p, bool nearest) const
{
    const int y = std::max(0, p.y());
    const int x = std::max(0, p.x() + (nearest ? char_width_ / 2 : 0));
    return {console_.first_row() + y / line_height_, console_.first_col() + x / char_width_};
}

void TextWindow::offer_selection()
{
    const Selection& sel = console_.selection();
    if (!sel.active())
        return;
    const std::string_view line = console_.store().line(sel.line);
    set_clipboard_latin1(line.substr(static_cast<std::size_t>(sel.begin), static_cast<std::size_t>(sel.end - sel.begin)),
                         QClipboard::Selection);
}

void TextWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        // Wherever the click lands, the text goes in at the caret, as Paste's.
        console_.paste_text(clipboard_latin1(QClipboard::Selection));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const auto [line, pos] = position_at(event->position().toPoint(), true);
    console_.mouse_press(line, pos);
}

void TextWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const auto [line, pos] = position_at(event->position().toPoint(), true);
    console_.mouse_drag(line, pos);
}

void TextWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [line, pos] = position_at(event->position().toPoint(), false);
    console_.mouse_double_click(line, pos);
    offer_selection();
}

void TextWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // The end of a drag: offered once, not at every step of it.
    if (event->button() == Qt::LeftButton)
        offer_selection();
}

}  // namespace herd
