#!/usr/bin/python3
"""What a screen reader gets from herd, read over AT-SPI with pyatspi.

The terminal's text is the rows the console's view holds, each a whole line,
joined by line feeds.

    atspi_client.py PID text EXPECTED_FILE
        The Input/Output terminal's text is the last rows of the file's
        contents (at least MIN_ROWS of them) and the caret stands on its last
        row, as after a run with the view at its end.
    atspi_client.py PID text-top EXPECTED_FILE
        The text is the first rows of the file, as after Home, and the caret
        stands at the end of one of them: the rows that came into view end
        at the caret, as a terminal's output does.
    atspi_client.py PID insert TEXT -- COMMAND...
        Runs COMMAND (which types TEXT and Enter into the window) and waits
        until the insertions it causes, each at the end of the text, spell
        TEXT and a line feed.
    atspi_client.py PID about
        The About box's five values, each labelled by its label.
    atspi_client.py PID listen
        Listens to the terminal's text and caret events, as a screen reader
        would, until SIGTERM; then prints how many arrived and their text's
        length.
    atspi_client.py PID scrolled FIRST_ROW -- COMMAND...
        Runs COMMAND (a key that scrolls the view away from the line being
        typed) and waits for the caret to move: the last insertion before it
        must end at the caret, where a screen reader takes it as the cause
        to speak the rows, and the text must now begin with FIRST_ROW.
    atspi_client.py PID focus-trail
        Until SIGTERM, notes every object that takes the focus; then checks
        that after the last menu item the focus went to the Input/Output
        terminal and to nothing else (the chart least of all).
    atspi_client.py PID menu-item NAME -- COMMAND...
        Runs COMMAND and waits until a menu item NAME takes the focus (a
        context menu is a popup outside the application's tree).
    atspi_client.py PID burst YEARS BULK_LINES
        Until SIGTERM, takes the terminal's insertions while a run of YEARS
        years pours out; then checks that the rows told are those of the first
        frame (at most the table's first BULK_LINES) and of the final screen,
        told once with the stop line: no screen passed on the way.
    atspi_client.py - follow FIRST MAX_INSERT
        Started before herd, as a screen reader already running: takes every
        text event of a terminal named Input/Output until SIGTERM, then checks
        that the first insertion holds FIRST, that none is longer than
        MAX_INSERT characters, and that the text rebuilt from the events is
        the terminal's text; prints the figures.

Exits 0 when the check holds; prints why not and exits 1 otherwise.
"""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

TIMEOUT_S = 20
MIN_ROWS = 10


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def find(root, predicate):
    found = pyatspi.findDescendant(root, predicate, True)
    return found


def is_console(a):
    return a is not None and a.getRole() == pyatspi.ROLE_TERMINAL


def application(pid):
    """The process's registration that holds the console. A process may have
    more than one: under a GTK platform theme GTK registers an empty one of
    its own beside Qt's."""
    seen = 0
    for _ in range(TIMEOUT_S * 10):
        apps = [a for a in pyatspi.Registry.getDesktop(0)
                if a is not None and a.get_process_id() == pid]
        seen = max(seen, len(apps))
        for app in apps:
            if find(app, is_console) is not None:
                return app
        GLib.usleep(100000)
    if seen == 0:
        fail("no accessible application for process %d" % pid)
    fail("none of the %d registrations of process %d holds a terminal" % (seen, pid))


def terminal(app):
    t = find(app, is_console)
    if t is None:
        fail("no terminal in the application's tree")
    if t.name != "Input/Output":
        fail("the terminal is named %r, not 'Input/Output'" % t.name)
    return t


def whole_text(t):
    text = t.queryText()
    return text, text.getText(0, text.characterCount)


