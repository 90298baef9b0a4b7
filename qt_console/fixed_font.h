// The console's fixed font: one advance for every character it draws, so a
// column is a column on screen and on paper.
#pragma once

#include <QFont>

namespace herd {

// True when every character the console draws (printable Latin-1: 0x20 to
// 0x7E and 0xA0 to 0xFF) advances by the same width in `font`. A font may
// call itself fixed-pitch and not be, or be and not say so.
bool has_equal_advances(const QFont& font);

// `font` itself when its advances are equal. Otherwise `font` (size, weight
// and style kept) in the first installed family of DejaVu Sans Mono,
// Liberation Mono, Noto Sans Mono, then of any installed family with Latin
// letters whose advances are equal; `font` as it came when there is none.
QFont with_equal_advances(const QFont& font);

// The font of the console's text window and of its printed pages (at their
// own size): the system's fixed font, or a monospaced family in its place
// where the system's is proportional (as it is in locales whose script no
// monospaced font covers).
QFont console_fixed_font();

}  // namespace herd
