#!/usr/bin/env python3
"""Writes the small picture files the decoder tests read (tests/image/fixtures).

Every file is written byte by byte here, without an imaging library, so that
the decoders are checked against files they did not make themselves. All of
them hold one of the reference pictures below; ImageFixtures.h computes the
same pictures for the tests. Run it again after changing either side:
    python3 tests/image/make_fixtures.py
"""

import os
import struct
import sys
import zlib

W, H = 13, 7  # odd width: row padding in every format

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


# --- the reference pictures (mirrored in ImageFixtures.h) -------------------

def palette_colour(i, n):
    return ((i * 67 + 31 + n) % 256, (i * 151 + 7) % 256, (i * 29 + 200) % 256)


def palette_index(x, y, n):
    return (x * 37 + y * 11) % n


def rgb_pixel(x, y):
    return ((x * 19 + y * 7) * 3 % 256, (x * 11 + y * 23) % 256, (x * y * 13 + 5) % 256)


def grey_pixel(x, y):
    return (x * 20 + y * 31) % 256


def palette(n):
    return [palette_colour(i, n) for i in range(n)]


def indices(n, w=W, h=H):
    return [[palette_index(x, y, n) for x in range(w)] for y in range(h)]


def rgb_rows(w=W, h=H):
    return [[rgb_pixel(x, y) for x in range(w)] for y in range(h)]


def grey_rows(w=W, h=H):
    return [[grey_pixel(x, y) for x in range(w)] for y in range(h)]


# 5-bit channels for the 16-bit formats.
def rgb5_pixel(x, y):
    return ((x * 3 + y) % 32, (x + y * 5) % 32, (x * y + 7) % 32)


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def pack_bits(values, bits):
    """Packs small values MSB first, padding the last byte."""
    out = bytearray()
    acc = 0
    n = 0
    for v in values:
        acc = (acc << bits) | v
        n += bits
        if n == 8:
            out.append(acc)
            acc = n = 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


# --- BMP --------------------------------------------------------------------

def bmp(bpp, rows, pal=None, compression=0, top_down=False, masks=None, pixel_data=None, w=W, h=H):
    """rows: top-down list of row byte strings (unpadded) unless pixel_data is given."""
    if pixel_data is None:
        stride = (len(rows[0]) + 3) // 4 * 4
        ordered = rows if top_down else list(reversed(rows))
        pixel_data = b"".join(r + b"\0" * (stride - len(r)) for r in ordered)
    colours = b"".join(bytes((b, g, r, 0)) for (r, g, b) in (pal or []))
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    offset = 14 + 40 + len(extra) + len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, bpp, compression,
                       len(pixel_data), 2835, 2835, len(pal or []), 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixel_data), 0, 0, offset)
    return head + info + extra + colours + pixel_data


def rle8(rows):
    """Bottom-up RLE8 with runs and absolute stretches."""
    out = bytearray()
    for row in reversed(rows):
        i = 0
        while i < len(row):
            j = i
            while j < len(row) and row[j] == row[i] and j - i < 255:
                j += 1
            if j - i >= 2:
                out += bytes((j - i, row[i]))
                i = j
                continue
            # literals up to the next repeat
            k = i
            while k < len(row) and k - i < 255 and not (k + 1 < len(row) and row[k + 1] == row[k]):
                k += 1
            lit = row[i:k] if k > i else row[i:i + 1]
            if len(lit) >= 3:
                out += bytes((0, len(lit))) + bytes(lit)
                if len(lit) % 2:
                    out.append(0)
            else:
                for v in lit:
                    out += bytes((1, v))
            i += len(lit)
        out += b"\0\0"
    out[-2:] = b"\0\1"
    return bytes(out)


def rle4(rows):
    """Bottom-up RLE4: runs of one index, and absolute stretches."""
    out = bytearray()
    for row in reversed(rows):
        i = 0
        while i < len(row):
            j = i
            while j < len(row) and row[j] == row[i] and j - i < 255:
                j += 1
            if j - i >= 2:
                out += bytes((j - i, row[i] << 4 | row[i]))
                i = j
                continue
            k = i
            while k < len(row) and k - i < 255 and not (k + 1 < len(row) and row[k + 1] == row[k]):
                k += 1
            lit = row[i:k] if k > i else row[i:i + 1]
            if len(lit) >= 3:
                packed = pack_bits(lit, 4)
                out += bytes((0, len(lit))) + packed
                if len(packed) % 2:
                    out.append(0)
            else:
                for v in lit:
                    out += bytes((1, v << 4))
            i += len(lit)
        out += b"\0\0"
    out[-2:] = b"\0\1"
    return bytes(out)