def check_text(pid, expected_file, at_top):
    with open(expected_file, encoding="latin-1", newline="") as f:
        rows_exp = f.read().split("\n")
    text, got = whole_text(terminal(application(pid)))
    rows_got = got.split("\n")
    n = len(rows_got)
    if n < MIN_ROWS:
        fail("only %d rows in view: %r" % (n, got))
    want = rows_exp[:n] if at_top else rows_exp[-n:]
    for i, (g, e) in enumerate(zip(rows_got, want)):
        if g != e:
            fail("row %d in view reads %r, the console holds %r there" % (i + 1, g, e))
    if n > len(rows_exp):
        fail("%d rows read, the console has %d" % (n, len(rows_exp)))
    caret = text.caretOffset
    if at_top:
        if caret <= 0 or (caret < len(got) and got[caret] != "\n"):
            fail("caret at %d, not at the end of a row scrolled into view" % caret)
        print("text: the first %d of %d rows, the caret at the end of row %d"
              % (n, len(rows_exp), got[:caret].count("\n") + 1))
        return
    row, start, end = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
    last_start = got.rfind("\n") + 1
    if caret != text.characterCount or start != last_start or row != "":
        fail("caret at %d (row %r from %d), expected the empty last row at %d" %
             (caret, row, start, last_start))
    print("text: the last %d of %d rows, caret on the last row" % (n, len(rows_exp)))


def check_insert(pid, typed, command):
    t = terminal(application(pid))
    text, before = whole_text(t)
    model = [before]
    inserted = []
    problems = []

    def on_change(event):
        if event.source != t or problems:
            return
        pos, s = event.detail1, event.any_data
        m = model[0]
        if event.type.endswith("delete"):
            if m[pos:pos + len(s)] != s:
                problems.append("removal of %r at %d where the text reads %r" % (s, pos, m[pos:pos + len(s)]))
            model[0] = m[:pos] + m[pos + len(s):]
        elif pos != len(m):
            problems.append("insertion %r at %d, the end was %d" % (s, pos, len(m)))
        else:
            model[0] = m + s
            inserted.append(s)
        if problems or "".join(inserted) == typed + "\n":
            pyatspi.Registry.stop()

    def start():
        subprocess.run(command, check=True)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_change, "object:text-changed")
    # The program learns of a new listener over the bus: let that arrive first.
    GLib.timeout_add(1000, start)
    GLib.timeout_add_seconds(TIMEOUT_S, give_up)
    pyatspi.Registry.start()

    if problems:
        fail(problems[0])
    if "".join(inserted) != typed + "\n":
        fail("insertions %r, expected %r and a line feed" % (inserted, typed))
    _, after = whole_text(t)
    if after != model[0] or not after.endswith("\n" + typed + "\n"):
        fail("text after typing ends %r, the events built %r" % (after[-40:], model[0][-40:]))
    print("typed %r: %d insertion event(s) at the end" % (typed, len(inserted)))


LABELS = ["Page Size", "Minimum Address", "Maximum Address", "Processor Type",
          "Number of Processors"]


def check_about(pid):
    app = application(pid)
    box = None
    for _ in range(TIMEOUT_S * 10):
        box = find(app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_DIALOG
                   and a.name == "About VORL")
        if box is not None:
            break
        GLib.usleep(100000)
    if box is None:
        fail("no dialog 'About VORL'")
    labels = [a for a in pyatspi.findAllDescendants(box, lambda a: a.getRole() == pyatspi.ROLE_LABEL)]
    by_name = {a.name: a for a in labels}
    for name in LABELS:
        label = by_name.get(name)
        if label is None:
            fail("no label %r in the About box" % name)
        targets = [r.getTarget(i) for r in label.getRelationSet()
                   if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
                   for i in range(r.getNTargets())]
        if len(targets) != 1 or targets[0].getRole() != pyatspi.ROLE_LABEL or not targets[0].name:
            fail("%r labels no value" % name)
        value = targets[0]
        back = [r.getTarget(i).name for r in value.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                for i in range(r.getNTargets())]
        if back != [name]:
            fail("the value %r is labelled by %r, not %r" % (value.name, back, name))
        print("%s: %s" % (name, value.name))


