#include "web/web_host.h"

#include "console/console_parts.h"
#include "console/transcript.h"
#include "web/web_chart.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The page's side (web/page.js keeps the functions these call).
EM_JS(int, herd_js_take_event, (int* out), { return herdPage.at(Module).takeEvent(out); });
EM_JS(int, herd_js_take_text, (char* out, int room), { return herdPage.at(Module).takeText(out, room); });
EM_JS(int, herd_js_queued, (), { return herdPage.at(Module).queued(); });
EM_ASYNC_JS(void, herd_js_turn, (), { await herdPage.at(Module).turn(); });
EM_ASYNC_JS(void, herd_js_wait, (), { await herdPage.at(Module).waitForEvent(); });
EM_JS(void, herd_js_paint, (const int* meta, int meta_len, const char* bytes, int bytes_len),
      { herdPage.at(Module).paint(meta, meta_len, bytes, bytes_len); });
EM_JS(void, herd_js_commands, (int enabled), { herdPage.at(Module).setCommands(enabled); });
EM_JS(void, herd_js_caption, (const char* text), { herdPage.at(Module).setCaption(UTF8ToString(text)); });
EM_JS(void, herd_js_clipboard, (const char* bytes, int length), { herdPage.at(Module).setClipboard(bytes, length); });
EM_ASYNC_JS(int, herd_js_ask_save, (), { return await herdPage.at(Module).askSave(); });
EM_ASYNC_JS(void, herd_js_notice, (const char* text), { await herdPage.at(Module).notice(UTF8ToString(text)); });
EM_ASYNC_JS(int, herd_js_ask_name, (const char* initial, char* out, int room),
            { return await herdPage.at(Module).askName(UTF8ToString(initial), out, room); });
EM_ASYNC_JS(int, herd_js_deliver, (const char* name, const char* bytes, int length),
            { return (await herdPage.at(Module).deliver(UTF8ToString(name), bytes, length)) ? 1 : 0; });
EM_JS(void, herd_js_print, (const int* lengths, int count, const char* bytes),
      { herdPage.at(Module).print(lengths, count, bytes); });
EM_JS(void, herd_js_accessible, (const char16_t* text, int length, int caret, int sel_begin, int sel_end),
      { herdPage.at(Module).setAccessibleText(text, length, caret, sel_begin, sel_end); });
EM_JS(void, herd_js_tell, (const char16_t* text, int length), { herdPage.at(Module).tell(text, length); });
EM_JS(void, herd_js_ended, (int status), { herdPage.at(Module).ended(status); });
EM_ASYNC_JS(void, herd_js_never, (), { await new Promise(() => {}); });

