#include "app/close_signals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace herd {

namespace {

int signal_pipe[2] = {-1, -1};
QPointer<QWidget> signal_target;

extern "C" void note_signal(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // Full pipe: a close request is already waiting, which is all we need.
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

bool ignored_at_start(int sig)
{
    struct sigaction old {};
    return ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

bool close_on_signals(QWidget* frame)
{
    signal_target = frame;
    if (signal_pipe[0] >= 0)
        return true;
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        unsigned char bytes[64];
        while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
        }
        // Posted to the window, as a window manager's close comes: it waits
        // its turn behind input already queued. The frame takes it there
        // (a close already being asked folds it in).
        if (signal_target && signal_target->windowHandle())
            QCoreApplication::postEvent(signal_target->windowHandle(), new QCloseEvent);
    });
    struct sigaction action {};
    action.sa_handler = note_signal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        if (sig == SIGINT && ignored_at_start(sig))
            continue;
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    }
    return ok;
}

}  // namespace herd
