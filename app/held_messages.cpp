#include "app/held_messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace herd {

namespace {

struct HeldMessage {
    QtMsgType type;
    // Qt's context strings are literals of its own, alive for the whole run.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

struct StartUpMessages {
    QtMessageHandler qt_handler = nullptr;
    std::mutex lock;
    std::vector<HeldMessage> held;
};

StartUpMessages start_up;

// The display named by Qt's X11 plugin when it could not connect, if it said
// so; empty when no display was named at all.
std::optional<QString> unreachable_display()
{
    const QLatin1String prefix("could not connect to display");
    const std::lock_guard<std::mutex> guard(start_up.lock);
    for (const HeldMessage& m : start_up.held)
        if (m.category && std::strcmp(m.category, "qt.qpa.xcb") == 0 && m.text.startsWith(prefix))
            return m.text.mid(prefix.size()).trimmed();
    return std::nullopt;
}

void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        if (const std::optional<QString> display = unreachable_display(); !display)
            std::fprintf(stderr, "herd: cannot open a display: %s\n",
                         text.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
        else if (display->isEmpty())
            std::fprintf(stderr, "herd: no display to open (DISPLAY is not set)\n");
        else
            std::fprintf(stderr, "herd: cannot open display %s\n", display->toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(6);
    }
    const std::lock_guard<std::mutex> guard(start_up.lock);
    start_up.held.push_back({type, context.file, context.line, context.function, context.category, text});
}

// After start-up: the platform's message that its connection broke (the X
// server or the compositor went away) is followed by Qt ending the process
// with status 1, which says nothing of why. Taken here, herd ends with a status
// of its own and one line; every other message goes to Qt's handler.
void watch_for_lost_display(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("The X11 connection broke")) ||
        text.startsWith(QLatin1String("The Wayland connection broke")) ||
        text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"))) {
        std::fprintf(stderr, "herd: lost the connection to the display\n");
        std::fflush(stderr);
        std::_Exit(LOST_DISPLAY_STATUS);
    }
    if (start_up.qt_handler)
        start_up.qt_handler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

void hold_start_up_messages()
{
    start_up.qt_handler = qInstallMessageHandler(hold_message);
}

void pass_on_start_up_messages()
{
    qInstallMessageHandler(watch_for_lost_display);
    const std::lock_guard<std::mutex> guard(start_up.lock);
    for (const HeldMessage& m : start_up.held) {
        const QMessageLogContext context(m.file, m.line, m.function, m.category);
        if (start_up.qt_handler)
            start_up.qt_handler(m.type, context, m.text);
        else
            std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
    }
    start_up.held.clear();
}


}  // namespace herd
