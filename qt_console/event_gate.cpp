#include "qt_console/event_gate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <cstring>
#include <typeinfo>

#include <dlfcn.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <algorithm>

#if QT_CONFIG(xcb)
namespace {
// Qt's X reader thread takes every event off the connection in
// xcb_wait_for_event, queues what it took for the main thread, wakes the main
// thread and only then calls xcb_wait_for_event again. So each call begins
// after the events of the one before are queued, and counting the calls tells
// an attend point exactly when there may be something new to dispatch. The
// executable's own definition comes before libxcb's for every library it
// loads (the link exports it: see this folder's CMakeLists.txt); it hands the
// call on to libxcb's unchanged.
std::atomic<std::uint64_t> x_event_waits{0};

using WaitForEvent = xcb_generic_event_t* (*)(xcb_connection_t*);

WaitForEvent libxcb_wait_for_event()
{
    auto next = reinterpret_cast<WaitForEvent>(dlsym(RTLD_NEXT, "xcb_wait_for_event"));
    if (next == nullptr) {
        // libxcb loaded only by a library opened on its own (a plugin)
        if (void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
            next = reinterpret_cast<WaitForEvent>(dlsym(xcb, "xcb_wait_for_event"));
            dlclose(xcb);  // still loaded by whoever called us
        }
    }
    return next;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) xcb_generic_event_t* xcb_wait_for_event(xcb_connection_t* c)
{
    static const WaitForEvent next = libxcb_wait_for_event();
    x_event_waits.fetch_add(1, std::memory_order_release);
    return next != nullptr ? next(c) : nullptr;
}
#endif

namespace herd {

namespace {

// In a fast run of attend points the clock is read about this often, and at
// least once in STRIDE_MAX of them: a due paint is seen that many attend
// points late at most.
constexpr EventGate::Clock::duration STRIDE_GAP = std::chrono::microseconds(40);
constexpr int STRIDE_MAX = 64;

bool is_input(QEvent::Type t)
{
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

#if QT_CONFIG(xcb)
// The bytes libxcb has read from the X server so far.
using TotalRead = std::uint64_t (*)(xcb_connection_t*);
TotalRead total_read = nullptr;

// What moves when Qt's X reader thread may have queued events: its calls of
// xcb_wait_for_event (see below), or, where they are not seen, the bytes read.
// The calls are one atomic load away; xcb_total_read takes the connection's
// lock, which at every row of a fast run was a third of the window's time.
std::uint64_t x_input_count(void* connection)
{
    const std::uint64_t waits = ::x_event_waits.load(std::memory_order_acquire);
    return waits != 0 ? waits : total_read(static_cast<xcb_connection_t*>(connection));
}

// The X connection x_input_count looks at, or nullptr.
void* x_connection_to_count()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    total_read = reinterpret_cast<TotalRead>(dlsym(RTLD_DEFAULT, "xcb_total_read"));
    return total_read ? connection : nullptr;
}
#endif

// The Wayland connection of Qt's wayland plugin, asked of its native
// interface through the plugin's own exported entry. Qt 6.4 offers no public
// accessor for it and building must not need Qt's private headers, so the
// object is first checked to be exactly the plugin's interface class, at the
// start of its own object, which makes the direct call the one a virtual
// call would make.
void* wayland_display()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!gui || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    QObject* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (!native || std::strcmp(typeid(*native).name(), "N15QtWaylandClient23QWaylandNativeInterfaceE") != 0 ||
        dynamic_cast<void*>(native) != static_cast<void*>(native))
        return nullptr;
    void* plugin = dlopen("libQt6WaylandClient.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin)
        return nullptr;
    using Resource = void* (*)(QObject*, const QByteArray&);
    auto resource = reinterpret_cast<Resource>(
        dlsym(plugin, "_ZN15QtWaylandClient23QWaylandNativeInterface28nativeResourceForIntegrationERK10QByteArray"));
    void* display = resource ? resource(native, QByteArrayLiteral("wl_display")) : nullptr;
    dlclose(plugin);
    return display;
}

// Whether anything from the compositor waits for the main thread. Qt's
// reader threads (one for the main queue, one for frame callbacks) take the
// bytes off the display's socket as soon as they come, so what waits for us
// is in the main queue, read and not yet dispatched: libwayland refuses to
// let a thread join a read while the queue holds events. Joining is cheap
// (its lock, no system call), and backing out at once leaves the reader
// threads' own read as it was. A look at the socket itself would cost a
// system call per line for the few microseconds bytes lie there; should
// they lie longer, the regular look of every frame finds them.
struct WaylandLook {
    void* display = nullptr;
    int (*prepare_read)(void*) = nullptr;
    void (*cancel_read)(void*) = nullptr;