namespace herd {

namespace {

// The page gets a turn at least this often while the run computes: the
// display's frame, so what is written is on screen within a frame and a menu
// click is answered as fast.
constexpr double TURN_MS = 16.0;
// Attend points between two looks at the clock: a look is a call into the
// page, and a fast run meets thousands of attend points in a frame.
constexpr int ATTEND_STRIDE = 16;
// The folder of the page's memory file system where transcripts are written.
constexpr const char* TRANSCRIPT_FOLDER = "/transcripts/";
// The longest name the page's save box hands over.
constexpr int NAME_ROOM = 4096;
// Pieces of text a screen reader is told at most at once, as the desktop's
// bridge cuts them.
constexpr int TELL_MAX = 4096;
// While lines pour in, a reader's text is brought up to date this often.
constexpr double TELL_GAP_MS = 250.0;

// The bits of herd_js_commands, in Command's order.
unsigned enabled_commands(const Console& con)
{
    unsigned bits = 0;
    for (int c = 0; c <= static_cast<int>(Command::del); ++c)
        if (con.command_enabled(static_cast<Command>(c)))
            bits |= 1u << c;
    return bits;
}

}  // namespace

WebHost::WebHost()
{
    ::mkdir(TRANSCRIPT_FOLDER, 0700);
}

void WebHost::attend_to_events()
{
    // Nothing can have arrived since the page last had a turn: its events
    // are queued only while it has one. So only the clock is looked at.
    if (!maybe_queued_) {
        if (++attend_stride_ < ATTEND_STRIDE)
            return;
        attend_stride_ = 0;
        if (emscripten_get_now() < next_turn_)
            return;
        give_turn();
    }
    handle_queued();
}

void WebHost::give_turn()
{
    paint();
    // A reader is told of a burst's screens a few times a second, not at
    // every frame: what it can speak is the final screen anyway.
    if (emscripten_get_now() >= next_tell_)
        tell_accessible();
    herd_js_turn();
    next_turn_ = emscripten_get_now() + TURN_MS;
    maybe_queued_ = true;
}

bool WebHost::wait_for_event()
{
    for (;;) {
        if (handle_queued())
            return true;
        paint();
        tell_accessible();
        herd_js_wait();
        next_turn_ = emscripten_get_now() + TURN_MS;
        maybe_queued_ = true;
    }
}

bool WebHost::handle_queued()
{
    const bool for_read = console_.read_pending();
    bool any = false;
    int ev[3];
    while (!(for_read && any && !console_.read_pending())) {
        const int kind = herd_js_take_event(ev);
        if (kind == static_cast<int>(PageEvent::none))
            break;
        handle(static_cast<PageEvent>(kind), ev[0], ev[1]);
        any = true;
    }
    // Every dialog of a handled event gave the page turns of its own.
    maybe_queued_ = herd_js_queued() != 0;
    return any;
}

void WebHost::handle(PageEvent kind, int a, int b)
{
    switch (kind) {
    case PageEvent::none:
        break;
    case PageEvent::character:
        console_.key_char(static_cast<unsigned char>(a));
        break;
    case PageEvent::key:
        console_.key(static_cast<Key>(a));
        break;
    case PageEvent::command: {
        const auto c = static_cast<Command>(a);
        if (c == Command::paste) {
            paste_.assign(static_cast<std::size_t>(Console::PASTE_LIMIT), '\0');
            const int n = herd_js_take_text(paste_.data(), Console::PASTE_LIMIT);
            // A page whose clipboard cannot be read pastes what Copy and Cut
            // put there.
            if (n < 0)
                paste_ = clipboard_;
            else
                paste_.resize(static_cast<std::size_t>(n));
        }
        console_.command(c);
        paste_.clear();
        break;
    }
    case PageEvent::press:
        console_.mouse_press(console_.first_row() + a, console_.first_col() + b);
        break;
    case PageEvent::drag:
        console_.mouse_drag(console_.first_row() + a, console_.first_col() + b);
        break;
    case PageEvent::double_click:
        console_.mouse_double_click(console_.first_row() + a, console_.first_col() + b);
        break;
    case PageEvent::view_size:
        console_.set_view_size(std::max(1, a), std::max(1, b));
        break;
    case PageEvent::scroll:
        console_.scroll_to(a, b);
        break;
    case PageEvent::close:
        console_.request_close();
        break;
    case PageEvent::print: {
        const LineStore& store = console_.store();
        std::vector<int> lengths;
        std::string bytes;
        for (int i = 0; i < store.line_count(); ++i) {
            const std::string_view line = store.line(i);
            lengths.push_back(static_cast<int>(line.size()));
            bytes.append(line);
        }
        herd_js_print(lengths.data(), static_cast<int>(lengths.size()), bytes.data());
        break;
    }
    }
}

void WebHost::console_changed(unsigned what, int, int)
{
    changed_ |= what;
    accessible_.note_change(what);
    if (what & CHANGE_COMMANDS)
        herd_js_commands(static_cast<int>(enabled_commands(console_)));
    if (what & CHANGE_CAPTION)
        herd_js_caption(console_.caption().c_str());
}

void WebHost::paint()
{
    if (chart_ != nullptr)
        chart_->paint();
    if (changed_ == 0)
        return;
    changed_ = 0;
    const LineStore& store = console_.store();
    const int lines = store.line_count();
    const int first_row = console_.first_row();
    const int first_col = console_.first_col();
    // One row more than fits whole: the window shows the top of it.
    const int rows = console_.rows_fit() + 1;
    const int cols = console_.cols_fit() + 1;
    const Selection& sel = console_.selection();
    // The header the page reads first; then one length per row.
    std::vector<int> meta = {
        first_row, first_col, console_.max_first_row(), console_.max_first_col(), console_.rows_fit(),
        console_.cols_fit(), console_.caret_row(), console_.caret_pos(), sel.active() ? sel.line : -1,
        sel.begin, sel.end, lines, rows,
    };
    std::string bytes;
    for (int r = 0; r < rows; ++r) {
        const int line = first_row + r;
        std::string_view text = line < lines ? store.line(line) : std::string_view{};
        text = text.substr(std::min(text.size(), static_cast<std::size_t>(first_col)));
        text = text.substr(0, static_cast<std::size_t>(cols));
        meta.push_back(static_cast<int>(text.size()));
        bytes.append(text);
    }
    herd_js_paint(meta.data(), static_cast<int>(meta.size()), bytes.data(), static_cast<int>(bytes.size()));
    accessible_due_ = true;
}

void WebHost::tell_accessible()
{
    if (!accessible_due_)
        return;
    accessible_due_ = false;
    next_tell_ = emscripten_get_now() + TELL_GAP_MS;
    const RowText& now = accessible_.now();
    if (now == told_)
        return;
    // What a reader is told is the reader's text, as the desktop tells it: a
    // typed control character as its visible mark, not as a byte it drops.
    const std::vector<TextEdit> edits = edits_between(told_, now, TELL_MAX);
    const std::vector<std::u16string> texts = reader_texts(told_, now, edits);
    for (std::size_t i = 0; i < edits.size(); ++i)
        if (edits[i].kind == TextEdit::inserted)
            herd_js_tell(texts[i].data(), static_cast<int>(texts[i].size()));
    told_ = now;
    const std::u16string& text = now.reader_text();
    herd_js_accessible(text.data(), static_cast<int>(text.size()), now.caret, now.selection.begin,
                       now.selection.end);
}

std::string WebHost::clipboard_text()
{
    return paste_;
}

void WebHost::set_clipboard_text(std::string_view text)
{
    clipboard_.assign(text);
    herd_js_clipboard(text.data(), static_cast<int>(text.size()));
}

SaveAnswer WebHost::ask_save_question()
{
    paint();
    tell_accessible();
    switch (herd_js_ask_save()) {
    case 0:
        return SaveAnswer::yes;
    case 1:
        return SaveAnswer::no;
    default:
        return SaveAnswer::cancel;
    }
}

void WebHost::show_notice(std::string_view text)
{
    herd_js_notice(std::string(text).c_str());
}

std::optional<std::string> WebHost::ask_save_path(std::string_view initial_path)
{
    paint();
    tell_accessible();
    std::string initial(initial_path);
    if (initial.rfind(TRANSCRIPT_FOLDER, 0) == 0)
        initial.erase(0, std::char_traits<char>::length(TRANSCRIPT_FOLDER));
    std::string name(NAME_ROOM, '\0');
    const int n = herd_js_ask_name(initial.c_str(), name.data(), NAME_ROOM);
    if (n <= 0)
        return std::nullopt;
    name.resize(static_cast<std::size_t>(n));
    // The page hands over a bare file name; a folder in it has no meaning
    // in the page's file system.
    if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return TRANSCRIPT_FOLDER + name;
}

bool deliver_transcript(const std::string& path, std::string_view bytes)
{
    std::string name = path;
    if (name.rfind(TRANSCRIPT_FOLDER, 0) == 0)
        name.erase(0, std::char_traits<char>::length(TRANSCRIPT_FOLDER));
    return herd_js_deliver(name.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0;
}

void WebHost::end_process(int status)
{
    changed_ = ~0u;
    paint();
    tell_accessible();
    herd_js_ended(status);
    // The page starts a new run with a new instance; this one stays where
    // it is for good.
    for (;;)
        herd_js_never();
}

}  // namespace herd
