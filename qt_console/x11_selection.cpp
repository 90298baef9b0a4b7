/*
 * Reads at most a given number of bytes of the PRIMARY or CLIPBOARD selection over a private X
 * connection. read_x11_selection makes a Transfer, whose hidden window receives the owner's data
 * on one property, and asks twice: first for the list of targets, then for the text in the best of
 * them. A short text comes in one reply, a long one in pieces, each sent once the one before it is
 * deleted. Both requests share that property, so the targets are read before the text is asked
 * for. All waits for the owner's events draw on one deadline, set when the Transfer is made.
 */
#include "qt_console/x11_selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace herd {

namespace {

using Clock = std::chrono::steady_clock;

// The deleter is a function pointer and must be given each time, so an empty Reply is made with
// reply(nullptr); free is not called for it.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}

// One request for a selection's contents, from a window of its own that is
// never shown; the window goes when the transfer is over or given up.
class Transfer {
public:
    // The clock starts before connecting, so time spent there counts. An early return leaves
    // window_ at XCB_NONE, which is what connected() tests.
    explicit Transfer(int patience_ms) : deadline_(Clock::now() + std::chrono::milliseconds(patience_ms))
    {
        int screen_number = 0;
        c_ = xcb_connect(nullptr, &screen_number);
        // xcb_connect returns an object even when it fails, so c_ can be asked for its error here
        // and is still disconnected in the destructor.
        if (xcb_connection_has_error(c_))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        // Walks to the screen the display name selects: for screen 1, one step. Once rem is 0
        // there is no screen, and it.data must not be read.
        for (int i = 0; i < screen_number && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem == 0)
            return;
        window_ = xcb_generate_id(c_);
        // Without this mask no PropertyNotify would arrive, and a transfer in pieces would wait
        // for its first piece until the deadline.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, 0, window_, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }

    ~Transfer()
    {
        if (window_ != XCB_NONE)
            xcb_destroy_window(c_, window_);
        // Disconnecting does not send what is still buffered, such as the deletion of the property
        // just before a return, so it is flushed first.
        xcb_flush(c_);
        xcb_disconnect(c_);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    bool connected() const { return window_ != XCB_NONE; }

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t window() const { return window_; }

    // The next event the predicate takes, the others dropped; none once the
    // patience given for the whole transfer has run out.
    template <typename Take>
    Reply<xcb_generic_event_t> wait_for(Take take)
    {
        // Requests stay in a buffer until flushed; the conversion or deletion the owner must react
        // to would otherwise not leave before the wait.
        xcb_flush(c_);
        for (;;) {
            // The queue is emptied before the clock is looked at, so an answer that is already
            // here is taken even when the deadline has just passed.
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                Reply<xcb_generic_event_t> event = reply(e);
                if (take(*event))
                    return event;
            }
            if (xcb_connection_has_error(c_))
                return reply<xcb_generic_event_t>(nullptr);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0)
                return reply<xcb_generic_event_t>(nullptr);
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            // The cast above rounds down, so 1 is added: with 7.6 ms left, poll waits up to 8 ms.
            // Its result is not needed, since the loop looks at the queue, the connection and the
            // clock again.
            poll(&fd, 1, static_cast<int>(left.count()) + 1);
        }
    }

    // Asks the owner of `selection` for it as `target` on `property`; true
    // when the owner has put it there.
    bool convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property)
    {
        xcb_convert_selection(c_, window_, selection, target, property, XCB_CURRENT_TIME);
        const Reply<xcb_generic_event_t> event = wait_for([&](const xcb_generic_event_t& e) {
            // The top bit marks an event sent by another client, as an owner's SelectionNotify is,
            // so it is masked off before comparing.
            if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                return false;
            const auto& n = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
            return n.requestor == window_ && n.selection == selection;
        });
        // An owner that refuses answers with XCB_NONE as the property, and a null event means no
        // answer came; both give false.
        return event && reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == property;
    }