    bool anything_waiting() const
    {
        if (prepare_read(display) != 0)
            return true;
        cancel_read(display);
        return false;
    }
};

// A count that moves at every look that finds something waiting on the
// Wayland connection.
std::function<std::uint64_t()> wayland_input_counter()
{
    void* display = wayland_display();
    if (!display)
        return {};
    void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!client)
        return {};
    WaylandLook look;
    look.display = display;
    look.prepare_read = reinterpret_cast<int (*)(void*)>(dlsym(client, "wl_display_prepare_read"));
    look.cancel_read = reinterpret_cast<void (*)(void*)>(dlsym(client, "wl_display_cancel_read"));
    // The library stays loaded with the plugin that loaded it; this handle
    // only counts one more use of it.
    dlclose(client);
    if (!look.prepare_read || !look.cancel_read)
        return {};
    return [look, looks = std::uint64_t{0}]() mutable {
        if (look.anything_waiting())
            ++looks;
        return looks;
    };
}

}  // namespace

EventGate::EventGate(std::function<bool()> read_pending) : read_pending_(std::move(read_pending))
{
    // What tells the gate that input may have come in, for the platform Qt
    // runs on; none where neither connection can be looked at.
#if QT_CONFIG(xcb)
    if (void* connection = x_connection_to_count()) {
        count_input_ = x_input_count;
        count_context_ = connection;
    }
#endif
    if (count_input_ == nullptr)
        input_counter_ = wayland_input_counter();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

EventGate::~EventGate() = default;

std::uint64_t EventGate::x_reader_waits()
{
#if QT_CONFIG(xcb)
    return ::x_event_waits.load(std::memory_order_acquire);
#else
    return 0;
#endif
}

bool EventGate::run_batch(QEventLoop::ProcessEventsFlags flags)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    struct Restore {
        bool& flag;
        bool saved;
        ~Restore() { flag = saved; }
    } restore{batch_for_read_, batch_for_read_};
    batch_for_read_ = read_pending_();
    return dispatcher->processEvents(flags);
}

bool EventGate::something_due()
{
    if (!has_input_counter())
        return true;
    if (input_count() != input_seen_)
        return true;
    const Clock::time_point deadline =
        deadline_at_ ? *deadline_at_ : deadline_ ? deadline_() : Clock::time_point::max();
    if (deadline == Clock::time_point::min())
        return true;
    // A deadline new since the last read is looked at now; otherwise the
    // clock waits for the end of its stride.
    if (deadline == deadline_seen_ && ++since_read_ < stride_)
        return false;
    deadline_seen_ = deadline;
    since_read_ = 0;
    const Clock::time_point now = Clock::now();
    const Clock::duration gap = now - last_read_;
    last_read_ = now;
    if (gap < STRIDE_GAP / 2)
        stride_ = std::min(2 * stride_, STRIDE_MAX);
    else if (gap > 2 * STRIDE_GAP)
        stride_ = 1;
    // The regular look catches timers nobody told us about within a frame.
    return now >= next_look_ || now >= deadline;
}

void EventGate::attend_fully()
{
    replay_held();
    if (!something_due())
        return;
    // Taken before the look: bytes that come in during it make the next
    // attend point look again.
    if (has_input_counter())
        input_seen_ = input_count();
    // A pass may post work of its own (the paint that a paint timer asks
    // for); that is taken at once, not a frame later.
    for (int pass = 0; pass < 3 && run_batch(QEventLoop::AllEvents); ++pass) {
    }
    last_read_ = Clock::now();
    next_look_ = last_read_ + FRAME;
    // What follows a look (a key's paint, the rest of a burst) is not the
    // steady stream the stride was sized for.
    stride_ = 1;
    since_read_ = 0;
}

void EventGate::wait()
{
    if (!held_.empty()) {
        replay_front();
        return;
    }
    run_batch(QEventLoop::WaitForMoreEvents);
}

void EventGate::replay_held()
{
    if (held_.empty())
        return;  // the usual case: no read of the flag needed
    // A read waiting when the replay starts takes the events up to its Enter.
    const bool for_read = read_pending_();
    while (!held_.empty() && !(for_read && !read_pending_()))
        replay_front();
}

void EventGate::replay_front()
{
    Held held = std::move(held_.front());
    held_.pop_front();
    QWindow* window = held.window.data();
    if (!window)
        return;  // Qt drops the events of a window that is gone, too

    struct Scope {
        EventGate& gate;
        int saved_level;
        ~Scope()
        {
            --gate.replay_depth_;
            gate.replay_level_ = saved_level;
        }
    } scope{*this, replay_level_};
    ++replay_depth_;
    replay_level_ = QThread::currentThread()->loopLevel();

    // Sent, not spontaneous: a key press that reaches a widget this way is
    // offered to the shortcuts first (QApplication does so for recorded
    // events played back), so each shortcut is looked up with the states of
    // the moment it is handled.
    QCoreApplication::sendEvent(window, held.event.get());
}

bool EventGate::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWindowType() || !is_input(event->type()))
        return false;
    // Qt delivering the event being replayed (a dialog that it opens runs a
    // loop of its own, one level deeper, whose events are new ones).
    if (replay_depth_ > 0 && QThread::currentThread()->loopLevel() == replay_level_)
        return false;
    const bool released = batch_for_read_ && !read_pending_();
    // In a loop that a replayed event runs (a dialog), events still held are
    // older than this one: they go first.
    const bool behind = replay_depth_ > 0 && !held_.empty();
    if (!released && !behind)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Taken as overridden, so that Qt hands over the key press itself,
        // which is held; its shortcut is looked up when it is replayed.
        event->accept();
        return true;
    }
    held_.push_back({qobject_cast<QWindow*>(watched), std::unique_ptr<QEvent>(event->clone())});
    if (!released)
        replay_held();
    return true;
}

}  // namespace herd
