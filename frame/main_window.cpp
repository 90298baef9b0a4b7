#include "frame/main_window.h"

#include "frame/frame_accessible.h"

#include "frame/about_box.h"
#include "frame/unclosable_sub_window.h"
#include "frame/herd_icon.h"
#include "frame/print_console.h"
#include "frame/text_sub_window.h"
#include "qt_console/text_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace herd {

namespace {

// The room left between the client area's windows and around them.
constexpr int MARGIN = 15;
// Where the console's window first stands in the client area, and its size.
const QRect TEXT_WINDOW_START(QPoint(MARGIN, MARGIN), TextSubWindow::START_SIZE);
}  // namespace

QString program_file_name()
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString path = exe.isEmpty() ? QCoreApplication::applicationFilePath() : exe;
    return QFileInfo(path).fileName();
}

MainWindow::MainWindow(Console& console) : console_(console), mdi_(new QMdiArea(this))
{
    setWindowTitle(program_file_name());
    setWindowIcon(herd_icon());
    setCentralWidget(mdi_);
    // The container on the way to the console, named for whoever explores
    // the tree; its role keeps a screen reader from saying so at each move.
    install_frame_accessibility();
    mdi_->setObjectName(QLatin1String(CLIENT_AREA_NAME));
    mdi_->setAccessibleName(QStringLiteral("Windows"));
    // A console moved or sized out of reach is scrolled back into view, as in
    // any multiple-document frame.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Keys that reach the client area itself (a minimized or other sub-window
    // has the focus) would scroll it, and its viewport would take a Tab to
    // move the focus on; they belong to the console.
    mdi_->installEventFilter(this);
    mdi_->viewport()->installEventFilter(this);
    // The client area fills every pixel it has; the frame need not paint
    // its own background underneath first.
    mdi_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    build_menus();
    update_command_states();
    // A size like the platform's default for a new top-level window, and
    // more where the console's window needs it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 3 / 4);
    fit_to(TEXT_WINDOW_START);
}

QSize MainWindow::room_for_frame() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window manager's frame, once it has one, takes its share.
    const QSize decoration = frameGeometry().size() - size();
    return s->availableGeometry().size() - decoration;
}

QSize MainWindow::around_client_area()
{
    // The menu bar and the client area's own frame; its scroll bars do not
    // count, since they go once everything fits.
    if (layout())
        layout()->activate();
    return size() - mdi_->maximumViewportSize();
}

