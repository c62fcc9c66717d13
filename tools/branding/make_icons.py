#!/usr/bin/python3
"""Draws the wizard's icons (resources/branch/icons/*.png) and its loader
(resources/branch/gifs/loader.gif) in the bank's palette.

Each picture is drawn at four times its size and scaled down, so that its edges are
smooth; its lines are as thick as they must be to stay clear at the size the screens show
it. Each icon is stored as a picture of at most 256 colours with their transparency (an
indexed PNG), which Qt decodes several times faster than full colour: the wizard decodes
its bars' icons before its first screen appears. The browser emblems are abstract, none a real logo. The "Я" of the Yandex-like emblem
is set in the project's own typeface (run make_fonts.py first). Needs Debian's python3-pil;
the output is committed.

    apt-get install -y --no-install-recommends python3-pil
    tools/branding/make_icons.py [--contact-sheet sheet.png]

--contact-sheet also writes every picture at the size it is shown, on white and on grey,
and eight times magnified, to look at before committing.
"""
import argparse
import math
import pathlib

from PIL import Image, ImageDraw, ImageFont

ROOT = pathlib.Path(__file__).resolve().parents[2]
BRANCH = ROOT / "resources/branch"
TYPEFACE = BRANCH / "fonts/melvar-group-ui/MelvarGroupUI-Bold.ttf"

ACCENT = (0x00, 0x62, 0xFF)
TEXT = (0x22, 0x24, 0x2B)
SUCCESS = (0x21, 0xA0, 0x38)
FAILURE = (0xE5, 0x31, 0x2A)
WARNING = (0xFF, 0x8A, 0x00)
INFORMATION = (0x3A, 0x85, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)
EMBLEM_RED = (0xE5, 0x49, 0x3A)
EMBLEM_YELLOW = (0xF7, 0xB9, 0x2B)
EMBLEM_GREEN = (0x3B, 0xA5, 0x5C)
EMBLEM_BLUE = (0x4A, 0x8A, 0xF4)
YANDEX_RED = (0xFC, 0x3F, 0x1D)
YANDEX_YELLOW = (0xFF, 0xC8, 0x00)

SUPERSAMPLE = 4


class Canvas:
    """A transparent picture of the given size, drawn in its own pixels at SUPERSAMPLE
    times that size."""

    def __init__(self, width, height):
        self.size = (width, height)
        self.image = Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE))
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _scaled(point):
        return tuple(coordinate * SUPERSAMPLE for coordinate in point)

    def disc(self, centre, radius, colour):
        x, y = centre
        box = (x - radius, y - radius, x + radius, y + radius)
        self.draw.ellipse([self._scaled(box[:2]), self._scaled(box[2:])], fill=colour)

    def stroke(self, points, width, colour):
        """A line through the points with round ends and joints. Each piece is its own
        rectangle: Pillow's wide lines end a little short of their discs."""
        for (x1, y1), (x2, y2) in zip(points, points[1:]):
            length = math.hypot(x2 - x1, y2 - y1)
            across = (-(y2 - y1) / length * width / 2, (x2 - x1) / length * width / 2)
            self.polygon([(x1 + across[0], y1 + across[1]), (x2 + across[0], y2 + across[1]),
                          (x2 - across[0], y2 - across[1]), (x1 - across[0], y1 - across[1])],
                         colour)
        for point in points:
            self.disc(point, width / 2, colour)

    def polygon(self, points, colour):
        self.draw.polygon([self._scaled(point) for point in points], fill=colour)

    def pie(self, centre, radius, start, end, colour):
        """A sector from angle start to end, in degrees clockwise from three o'clock."""
        x, y = centre
        box = [self._scaled((x - radius, y - radius)), self._scaled((x + radius, y + radius))]
        self.draw.pieslice(box, start, end, fill=colour)

    def arc(self, centre, radius, start, end, width, colour):
        """An arc with round ends, angles as for pie."""
        x, y = centre
        box = [self._scaled((x - radius - width / 2, y - radius - width / 2)),
               self._scaled((x + radius + width / 2, y + radius + width / 2))]
        self.draw.arc(box, start, end, fill=colour, width=round(width * SUPERSAMPLE))
        for angle in (start, end):
            self.disc(polar(centre, radius, angle), width / 2, colour)

    def paste(self, picture, mask):
        """Lays a full-size picture over the canvas through a full-size mask."""
        self.image.paste(picture, (0, 0), mask)

    def text(self, centre, text, font_size, colour):
        """Text whose drawn ink is centred on the point."""
        font = ImageFont.truetype(str(TYPEFACE), round(font_size * SUPERSAMPLE))
        left, top, right, bottom = self.draw.textbbox((0, 0), text, font=font)
        x, y = self._scaled(centre)
        self.draw.text((x - (left + right) / 2, y - (top + bottom) / 2), text, font=font,
                       fill=colour)

    def result(self):
        return self.image.resize(self.size, Image.LANCZOS)