def make_bmp():
    for n, bpp in ((2, 1), (16, 4), (256, 8)):
        rows = [pack_bits(r, bpp) for r in indices(n)]
        write("bmp_%dbit.bmp" % bpp, bmp(bpp, rows, palette(n)))
    rows8 = [bytes(r) for r in indices(256)]
    write("bmp_8bit_topdown.bmp", bmp(8, rows8, palette(256), top_down=True))
    rgb = [b"".join(bytes((b, g, r)) for (r, g, b) in row) for row in rgb_rows()]
    write("bmp_24bit.bmp", bmp(24, rgb))
    write("bmp_24bit_topdown.bmp", bmp(24, rgb, top_down=True))
    rgb32 = [b"".join(bytes((b, g, r, (x * 40) % 256)) for x, (r, g, b) in enumerate(row)) for row in rgb_rows()]
    write("bmp_32bit.bmp", bmp(32, rgb32))
    write("bmp_rle8.bmp", bmp(8, None, palette(256), compression=1, pixel_data=rle8(indices(256))))
    write("bmp_rle4.bmp", bmp(4, None, palette(16), compression=2, pixel_data=rle4(indices(16))))
    px555 = []
    px565 = []
    for y in range(H):
        a = bytearray()
        b = bytearray()
        for x in range(W):
            r, g, bl = rgb5_pixel(x, y)
            a += struct.pack("<H", r << 10 | g << 5 | bl)
            b += struct.pack("<H", r << 11 | (g * 2 + 1) << 5 | bl)
        px555.append(bytes(a))
        px565.append(bytes(b))
    write("bmp_16bit.bmp", bmp(16, px555))
    write("bmp_16bit_565.bmp", bmp(16, px565, compression=3, masks=(0xF800, 0x07E0, 0x001F)))


# --- TGA --------------------------------------------------------------------

def tga_rle(pixels, size):
    """pixels: list of byte strings of one pixel each; one row at a time."""
    out = bytearray()
    i = 0
    while i < len(pixels):
        j = i
        while j < len(pixels) and pixels[j] == pixels[i] and j - i < 128:
            j += 1
        if j - i >= 2:
            out.append(0x80 | (j - i - 1))
            out += pixels[i]
            i = j
            continue
        k = i + 1
        while k < len(pixels) and k - i < 128 and pixels[k] != pixels[k - 1]:
            k += 1
        out.append(k - i - 1)
        out += b"".join(pixels[i:k])
        i = k
    return bytes(out)