void MainWindow::fit_to(QRect windows)
{
    for (const QMdiSubWindow* w : mdi_->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows |= w->geometry();
    const QSize needed = QSize(windows.right() + 1 + MARGIN, windows.bottom() + 1 + MARGIN) + around_client_area();
    const QSize room = room_for_frame();
    const QSize fitted = size().expandedTo(needed).boundedTo(room);
    if (fitted != size())
        resize(fitted);
    // A frame that has grown past the screen's edge comes back inside it.
    if (const QScreen* s = screen(); s && isVisible() && !isMaximized() && !isFullScreen()) {
        const QRect area = s->availableGeometry();
        QRect outer(frameGeometry().topLeft(), fitted + (frameGeometry().size() - size()));
        if (outer.right() > area.right())
            outer.moveRight(area.right());
        if (outer.bottom() > area.bottom())
            outer.moveBottom(area.bottom());
        outer.moveLeft(std::max(outer.left(), area.left()));
        outer.moveTop(std::max(outer.top(), area.top()));
        if (outer.topLeft() != frameGeometry().topLeft())
            move(outer.topLeft());
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::build_menus()
{
    for (const MenuDef& def : menu_table()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(def.title));
        for (const MenuItem& item : def.items) {
            if (item.action == MenuAction::separator) {
                menu->addSeparator();
                continue;
            }
            // The menu shows the shortcut after a tab, and assistive
            // technology reads the item's name and its key apart.
            QAction* act = menu->addAction(QString::fromLatin1(item.text));
            if (item.shortcut) {
                act->setShortcut(QKeySequence(*item.shortcut));
                act->setShortcutContext(Qt::WindowShortcut);
                addAction(act);
            }
            const MenuAction a = item.action;
            connect(act, &QAction::triggered, this, [this, a] { trigger(a); });
            actions_.emplace_back(a, act);
        }
        // Queued: Qt puts the menu bar into its keyboard mode only after the
        // menu has gone.
        connect(menu, &QMenu::aboutToHide, this,
                [this] { QTimer::singleShot(0, this, &MainWindow::return_keys_to_console); });
        if (def.window_menu) {
            window_menu_ = menu;
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::rebuild_window_menu);
            // The menu bar gives the keyboard back to whoever had it before
            // the menu opened as soon as the menu closes, before the entry
            // chosen does its work: the chart would take the focus, and a
            // screen reader speak it, on the way to the window chosen. The
            // window chosen takes it as the menu closes.
            menu->installEventFilter(this);
            connect(menu, &QMenu::aboutToHide, this, [this] {
                if (QMdiSubWindow* w = std::exchange(chosen_window_, nullptr); w && w->widget())
                    w->widget()->setFocus(Qt::OtherFocusReason);
            });
        }
    }
}

QAction* MainWindow::action(MenuAction a) const
{
    for (const auto& [kind, act] : actions_)
        if (kind == a)
            return act;
    return nullptr;
}

void MainWindow::update_command_states()
{
    for (const auto& [kind, act] : actions_)
        if (const auto c = console_command(kind))
            act->setEnabled(console_.command_enabled(*c));
}

void MainWindow::trigger(MenuAction a)
{
    if (const auto c = console_command(a)) {
        console_.command(*c);
        return;
    }
    switch (a) {
    case MenuAction::print:
        print();
        break;
    case MenuAction::about:
        show_about_box(this);
        break;
    case MenuAction::cascade:
        cascade();
        break;
    case MenuAction::tile:
        mdi_->tileSubWindows();
        break;
    case MenuAction::arrange_icons:
        arrange_icons();
        break;
    default:
        break;
    }
}

void MainWindow::print()
{
    // A close request while the job runs would end the process under it.
    printing_ = true;
    print_console(*this, console_.store());
    printing_ = false;
}

void MainWindow::arrange_icons()
{
    int x = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized())
            continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

void MainWindow::rebuild_window_menu()
{
    chosen_window_ = nullptr;
    for (QAction* a : window_list_) {
        window_menu_->removeAction(a);
        delete a;
    }
    window_list_.clear();
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    window_list_.push_back(window_menu_->addSeparator());
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        QAction* a = window_menu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] {
            show_sub_window(w);
            // Chosen from the menu, the console's rows are told again once
            // the focus has been told, for a screen reader to speak them.
            if (auto* text = qobject_cast<TextSubWindow*>(w))
                QTimer::singleShot(0, text->text_window(), &TextWindow::tell_view_again);
        });
        a->setData(QVariant::fromValue(static_cast<QObject*>(w)));
        window_list_.push_back(a);
    }
}

QMdiSubWindow* MainWindow::window_of_entry(const QAction* entry) const
{
    auto* w = qobject_cast<QMdiSubWindow*>(entry->data().value<QObject*>());
    return w && mdi_->subWindowList().contains(w) ? w : nullptr;
}

void MainWindow::show_sub_window(QMdiSubWindow* w)
{
    // A minimized window is brought back first: activating it alone would
    // leave it an icon, and its entry checked but doing nothing.
    if (w->isMinimized())
        w->showNormal();
    mdi_->setActiveSubWindow(w);
    w->raise();
    if (QWidget* inside = w->widget())
        inside->setFocus();
}