def listen(pid):
    import signal
    t = terminal(application(pid))
    counts = {"insert": 0, "delete": 0, "caret": 0, "chars": 0}

    def on_event(event):
        if event.source != t:
            return
        if event.type.startswith("object:text-changed"):
            counts["insert" if event.type.endswith("insert") else "delete"] += 1
            counts["chars"] += len(event.any_data or "")
        else:
            counts["caret"] += 1

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed", "object:text-caret-moved")
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: pyatspi.Registry.stop() or False)
    print("listening", flush=True)
    pyatspi.Registry.start()
    print("%(insert)d insertions, %(delete)d removals (%(chars)d characters), %(caret)d caret moves" % counts)


def follow(first, max_insert):
    import signal
    state = {"source": None, "model": "", "events": 0, "inserts": 0, "largest": 0,
             "first": None, "chars": 0, "problem": None}

    def on_change(event):
        if state["problem"]:
            return
        src = event.source
        if state["source"] is None:
            if not is_console(src) or src.name != "Input/Output":
                return
            state["source"] = src
        elif src != state["source"]:
            return
        pos, s = event.detail1, event.any_data or ""
        m = state["model"]
        state["events"] += 1
        if event.type.endswith("delete"):
            if m[pos:pos + len(s)] != s:
                state["problem"] = "removal of %r at %d where the rebuilt text reads %r" % (
                    s[:60], pos, m[pos:pos + 60])
            state["model"] = m[:pos] + m[pos + len(s):]
        else:
            if pos > len(m):
                state["problem"] = "insertion at %d past the rebuilt text's end %d" % (pos, len(m))
            state["model"] = m[:pos] + s + m[pos:]
            state["inserts"] += 1
            state["chars"] += len(s)
            state["largest"] = max(state["largest"], len(s))
            if state["first"] is None:
                state["first"] = s

    pyatspi.Registry.registerEventListener(on_change, "object:text-changed")
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: pyatspi.Registry.stop() or False)
    print("listening", flush=True)
    pyatspi.Registry.start()

    if state["problem"]:
        fail(state["problem"])
    t = state["source"]
    if t is None:
        fail("no text event from a terminal named Input/Output")
    if state["first"] is None or first not in state["first"]:
        fail("the first insertion is %r, not one holding %r" % (state["first"], first))
    _, now = whole_text(t)
    if state["model"] != now:
        fail("the text rebuilt from %d events (%d characters) is not the terminal's (%d characters)"
             % (state["events"], len(state["model"]), len(now)))
    if state["largest"] > max_insert:
        fail("an insertion of %d characters, more than %d" % (state["largest"], max_insert))
    print("%d text events, %d insertions of %d characters, the largest %d; "
          "first %r; rebuilt text = terminal's text (%d characters, ends %r)"
          % (state["events"], state["inserts"], state["chars"], state["largest"],
             state["first"][:60], len(now), now[-60:]))


def run_then(command, done, what):
    """Runs COMMAND once the program has had time to learn of the listener,
    and the loop until done() holds."""
    def start():
        subprocess.run(command, check=True)
        return False

    def poll():
        if done():
            pyatspi.Registry.stop()
            return False
        return True

    def give_up():
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(1000, start)
    GLib.timeout_add(50, poll)
    GLib.timeout_add_seconds(TIMEOUT_S, give_up)
    pyatspi.Registry.start()
    if not done():
        fail("no %s within %d s" % (what, TIMEOUT_S))


def check_scrolled(pid, first_row, command):
    t = terminal(application(pid))
    seen = {"last_insert": None, "caret": None}

    def on_event(event):
        if event.source != t or seen["caret"] is not None:
            return
        if event.type.startswith("object:text-changed:insert"):
            seen["last_insert"] = (event.detail1, event.detail1 + event.detail2, event.any_data)
        elif event.type.startswith("object:text-caret-moved") and seen["last_insert"] is not None:
            seen["caret"] = event.detail1

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert", "object:text-caret-moved")
    run_then(command, lambda: seen["caret"] is not None, "caret move after an insertion")
    begin, end, data = seen["last_insert"]
    text, got = whole_text(t)
    if end != seen["caret"] or text.caretOffset != seen["caret"]:
        fail("the last insertion (%d..%d, %r) does not end at the caret (event %d, now %d)"
             % (begin, end, data[-40:], seen["caret"], text.caretOffset))
    if got.split("\n")[0] != first_row:
        fail("the first row reads %r, not %r" % (got.split("\n")[0], first_row))
    print("scrolled: %d characters inserted at %d, ending at the caret %d; first row %r"
          % (end - begin, begin, end, first_row))


