#!/usr/bin/env python3
"""Draws the files that ship beside the program: the hand cursor HAND-M.CUR,
the list's drag pointer drag.ico and the program icon phonalyx.ico.

Each picture is drawn here from a character grid ('#' outline, 'o' fill,
'k' key face, ' ' transparent) and written as a Windows icon/cursor file with
32-bit BMP images, which Qt's ICO reader loads. Run it from anywhere:

    python3 resources/tools/make_pointer_files.py
"""

import struct
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent

HAND = """
      ##
     #oo#
     #oo#
     #oo#
     #oo#
     #oo###
     #oo#oo###
     #oo#oo#oo##
  ## #oo#oo#oo#o#
 #oo##oo#oo#oo#oo#
 #ooo#oooooooo#oo#
  #oo#oooooooooooo#
  #ooooooooooooooo#
   #oooooooooooooo#
   #oooooooooooooo#
    #ooooooooooooo#
    #oooooooooooo#
     #ooooooooooo#
     #ooooooooooo#
      #oooooooooo#
      ############
"""

DRAG = """
               #
              #o#
             #ooo#
            #ooooo#
           ####o####
              #o#
              #o#
      ##      #o#      ##
     #o#      #o#      #o#
    #oo########o########oo#
   #ooooooooooooooooooooooo#
    #oo########o########oo#
     #o#      #o#      #o#
      ##      #o#      ##
              #o#
              #o#
           ####o####
            #ooooo#
             #ooo#
              #o#
               #
"""

COLOURS = {
    "#": (0, 0, 0, 255),
    "o": (255, 255, 255, 255),
    "k": (40, 96, 176, 255),
    "d": (255, 255, 255, 255),
    "b": (20, 40, 90, 255),
}


def grid_pixels(art, size, offset=(0, 0)):
    rows = [line for line in art.split("\n")[1:-1]]
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y, line in enumerate(rows):
        for x, ch in enumerate(line):
            if ch in COLOURS:
                pixels[y + offset[1]][x + offset[0]] = COLOURS[ch]
    return pixels


def keypad_pixels(size):
    """The program icon: a dark phone body holding a 3 x 4 keypad of blue keys."""
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    margin = size // 8
    for y in range(margin, size - margin // 2):
        for x in range(margin, size - margin):
            pixels[y][x] = COLOURS["b"]
    inner_x0, inner_y0 = margin + size // 16, margin + size // 16
    inner_w = size - 2 * margin - size // 8
    inner_h = size - margin - margin // 2 - size // 8
    key_w = inner_w // 3
    key_h = inner_h // 4
    for row in range(4):
        for col in range(3):
            x0 = inner_x0 + col * key_w + 1
            y0 = inner_y0 + row * key_h + 1
            for y in range(y0, y0 + key_h - 2):
                for x in range(x0, x0 + key_w - 2):
                    edge = y in (y0, y0 + key_h - 3) or x in (x0, x0 + key_w - 3)
                    pixels[y][x] = COLOURS["d"] if edge else COLOURS["k"]
    return pixels


def bmp_image(pixels):
    """A 32-bit icon image: BITMAPINFOHEADER, bottom-up BGRA rows, AND mask."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def icon_file(images, cursor_hotspots=None):
    """An .ico (type 1) or, with hot spots, a .cur (type 2) holding `images`."""
    kind = 2 if cursor_hotspots else 1
    out = bytearray(struct.pack("<HHH", 0, kind, len(images)))
    offset = 6 + 16 * len(images)
    blobs = []
    for index, pixels in enumerate(images):
        size = len(pixels)
        blob = bmp_image(pixels)
        if cursor_hotspots:
            field1, field2 = cursor_hotspots[index]
        else:
            field1, field2 = 1, 32
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, field1, field2,
                           len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    for blob in blobs:
        out += blob
    return bytes(out)


def main():
    (RESOURCES / "HAND-M.CUR").write_bytes(
        icon_file([grid_pixels(HAND, 32, (4, 2))], cursor_hotspots=[(10, 2)]))
    (RESOURCES / "drag.ico").write_bytes(icon_file([grid_pixels(DRAG, 32, (0, 4))]))
    (RESOURCES / "phonalyx.ico").write_bytes(
        icon_file([keypad_pixels(16), keypad_pixels(32), keypad_pixels(48)]))


if __name__ == "__main__":
    main()
