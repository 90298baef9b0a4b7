// The first bytes of another X client's selection, read on a connection of
// our own: only as many bytes as asked for come over, however large the
// selection is (Qt's clipboard fetches and converts all of it).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace herd {

// As long as Qt's clipboard waits for an owner.
inline constexpr int SELECTION_PATIENCE_MS = 5000;

struct X11SelectionText {
    enum Encoding { UTF8_PLAIN, UTF8_STRING, LATIN1 };
    Encoding encoding = UTF8_PLAIN;  // which of the owner's text targets it is
    std::string bytes;               // its first bytes, no more than asked for
    bool whole = true;               // bytes are the whole text
};

// The text the owner of the CLIPBOARD (or else the PRIMARY) selection on
// $DISPLAY offers, in the first of "text/plain;charset=utf-8", UTF8_STRING
// and STRING it offers: at most `utf8_bytes` bytes of a UTF-8 target,
// `latin1_bytes` of STRING. Empty text when there is no owner, when it
// refuses, or when it has not given what is asked for within `patience_ms`
// (the transfer is then given up, so a dead owner cannot hold the caller
// longer). Nothing when this reader cannot tell and the caller must ask
// another way: no display to connect to, no such target offered, or another
// owner than `same_display` (a connection of the caller's) sees, as when
// the caller was given a display other than $DISPLAY.
std::optional<X11SelectionText> read_x11_selection(bool clipboard, std::size_t utf8_bytes, std::size_t latin1_bytes,
                                                   int patience_ms = SELECTION_PATIENCE_MS,
                                                   xcb_connection_t* same_display = nullptr);

}  // namespace herd
