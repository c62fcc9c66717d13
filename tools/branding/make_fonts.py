#!/usr/bin/python3
"""Makes the wizard's typeface, Melvar Group UI: six TrueType files and their licence.

Each is a static Noto Sans 2.004 (SIL Open Font License 1.1) as Debian ships it, renamed:
Regular and Bold come from fonts-noto-core, Light, Medium and SemiBold from
fonts-noto-extra; SemiBold serves both the 550 and the 600 style, told apart by their
weight class. Every style is a family of its own under its legacy name ("Melvar Group UI
Medium") and a style of "Melvar Group UI" under its typographic name, since the style
sheets ask for both. Needs Debian's python3-fonttools; the output is committed.

    apt-get install -y --no-install-recommends python3-fonttools fonts-noto-core fonts-noto-extra
    tools/branding/make_fonts.py [output folder]
"""
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

NOTO = pathlib.Path("/usr/share/fonts/truetype/noto")
NOTO_COPYRIGHT = pathlib.Path("/usr/share/doc/fonts-noto-core/copyright")
DEFAULT_OUTPUT = (pathlib.Path(__file__).resolve().parents[2]
                  / "resources/branch/fonts/melvar-group-ui")

FAMILY = "Melvar Group UI"
POSTSCRIPT_FAMILY = "MelvarGroupUI"
VENDOR = "MLVR"

# (file suffix, style, OS/2 weight class, Noto Sans source)
STYLES = [
    ("Light", "Light", 300, "NotoSans-Light.ttf"),
    ("Regular", "Book", 400, "NotoSans-Regular.ttf"),
    ("Medium", "Medium", 500, "NotoSans-Medium.ttf"),
    ("SemiBold", "Semi Bold", 550, "NotoSans-SemiBold.ttf"),
    ("DemiBold", "Demi Bold", 600, "NotoSans-SemiBold.ttf"),
    ("Bold", "Bold", 700, "NotoSans-Bold.ttf"),
]

# What the wizard's texts can need: Basic Latin, Latin-1, Cyrillic, general punctuation
# and the few symbols beyond them (№, the rouble and euro signs, ™, arrows). A character
# outside them still shows, in a system font.
CHARACTERS = [
    *range(0x20, 0x7F),
    *range(0xA0, 0x100),
    *range(0x400, 0x530),
    *range(0x2000, 0x2070),
    0x20AC, 0x20BD, 0x2116, 0x2122, *range(0x2190, 0x2196),
]

# The trademark would still present the font as Noto; copyright, designer and licence
# names stay, as the licence asks.
TRADEMARK_NAME_ID = 7
FS_SELECTION_BOLD = 1 << 5
FS_SELECTION_REGULAR = 1 << 6
MAC_STYLE_BOLD = 1 << 0


def set_name(font, name_id, text):
    font["name"].setName(text, name_id, 3, 1, 0x409)


def rename(font, style, weight):
    """Each style its own legacy family with the subfamily "Regular", so that Windows'
    four-style linking never folds two of them together."""
    version = font["name"].getDebugName(3).split(";")[0]
    postscript = POSTSCRIPT_FAMILY + "-" + style.replace(" ", "")
    font["name"].removeNames(nameID=TRADEMARK_NAME_ID)
    set_name(font, 1, FAMILY + " " + style)
    set_name(font, 2, "Regular")
    set_name(font, 3, ";".join((version, VENDOR, postscript)))
    set_name(font, 4, FAMILY + " " + style)
    set_name(font, 6, postscript)
    set_name(font, 16, FAMILY)
    set_name(font, 17, style)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    os2.fsSelection = (os2.fsSelection & ~FS_SELECTION_BOLD) | FS_SELECTION_REGULAR
    os2.achVendID = VENDOR
    font["head"].macStyle &= ~MAC_STYLE_BOLD
    if "DSIG" in font:
        del font["DSIG"]  # the signature no longer matches the changed tables


def keep_characters(font):
    """Drops the glyphs no character of CHARACTERS reaches; names, metrics, hinting and
    layout features stay."""
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.glyph_names = True
    options.legacy_kern = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARACTERS)
    subsetter.subset(font)


def licence_text(font):
    """The SIL Open Font License from Debian's copyright file, with the fonts' own
    copyright line and what was changed."""
    copyright_file = NOTO_COPYRIGHT.read_text(encoding="utf-8")
    paragraph = re.search(r"^License: OFL-1\.1\n((?: .*\n)+)", copyright_file, re.M)
    if paragraph is None:
        sys.exit(f"no OFL-1.1 licence paragraph in {NOTO_COPYRIGHT}")
    body = "\n".join("" if line == " ." else line[1:]
                     for line in paragraph.group(1).splitlines())
    return (f"{font['name'].getDebugName(0)}\n\n"
            f"{FAMILY} is Noto Sans {font['name'].getDebugName(3).split(';')[0]}, renamed "
            f"(its names, weight classes and style bits changed, cut to the Latin and Cyrillic "
            f"characters and the punctuation the wizard needs, its outlines untouched).\n"
            f"Noto is a trademark of Google LLC.\n\n"
            f"This Font Software is licensed under the SIL Open Font License, Version 1.1.\n\n"
            f"{body}\n")


def main():
    output = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_OUTPUT
    output.mkdir(parents=True, exist_ok=True)
    for suffix, style, weight, source in STYLES:
        font = TTFont(NOTO / source, recalcTimestamp=False)
        if suffix == "Regular":
            (output / "OFL.txt").write_text(licence_text(font), encoding="utf-8")
        rename(font, style, weight)
        keep_characters(font)
        font.save(output / f"{POSTSCRIPT_FAMILY}-{suffix}.ttf")


if __name__ == "__main__":
    main()
