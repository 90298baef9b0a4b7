// Paste's text from another X client's clipboard and primary selection: what
// the reader of its own gives against the bytes expected and against what
// Qt's clipboard gives for the same offer. The owner here is a client of its
// own on a thread, offering the targets each case names, in one piece or in
// pieces (INCR), or never answering. Run on the xcb platform under Xvfb.
#include "console/console.h"
#include "qt_console/clipboard_text.h"
#include "qt_console/x11_selection.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace herd;

namespace {

constexpr std::size_t LIMIT = Console::PASTE_LIMIT;

struct Offer {
    std::vector<std::string> targets;  // besides TARGETS
    std::string bytes;
    std::size_t piece = 0;  // sent in pieces of this size (INCR) when larger; 0: in one piece
    enum Answer { ALL, TARGETS_ONLY, NOTHING } answer = ALL;
    bool one_at_a_time = false;  // no answer while a transfer in pieces is open
};

xcb_atom_t intern(xcb_connection_t* c, const std::string& name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr),
        &std::free);
    return r ? r->atom : XCB_NONE;
}

// Owns the selection from construction until destruction, answering requests
// on a thread of its own as the offer says.
class Owner {
public:
    Owner(QClipboard::Mode mode, Offer offer) : offer_(std::move(offer))
    {
        c_ = xcb_connect(nullptr, nullptr);
        window_ = xcb_generate_id(c_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        xcb_create_window(c_, 0, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        selection_ = mode == QClipboard::Clipboard ? intern(c_, "CLIPBOARD") : xcb_atom_t{XCB_ATOM_PRIMARY};
        targets_atom_ = intern(c_, "TARGETS");
        incr_ = intern(c_, "INCR");
        for (const std::string& t : offer_.targets)
            targets_.push_back(intern(c_, t));
        // Qt learns of the new owner as an event of its own.
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        xcb_set_selection_owner(c_, window_, selection_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        EXPECT_TRUE(changed.wait(10000)) << "Qt did not see the new owner";
        if (pipe(stop_) != 0)
            std::abort();
        thread_ = std::thread([this] { run(); });
    }

    // Qt has seen the owner go before the next one comes, so that each
    // claim it sees is the latest (and its time, which Qt takes for its own
    // claims, too).
    ~Owner()
    {
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::changed);
        const char bye = 0;
        if (write(stop_[1], &bye, 1) != 1)
            std::abort();
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
        xcb_disconnect(c_);
        EXPECT_TRUE(changed.wait(10000)) << "Qt did not see the owner go";
    }

    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

private:
    struct Piecewise {
        xcb_atom_t type;
        std::size_t sent = 0;
        bool done = false;
    };

    void run()
    {
        pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                handle(*e);
                std::free(e);
            }
            xcb_flush(c_);
            if (xcb_connection_has_error(c_))
                return;
            poll(fds, 2, -1);
            if (fds[1].revents)
                return;
        }
    }

    void handle(const xcb_generic_event_t& e)
    {
        const int type = e.response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST)
            request(reinterpret_cast<const xcb_selection_request_event_t&>(e));
        else if (type == XCB_PROPERTY_NOTIFY)
            next_piece(reinterpret_cast<const xcb_property_notify_event_t&>(e));
    }

    void request(const xcb_selection_request_event_t& r)
    {
        if (offer_.answer == Offer::NOTHING || (offer_.one_at_a_time && !transfers_.empty()))
            return;
        xcb_atom_t property = r.property;
        if (r.target == targets_atom_) {
            std::vector<xcb_atom_t> list = targets_;
            list.push_back(targets_atom_);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(list.size()), list.data());
        } else if (offer_.answer == Offer::TARGETS_ONLY) {
            return;
        } else if (std::find(targets_.begin(), targets_.end(), r.target) == targets_.end()) {
            property = XCB_NONE;
        } else if (offer_.piece != 0 && offer_.bytes.size() > offer_.piece) {
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &events);
            const auto size = static_cast<uint32_t>(offer_.bytes.size());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
            transfers_[{r.requestor, property}] = Piecewise{r.target};
        } else {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                                static_cast<uint32_t>(offer_.bytes.size()), offer_.bytes.data());
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = property;
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    }

    // The requestor took the last piece (or the INCR notice): the next one,
    // an empty one at the end.
    void next_piece(const xcb_property_notify_event_t& n)
    {
        if (n.state != XCB_PROPERTY_DELETE)
            return;
        const auto it = transfers_.find({n.window, n.atom});
        if (it == transfers_.end())
            return;
        Piecewise& t = it->second;
        const std::size_t length = std::min(offer_.piece, offer_.bytes.size() - t.sent);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, n.window, n.atom, t.type, 8, static_cast<uint32_t>(length),
                            offer_.bytes.data() + t.sent);
        t.sent += length;
        if (length == 0)
            transfers_.erase(it);
    }

    Offer offer_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t selection_ = XCB_NONE;
    xcb_atom_t targets_atom_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    std::vector<xcb_atom_t> targets_;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Piecewise> transfers_;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string UTF8_PLAIN = "text/plain;charset=utf-8";
const std::string COW = "\xf0\x9f\x90\x84";  // four bytes, one character outside Latin-1