    // The property's first `bytes` bytes (rounded up to whole 32-bit units),
    // deleted when that was all of it.
    Reply<xcb_get_property_reply_t> property(xcb_atom_t property, std::size_t bytes, bool remove)
    {
        // The server counts in units of 4 bytes: 10 bytes become (10 + 3) / 4 = 3 units, so up to
        // 12 bytes come back and append() cuts them to 10.
        const auto units = static_cast<uint32_t>(std::min<std::size_t>((bytes + 3) / 4, UINT32_MAX));
        return reply(xcb_get_property_reply(
            c_, xcb_get_property(c_, remove, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr));
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    Clock::time_point deadline_;
};

// Indexes into the array intern() returns; the names listed there must stand in this same order.
enum { CLIPBOARD, TARGETS, INCR, UTF8_PLAIN, UTF8_STRING, PROPERTY, ATOM_COUNT };

std::array<xcb_atom_t, ATOM_COUNT> intern(xcb_connection_t* c)
{
    static const char* const names[ATOM_COUNT] = {"CLIPBOARD",   "TARGETS", "INCR", "text/plain;charset=utf-8",
                                                   "UTF8_STRING", "HERD_PASTE"};
    // All requests go out before the first reply is awaited, so the six names cost about one round
    // trip instead of six.
    std::array<xcb_intern_atom_cookie_t, ATOM_COUNT> cookies{};
    for (int i = 0; i < ATOM_COUNT; ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, ATOM_COUNT> atoms{};
    for (int i = 0; i < ATOM_COUNT; ++i) {
        const Reply<xcb_intern_atom_reply_t> r = reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = r ? r->atom : XCB_NONE;
    }
    return atoms;
}

// `most` bounds the whole of `out`, not this piece: with 8 bytes held and `most` 10, a 4-byte
// value adds 2. The inner min keeps the unsigned subtraction from wrapping.
void append(std::string& out, const xcb_get_property_reply_t& r, std::size_t most)
{
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(&r));
    const auto* value = static_cast<const char*>(xcb_get_property_value(&r));
    out.append(value, std::min(length, most - std::min(most, out.size())));
}

xcb_window_t owner_of(xcb_connection_t* c, xcb_atom_t selection)
{
    const Reply<xcb_get_selection_owner_reply_t> r =
        reply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r ? r->owner : XCB_NONE;
}

xcb_atom_t atom_of(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> r =
        reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
}

}  // namespace

std::optional<X11SelectionText> read_x11_selection(bool clipboard, std::size_t utf8_bytes, std::size_t latin1_bytes,
                                                   int patience_ms, xcb_connection_t* same_display)
{
    Transfer t(patience_ms);
    if (!t.connected())
        return std::nullopt;
    xcb_connection_t* c = t.connection();
    const std::array<xcb_atom_t, ATOM_COUNT> atom = intern(c);
    const xcb_atom_t selection = clipboard ? atom[CLIPBOARD] : xcb_atom_t{XCB_ATOM_PRIMARY};
    const xcb_atom_t property = atom[PROPERTY];

    const xcb_window_t owner = owner_of(c, selection);
    // The CLIPBOARD atom is looked up again on the caller's connection, since atom numbers belong
    // to one server. With no owner on either side both are XCB_NONE, and the next test answers.
    if (same_display &&
        owner != owner_of(same_display, clipboard ? atom_of(same_display, "CLIPBOARD") : xcb_atom_t{XCB_ATOM_PRIMARY}))
        return std::nullopt;
    if (owner == XCB_NONE)
        return X11SelectionText{};

    // Which text targets the owner offers.
    if (!t.convert(selection, atom[TARGETS], property))
        return X11SelectionText{};
    std::vector<xcb_atom_t> targets;
    {
        const Reply<xcb_get_property_reply_t> r = t.property(property, 4096 * 4, true);
        if (!r || r->format != 32 || r->type == atom[INCR])
            return std::nullopt;
        const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        // The length is in bytes and an atom takes 4, so 20 bytes make 5 targets. They are copied
        // because the reply is freed at the end of this block.
        targets.assign(list, list + xcb_get_property_value_length(r.get()) / 4);
    }
    const auto offered = [&](xcb_atom_t a) { return std::find(targets.begin(), targets.end(), a) != targets.end(); };
    X11SelectionText text;
    xcb_atom_t target = XCB_NONE;
    // The order of these tests is the order of preference: STRING is taken only when neither UTF-8
    // target is offered.
    if (offered(atom[UTF8_PLAIN])) {
        target = atom[UTF8_PLAIN];
        text.encoding = X11SelectionText::UTF8_PLAIN;
    } else if (offered(atom[UTF8_STRING])) {
        target = atom[UTF8_STRING];
        text.encoding = X11SelectionText::UTF8_STRING;
    } else if (offered(XCB_ATOM_STRING)) {
        target = XCB_ATOM_STRING;
        text.encoding = X11SelectionText::LATIN1;
    } else {
        return std::nullopt;
    }
    const std::size_t most = text.encoding == X11SelectionText::LATIN1 ? latin1_bytes : utf8_bytes;

    if (!t.convert(selection, target, property))
        return X11SelectionText{};
    // Read without deleting, because the type decides what deletion means: the end of a plain
    // transfer, or the signal to start sending pieces.
    Reply<xcb_get_property_reply_t> r = t.property(property, most, false);
    if (!r)
        return X11SelectionText{};
    if (r->type != atom[INCR]) {
        append(text.bytes, *r, most);
        // Both tests are needed, since rounding up can read past `most`: 11 bytes with `most` 10
        // leave bytes_after at 0, yet one byte is dropped.
        text.whole = r->bytes_after == 0 && static_cast<std::size_t>(xcb_get_property_value_length(r.get())) <= most;
        xcb_delete_property(c, t.window(), property);
        return text;
    }

    // Sent in pieces: deleting the property asks for the next one, an empty
    // piece ends the text. The pieces past what is used are deleted unread,
    // for an owner that serves one transfer at a time (xclip) would answer
    // nobody else while this one were left open.
    xcb_delete_property(c, t.window(), property);
    bool cut = false;
    for (;;) {
        const Reply<xcb_generic_event_t> event = t.wait_for([&](const xcb_generic_event_t& e) {
            if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto& n = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            // Deleting the property raises the same event with another state, so only a new value
            // counts as a piece.
            return n.window == t.window() && n.atom == property && n.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event)
            break;
        // Once `most` bytes are held, room is 0 and no data is read; bytes_after then tells a
        // piece with content from the empty one that ends the text.
        const std::size_t room = most - std::min(most, text.bytes.size());
        r = t.property(property, room, true);
        if (!r)
            break;
        const auto length = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
        if (length == 0 && r->bytes_after == 0) {
            text.whole = !cut;
            return text;
        }
        append(text.bytes, *r, most);
        // Stays set once a byte is left out: with room for 2, a 3-byte piece is read in full as
        // one unit but only 2 bytes are kept.
        cut = cut || length > room || r->bytes_after != 0;
        // Read whole, the piece is gone already; deleting again could take
        // the next one unread.
        if (r->bytes_after != 0)
            xcb_delete_property(c, t.window(), property);
    }
    // The owner stopped part-way: what came is enough, or nothing is.
    if (text.bytes.size() < most)
        return X11SelectionText{};
    // The limit was reached but no end was seen. With `most` 100, 60 bytes and then silence give
    // empty text above; 100 bytes are returned here.
    text.whole = false;
    return text;
}

}  // namespace herd
