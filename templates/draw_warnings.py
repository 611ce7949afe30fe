#!/usr/bin/python3
"""Draws the two warning pictures of the templates once; the PNGs are kept in
the tree, so the build never runs this.

Needs Debian's python3-pil (Pillow) and fonts-baekmuk. Run it with the system
interpreter: /usr/bin/python3 templates/draw_warnings.py

Font: Baekmuk Gulim (fonts-baekmuk, gulim.ttf), copyright 1986-2002 Kim
Jeong-Hwan, under the Baekmuk licence (free use, copying, modification and
distribution provided the copyright and permission notice travel with the
font or derived works, and the acknowledgement "Baekmuk Batang, Baekmuk
Dotum, Baekmuk Gulim, and Baekmuk Headline are registered trademarks owned by
Kim Jeong-Hwan." appears in supporting documentation; the full notice is in
warning_font_licence.txt). Its hinted outlines give clean one-bit glyphs
at 12 pixels.

Both pictures: white ground; a grey warning triangle with a black
exclamation mark inside x 1-28, y 1-25; two lines of black text, 12 pixels
high, drawn without smoothing, in the bands y 1-12 and y 17-28, starting at
x 49.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/baekmuk/gulim.ttf"
FONT_SIZE = 12
TEXT_X = 49
LINE_TOPS = (1, 17)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (192, 192, 192)
DARK_GREY = (128, 128, 128)

PICTURES = (
    ("warning_index.png", 209, ("이 파일은 iriver U10 에서만", "정상적으로 실행됩니다.")),
    ("warning_part.png", 171, ("이 Flash 파일은 직접", "실행할 수 없습니다.")),
)


def draw_triangle(pixels):
    # Drawn row by row rather than as a polygon so that it is exactly
    # symmetric about the two middle columns (14 and 15) and crisp.
    top, bottom = 1, 25
    rows = bottom - top
    for y in range(top, bottom + 1):
        half = 1 + (y - top) * 13 // rows  # x 14-15 at the apex, 1-28 at the base
        x0, x1 = 15 - half, 14 + half
        for x in range(x0, x1 + 1):
            edge = x in (x0, x0 + 1, x1 - 1, x1) or y == bottom
            pixels[x, y] = DARK_GREY if edge else GREY
    # Exclamation mark: a two-pixel bar and a two-by-two dot.
    for y in range(9, 19):
        for x in (14, 15):
            pixels[x, y] = BLACK
    for y in (21, 22):
        for x in (14, 15):
            pixels[x, y] = BLACK


def draw_text(image, lines):
    font = ImageFont.truetype(FONT, FONT_SIZE)
    # One-bit layer: no smoothing at all.
    mask = Image.new("1", image.size, 0)
    draw = ImageDraw.Draw(mask)
    draw.fontmode = "1"
    for text, top in zip(lines, LINE_TOPS):
        # The font's cell is 13 rows with its ink one row below the origin;
        # placing the origin one row above the band keeps the ink in it.
        draw.text((TEXT_X, top - 1), text, font=font, fill=1)
        box = font.getbbox(text, mode="1")
        if TEXT_X + box[2] > image.size[0]:
            sys.exit("text does not fit: %r" % text)
    image.paste(BLACK, (0, 0), mask)
    # Every black pixel must lie in a band.
    for y in range(image.size[1]):
        if y in range(LINE_TOPS[0], LINE_TOPS[0] + 12) or y in range(LINE_TOPS[1], LINE_TOPS[1] + 12):
            continue
        for x in range(TEXT_X, image.size[0]):
            if mask.getpixel((x, y)):
                sys.exit("text outside its band at %d,%d" % (x, y))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, width, lines in PICTURES:
        image = Image.new("RGB", (width, 30), WHITE)
        draw_triangle(image.load())
        draw_text(image, lines)
        image.save(os.path.join(here, name), optimize=True)
        print(name, image.size)


if __name__ == "__main__":
    main()
