// The frame window: menu bar, shortcuts and the client area (an MDI area)
// that holds the console's text window.
#pragma once

#include "console/console.h"
#include "qt_console/menu_table.h"

#include <QMainWindow>
#include <QPointer>

#include <vector>

class QAction;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace herd {

class TextSubWindow;
class UnclosableSubWindow;
class TextWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Console& console);
    ~MainWindow() override;

    // The "Input/Output" window in the client area; the frame keeps it.
    TextWindow* add_text_window();
    // A second window of the client area (the chart of --chart), at its size
    // hint to the right of the text window, or below it where the screen is
    // too narrow for both side by side; the frame keeps it.
    void add_side_window(UnclosableSubWindow* sub);
    QMdiArea* client_area() const { return mdi_; }
    QAction* action(MenuAction a) const;

    // Enable the console's commands as the console says they are.
    void update_command_states();

    // Line up the minimized sub-windows along the bottom of the client area.
    void arrange_icons();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame grown, within the screen's available area, until its client
    // area shows `windows` and every sub-window whole, with a margin.
    void fit_to(QRect windows);
    // The largest frame the screen's available area holds.
    QSize room_for_frame() const;
    // What the frame has around its client area's viewport.
    QSize around_client_area();
    void build_menus();
    void trigger(MenuAction a);
    void cascade();
    void print();
    void rebuild_window_menu();
    void show_sub_window(QMdiSubWindow* w);
    QAction* window_entry_chosen_by(const QEvent* event) const;
    QMdiSubWindow* window_of_entry(const QAction* entry) const;
    TextSubWindow* text_sub_window() const;
    void return_keys_to_console();
    bool hand_key_to_console(QKeyEvent* event);
    bool take_keyboard(const QKeyEvent* event);

    Console& console_;
    QMdiArea* mdi_;
    QMenu* window_menu_ = nullptr;
    std::vector<std::pair<MenuAction, QAction*>> actions_;
    std::vector<QAction*> window_list_;
    bool printing_ = false;
    bool handing_key_ = false;  // hand_key_to_console is under way
    // The window whose Window menu entry a key or click is choosing.
    QPointer<QMdiSubWindow> chosen_window_;
};

// The file name of the running program, without its folder.
QString program_file_name();

}  // namespace herd
