// Counting the paints a widget gets: how the tests and the window's
// benchmark see how often the console is drawn.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace herd::test {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace herd::test