TEST(X11Paste, TheOwnersTextAsQtGivesItOnlyItsFirstCharacters)
{
    const std::string lines = repeated("line of text\r\n", 3 * 1024 * 1024 / 14);
    struct {
        const char* label;
        Offer offer;
        std::string expected;
    } const cases[] = {
        {"ASCII of several lines, 3 MB, UTF8_STRING only (as xclip and xterm)", {{"UTF8_STRING"}, lines},
         lines.substr(0, LIMIT)},
        {"the same in pieces of 64 KiB", {{"UTF8_STRING"}, lines, 64 * 1024}, lines.substr(0, LIMIT)},
        {"Latin-1 letters as UTF-8, also offered as STRING", {{"UTF8_STRING", "STRING"}, repeated("\xc3\xa9", 4000)},
         std::string(LIMIT, '\xe9')},
        {"outside Latin-1, cut across pieces of 1001 bytes",
         {{"UTF8_STRING"}, repeated(COW + "\xe2\x82\xac", 3000), 1001},
         std::string(LIMIT, '?')},
        {"Latin-1 up to a four-byte character at the limit",
         {{"UTF8_STRING"}, repeated("\xc3\xa9", LIMIT - 1) + COW + "bbb"}, std::string(LIMIT - 1, '\xe9') + "?"},
        {"as GTK offers it", {{UTF8_PLAIN, "UTF8_STRING", "STRING", "TEXT"}, "caf\xc3\xa9 \xe2\x82\xac\n2"},
         "caf\xe9 ?\n2"},
        {"STRING only, Latin-1, short", {{"STRING"}, "caf\xe9\r\n\xff"}, "caf\xe9\r\n\xff"},
        {"STRING only, 2 MB in pieces", {{"STRING"}, repeated("\xe9x", 1024 * 1024), 100000},
         repeated("\xe9x", LIMIT / 2)},
        {"bytes that are not UTF-8", {{"UTF8_STRING"}, "\xff\xfe" "ab"}, "??ab"},
        {"a NUL that ends the text", {{"UTF8_STRING"}, std::string("ab\0", 3)}, "ab"},
        {"a NUL that ends a STRING of the limit's length", {{"STRING"}, std::string(LIMIT - 1, 'n') + '\0'},
         std::string(LIMIT - 1, 'n')},
        {"a NUL inside", {{"UTF8_STRING"}, std::string("a\0b", 3)}, std::string("a\0b", 3)},
        {"an empty clipboard", {{"UTF8_STRING"}, ""}, ""},
        {"no text target", {{"image/png"}, "\x89PNG"}, ""},
    };
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        for (const auto& c : cases) {
            const std::string label =
                std::string(c.label) + (mode == QClipboard::Clipboard ? ", clipboard" : ", primary");
            Owner owner(mode, c.offer);
            EXPECT_EQ(clipboard_latin1(mode), c.expected) << label;
            EXPECT_EQ(qt_clipboard_latin1(mode), c.expected) << label << ", through Qt";
        }
    }
}

// A transfer in pieces is taken to its end, though only its first bytes are
// used: an owner that serves one transfer at a time, as xclip does, answers
// the next paste too.
TEST(X11Paste, ALongTransferIsClosedForTheNextPaste)
{
    Offer offer{{"UTF8_STRING"}, std::string(2 * 1024 * 1024, 'x'), 4000};
    offer.one_at_a_time = true;
    Owner owner(QClipboard::Clipboard, offer);
    for (const char* paste : {"first", "second"})
        EXPECT_EQ(clipboard_latin1(QClipboard::Clipboard), std::string(LIMIT, 'x')) << paste << " paste";
}

TEST(X11Paste, NoOwnerGivesNothing)
{
    { Owner gone(QClipboard::Clipboard, {{"UTF8_STRING"}, "abc"}); }
    EXPECT_EQ(clipboard_latin1(QClipboard::Clipboard), "");
}

// An owner that takes the selection and then never answers, or answers only
// which targets it has: the paste is empty once the reader's patience is
// over, and the console goes on.
TEST(X11Paste, AnOwnerThatNeverAnswersGivesNothing)
{
    for (Offer::Answer answer : {Offer::NOTHING, Offer::TARGETS_ONLY}) {
        Owner owner(QClipboard::Clipboard, {{"UTF8_STRING"}, "abc", 0, answer});
        const auto text = read_x11_selection(true, 4 * LIMIT, LIMIT + 1, 300);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->bytes, "");
    }
    Owner silent(QClipboard::Clipboard, {{"UTF8_STRING"}, "abc", 0, Offer::NOTHING});
    EXPECT_EQ(clipboard_latin1(QClipboard::Clipboard), "");
}

// Our own text is taken from Qt, which holds it: asking the X server for it
// would wait on ourselves.
TEST(X11Paste, OurOwnTextComesThroughQt)
{
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        QGuiApplication::clipboard()->setText(QStringLiteral("caf\u00e9 \u20ac"), mode);
        EXPECT_EQ(clipboard_latin1(mode), "caf\xe9 ?") << (mode == QClipboard::Clipboard ? "clipboard" : "primary");
    }
}

}  // namespace