void MainWindow::cascade()
{
    mdi_->cascadeSubWindows();
    // Qt steps the windows in the order they were made and leaves the active
    // one in front, so a window after it lies under it, title bar and all.
    // The same steps are dealt out again with the active window last, each
    // window in front of the one before: every title bar shows, and the
    // window being worked in stays on top.
    std::vector<QMdiSubWindow*> order;
    std::vector<QPoint> steps;
    QMdiSubWindow* active = mdi_->activeSubWindow();
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        if (w != active)
            order.push_back(w);
        steps.push_back(w->pos());
    }
    if (active && active->isVisible() && !active->isMinimized())
        order.push_back(active);
    std::sort(steps.begin(), steps.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    // Each window takes its size hint at its step; where that would reach
    // past the client area, it is cut to what is in view.
    const QSize room = mdi_->viewport()->size();
    for (std::size_t i = 0; i < order.size(); ++i) {
        QMdiSubWindow* w = order[i];
        const QPoint at = steps[i];
        const QSize hint = w->sizeHint();
        const QSize least = w->minimumSizeHint();
        w->setGeometry(QRect(at, QSize(std::min(hint.width(), std::max(room.width() - at.x(), least.width())),
                                       std::min(hint.height(), std::max(room.height() - at.y(), least.height())))));
        w->raise();
    }
}

TextWindow* MainWindow::add_text_window()
{
    auto* sub = new TextSubWindow(console_);
    sub->setWindowIcon(windowIcon());
    mdi_->addSubWindow(sub);
    sub->setGeometry(TEXT_WINDOW_START);
    sub->show();
    fit_to(TEXT_WINDOW_START);
    sub->text_window()->setFocus();
    return sub->text_window();
}

void MainWindow::add_side_window(UnclosableSubWindow* sub)
{
    mdi_->addSubWindow(sub);
    const QSize want = sub->sizeHint();
    const QSize least = sub->minimumSizeHint();
    const QRect beside(QPoint(TEXT_WINDOW_START.right() + 1 + MARGIN, MARGIN), want);
    const QRect below(QPoint(MARGIN, TEXT_WINDOW_START.bottom() + 1 + MARGIN), want);
    // The client area of the largest frame the screen allows, once the
    // frame has grown towards `wanted`.
    const auto room_towards = [this](QRect wanted) {
        fit_to(wanted);
        return room_for_frame().boundedTo(size()) - around_client_area();
    };
    const auto holds = [](QSize client, QRect r) {
        return r.right() + 1 + MARGIN <= client.width() && r.bottom() + 1 + MARGIN <= client.height();
    };
    // Beside the console where the screen has room for both. Else below it,
    // at its full width, which holds its legend and labels: at its full
    // height where there is room, at the height left where that is at least
    // its least height, and at its full height where even that is missing,
    // the client area scrolling to the rest; cut any smaller, it would show
    // a title and a legend without a plot, or a plot without its legend.
    QRect place = beside;
    if (const QSize client = room_towards(beside); !holds(client, beside)) {
        const int height_left = room_towards(below).height() - below.top() - MARGIN;
        place = QRect(below.topLeft(),
                      QSize(want.width(), height_left >= least.height() ? std::min(height_left, want.height())
                                                                       : want.height()));
    }
    sub->setGeometry(place);
    sub->show();
    // The console keeps the keyboard: typing goes on in Input/Output.
    if (QMdiSubWindow* text = mdi_->subWindowList(QMdiArea::CreationOrder).value(0); text && text != sub)
        mdi_->setActiveSubWindow(text);
}

TextSubWindow* MainWindow::text_sub_window() const
{
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* t = qobject_cast<TextSubWindow*>(w))
            return t;
    return nullptr;
}

