#!/usr/bin/python3
"""What a screen reader gets from herd, read over AT-SPI with pyatspi.

    atspi_client.py PID text EXPECTED_FILE
        The Input/Output terminal's text equals the file's contents and the
        caret stands on its last row.
    atspi_client.py PID insert TEXT -- COMMAND...
        Runs COMMAND (which types TEXT and Enter into the window) and waits
        until the insertions it causes, at the end of the text, spell TEXT and
        a line feed.
    atspi_client.py PID about
        The About box's five values, each labelled by its label.
    atspi_client.py PID listen
        Listens to the terminal's text and caret events, as a screen reader
        would, until SIGTERM; then prints how many arrived and their text's
        length.

Exits 0 when the check holds; prints why not and exits 1 otherwise.
"""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

TIMEOUT_S = 20


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def registrations(pid):
    """The process's applications on the accessibility bus. A process can hold
    more than one: under a GTK platform theme Qt registers a second, empty one
    beside the one that holds the windows."""
    return [app for app in pyatspi.Registry.getDesktop(0)
            if app is not None and app.get_process_id() == pid]


def find(root, predicate):
    found = pyatspi.findDescendant(root, predicate, True)
    return found


def find_in_process(pid, predicate, what):
    """The first accessible matching predicate in any of the process's
    registrations, waited for; fails naming what when none appears."""
    for _ in range(TIMEOUT_S * 10):
        for app in registrations(pid):
            found = find(app, predicate)
            if found is not None:
                return found
        GLib.usleep(100000)
    fail("no %s in the accessible tree of process %d" % (what, pid))


def terminal(pid):
    t = find_in_process(pid, lambda a: a is not None and a.getRole() == pyatspi.ROLE_TERMINAL,
                        "terminal")
    if t.name != "Input/Output":
        fail("the terminal is named %r, not 'Input/Output'" % t.name)
    return t


def whole_text(t):
    text = t.queryText()
    return text, text.getText(0, text.characterCount)


def check_text(pid, expected_file):
    with open(expected_file, encoding="latin-1", newline="") as f:
        expected = f.read()
    text, got = whole_text(terminal(pid))
    if got != expected:
        lines_got, lines_exp = got.split("\n"), expected.split("\n")
        for i, (g, e) in enumerate(zip(lines_got, lines_exp)):
            if g != e:
                fail("line %d reads %r, the console holds %r" % (i + 1, g, e))
        fail("%d rows read, %d expected" % (len(lines_got), len(lines_exp)))
    caret = text.caretOffset
    row, start, end = text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
    last_start = expected.rfind("\n") + 1
    if caret != text.characterCount or start != last_start or row != "":
        fail("caret at %d (row %r from %d), expected the empty last row at %d" %
             (caret, row, start, last_start))
    print("text: %d characters, %d rows, caret on the last row" %
          (text.characterCount, expected.count("\n") + 1))


def check_insert(pid, typed, command):
    t = terminal(pid)
    text, before = whole_text(t)
    length = len(before)
    inserted = []

    def on_insert(event):
        if event.source == t:
            inserted.append((event.detail1, event.any_data))
            if "".join(s for _, s in inserted) == typed + "\n":
                pyatspi.Registry.stop()

    def start():
        subprocess.run(command, check=True)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
    # The program learns of a new listener over the bus: let that arrive first.
    GLib.timeout_add(1000, start)
    GLib.timeout_add_seconds(TIMEOUT_S, give_up)
    pyatspi.Registry.start()

    if "".join(s for _, s in inserted) != typed + "\n":
        fail("insertions %r, expected %r and a line feed" % (inserted, typed))
    at = length
    for pos, s in inserted:
        if pos != at:
            fail("insertion %r at %d, the end was %d" % (s, pos, at))
        at += len(s)
    _, after = whole_text(t)
    if after != before + typed + "\n":
        fail("text after typing ends %r" % after[-40:])
    print("typed %r: %d insertion event(s) at the end" % (typed, len(inserted)))


LABELS = ["Page Size", "Minimum Address", "Maximum Address", "Processor Type",
          "Number of Processors"]


def check_about(pid):
    box = find_in_process(pid, lambda a: a is not None and a.getRole() == pyatspi.ROLE_DIALOG
                          and a.name == "About VORL", "dialog 'About VORL'")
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
    t = terminal(pid)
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


def main(argv):
    if len(argv) < 3:
        fail(__doc__)
    pid, what = int(argv[1]), argv[2]
    if what == "text" and len(argv) == 4:
        check_text(pid, argv[3])
    elif what == "insert" and len(argv) > 5 and argv[4] == "--":
        check_insert(pid, argv[3], argv[5:])
    elif what == "about" and len(argv) == 3:
        check_about(pid)
    elif what == "listen" and len(argv) == 3:
        listen(pid)
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