def polar(centre, radius, angle):
    x, y = centre
    return (x + radius * math.cos(math.radians(angle)),
            y + radius * math.sin(math.radians(angle)))


def check_mark(canvas, centre, radius, width, colour):
    """A check mark fitted to a circle of the radius, as marks inside discs are."""
    x, y = centre
    canvas.stroke([(x - 0.46 * radius, y + 0.02 * radius),
                   (x - 0.14 * radius, y + 0.34 * radius),
                   (x + 0.46 * radius, y - 0.30 * radius)], width, colour)


def cross(canvas, centre, reach, width, colour):
    x, y = centre
    canvas.stroke([(x - reach, y - reach), (x + reach, y + reach)], width, colour)
    canvas.stroke([(x - reach, y + reach), (x + reach, y - reach)], width, colour)


def back_arrow():
    canvas = Canvas(512, 473)
    y = 473 / 2
    canvas.stroke([(64, y), (452, y)], 50, TEXT)
    canvas.stroke([(240, y - 176), (64, y), (240, y + 176)], 50, TEXT)
    return canvas


def close():
    canvas = Canvas(512, 512)
    cross(canvas, (256, 256), 212, 84, TEXT)
    return canvas


def done():
    canvas = Canvas(512, 410)
    canvas.stroke([(56, 214), (196, 354), (456, 56)], 96, ACCENT)
    return canvas


def marked_disc(width, height, colour, mark):
    """A disc filling the height, centred, with a white mark drawn by mark(canvas, centre,
    radius)."""
    canvas = Canvas(width, height)
    centre, radius = (width / 2, height / 2), height / 2
    canvas.disc(centre, radius, colour)
    mark(canvas, centre, radius)
    return canvas


def success():
    return marked_disc(512, 475, SUCCESS,
                       lambda canvas, centre, radius: check_mark(canvas, centre, radius, 50, WHITE))


def failed():
    return marked_disc(512, 512, FAILURE,
                       lambda canvas, centre, radius: cross(canvas, centre, 0.34 * radius, 54, WHITE))


def info_mark(canvas, centre, radius):
    x, y = centre
    canvas.disc((x, y - 0.46 * radius), 0.12 * radius, WHITE)
    canvas.stroke([(x, y - 0.12 * radius), (x, y + 0.50 * radius)], 0.21 * radius, WHITE)


def info():
    return marked_disc(512, 512, INFORMATION, info_mark)


def warning():
    canvas = Canvas(512, 549)
    corner = 56
    # The triangle's corners rounded: a smaller triangle widened by a disc of the corner's
    # radius along its edges.
    corners = [(256, 24 + corner), (corner, 525 - corner), (512 - corner, 525 - corner)]
    canvas.polygon(corners, WARNING)
    canvas.stroke(corners + corners[:1], 2 * corner, WARNING)
    canvas.stroke([(256, 200), (256, 360)], 56, WHITE)
    canvas.disc((256, 444), 34, WHITE)
    return canvas


def round_success():
    canvas = Canvas(512, 512)
    canvas.disc((256, 256), 256, SUCCESS + (0x33,))
    canvas.disc((256, 256), 204, SUCCESS)
    check_mark(canvas, (256, 256), 204, 44, WHITE)
    return canvas


def chrome():
    canvas = Canvas(256, 256)
    centre, radius = (128, 128), 128
    for start, colour in ((-150, EMBLEM_RED), (-30, EMBLEM_YELLOW), (90, EMBLEM_GREEN)):
        canvas.pie(centre, radius, start, start + 120, colour)
    for angle in (-150, -30, 90):
        canvas.stroke([centre, polar(centre, radius, angle)], 8, WHITE)
    canvas.disc(centre, 0.48 * radius, WHITE)
    canvas.disc(centre, 0.38 * radius, EMBLEM_BLUE)
    return canvas


def yandex():
    canvas = Canvas(512, 512)
    side = 512 * SUPERSAMPLE
    # Red at the top left turning yellow at the bottom right.
    blend = Image.linear_gradient("L").resize((side, side)).rotate(45, resample=Image.BICUBIC,
                                                                   expand=False)
    gradient = Image.composite(Image.new("RGBA", (side, side), YANDEX_YELLOW + (255,)),
                               Image.new("RGBA", (side, side), YANDEX_RED + (255,)), blend)
    disc = Canvas(512, 512)
    disc.disc((256, 256), 256, WHITE)
    canvas.paste(gradient, disc.image)
    canvas.text((256, 262), "Я", 330, WHITE)
    return canvas


# (file, picture, the sizes the screens show it at)
ICONS = [
    ("back-arrow.png", back_arrow, [(16, 16)]),
    ("close.png", close, [(10, 10)]),
    ("done.png", done, [(10, 7)]),
    ("success.png", success, [(16, 16)]),
    ("failed.png", failed, [(16, 16), (12, 12)]),
    ("info.png", info, [(18, 18)]),
    ("warning.png", warning, [(36, 36)]),
    ("round-success.png", round_success, [(44, 44)]),
    ("chrome.png", chrome, [(30, 30), (36, 36)]),
    ("yandex.png", yandex, [(30, 30), (36, 36)]),
]
LOADER_SHOWN = [(16, 16), (24, 24)]

