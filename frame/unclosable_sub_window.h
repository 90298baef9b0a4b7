// A sub-window of the frame's client area that is closed only with the
// frame: the console's, and the chart the run writes into.
#pragma once

#include <QMdiSubWindow>

namespace herd {

class UnclosableSubWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // The Close item of its system menu, shown but disabled.
    QAction* close_action() const;

protected:
    explicit UnclosableSubWindow(QWidget* parent = nullptr);
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void disable_close();
};

}  // namespace herd
