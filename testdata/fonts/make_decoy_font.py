#!/usr/bin/python3
# Makes decoy.ttf afresh (run by hand; needs python3-fonttools): "Corvelin Decoy", a font no machine has, every
# character of which is the same hollow box. Tests install it as a machine's own font that its configuration puts
# before every family (checkout::install_decoy_font in src/core/testing/fonts_config.h): a picture drawn through
# that configuration shows boxes wherever its text came from the machine's fonts, and one drawn through the
# tests' own (fonts.conf beside this script) shows none.
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1000
ADVANCE = 700


def box():
    pen = TTGlyphPen(None)
    # The outer contour clockwise, the inner one counter-clockwise (TrueType's filled and hollow).
    for contour in (((50, -150), (50, 850), (650, 850), (650, -150)), ((150, -50), (550, -50), (550, 750), (150, 750))):
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def empty():
    return TTGlyphPen(None).glyph()


# Printable ASCII and Latin-1, then the punctuation, arrows, mathematical and technical signs, geometric shapes,
# symbols and dingbats that interfaces draw (disclosure triangles, bullets, check marks).
ranges = [(0x21, 0x7E), (0xA1, 0xFF), (0x2010, 0x2044), (0x2190, 0x21FF), (0x2200, 0x22FF), (0x2300, 0x23FF),
          (0x2500, 0x25FF), (0x2600, 0x27BF)]
cmap = {0x20: "space", 0xA0: "space"}
for first, last in ranges:
    for code in range(first, last + 1):
        cmap[code] = "box"

builder = FontBuilder(EM, isTTF=True)
builder.setupGlyphOrder([".notdef", "space", "box"])
builder.setupCharacterMap(cmap)
builder.setupGlyf({".notdef": empty(), "space": empty(), "box": box()})
builder.setupHorizontalMetrics({".notdef": (ADVANCE, 0), "space": (ADVANCE, 0), "box": (ADVANCE, 50)})
builder.setupHorizontalHeader(ascent=900, descent=-200)
builder.setupNameTable({"familyName": "Corvelin Decoy", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=900, sTypoDescender=-200, usWinAscent=900, usWinDescent=200)
builder.setupPost()
builder.save(str(Path(__file__).with_name("decoy.ttf")))
