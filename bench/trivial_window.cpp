// The yardstick for herd's start-up: the least a Qt Widgets program does to
// put a window with a menu bar on the screen and wait for input.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("trivial"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.resize(960, 768);
    window.show();
    return app.exec();
}
