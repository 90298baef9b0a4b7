// Where the console meets Qt's event queue.
//
// A waiting read looks at its flag between events, so the Enter that releases
// it must be the last input event that read takes. Qt hands over every queued
// window-system event in one call, so once the flag has cleared inside such a
// batch, the gate takes the input events that follow (keys, mouse, wheel,
// context menu, close requests) off their way into a queue of copies and feeds
// them to Qt again, in order, at the next point where the console attends to
// its events. Painting, exposure and timers go on as usual.
//
// Attending when nothing is pending costs next to nothing: input can only come
// through the display connection. On X the program counts how often Qt's
// reader thread begins to wait for events, which it does each time it has
// queued what came; on Wayland a look at what Qt's reader thread has queued
// says whether anything came. While nothing did and no paint or timer is due, no event is
// waiting for us. Whether a paint or timer is due takes the clock, and the
// attend points of a fast run come far closer together than the clock needs
// reading: it is read once in a stride of attend points, the stride sized so
// that a read falls every few tens of microseconds.
#pragma once

#include "qt_console/display_frame.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWindow;

namespace herd {

class EventGate : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    // Lines written in a burst share a paint; no event waits longer than this
    // for a full look at the queue.
    static constexpr Clock::duration FRAME = DISPLAY_FRAME;

    // `read_pending` tells whether a read waits for its Enter. The gate filters
    // the application's events for as long as it lives.
    explicit EventGate(std::function<bool()> read_pending);
    ~EventGate() override;
    EventGate(const EventGate&) = delete;
    EventGate& operator=(const EventGate&) = delete;

    // The console's attend point: the events held back, in order, then
    // whatever is pending now; returns at once when nothing is. Asked at
    // every row of a run, so the usual case (nothing held, no input, the
    // deadline as before and the clock not yet due) is decided here in line.
    void attend()
    {
        if (held_.empty() && count_input_ != nullptr && deadline_at_ != nullptr &&
            count_input_(count_context_) == input_seen_ && *deadline_at_ == deadline_seen_ && since_read_ + 1 < stride_) {
            ++since_read_;
            return;
        }
        attend_fully();
    }
    // One step of a waiting read: one held event, or else block until Qt has
    // handled at least one event.
    void wait();

    // The time by which something on screen must be drawn (the text window's
    // pending paint); Clock::time_point::min() when at once,
    // Clock::time_point::max() when nothing is.
    void set_deadline_source(std::function<Clock::time_point()> source)
    {
        deadline_ = std::move(source);
        deadline_at_ = nullptr;
    }
    // The same read straight from where it is kept, for as long as it is
    // kept there; nullptr goes back to the source.
    void set_deadline_at(const Clock::time_point* at) { deadline_at_ = at; }
    // What tells that input may have come in: a count that moves whenever
    // anything arrives. By default the display connection's (X or Wayland);
    // with none (another platform) every attend point looks at the queue.
    void set_input_counter(std::function<std::uint64_t()> counter)
    {
        input_counter_ = std::move(counter);
        count_input_ = nullptr;
    }

    std::size_t held_count() const { return held_.size(); }

    // How often Qt's X reader thread has begun waiting for events so far: 0
    // where the program does not see its waits (another platform, or a
    // program linked without exporting the count's hook).
    static std::uint64_t x_reader_waits();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> event;
    };

    void attend_fully();
    bool something_due();
    bool run_batch(QEventLoop::ProcessEventsFlags flags);
    void replay_front();
    void replay_held();

    std::function<bool()> read_pending_;
    std::function<Clock::time_point()> deadline_;
    const Clock::time_point* deadline_at_ = nullptr;
    std::function<std::uint64_t()> input_counter_;
    // The display connection's count called straight, without the function
    // object's indirections: it is asked at every attend point.
    std::uint64_t (*count_input_)(void*) = nullptr;
    void* count_context_ = nullptr;
    bool has_input_counter() const { return count_input_ != nullptr || input_counter_; }
    std::uint64_t input_count() { return count_input_ != nullptr ? count_input_(count_context_) : input_counter_(); }
    std::deque<Held> held_;
    bool batch_for_read_ = false;  // inside a batch that began with a read waiting
    int replay_depth_ = 0;
    int replay_level_ = 0;         // the loop level a replay delivers at
    std::uint64_t input_seen_ = 0;
    Clock::time_point next_look_{};
    // The clock's stride: attend points between two reads, and the state
    // read last.
    int stride_ = 1;
    int since_read_ = 0;
    Clock::time_point last_read_{};
    Clock::time_point deadline_seen_ = Clock::time_point::max();
};

}  // namespace herd