LOADER_SIZE = 64
LOADER_FRAMES = 12
LOADER_FRAME_MS = 80
LOADER_ARC_DEGREES = 100
# A GIF pixel is either opaque or transparent: an edge pixel is the accent laid over white
# at its coverage, the screens' background; what is covered less than this stays clear.
LOADER_CLEAR_BELOW = 0.12
LOADER_SHADES = 255


def loader_frame(index):
    canvas = Canvas(LOADER_SIZE, LOADER_SIZE)
    start = index * 360 / LOADER_FRAMES - 90
    centre = (LOADER_SIZE / 2, LOADER_SIZE / 2)
    canvas.arc(centre, 0.375 * LOADER_SIZE, start, start + LOADER_ARC_DEGREES, 8, ACCENT)
    return canvas.result()


def shade_palette():
    """Index 0 transparent, then the accent over white at LOADER_SHADES coverages."""
    palette = [0, 0, 0]
    for step in range(LOADER_SHADES):
        coverage = (step + 1) / LOADER_SHADES
        palette += [round(255 + (channel - 255) * coverage) for channel in ACCENT]
    return palette


def paletted(frame):
    coverage = frame.getchannel("A")
    indices = coverage.point(lambda alpha: 0 if alpha < LOADER_CLEAR_BELOW * 255
                             else max(1, round(alpha * LOADER_SHADES / 255)))
    indices = indices.convert("P")
    indices.putpalette(shade_palette())
    return indices


def write_loader(path):
    frames = [paletted(loader_frame(index)) for index in range(LOADER_FRAMES)]
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=LOADER_FRAME_MS,
                   loop=0, transparency=0, disposal=2, optimize=False)


def indexed(picture):
    """The picture in at most 256 colours, transparency included: exactly when it has no
    more, else the nearest 256 (an octree over the four channels), without dithering."""
    colours = picture.getcolors(256)
    if colours is None:
        return picture.quantize(colors=256, method=Image.Quantize.FASTOCTREE,
                                dither=Image.Dither.NONE)
    palette = [colour for _, colour in colours]
    index = {colour: position for position, colour in enumerate(palette)}
    result = Image.new("P", picture.size)
    result.putdata([index[pixel] for pixel in picture.getdata()])
    result.putpalette([channel for colour in palette for channel in colour], rawmode="RGBA")
    return result


def on_backgrounds(picture):
    """The picture on white and on grey, as the screens' backgrounds are."""
    tiles = []
    for background in (WHITE, (0xE4, 0xE6, 0xEB)):
        tile = Image.new("RGBA", picture.size, background + (255,))
        tile.alpha_composite(picture)
        tiles.append(tile)
    return tiles


def contact_sheet(pictures, loader_path):
    """A row per picture: at each size it is shown, on white and on grey, then the same
    eight times magnified; the loader's frames below, at each size it is shown. Each is
    scaled down by averaging, as Qt's smooth scaling does."""
    magnify = 8
    loader = Image.open(loader_path)
    frames = []
    for index in range(loader.n_frames):
        loader.seek(index)
        frames.append(loader.convert("RGBA"))
    rows = []
    for picture, sizes in pictures + [(frame, LOADER_SHOWN) for frame in frames]:
        tiles = [tile for size in sizes
                 for tile in on_backgrounds(picture.resize(size, Image.BOX))]
        rows.append(tiles + [tile.resize((tile.width * magnify, tile.height * magnify),
                                         Image.NEAREST) for tile in tiles])
    gap = 12
    width = max(sum(tile.width + gap for tile in row) for row in rows) + gap
    height = sum(max(tile.height for tile in row) + gap for row in rows) + gap
    sheet = Image.new("RGBA", (width, height), (0xC0, 0x80, 0xC0, 255))
    y = gap
    for row in rows:
        x = gap
        for tile in row:
            sheet.alpha_composite(tile, (x, y))
            x += tile.width + gap
        y += max(tile.height for tile in row) + gap
    return sheet


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--contact-sheet", type=pathlib.Path)
    arguments = parser.parse_args()
    (BRANCH / "icons").mkdir(parents=True, exist_ok=True)
    (BRANCH / "gifs").mkdir(parents=True, exist_ok=True)
    pictures = []
    for name, draw, sizes in ICONS:
        picture = indexed(draw().result())
        picture.save(BRANCH / "icons" / name, optimize=True)
        picture = picture.convert("RGBA")
        pictures.append((picture, sizes))
    loader_path = BRANCH / "gifs/loader.gif"
    write_loader(loader_path)
    if arguments.contact_sheet:
        contact_sheet(pictures, loader_path).save(arguments.contact_sheet)


if __name__ == "__main__":
    main()