def tga(kind, bpp, rows, top=False, cmap=None, rle=False, alpha_bits=0):
    """rows: top-down lists of per-pixel byte strings."""
    ident = b"pagrin"
    cmap_bytes = b"".join(bytes((b, g, r)) for (r, g, b) in cmap) if cmap else b""
    head = struct.pack("<BBBHHBHHHHBB", len(ident), 1 if cmap else 0, kind + (8 if rle else 0),
                       0, len(cmap) if cmap else 0, 24 if cmap else 0, 0, 0, W, H, bpp,
                       alpha_bits | (0x20 if top else 0))
    ordered = rows if top else list(reversed(rows))
    if rle:
        body = b"".join(tga_rle(r, bpp // 8) for r in ordered)
    else:
        body = b"".join(b"".join(r) for r in ordered)
    footer = struct.pack("<II", 0, 0) + b"TRUEVISION-XFILE.\0"
    return head + ident + cmap_bytes + body + footer


def make_tga():
    idx = [[bytes((v,)) for v in row] for row in indices(256)]
    write("tga_cmap.tga", tga(1, 8, idx, cmap=palette(256)))
    write("tga_cmap_rle_top.tga", tga(1, 8, idx, top=True, cmap=palette(256), rle=True))
    rgb = [[bytes((b, g, r)) for (r, g, b) in row] for row in rgb_rows()]
    write("tga_24bit.tga", tga(2, 24, rgb))
    write("tga_24bit_top.tga", tga(2, 24, rgb, top=True))
    rgba = [[bytes((b, g, r, (x * 40) % 256)) for x, (r, g, b) in enumerate(row)] for row in rgb_rows()]
    write("tga_32bit_top.tga", tga(2, 32, rgba, top=True, alpha_bits=8))
    # Runs in the RLE file: repeat each reference pixel's row in pairs.
    runs = [[bytes((b, g, r)) for (r, g, b) in [rgb_pixel(x // 3 * 3, y) for x in range(W)]] for y in range(H)]
    write("tga_24bit_rle.tga", tga(2, 24, runs, rle=True))
    write("tga_24bit_rle_top.tga", tga(2, 24, runs, top=True, rle=True))
    grey = [[bytes((v,)) for v in row] for row in grey_rows()]
    write("tga_grey.tga", tga(3, 8, grey))
    write("tga_grey_rle.tga", tga(3, 8, grey, rle=True, top=True))
    px = [[struct.pack("<H", r << 10 | g << 5 | b) for (r, g, b) in [rgb5_pixel(x, y) for x in range(W)]]
          for y in range(H)]
    write("tga_16bit.tga", tga(2, 16, px))


# --- PCX --------------------------------------------------------------------

def pcx_rle(line):
    out = bytearray()
    i = 0
    while i < len(line):
        j = i
        while j < len(line) and line[j] == line[i] and j - i < 63:
            j += 1
        n = j - i
        if n > 1 or line[i] >= 0xC0:
            out += bytes((0xC0 | n, line[i]))
        else:
            out.append(line[i])
        i = j
    return bytes(out)


def pcx(bpp, planes, plane_lines, ega=None, vga=None):
    """plane_lines: per row, a list of `planes` byte strings (unpadded)."""
    bpl = max(len(p) for row in plane_lines for p in row)
    bpl += bpl % 2
    ega_bytes = b"".join(bytes(c) for c in (ega or []))
    ega_bytes += b"\0" * (48 - len(ega_bytes))
    head = struct.pack("<BBBBHHHHHH", 10, 5, 1, bpp, 0, 0, W - 1, H - 1, 72, 72) + ega_bytes
    head += struct.pack("<BBHHHH", 0, planes, bpl, 1, 0, 0)
    head += b"\0" * (128 - len(head))
    body = bytearray()
    for row in plane_lines:
        for p in row:
            body += pcx_rle(p + b"\0" * (bpl - len(p)))
    tail = b""
    if vga:
        tail = b"\x0c" + b"".join(bytes(c) for c in vga)
    return head + bytes(body) + tail


def make_pcx():
    mono = [[pack_bits([palette_index(x, y, 2) for x in range(W)], 1)] for y in range(H)]
    write("pcx_1bit.pcx", pcx(1, 1, mono, ega=[(0, 0, 0), (255, 255, 255)]))
    planes4 = []
    for row in indices(16):
        planes4.append([pack_bits([(v >> k) & 1 for v in row], 1) for k in range(4)])
    write("pcx_4plane.pcx", pcx(1, 4, planes4, ega=palette(16)))
    write("pcx_8bit.pcx", pcx(8, 1, [[bytes(r)] for r in indices(256)], vga=palette(256)))
    planes24 = [[bytes(p[c] for p in row) for c in range(3)] for row in rgb_rows()]
    write("pcx_24bit.pcx", pcx(8, 3, planes24))


# --- PNG --------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(depth, colour, rows, pal=None, trns=None, interlace=False, w=W, h=H):
    """rows: top-down lists of per-pixel sample tuples (index, grey, rgb...)."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]

    def raw_line(line):
        if depth < 8:
            return pack_bits([p[0] for p in line], depth)
        fmt = ">%dH" % (len(line) * channels) if depth == 16 else "%dB" % (len(line) * channels)
        return struct.pack(fmt, *[s for p in line for s in p])

    if not interlace:
        raw = b"".join(b"\0" + raw_line(r) for r in rows)
    else:
        raw = b""
        for (x0, y0, dx, dy) in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
                                 (1, 0, 2, 2), (0, 1, 1, 2)):
            sub = [[rows[y][x] for x in range(x0, w, dx)] for y in range(y0, h, dy)]
            if sub and sub[0]:
                raw += b"".join(b"\0" + raw_line(r) for r in sub)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, 1 if interlace else 0))
    if pal:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in pal))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


def make_png():
    for n, depth in ((2, 1), (16, 4), (256, 8)):
        rows = [[(v,) for v in r] for r in indices(n)]
        write("png_%dbit.png" % depth, png(depth, 3, rows, pal=palette(n)))
    rows = [[(v,) for v in r] for r in indices(256)]
    # Entries 0..99 fully or partly transparent: their colours still count.
    write("png_8bit_trns.png", png(8, 3, rows, pal=palette(256), trns=bytes(i * 2 for i in range(100))))
    grey = [[(v,) for v in r] for r in grey_rows()]
    write("png_grey8.png", png(8, 0, grey))
    grey1 = [[(palette_index(x, y, 2),) for x in range(W)] for y in range(H)]
    write("png_grey1.png", png(1, 0, grey1))
    write("png_grey16.png", png(16, 0, [[(v * 257,) for (v,) in r] for r in grey]))
    write("png_grey_alpha.png", png(8, 4, [[(v, (i * 50) % 256) for i, (v,) in enumerate(r)] for r in grey]))
    rgb = rgb_rows()
    write("png_rgb.png", png(8, 2, rgb))
    write("png_rgb_interlaced.png", png(8, 2, rgb, interlace=True))
    write("png_rgba.png", png(8, 6, [[p + ((x * 40) % 256,) for x, p in enumerate(r)] for r in rgb]))
    # 16-bit samples slightly above v * 257: scaling gives v, taking the high
    # byte would give v + 1 for the brighter ones.
    write("png_rgb16.png", png(16, 2, [[tuple(c * 257 + (100 if c < 255 else 0) for c in p) for p in r] for r in rgb]))


# --- GIF --------------------------------------------------------------------

def lzw(pixels, min_size):
    clear = 1 << min_size
    eoi = clear + 1
    out = bytearray()
    acc = 0
    nbits = 0

    def emit(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {(i,): i for i in range(clear)}, eoi + 1, min_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    w = ()
    for k in pixels:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w], size)
        if next_code < 4096:
            table[wk] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        w = (k,)
    emit(table[w], size)
    emit(eoi, size)
    if nbits:
        out.append(acc & 0xFF)
    blocks = b""
    for i in range(0, len(out), 255):
        part = bytes(out[i:i + 255])
        blocks += bytes((len(part),)) + part
    return bytes((min_size,)) + blocks + b"\0"


def colour_table(pal):
    bits = max(1, (len(pal) - 1).bit_length())
    entries = list(pal) + [(0, 0, 0)] * ((1 << bits) - len(pal))
    return bits, b"".join(bytes(c) for c in entries)


def gif_image(idx_rows, left=0, top=0, local=None, interlace=False, transparent=None):
    w, h = len(idx_rows[0]), len(idx_rows)
    out = b""
    if transparent is not None:
        out += b"\x21\xf9\x04" + bytes((1,)) + struct.pack("<H", 10) + bytes((transparent, 0))
    flags = 0x40 if interlace else 0
    table = b""
    bits = 8
    if local:
        bits, table = colour_table(local)
        flags |= 0x80 | (bits - 1)
    out += b"\x2c" + struct.pack("<HHHHB", left, top, w, h, flags) + table
    order = list(range(h))
    if interlace:
        order = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
    pixels = [v for y in order for v in idx_rows[y]]
    return out + lzw(pixels, max(2, bits))


def gif(images, pal, w=W, h=H, background=0, loop=False):
    out = b"GIF89a"
    if pal:
        bits, table = colour_table(pal)
        out += struct.pack("<HHBBB", w, h, 0x80 | 0x70 | (bits - 1), background, 0) + table
    else:
        out += struct.pack("<HHBBB", w, h, 0x70, 0, 0)
    if loop:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for im in images:
        out += im
    return out + b"\x3b"


def make_gif():
    for n, name in ((2, "gif_1bit.gif"), (16, "gif_4bit.gif"), (256, "gif_8bit.gif")):
        write(name, gif([gif_image(indices(n))], palette(n)))
    write("gif_interlaced.gif", gif([gif_image(indices(256), interlace=True)], palette(256)))
    write("gif_transparent.gif", gif([gif_image(indices(16), transparent=3)], palette(16)))
    write("gif_local_table.gif", gif([gif_image(indices(16), local=palette(16))], palette(256)[:2]))
    second = [[(v + 1) % 16 for v in r] for r in indices(16)]
    write("gif_animated.gif", gif([gif_image(indices(16), transparent=0), gif_image(second)], palette(16),
                                  loop=True))
    # A 5 x 3 image at (4, 2) on the 13 x 7 screen: the rest is background 5.
    small = [[palette_index(x, y, 16) for x in range(5)] for y in range(3)]
    write("gif_offset.gif", gif([gif_image(small, left=4, top=2)], palette(16), background=5))


# --- TIFF -------------------------------------------------------------------

def packbits(data):
    out = bytearray()
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i] and j - i < 128:
            j += 1
        if j - i >= 2:
            out += bytes(((257 - (j - i)) & 0xFF, data[i]))
            i = j
            continue
        k = i + 1
        while k < len(data) and k - i < 128 and data[k] != data[k - 1]:
            k += 1
        out.append(k - i - 1)
        out += data[i:k]
        i = k
    return bytes(out)


class Tiff:
    def __init__(self, big_endian=False):
        self.e = ">" if big_endian else "<"
        self.data = bytearray((b"MM" if big_endian else b"II") + struct.pack(self.e + "HI", 42, 0))
        self.last_next = 4  # where the pointer to the next IFD goes

    def blob(self, b):
        if len(self.data) % 2:
            self.data.append(0)
        off = len(self.data)
        self.data += b
        return off

    def page(self, w, h, spp, bps, photometric, strips, compression=1, rows_per_strip=None,
             colormap=None, orientation=1, tiles=None, extra=()):
        """strips: list of byte strings (already compressed); tiles: (tw, th) when they are tiles."""
        e = self.e
        offsets = [self.blob(s) for s in strips]
        counts = [len(s) for s in strips]
        entries = []

        def add(tag, typ, values):
            entries.append((tag, typ, values))

        add(256, 4, [w])
        add(257, 4, [h])
        add(258, 3, [bps] * spp)
        add(259, 3, [compression])
        add(262, 3, [photometric])
        if not tiles:
            add(273, 4, offsets)
        if orientation != 1:
            add(274, 3, [orientation])
        add(277, 3, [spp])
        if not tiles:
            add(278, 4, [rows_per_strip or h])
            add(279, 4, counts)
        add(284, 3, [1])
        if colormap:
            add(320, 3, colormap)
        if tiles:
            add(322, 4, [tiles[0]])
            add(323, 4, [tiles[1]])
            add(324, 4, offsets)
            add(325, 4, counts)
        for tag, typ, values in extra:
            add(tag, typ, values)
        entries.sort()
        ifd = bytearray(struct.pack(e + "H", len(entries)))
        deferred = []
        for tag, typ, values in entries:
            size = {3: 2, 4: 4}[typ]
            fmt = {3: "H", 4: "I"}[typ]
            raw = struct.pack(e + fmt * len(values), *values)
            if len(raw) <= 4:
                ifd += struct.pack(e + "HHI", tag, typ, len(values)) + raw + b"\0" * (4 - len(raw))
            else:
                deferred.append((len(ifd) + 8, raw))
                ifd += struct.pack(e + "HHI", tag, typ, len(values)) + b"\0\0\0\0"
        ifd += b"\0\0\0\0"
        ifd_off = self.blob(bytes(ifd))
        for pos, raw in deferred:
            off = self.blob(raw)
            self.data[ifd_off + pos:ifd_off + pos + 4] = struct.pack(e + "I", off)
        self.data[self.last_next:self.last_next + 4] = struct.pack(e + "I", ifd_off)
        self.last_next = ifd_off + 2 + 12 * len(entries)
        return self

    def bytes(self):
        return bytes(self.data)


def strips_of(rows, rows_per_strip, compress=None):
    out = []
    for i in range(0, len(rows), rows_per_strip):
        s = b"".join(rows[i:i + rows_per_strip])
        out.append(compress(s) if compress else s)
    return out


def make_tiff():
    rgb = [bytes(c for p in r for c in p) for r in rgb_rows()]
    write("tiff_rgb.tif", Tiff().page(W, H, 3, 8, 2, strips_of(rgb, 2), rows_per_strip=2).bytes())
    write("tiff_rgb_packbits_be.tif", Tiff(big_endian=True).page(
        W, H, 3, 8, 2, strips_of(rgb, 3, packbits), compression=32773, rows_per_strip=3).bytes())
    # Stored bottom row first, orientation 4 (bottom-left).
    write("tiff_rgb_bottom_up.tif", Tiff().page(W, H, 3, 8, 2, strips_of(list(reversed(rgb)), 2),
                                                rows_per_strip=2, orientation=4).bytes())
    grey = [bytes(r) for r in grey_rows()]
    t = Tiff().page(W, H, 3, 8, 2, strips_of(rgb, 4), rows_per_strip=4)
    t.page(W, H, 1, 8, 1, strips_of(grey, H))
    write("tiff_multipage.tif", t.bytes())
    write("tiff_grey8.tif", Tiff().page(W, H, 1, 8, 1, strips_of(grey, 1), rows_per_strip=1).bytes())
    grey16 = [struct.pack("<%dH" % W, *[v * 257 for v in r]) for r in grey_rows()]
    write("tiff_grey16.tif", Tiff().page(W, H, 1, 16, 1, strips_of(grey16, H)).bytes())
    mono = [pack_bits([palette_index(x, y, 2) for x in range(W)], 1) for y in range(H)]
    write("tiff_bilevel.tif", Tiff().page(W, H, 1, 1, 1, strips_of(mono, H)).bytes())
    for n, bps in ((16, 4), (256, 8)):
        pal = palette(n)
        cmap = [c[0] * 257 for c in pal] + [c[1] * 257 for c in pal] + [c[2] * 257 for c in pal]
        rows = [pack_bits(r, bps) for r in indices(n)]
        write("tiff_palette%d.tif" % bps, Tiff().page(W, H, 1, bps, 3, strips_of(rows, H), colormap=cmap).bytes())
    # Unassociated alpha: the colours count as stored, whatever the alpha.
    rgba = [bytes(c for x, p in enumerate(r) for c in p + ((x * 40) % 256,)) for r in rgb_rows()]
    write("tiff_rgba.tif", Tiff().page(W, H, 4, 8, 2, strips_of(rgba, H), extra=((338, 3, [2]),)).bytes())
    # One 16 x 16 tile holds the whole picture, padded.
    tile = b"".join((rgb[y] if y < H else b"") .ljust(16 * 3, b"\0") for y in range(16))
    write("tiff_tiled.tif", Tiff().page(W, H, 3, 8, 2, [tile], tiles=(16, 16)).bytes())


# --- hostile headers --------------------------------------------------------

def make_hostile():
    big = 65535
    write("huge.bmp", bmp(24, None, pixel_data=b"\0" * 64, w=big, h=big))
    write("huge.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", big, big, 8, 2, 0, 0, 0))
          + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
    write("huge.gif", b"GIF89a" + struct.pack("<HHBBB", big, big, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
          + b"\x2c" + struct.pack("<HHHHB", 0, 0, big, big, 0) + lzw([0] * 64, 2) + b"\x3b")
    write("huge.tif", Tiff().page(big, big, 3, 8, 2, [b"\0" * 64]).bytes())
    write("huge.tga", struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, big, big, 24, 0) + b"\0" * 64)
    # One row of 2^31 - 1 pixels: the row buffers alone would be gigabytes.
    wide = 0x7FFFFFFF
    write("wide.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", wide, 1, 16, 6, 0, 0, 0))
          + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
    write("wide.bmp", bmp(32, None, pixel_data=b"\0" * 64, w=wide, h=1))
    write("wide.tif", Tiff().page(0xFFFFFFFF, 1, 4, 16, 2, [b"\0" * 64], extra=((338, 3, [2]),)).bytes())
    head = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, big - 1, big - 1, 72, 72) + b"\0" * 48
    head += struct.pack("<BBHHHH", 0, 3, big, 1, 0, 0)
    write("huge.pcx", head + b"\0" * (128 - len(head)) + b"\xc1\0" * 64)


def main():
    os.makedirs(OUT, exist_ok=True)
    make_bmp()
    make_tga()
    make_pcx()
    make_png()
    make_gif()
    make_tiff()
    make_hostile()
    total = sum(os.path.getsize(os.path.join(OUT, f)) for f in os.listdir(OUT))
    print("%d files, %d bytes in %s" % (len(os.listdir(OUT)), total, OUT), file=sys.stderr)


if __name__ == "__main__":
    main()