def signal_stop():
    import signal
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: pyatspi.Registry.stop() or False)


def focus_trail(pid):
    application(pid)
    trail = []

    def on_focus(event):
        if event.detail1 and event.source is not None and event.source.get_process_id() == pid:
            trail.append((event.source.getRole(), event.source.name))

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    signal_stop()
    print("listening", flush=True)
    pyatspi.Registry.start()
    print("focus: " + ", ".join("%s %r" % (r.value_nick if hasattr(r, "value_nick") else r, n) for r, n in trail))
    menus = [i for i, (r, _) in enumerate(trail) if r in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
                                                            pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_MENU)]
    if not menus:
        fail("no menu item took the focus")
    after = trail[menus[-1] + 1:]
    if not after:
        fail("nothing took the focus after the menu")
    for role, name in after:
        if role != pyatspi.ROLE_TERMINAL or name != "Input/Output":
            fail("after the menu the focus went to %s %r" % (role, name))
    print("after the menu: the Input/Output terminal only (%d event(s))" % len(after))


def check_menu_item(pid, name, command):
    application(pid)
    seen = []

    def on_focus(event):
        src = event.source
        if event.detail1 and src is not None and src.get_process_id() == pid \
                and src.getRole() == pyatspi.ROLE_MENU_ITEM and src.name == name:
            seen.append(name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    run_then(command, lambda: bool(seen), "focus on menu item %r" % name)
    print("menu item %r has the focus" % name)


def burst(pid, years, bulk_lines):
    t = terminal(application(pid))
    told = []

    def on_insert(event):
        if event.source == t:
            told.append(event.any_data or "")

    pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
    signal_stop()
    print("listening", flush=True)
    pyatspi.Registry.start()
    def years_of(text):
        # A table row: four fields of 11 characters, the year first.
        return [int(line[:11]) for line in text.split("\n")
                if len(line) == 44 and line[:11].strip().isdigit()]

    _, now = whole_text(t)
    in_view = years_of(now)
    if not in_view or in_view[-1] != years:
        fail("the final screen does not end with year %d: %r" % (years, now[-80:]))
    rows = [y for s in told for y in years_of(s)]
    stale = [y for y in rows if y > bulk_lines and y < in_view[0]]
    if stale:
        fail("%d rows of screens passed on the way were told, years %d to %d" % (len(stale), stale[0], stale[-1]))
    if rows.count(years) != 1 or sum(s.count(" STOP") for s in told) != 1:
        fail("the last year told %d times and the stop line %d times, not once each"
             % (rows.count(years), sum(s.count(" STOP") for s in told)))
    print("%d insertions, %d table rows told: years %s and the final screen %d..%d, once, with the stop line"
          % (len(told), len(rows), "up to %d" % max([y for y in rows if y <= bulk_lines] or [0]),
             in_view[0], in_view[-1]))


def main(argv):
    if len(argv) < 3:
        fail(__doc__)
    what = argv[2]
    if what == "follow" and len(argv) == 5:
        follow(argv[3], int(argv[4]))
        return
    pid = int(argv[1])
    if what in ("text", "text-top") and len(argv) == 4:
        check_text(pid, argv[3], what == "text-top")
    elif what == "insert" and len(argv) > 5 and argv[4] == "--":
        check_insert(pid, argv[3], argv[5:])
    elif what == "about" and len(argv) == 3:
        check_about(pid)
    elif what == "scrolled" and len(argv) > 5 and argv[4] == "--":
        check_scrolled(pid, argv[3], argv[5:])
    elif what == "focus-trail" and len(argv) == 3:
        focus_trail(pid)
    elif what == "menu-item" and len(argv) > 5 and argv[4] == "--":
        check_menu_item(pid, argv[3], argv[5:])
    elif what == "burst" and len(argv) == 5:
        burst(pid, int(argv[3]), int(argv[4]))
    elif what == "listen" and len(argv) == 3:
        listen(pid)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
