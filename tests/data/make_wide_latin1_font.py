#!/usr/bin/env python3
"""Writes wide_latin1.ttf, the fixed-font tests' fixture: a font that calls
itself fixed-pitch and whose ASCII characters all advance alike, while the
Latin-1 letters (U+00C0 to U+00FF but the multiplication and division signs)
advance further. Each glyph is a plain box. Needs fontTools (python3-fonttools);
the font is kept in the repository, so the tests need neither."""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ASCII_ADVANCE = 600
WIDE_ADVANCE = 900


def box(width):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((width - 50, 700))
    pen.lineTo((width - 50, 0))
    pen.closePath()
    return pen.glyph()


def main(out):
    codes = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
    names = [".notdef"] + ["u%04X" % c for c in codes]
    wide = {c for c in range(0xC0, 0x100) if c not in (0xD7, 0xF7)}
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "u%04X" % c for c in codes})
    glyphs = {".notdef": box(ASCII_ADVANCE)}
    metrics = {".notdef": (ASCII_ADVANCE, 50)}
    for c in codes:
        advance = WIDE_ADVANCE if c in wide else ASCII_ADVANCE
        glyphs["u%04X" % c] = TTGlyphPen(None).glyph() if c in (0x20, 0xA0) else box(advance)
        metrics["u%04X" % c] = (advance, 50)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Wide Latin Test Mono", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost(isFixedPitch=1)
    fb.save(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "wide_latin1.ttf"))