void MainWindow::return_keys_to_console()
{
    // A menu closed with Escape leaves the keyboard with nobody (or with the
    // menu bar, in styles that have a keyboard mode for it), with no sign of
    // it, and the keys typed next would vanish. Escape means "back to
    // typing" here: the console is the program's only input.
    if (QApplication::activePopupWidget() != nullptr)
        return;
    if (const QWidget* focus = QApplication::focusWidget(); focus && focus != menuBar())
        return;
    if (TextSubWindow* sub = text_sub_window())
        sub->text_window()->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::hand_key_to_console(QKeyEvent* event)
{
    TextSubWindow* sub = text_sub_window();
    if (!sub)
        return false;
    // A modifier alone types nothing: Shift pressed for Shift+F5 in the
    // chart must leave the chart the window that Cascade puts in front.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return false;
    default:
        break;
    }
    TextWindow* text = sub->text_window();
    // The console's own keys that it leaves to the frame (Alt combinations
    // for the menu bar) pass by here too, and stay the frame's.
    if (const QWidget* focus = QApplication::focusWidget(); focus && (focus == text || text->isAncestorOf(focus)))
        return false;
    // A key the text window passes over comes back up to the frame: it is
    // handed over once, and then nobody's.
    if (handing_key_)
        return true;
    handing_key_ = true;
    show_sub_window(sub);
    QCoreApplication::sendEvent(text, event);
    handing_key_ = false;
    return true;
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys nobody took: the menu bar in its keyboard mode passes on what is
    // not one of its own, and nothing has the focus while the console's
    // window is minimized.
    if (!hand_key_to_console(event))
        QMainWindow::keyPressEvent(event);
}

bool MainWindow::event(QEvent* event)
{
    // Every key and close for the frame passes its platform window first,
    // wherever Qt then takes it; installing again changes nothing.
    if (event->type() == QEvent::WinIdChange && windowHandle())
        windowHandle()->installEventFilter(this);
    return QMainWindow::event(event);
}

bool MainWindow::take_keyboard(const QKeyEvent* event)
{
    // Without a window manager nobody hands the frame the focus back when a
    // dialog closes: X gives the keys to the window under the pointer and Qt
    // takes them to the console, but with no window active no shortcut and
    // no menu mnemonic fires, until a click makes the frame active. A key
    // that reaches the frame makes it active again, and is carried out as in
    // an active frame: a menu's mnemonic opens the menu, a shortcut does its
    // command (a disabled one nothing), any other key goes on to the console.
    activateWindow();
    const QKeySequence pressed(event->keyCombination());
    for (QAction* title : menuBar()->actions()) {
        if (title->isEnabled() && title->isVisible() && QKeySequence::mnemonic(title->text()) == pressed) {
            menuBar()->setActiveAction(title);
            return true;
        }
    }
    for (const auto& [kind, act] : actions_) {
        if (!act->shortcut().isEmpty() && act->shortcut() == pressed) {
            if (act->isEnabled())
                act->trigger();
            return true;
        }
    }
    return false;
}

QAction* MainWindow::window_entry_chosen_by(const QEvent* event) const
{
    // The entry a key or a click in the Window menu is about to trigger, when
    // it is one of the list of windows.
    QAction* chosen = nullptr;
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<const QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) {
            chosen = window_menu_->activeAction();
        } else {
            for (QAction* a : window_list_)
                if (!a->isSeparator() && QKeySequence::mnemonic(a->text()) == QKeySequence(Qt::ALT | k->key()))
                    chosen = a;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        chosen = window_menu_->actionAt(static_cast<const QMouseEvent*>(event)->position().toPoint());
    }
    return std::find(window_list_.begin(), window_list_.end(), chosen) != window_list_.end() ? chosen : nullptr;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == windowHandle() && !isActiveWindow())
        return take_keyboard(static_cast<QKeyEvent*>(event));
    if (watched == window_menu_) {
        if (QAction* entry = window_entry_chosen_by(event); entry && entry->isEnabled())
            chosen_window_ = window_of_entry(entry);
        return QMainWindow::eventFilter(watched, event);
    }
    if ((watched == mdi_ || watched == mdi_->viewport()) && event->type() == QEvent::KeyPress)
        return hand_key_to_console(static_cast<QKeyEvent*>(event));
    if (watched == static_cast<QObject*>(windowHandle()) && event->type() == QEvent::Close) {
        // Taken before Qt's own handling of the window's close, which takes
        // a close that comes while one is being asked for accepted and
        // destroys the window under the prompt. The console asks, or folds
        // it into the question it is putting.
        closeEvent(static_cast<QCloseEvent*>(event));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The console decides; a confirmed close ends the process from inside.
    event->ignore();
    if (!printing_)
        console_.request_close();
}

}  // namespace herd
