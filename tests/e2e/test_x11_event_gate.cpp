// The attend point's look at the X connection: Qt's reader thread is seen to
// wait again once it has queued what came, and the event it queued is handed
// over at the very next attend point. Run on the xcb platform under Xvfb.
#include "qt_console/event_gate.h"
#include "tests/support/user_event_counter.h"

#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace herd;

namespace {

// Client messages of one type reaching the application, as it dispatches them.
class MessageCounter : public QAbstractNativeEventFilter {
public:
    explicit MessageCounter(xcb_atom_t type) : type_(type) {}
    int seen = 0;
    bool nativeEventFilter(const QByteArray& kind, void* message, qintptr*) override
    {
        if (kind != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(e)->type == type_)
            ++seen;
        return false;
    }

private:
    xcb_atom_t type_;
};

// Waits until the count moves past `from`; false if it has not after a long
// while, which only a broken count explains.
bool waits_move_past(std::uint64_t from)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (EventGate::x_reader_waits() <= from) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        poll(nullptr, 0, 1);
    }
    return true;
}

// A fast run's attend points with nothing new: the clock is read ever more
// rarely, and most of them are decided without it.
void idle(EventGate& gate)
{
    for (int i = 0; i < 500; ++i)
        gate.attend();
}

using Receiver = herd::test::UserEventCounter;
using Clock = EventGate::Clock;

// A window shown on the X server, and a gate reading the paint's due time
// from `due` (nothing due unless a test says so).
class X11EventGate : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        window.resize(100, 100);
        window.show();
        gate.set_deadline_at(&due);
        // The reader thread began waiting when the connection was made.
        ASSERT_TRUE(waits_move_past(0)) << "the reader thread's waits are not seen";
    }

    QWindow window;
    EventGate gate{[] { return false; }};
    Clock::time_point due = Clock::time_point::max();
};

TEST_F(X11EventGate, TheReaderThreadsWaitsAreCountedAndWhatItQueuedIsTakenAtTheNextAttendPoint)
{

    // A client message from another client, for the window.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const char name[] = "HERD_GATE_TEST";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, sizeof name - 1, name), nullptr), &std::free);
    ASSERT_TRUE(atom);
    MessageCounter counter(atom->atom);
    QCoreApplication::instance()->installNativeEventFilter(&counter);

    for (int round = 0; round < 3; ++round) {
        idle(gate);
        const int before = counter.seen;
        const std::uint64_t waits = EventGate::x_reader_waits();
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window.winId());
        message.type = atom->atom;
        message.data.data32[0] = static_cast<std::uint32_t>(round);
        xcb_send_event(other, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(other);

        // Queued by the reader thread, which then waits again ...
        ASSERT_TRUE(waits_move_past(waits)) << "round " << round;
        // ... and taken at the next attend point, nothing else being due.
        gate.attend();
        EXPECT_EQ(counter.seen, before + 1) << "round " << round;
    }
    QCoreApplication::instance()->removeNativeEventFilter(&counter);
    xcb_disconnect(other);
}

// The paint's due time read where the text window keeps it: a paint asked
// for at once, and a due time that has come, are looked at by the very next
// attend point, however long the run of attend points with nothing new.
TEST_F(X11EventGate, ADueTimeReadWhereItIsKeptIsSeenAtTheNextAttendPoint)
{
    Receiver r;

    idle(gate);
    QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
    due = Clock::time_point::min();  // a paint on its way at once
    gate.attend();
    EXPECT_EQ(r.got, 1);

    due = Clock::time_point::max();
    idle(gate);
    QCoreApplication::postEvent(&r, new QEvent(QEvent::User));
    due = Clock::now();  // a paint timer's time, come
    gate.attend();
    EXPECT_EQ(r.got, 2);
}

}  // namespace
